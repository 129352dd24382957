// Whether Windows is 64-bit, and which folder holds the system's drivers, as
// decisions from the module's bitness and the process's WoW64 state, on the
// three states a process can be in; then the answer in this process against
// what the system itself reports.

#include <gtest/gtest.h>

#include <string>

#include "platform/module_bitness.h"
#include "platform/object_naming.h"

namespace {

struct BitnessCase {
    const char* name;
    bool moduleIs64Bit;
    bool underWow64;
    bool windows64Bit;
    const char* systemFolder;
};

void PrintTo(const BitnessCase& c, std::ostream* os) {
    *os << c.name;
}

class BitnessDecisionTest : public testing::TestWithParam<BitnessCase> {};

TEST_P(BitnessDecisionTest, FollowsTheModuleAndTheProcess) {
    const BitnessCase& c = GetParam();
    EXPECT_EQ(Windows64BitFrom(c.moduleIs64Bit, c.underWow64), c.windows64Bit);
    EXPECT_EQ(std::string(SystemFolderNameFrom(c.moduleIs64Bit, c.underWow64)), c.systemFolder);
}

// A 64-bit process is never under WoW64.
INSTANTIATE_TEST_SUITE_P(
    Modules, BitnessDecisionTest,
    testing::Values(BitnessCase{"Module64", true, false, true, "system32"},
                    BitnessCase{"Module32UnderWow64", false, true, true, "Sysnative"},
                    BitnessCase{"Module32OnWindows32", false, false, false, "system32"}),
    [](const testing::TestParamInfo<BitnessCase>& info) { return std::string(info.param.name); });

TEST(IsWindows64Bit, AgreesWithTheSystem) {
    // Wine runs both builds on 64-bit Windows: 64-bit directly, 32-bit under
    // WoW64.
    EXPECT_EQ(IsWindows64Bit(), 1);
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    EXPECT_TRUE(info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64)
        << "architecture " << info.wProcessorArchitecture;
}

TEST(RunsUnderWow64, AgreesWithTheSystemAndStaysTheSame) {
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_EQ(RunsUnderWow64(), wow64 != FALSE);
    EXPECT_EQ(RunsUnderWow64(), !kModuleIs64Bit) << "Wine runs a 32-bit module under WoW64";
    EXPECT_EQ(RunsUnderWow64(), wow64 != FALSE) << "second answer";
}

}  // namespace
