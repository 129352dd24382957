// End to end: copies of this program that Wine runs as older Windows
// versions report what the platform helpers answer there.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/object_naming.h"
#include "platform/windows_version.h"
#include "tests/harness/child_process.h"

namespace {

// Runs this program again as a child under several Windows versions and compares what the platform
// helpers answer in each. The child case prints its answers as key=value lines, the parent splits
// them into a map, and a table row gives the expected text for each system. Keys and brackets must
// therefore agree between the printing code, the table and the checks. This name is long enough
// that a capacity of 8 cuts it.
const char kObjectName[] = "ObjectName";

// The capacity must not exceed the 64 bytes of the local buffer. Null is printed without brackets,
// which keeps it distinct from an empty result, printed as [].
void PrintBuilt(const char* key, int global, int capacity) {
    char buffer[64];
    const char* built = BuildObjectName(global, kObjectName, buffer, capacity);
    if (built == nullptr) {
        std::printf("%s=null\n", key);
    } else {
        std::printf("%s=[%s]\n", key, built);
    }
}

}  // namespace

// Prints one key=value line per answer; the parent compares them.
MACROEXT_CHILD_CASE(ReportPlatform) {
    (void)args;
    OSVERSIONINFOA info = {};
    // GetVersionExA requires the size to be set before the call, as it tells which structure is
    // passed.
    info.dwOSVersionInfoSize = sizeof info;
    if (GetVersionExA(&info)) {
        // The parent does not compare this line; it helps to explain a failure, since the child's
        // output is attached to the messages.
        std::printf("reported=%lu %lu.%lu\n", info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
    }
    std::printf("code=%d\n", GetWindowsVersionCode());
    std::printf("classified=%d\n", ClassifyWindowsVersion());
    std::printf("nt=%d\n", IsWindowsNtFamily());
    std::printf("w2k=%d\n", IsWindows2000OrLater());
    std::printf("global=[%s]\n", GetGlobalObjectPrefix());
    std::printf("local=[%s]\n", GetLocalObjectPrefix());
    // A capacity of 1 holds only the terminator, so the answer is [] with or without a prefix.
    PrintBuilt("global1", 1, 1);
    // A capacity of 8 leaves 7 characters: exactly "Global\" where prefixes exist, "ObjectN" where
    // they do not.
    PrintBuilt("global8", 1, 8);
    // "Local\" takes 6 of the 7 characters, so one letter of the name follows it.
    PrintBuilt("local8", 0, 8);
    PrintBuilt("globalFull", 1, 64);
    PrintBuilt("localFull", 0, 64);
    SECURITY_ATTRIBUTES* attributes = GetSharedSecurityAttributes();
    if (attributes == nullptr) {
        std::printf("security=null\n");
    } else {
        std::printf("security=%s\n", attributes->lpSecurityDescriptor != nullptr && attributes->bInheritHandle
                                         ? "complete"
                                         : "incomplete");
    }
    return 0;
}

namespace {

// The expected texts include the brackets the child prints, so they can be compared with the
// parsed values directly.
struct WineSystem {
    const char* wineVersion;
    int code;
    int ntFamily;
    int windows2000OrLater;
    const char* globalPrefix;
    const char* localPrefix;
    const char* global8;
    const char* local8;
    const char* security;
};

// The nt40 row separates two features: object security is there, but the namespace prefixes are
// not. Neither may be derived from the other.
const WineSystem kWineSystems[] = {
    {"win98", WV_98, 0, 0, "[]", "[]", "[ObjectN]", "[ObjectN]", "null"},
    {"winme", WV_ME, 0, 0, "[]", "[]", "[ObjectN]", "[ObjectN]", "null"},
    {"nt40", WV_NT4, 1, 0, "[]", "[]", "[ObjectN]", "[ObjectN]", "complete"},
    {"win2k", WV_2000, 1, 1, "[Global\\]", "[Local\\]", "[Global\\]", "[Local\\O]", "complete"},
    {"winxp", WV_XP, 1, 1, "[Global\\]", "[Local\\]", "[Global\\]", "[Local\\O]", "complete"},
    {"win7", WV_7, 1, 1, "[Global\\]", "[Local\\]", "[Global\\]", "[Local\\O]", "complete"},
};

// GoogleTest finds this by argument-dependent lookup and prints the version name instead of the
// bytes of the structure.
void PrintTo(const WineSystem& system, std::ostream* out) {
    *out << system.wineVersion;
}

// Splits at the first equals sign and skips lines without one. If a key comes twice, the later
// value wins.
std::map<std::string, std::string> ParseLines(const std::string& output) {
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Text output on Windows ends lines with a carriage return and a line feed; a carriage
        // return left in place would make the comparisons fail.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

class WineSystemTest : public testing::TestWithParam<WineSystem> {};

TEST_P(WineSystemTest, ReportsTheSystemItRunsOn) {
    const WineSystem& system = GetParam();
    ChildOptions options;
    options.windowsVersion = system.wineVersion;
    const ChildResult result = RunChildCase("ReportPlatform", options);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    // Not const, because operator[] inserts an empty string for a missing key. No expected value
    // is empty, so an answer the child did not print fails its check.
    std::map<std::string, std::string> values = ParseLines(result.output);
    SCOPED_TRACE("child output:\n" + result.output);

    EXPECT_EQ(values["code"], std::to_string(system.code));
    EXPECT_EQ(values["classified"], std::to_string(system.code));
    EXPECT_EQ(values["nt"], std::to_string(system.ntFamily));
    EXPECT_EQ(values["w2k"], std::to_string(system.windows2000OrLater));
    EXPECT_EQ(values["global"], system.globalPrefix);
    EXPECT_EQ(values["local"], system.localPrefix);
    EXPECT_EQ(values["global1"], "[]");
    EXPECT_EQ(values["global8"], system.global8);
    EXPECT_EQ(values["local8"], system.local8);
    const std::string prefixFree = std::string("[") + kObjectName + "]";
    if (system.windows2000OrLater) {
        EXPECT_EQ(values["globalFull"], std::string("[Global\\") + kObjectName + "]");
        EXPECT_EQ(values["localFull"], std::string("[Local\\") + kObjectName + "]");
    } else {
        EXPECT_EQ(values["globalFull"], prefixFree);
        EXPECT_EQ(values["localFull"], prefixFree);
    }
    EXPECT_EQ(values["security"], system.security);
}

INSTANTIATE_TEST_SUITE_P(Wine, WineSystemTest, testing::ValuesIn(kWineSystems),
                         [](const testing::TestParamInfo<WineSystem>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // suffixes, so a new version name in the table must keep to them.
                             return std::string(info.param.wineVersion);
                         });

}  // namespace
