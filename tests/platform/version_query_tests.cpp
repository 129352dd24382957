// The running system's classification as reached through the system's own
// version query, which the test replaces in this program's import table so
// that it can report any version or fail. Each test runs in a fresh process,
// so the cached code starts out unset in every one of them.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/object_naming.h"
#include "platform/windows_version.h"
#include "tests/harness/import_patch.h"

namespace {

// Puts a fake GetVersionExA into the program's import table and checks what the classification
// code makes of each answer. The fixture resets one global record and then installs the patch; a
// test sets the answer there through Report or the fail flag, and the fake reads it and counts the
// call in the same record. Tests then compare results, and some compare the call count to tell a
// kept code from a fresh query. A known code is kept for the whole process, so the answer has to
// be set before the first call that may keep it.
struct FakeVersionQuery {
    bool fail = false;
    DWORD platform = 0;
    DWORD major = 0;
    DWORD minor = 0;
    int calls = 0;
    DWORD lastRecordSize = 0;
};

FakeVersionQuery g_query;

// Called through the import slot in place of the system function, so its signature and calling
// convention must match exactly. A failing call is still counted and its record size noted, but
// the caller's version fields stay untouched.
BOOL WINAPI FakeGetVersionExA(LPOSVERSIONINFOA info) {
    ++g_query.calls;
    g_query.lastRecordSize = info->dwOSVersionInfoSize;
    if (g_query.fail) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->dwPlatformId = g_query.platform;
    info->dwMajorVersion = g_query.major;
    info->dwMinorVersion = g_query.minor;
    info->dwBuildNumber = 1234;
    return TRUE;
}

class VersionQueryTest : public testing::Test {
protected:
    void SetUp() override {
        g_query = FakeVersionQuery();
        // A null module name gives the handle of the program itself, so the import slot that
        // changes is the program's own.
        patch_ = std::make_unique<ImportPatch>(GetModuleHandleA(nullptr), "kernel32.dll", "GetVersionExA",
                                               reinterpret_cast<void*>(&FakeGetVersionExA));
        // A fatal failure in SetUp makes GoogleTest skip the test body, which would otherwise be
        // judged against the real system's version.
        ASSERT_TRUE(patch_->installed()) << "the program does not import GetVersionExA";
    }

    // Ends a failing phase as well as setting the answer, but leaves the call count alone so that
    // counts taken earlier can still be compared.
    void Report(DWORD platform, DWORD major, DWORD minor) {
        g_query.fail = false;
        g_query.platform = platform;
        g_query.major = major;
        g_query.minor = minor;
    }

    std::unique_ptr<ImportPatch> patch_;
};

TEST_F(VersionQueryTest, AsksWithTheClassicRecordSize) {
    Report(VER_PLATFORM_WIN32_NT, 5, 1);
    EXPECT_EQ(ClassifyWindowsVersion(), WV_XP);
    // OSVERSIONINFOA is five 4-byte fields and 128 characters of text, 20 + 128 = 148 bytes; the
    // extended record is larger.
    EXPECT_EQ(g_query.lastRecordSize, 148u);
}

TEST_F(VersionQueryTest, FailedQueryIsUnknownAndAskedAgainUntilItSucceeds) {
    g_query.fail = true;
    EXPECT_EQ(ClassifyWindowsVersion(), WV_UNKNOWN);
    EXPECT_EQ(GetWindowsVersionCode(), WV_UNKNOWN);
    EXPECT_EQ(IsWindowsNtFamily(), 0);
    EXPECT_EQ(IsWindows2000OrLater(), 0);
    // Taken after several failing calls, so the next one must add exactly one query; a kept
    // unknown code would add none.
    const int callsWhileFailing = g_query.calls;
    EXPECT_EQ(GetWindowsVersionCode(), WV_UNKNOWN);
    EXPECT_EQ(g_query.calls, callsWhileFailing + 1) << "an unknown code must not be kept";

    Report(VER_PLATFORM_WIN32_NT, 6, 1);
    EXPECT_EQ(GetWindowsVersionCode(), WV_7);
}

TEST_F(VersionQueryTest, KnownCodeIsKeptForTheProcess) {
    Report(VER_PLATFORM_WIN32_NT, 5, 0);
    EXPECT_EQ(GetWindowsVersionCode(), WV_2000);
    const int callsAfterFirstUse = g_query.calls;

    // Neither a different report nor a failing query changes the kept code.
    Report(VER_PLATFORM_WIN32_WINDOWS, 4, 10);
    EXPECT_EQ(GetWindowsVersionCode(), WV_2000);
    g_query.fail = true;
    EXPECT_EQ(GetWindowsVersionCode(), WV_2000);
    EXPECT_EQ(IsWindows2000OrLater(), 1);
    EXPECT_EQ(g_query.calls, callsAfterFirstUse);

    // The uncached classification still asks every time.
    EXPECT_EQ(ClassifyWindowsVersion(), WV_UNKNOWN);
    // Report also clears the fail flag set further up, which is what made the call just above come
    // back unknown.
    Report(VER_PLATFORM_WIN32_WINDOWS, 4, 10);
    EXPECT_EQ(ClassifyWindowsVersion(), WV_98);
}

// What follows from each code: the predicates, the object prefixes and
// whether shared security attributes exist. Includes the systems that Wine
// cannot pretend to be (Win32s, 95) and an unknown platform.
struct ReportedSystem {
    // Also the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    DWORD platform;
    DWORD major;
    DWORD minor;
    int code;
    // Compared as an integer, so the predicate has to return exactly 0 or 1 and not just something
    // nonzero.
    int ntFamily;
    int windows2000OrLater;
    const char* globalPrefix;
    const char* localPrefix;
};

// The last row pairs an unknown platform number with version 6.1, which would be WV_7 on the NT
// platform; it shows that the platform is tested and not the version alone.
const ReportedSystem kSystems[] = {
    {"Win32s", VER_PLATFORM_WIN32s, 1, 30, WV_WIN32S, 0, 0, "", ""},
    {"Windows95", VER_PLATFORM_WIN32_WINDOWS, 4, 0, WV_95, 0, 0, "", ""},
    {"Windows98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, WV_98, 0, 0, "", ""},
    {"WindowsMe", VER_PLATFORM_WIN32_WINDOWS, 4, 90, WV_ME, 0, 0, "", ""},
    {"NT351", VER_PLATFORM_WIN32_NT, 3, 51, WV_NT4, 1, 0, "", ""},
    {"NT4", VER_PLATFORM_WIN32_NT, 4, 0, WV_NT4, 1, 0, "", ""},
    {"Windows2000", VER_PLATFORM_WIN32_NT, 5, 0, WV_2000, 1, 1, "Global\\", "Local\\"},
    {"WindowsXP", VER_PLATFORM_WIN32_NT, 5, 1, WV_XP, 1, 1, "Global\\", "Local\\"},
    {"Vista", VER_PLATFORM_WIN32_NT, 6, 0, WV_VISTA, 1, 1, "Global\\", "Local\\"},
    {"Windows7", VER_PLATFORM_WIN32_NT, 6, 1, WV_7, 1, 1, "Global\\", "Local\\"},
    {"Windows10", VER_PLATFORM_WIN32_NT, 10, 0, WV_VISTA, 1, 1, "Global\\", "Local\\"},
    {"UnknownPlatform", 3, 6, 1, WV_UNKNOWN, 0, 0, "", ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReportedSystem.
void PrintTo(const ReportedSystem& system, std::ostream* out) {
    *out << system.name;
}

class ReportedSystemTest : public VersionQueryTest, public testing::WithParamInterface<ReportedSystem> {};

TEST_P(ReportedSystemTest, CodePredicatesPrefixesAndSecurity) {
    const ReportedSystem& system = GetParam();
    Report(system.platform, system.major, system.minor);

    EXPECT_EQ(GetWindowsVersionCode(), system.code);
    EXPECT_EQ(IsWindowsNtFamily(), system.ntFamily);
    EXPECT_EQ(IsWindows2000OrLater(), system.windows2000OrLater);
    EXPECT_STREQ(GetGlobalObjectPrefix(), system.globalPrefix);
    EXPECT_STREQ(GetLocalObjectPrefix(), system.localPrefix);

    SECURITY_ATTRIBUTES* attributes = GetSharedSecurityAttributes();
    if (system.ntFamily) {
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(attributes, nullptr);
        EXPECT_NE(attributes->lpSecurityDescriptor, nullptr);
    } else {
        EXPECT_EQ(attributes, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, ReportedSystemTest, testing::ValuesIn(kSystems),
                         [](const testing::TestParamInfo<ReportedSystem>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
