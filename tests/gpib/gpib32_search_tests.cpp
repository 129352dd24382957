// Where the GPIB-32 probe looks for the library: a program installed in a
// folder of its own without one, started from a document folder, with other
// folders on PATH and in the system folder. A library that the probe takes
// from its own folders finds its own helper libraries as its vendor
// installed them, on PATH too.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gpib/gpib32_probe.h"
#include "tests/doubles/gpib/gpib32_double_client.h"
#include "tests/harness/child_process.h"
#include "tests/harness/library_placement.h"
#include "tests/harness/program_run.h"
#include "tests/harness/registry_fixture.h"
#include "tests/harness/text_lines.h"

namespace {

constexpr char kThisProgram[] = "gpib32_search_tests";

std::string CopyrightOf(const char* variant) {
    return std::string("Copyright (C) GPIB-32 double ") + variant + "/gpib-32.dll";
}

bool SamePath(const std::string& a, const std::string& b) {
    return !a.empty() && lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// Asks the probe for the copyright text, then says which gpib-32.dll the
// standard search would have loaded.
MACROEXT_CHILD_CASE(ProbeAndNameTheLibrary) {
    (void)args;
    const char* text = GetGpib32CopyrightText();
    std::printf("copyright %s\n", std::strcmp(text, GPIB32_NOT_INSTALLED_TEXT) == 0 ? "(not installed)" : text);
    std::printf("still loaded %s\n", LoadedModulePath(kGpib32File).c_str());
    HMODULE standard = LoadLibraryA(kGpib32File);
    std::printf("standard search %s\n", standard != nullptr ? LoadedModulePath(kGpib32File).c_str() : "");
    return 0;
}

// "Gpib32Status" is absent: the probe asks for gpib-32.dll.
class Gpib32SearchTest : public CleanRegistryTest {
protected:
    Gpib32SearchTest()
        : installed_(kThisProgram, Gpib32DoubleFolder("none")), documents_("documents"), onPath_("on-path") {}

    void SetUp() override {
        CleanRegistryTest::SetUp();
        ASSERT_TRUE(installed_.ready());
    }

    std::string Run() { return Run(installed_); }
    std::string Run(const ProgramBesideLibraries& installed) {
        PathFolderFirst path(onPath_.path());
        const ProgramResult result = RunInstalledChildCase(installed, "ProbeAndNameTheLibrary", documents_.path());
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        return result.output;
    }

    ProgramBesideLibraries installed_;
    ScratchFolder documents_;
    ScratchFolder onPath_;
};

TEST_F(Gpib32SearchTest, ALibraryInTheCurrentFolderOrOnPathIsNotLoaded) {
    for (ScratchFolder* planted : {&documents_, &onPath_}) {
        const std::string file = planted->CopyIn(Gpib32DoubleFolder("complete") + "\\gpib-32.dll");
        ASSERT_FALSE(file.empty());
        const std::string output = Run();
        EXPECT_EQ(LineValue(output, "copyright"), "(not installed)") << output;
        EXPECT_TRUE(SamePath(LineValue(output, "standard search"), file))
            << "the plain search would have found it:\n"
            << output;
        ASSERT_TRUE(DeleteFileA(file.c_str()));
    }
}

TEST_F(Gpib32SearchTest, OneInTheSystemFolderIsLoadedForTheQuery) {
    SystemFolderFile system(Gpib32DoubleFolder("complete") + "\\gpib-32.dll");
    ASSERT_TRUE(system.placed()) << system.path();
    const std::string output = Run();
    EXPECT_EQ(LineValue(output, "copyright"), CopyrightOf("complete")) << output;
    EXPECT_EQ(LineValue(output, "still loaded"), "") << output;
}

// The library beside the program imports a helper library (dep.dll) that
// its vendor put in a folder of its own on PATH.
TEST_F(Gpib32SearchTest, OneBesideTheProgramFindsItsHelperOnPath) {
    ProgramBesideLibraries installed(kThisProgram, Gpib32DoubleFolder("with_dep"));
    ASSERT_TRUE(installed.ready());
    ASSERT_FALSE(onPath_.CopyIn(DepDoublePath()).empty());
    const std::string output = Run(installed);
    EXPECT_EQ(LineValue(output, "copyright"), CopyrightOf("with_dep")) << output;
    EXPECT_EQ(LineValue(output, "still loaded"), "") << output;
}

// Without its helper it does not load, and the search does not go on to the
// library of that name that lies on PATH.
TEST_F(Gpib32SearchTest, OneBesideTheProgramWithoutItsHelperIsNotInstalled) {
    ProgramBesideLibraries installed(kThisProgram, Gpib32DoubleFolder("with_dep"));
    ASSERT_TRUE(installed.ready());
    ASSERT_FALSE(onPath_.CopyIn(Gpib32DoubleFolder("complete") + "\\gpib-32.dll").empty());
    const std::string output = Run(installed);
    EXPECT_EQ(LineValue(output, "copyright"), "(not installed)") << output;
}

// A program that loaded the library itself, from a folder no search looks
// in, has it asked; the program's own load stays. This process searches no
// double's folder.
TEST_F(Gpib32SearchTest, ALibraryTheProgramLoadedIsAsked) {
    Gpib32DoubleClient library = Gpib32DoubleClient::Load(Gpib32DoubleFolder("complete"), kGpib32File);
    ASSERT_TRUE(library.valid());
    EXPECT_STREQ(GetGpib32CopyrightText(), CopyrightOf("complete").c_str());
    EXPECT_TRUE(SamePath(LoadedModulePath(kGpib32File), Gpib32DoubleFolder("complete") + "\\" + kGpib32File))
        << "the program's own load stays";
}

}  // namespace
