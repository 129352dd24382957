// Where the extension looks for the VISA library: a program installed in a
// folder of its own with visa32.dll beside it, started from a document
// folder, with other folders on PATH and in the system folder. A ztvisa32.dll
// would be preferred wherever the extension found one, so each planted copy
// shows at once whether its folder was searched.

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

// Runs an empty list through the program's own copy of macroext.dll, then
// says which VISA library files are loaded, and which ztvisa32.dll the
// standard search would have loaded.
MACROEXT_CHILD_CASE(BindAndNameTheLibraries) {
    (void)args;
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
    HMODULE standard = LoadLibraryA("ztvisa32.dll");
    std::printf("standard search %s\n", standard != nullptr ? LoadedModulePath("ztvisa32.dll").c_str() : "");
    return 0;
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
