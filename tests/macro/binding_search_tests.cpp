// Where the extension looks for the VISA library: a program installed in a
// folder of its own with visa32.dll beside it, started from a document
// folder, with other folders on PATH and in the system folder. A ztvisa32.dll
// would be preferred wherever the extension found one, so each planted copy
// shows at once whether its folder was searched. A library that the
// extension takes from its own folders finds its own helper libraries as its
// vendor installed them, on PATH too.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/harness/child_process.h"
#include "tests/harness/library_placement.h"
#include "tests/harness/program_run.h"
#include "tests/harness/test_paths.h"
#include "tests/harness/text_lines.h"
#include "tests/macro/macro_fixture.h"

namespace {

constexpr char kThisProgram[] = "macro_binding_search_tests";

bool SamePath(const std::string& a, const std::string& b) {
    return !a.empty() && lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// Runs an empty list through the program's own copy of macroext.dll and
// says which VISA library files (and which helper dep.dll) are loaded.
int BindAndNameWhatLoaded() {
    HMODULE macroext = LoadLibraryA(MacroExtDllPath().c_str());
    ViMacroExtFunction entry = macroext != nullptr ? MacroExtEntry(macroext) : nullptr;
    if (entry == nullptr) {
        std::printf("no macroext.dll beside the program\n");
        return 1;
    }
    MacroOp header = {};
    header.data = kListSession;
    const int32_t status = entry(kClientSession, &header, 1);
    std::printf("status 0x%08X\n", static_cast<unsigned>(status));
    std::printf("ztvisa32.dll %s\n", LoadedModulePath("ztvisa32.dll").c_str());
    std::printf("visa32.dll %s\n", LoadedModulePath("visa32.dll").c_str());
    std::printf("dep.dll %s\n", LoadedModulePath("dep.dll").c_str());
    return 0;
}

// The same, then which ztvisa32.dll the standard search would have loaded.
MACROEXT_CHILD_CASE(BindAndNameTheLibraries) {
    (void)args;
    if (BindAndNameWhatLoaded() != 0) {
        return 1;
    }
    HMODULE standard = LoadLibraryA("ztvisa32.dll");
    std::printf("standard search %s\n", standard != nullptr ? LoadedModulePath("ztvisa32.dll").c_str() : "");
    return 0;
}

// The same, after the program set args[0] as its library folder with
// SetDllDirectory.
MACROEXT_CHILD_CASE(BindFromTheSetFolder) {
    if (args.size() != 1 || !SetDllDirectoryA(args[0].c_str())) {
        std::printf("no folder to set\n");
        return 1;
    }
    return BindAndNameWhatLoaded();
}

class VisaSearchTest : public testing::Test {
protected:
    VisaSearchTest()
        : installed_(kThisProgram, VisaDoubleFolder("visa32_only")), documents_("documents"), onPath_("on-path") {}

    void SetUp() override { ASSERT_TRUE(installed_.ready()); }

    // Runs the installed program from the document folder, with the PATH
    // folder first on its PATH.
    std::string Run() {
        PathFolderFirst path(onPath_.path());
        const ProgramResult result = RunInstalledChildCase(installed_, "BindAndNameTheLibraries", documents_.path());
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        return result.output;
    }

    std::string Beside(const char* file) const { return installed_.folder() + "\\" + file; }

    ProgramBesideLibraries installed_;
    ScratchFolder documents_;
    ScratchFolder onPath_;
};

struct PlantedCase {
    const char* name;
    bool inCurrentFolder;
};

class PlantedLibraryTest : public VisaSearchTest, public testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedLibraryTest, IsNotLoadedWhileTheInstalledOneIsBound) {
    ScratchFolder& planted = GetParam().inCurrentFolder ? documents_ : onPath_;
    const std::string plantedFile = planted.CopyIn(VisaDoubleFolder("zt_nomacro") + "\\ztvisa32.dll");
    ASSERT_FALSE(plantedFile.empty());
    const std::string output = Run();
    EXPECT_EQ(LineValue(output, "status"), "0x3FFF009B") << output;
    EXPECT_EQ(LineValue(output, "ztvisa32.dll"), "") << output;
    EXPECT_TRUE(SamePath(LineValue(output, "visa32.dll"), Beside("visa32.dll"))) << output;
    EXPECT_TRUE(SamePath(LineValue(output, "standard search"), plantedFile))
        << "the plain search would have found it:\n"
        << output;
}

INSTANTIATE_TEST_SUITE_P(Folders, PlantedLibraryTest,
                         testing::Values(PlantedCase{"CurrentFolder", true}, PlantedCase{"PathFolder", false}),
                         [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

TEST_F(VisaSearchTest, OneInTheSystemFolderIsBound) {
    SystemFolderFile system(VisaDoubleFolder("zt_nomacro") + "\\ztvisa32.dll");
    ASSERT_TRUE(system.placed()) << system.path();
    const std::string output = Run();
    EXPECT_EQ(LineValue(output, "status"), "0x3FFF009B") << output;
    EXPECT_TRUE(SamePath(LineValue(output, "ztvisa32.dll"), system.path())) << output;
    EXPECT_EQ(LineValue(output, "visa32.dll"), "") << "the maker's library comes first:\n" << output;
}

// A vendor's library beside the program that imports a helper library
// (dep.dll) from a folder of its own on PATH, as VISA installations put
// theirs: the library is taken from the program's folder, by its full path,
// and the loader finds its helper on PATH as the vendor intended.
class HelperOnPathTest : public testing::Test {
protected:
    HelperOnPathTest() : documents_("documents"), vendorFolder_("vendor-on-path") {}
    void SetUp() override { ASSERT_FALSE(vendorFolder_.CopyIn(DepDoublePath()).empty()); }

    ScratchFolder documents_;
    ScratchFolder vendorFolder_;
};

TEST_F(HelperOnPathTest, ALibraryBesideTheProgramFindsItsHelperOnPath) {
    ProgramBesideLibraries installed(kThisProgram, VisaDoubleFolder("visa32_with_dep"));
    ASSERT_TRUE(installed.ready());
    PathFolderFirst path(vendorFolder_.path());
    const ProgramResult result = RunInstalledChildCase(installed, "BindAndNameTheLibraries", documents_.path());
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(LineValue(result.output, "status"), "0x3FFF009B") << result.output;
    EXPECT_TRUE(SamePath(LineValue(result.output, "visa32.dll"), installed.folder() + "\\visa32.dll"))
        << result.output;
    EXPECT_TRUE(SamePath(LineValue(result.output, "dep.dll"), vendorFolder_.path() + "\\dep.dll")) << result.output;
}

TEST_F(HelperOnPathTest, ALibraryInTheFolderTheProgramSetFindsItsHelperOnPath) {
    PathFolderFirst path(vendorFolder_.path());
    ChildOptions options;
    options.workingFolder = documents_.path();
    options.args.push_back(VisaDoubleFolder("visa32_with_dep"));
    const ChildResult result = RunChildCase("BindFromTheSetFolder", options);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(LineValue(result.output, "status"), "0x3FFF009B") << result.output;
    EXPECT_TRUE(SamePath(LineValue(result.output, "visa32.dll"), VisaDoubleFolder("visa32_with_dep") + "\\visa32.dll"))
        << result.output;
    EXPECT_TRUE(SamePath(LineValue(result.output, "dep.dll"), vendorFolder_.path() + "\\dep.dll")) << result.output;
}

// Without its helper anywhere the library does not load, and the search
// does not go on to a library of that name elsewhere: here the standard
// search would find one (ztvisa32.dll) on PATH.
TEST_F(HelperOnPathTest, WithoutItsHelperTheLibraryIsNotFoundAndNoPathFolderIsTried) {
    ProgramBesideLibraries installed(kThisProgram, VisaDoubleFolder("visa32_with_dep"));
    ASSERT_TRUE(installed.ready());
    ScratchFolder planted("planted-on-path");
    ASSERT_FALSE(planted.CopyIn(VisaDoubleFolder("zt_nomacro") + "\\ztvisa32.dll").empty());
    PathFolderFirst path(planted.path());
    const ProgramResult result = RunInstalledChildCase(installed, "BindAndNameTheLibraries", documents_.path());
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(LineValue(result.output, "status"), "0xBFFF009E") << result.output;
    EXPECT_EQ(LineValue(result.output, "ztvisa32.dll"), "") << result.output;
    EXPECT_EQ(LineValue(result.output, "visa32.dll"), "") << result.output;
}

// A program that loaded the library itself, from a folder no search looks
// in (a simulator, a library of its own installation), has it used.
// This process searches no double's folder.
TEST(VisaSearch, ALibraryTheProgramLoadedIsUsed) {
    VisaDoubleClient visa = VisaDoubleClient::Load(VisaDoubleFolder("zt_nomacro"), "ztvisa32.dll");
    ASSERT_TRUE(visa.valid());
    HMODULE macroext = LoadMacroExt();
    ASSERT_NE(macroext, nullptr);
    ViMacroExtFunction entry = MacroExtEntry(macroext);
    ASSERT_NE(entry, nullptr);
    std::vector<MacroOp> list = NewList();
    Append(list, MACRO_OP_POKE32, 0x44, 0x1234);
    EXPECT_EQ(entry(kClientSession, list.data(), static_cast<uint32_t>(list.size())), VI_SUCCESS_SYNC);
    EXPECT_EQ(visa.GetRegister(0x44), 0x1234u);
    EXPECT_EQ(GetModuleHandleA("ztvisa32.dll"), visa.module()) << "no second ztvisa32.dll";
}

}  // namespace
