// The 1394 driver gate end to end, in child processes that Wine runs as
// other Windows versions. A refusing minimum with a refusing driver shows
// where the gate does not read them at all.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "macro/driver_gate.h"
#include "platform/module_bitness.h"
#include "platform/windows_version.h"
#include "tests/harness/child_process.h"
#include "tests/harness/registry_fixture.h"
#include "tests/macro/driver_file.h"

namespace {

constexpr const char* kConfigKey = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";

MACROEXT_CHILD_CASE(GateDecision) {
    (void)args;
    OSVERSIONINFOEXA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
    std::printf("system %lu.%lu sp %u code %d gate %d\n", info.dwMajorVersion, info.dwMinorVersion,
                info.wServicePackMajor, GetWindowsVersionCode(), Check1394DriverGate());
    return 0;
}

struct OsCase {
    const char* name;
    const char* wineVersion;
    const char* system;  // what the child must report, "major.minor sp N code C"
    const char* minimum;
    const char* driver;
    int expected;
};

class DriverGateOsTest : public CleanRegistryTest, public testing::WithParamInterface<OsCase> {};

TEST_P(DriverGateOsTest, DecidesAsTheSystemRequires) {
    const OsCase& c = GetParam();
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, "1394VersionCheck", c.minimum));
    // While Wine presents Windows 98 to a 32-bit program it ignores
    // KEY_WOW64_64KEY, so such a child reads the 32-bit view whatever it
    // asks for. That is Wine's doing, not the gate's: the minimum goes into
    // that view as well, so that the case still shows the gate's decision.
    if (!kOwnRegistryViewIs64Bit && std::string(c.wineVersion) == "win98") {
        ASSERT_TRUE(testreg::SetString(RegistryView::k32, kConfigKey, "1394VersionCheck", c.minimum));
    }
    InstalledDriver driver(c.driver);
    ASSERT_TRUE(driver.installed());

    ChildOptions options;
    options.windowsVersion = c.wineVersion;
    ChildResult child = RunChildCase("GateDecision", options);
    ASSERT_EQ(child.exitCode, 0u) << child.output;
    EXPECT_NE(child.output.find(std::string("system ") + c.system), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("gate " + std::to_string(c.expected)), std::string::npos) << child.output;
}

// "9.0" against a 5.1 driver refuses wherever it is read.
INSTANTIATE_TEST_SUITE_P(
    Systems, DriverGateOsTest,
    testing::Values(
        OsCase{"Nt4AllowsWithoutReading", "nt40", "4.0 sp 6 code 1", "9.0", "5.1.2600.1106", 1},
        OsCase{"Windows2000Sp4AllowsWithoutReading", "win2k", "5.0 sp 4 code 4", "9.0", "5.1.2600.1106", 1},
        OsCase{"XpSp3AllowsWithoutReading", "winxp", "5.1 sp 3 code 7", "9.0", "5.1.2600.1106", 1},
        OsCase{"VistaSp2AllowsWithoutReading", "vista", "6.0 sp 2 code 8", "9.0", "5.1.2600.1106", 1},
        OsCase{"Windows98Refuses", "win98", "4.10 sp 0 code 5", "9.0", "5.1.2600.1106", 0},
        OsCase{"Windows98Allows", "win98", "4.10 sp 0 code 5", "5.1.2600.1106", "5.1.2600.2180", 1},
        OsCase{"Windows7Sp1Refuses", "win7", "6.1 sp 1 code 9", "9.0", "5.1.2600.1106", 0},
        OsCase{"Windows7Sp1Allows", "win7", "6.1 sp 1 code 9", "5.1.2600.1106", "5.1.2600.2180", 1},
        OsCase{"Windows10Refuses", "win10", "6.2 sp 0 code 9", "9.0", "5.1.2600.1106", 0},
        OsCase{"Windows10Allows", "win10", "6.2 sp 0 code 9", "5.1.2600.0", "6.0.0.0", 1}),
    [](const testing::TestParamInfo<OsCase>& info) { return std::string(info.param.name); });

}  // namespace
