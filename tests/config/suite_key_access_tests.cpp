// GetSuiteKeyAccess: absent, present but not writable, or writable, for the
// configuration key and its subkeys, told without opening anything for
// writing and without creating anything.

#include <gtest/gtest.h>

#include <string>

#include "tests/config/settings_test_support.h"
#include "tests/harness/import_patch.h"
#include "tests/harness/registry_call_recorder.h"

namespace {

class SuiteKeyAccessTest : public SettingsTest {};

struct AccessCase {
    const char* name;
    const char* subkey;       // asked about; null for the configuration key
    const char* present;      // created before the question, below the suite key ("" the key itself)
    const char* readOnly;     // made read-only before the question, or null
    bool suiteKeyRemoved;     // the configuration key does not exist at all
    int expected;
};
void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.name;
}

const AccessCase kAccessCases[] = {
    {"ConfigKeyWritable", nullptr, "", nullptr, false, SUITE_KEY_WRITABLE},
    {"ConfigKeyReadOnly", nullptr, "", "", false, SUITE_KEY_READ_ONLY},
    {"ConfigKeyAbsent", nullptr, nullptr, nullptr, true, SUITE_KEY_ABSENT},
    {"SubkeyWritable", "VISAInfo", "VISAInfo", nullptr, false, SUITE_KEY_WRITABLE},
    {"SubkeyReadOnly", "VISAInfo", "VISAInfo", "VISAInfo", false, SUITE_KEY_READ_ONLY},
    // The subkey's own DACL decides, not its parent's.
    {"SubkeyWritableBelowReadOnlyKey", "Devices", "Devices", "", false, SUITE_KEY_WRITABLE},
    {"SubkeyReadOnlyBelowWritableKey", "Devices", "Devices", "Devices", false, SUITE_KEY_READ_ONLY},
    {"SubkeyAbsent", "VISAInfo", nullptr, nullptr, false, SUITE_KEY_ABSENT},
    {"SubkeyOfAbsentConfigKey", "VISAInfo", nullptr, nullptr, true, SUITE_KEY_ABSENT},
    {"DeeperPath", "A\\B", "A\\B", nullptr, false, SUITE_KEY_WRITABLE},
    {"EmptySubkeyNamesNothing", "", "", nullptr, false, SUITE_KEY_ABSENT},
    {"PathTooLong", "x", nullptr, nullptr, false, SUITE_KEY_ABSENT},
};

class SuiteKeyAccessCaseTest : public SuiteKeyAccessTest, public testing::WithParamInterface<AccessCase> {};

TEST_P(SuiteKeyAccessCaseTest, AnswersAndCreatesNothing) {
    const AccessCase& c = GetParam();
    if (c.suiteKeyRemoved) {
        ASSERT_EQ(testreg::DeleteTree(RegistryView::k64, kSuiteKey), ERROR_SUCCESS);
    }
    if (c.present != nullptr) {
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, PathOf(c.present)));
    }
    if (c.readOnly != nullptr) {
        ASSERT_NO_FATAL_FAILURE(MakeReadOnly(c.readOnly));
    }
    std::string subkey = c.subkey == nullptr ? std::string() : std::string(c.subkey);
    if (std::string(c.name) == "PathTooLong") {
        subkey = std::string(1100, 'x');
    }
    EXPECT_EQ(GetSuiteKeyAccess(c.subkey == nullptr ? nullptr : subkey.c_str()), c.expected);
    EXPECT_EQ(testreg::KeyExists(RegistryView::k64, kSuiteKey), !c.suiteKeyRemoved);
    if (c.subkey != nullptr && c.subkey[0] != 0 && c.present == nullptr) {
        EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, PathOf(subkey))) << "the question created the key";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, SuiteKeyAccessCaseTest, testing::ValuesIn(kAccessCases), CaseName<AccessCase>);

// One open, for the security descriptor alone, in the 64-bit view: nothing
// is opened for writing, whatever the answer.
TEST_F(SuiteKeyAccessTest, OpensForReadControlOnlyInThe64BitView) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, PathOf("VISAInfo")));
    ASSERT_NO_FATAL_FAILURE(MakeReadOnly("Devices"));
    for (const char* subkey : {static_cast<const char*>(nullptr), "VISAInfo", "Devices", "Missing"}) {
        RegistryCallRecorder recorder;
        ASSERT_TRUE(recorder.installed());
        GetSuiteKeyAccess(subkey);
        const std::vector<RegistryCall> calls = recorder.calls();
        ASSERT_EQ(calls.size(), 1u) << (subkey == nullptr ? "(config key)" : subkey);
        EXPECT_EQ(calls[0].function, "RegOpenKeyExA");
        EXPECT_EQ(calls[0].parent, HKEY_LOCAL_MACHINE);
        EXPECT_EQ(testreg::Narrow(calls[0].subkey), subkey == nullptr ? std::string(kSuiteKey) : PathOf(subkey));
        EXPECT_EQ(calls[0].access, static_cast<REGSAM>(READ_CONTROL | KEY_WOW64_64KEY));
    }
}

TEST_F(SuiteKeyAccessTest, EmptySubkeyMakesNoRegistryCall) {
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(GetSuiteKeyAccess(""), SUITE_KEY_ABSENT);
    EXPECT_TRUE(recorder.calls().empty());
}

// The answer agrees with what the suite's writers then do.
TEST_F(SuiteKeyAccessTest, AnswerAgreesWithTheWriters) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, PathOf("Open")));
    ASSERT_NO_FATAL_FAILURE(MakeReadOnly("Closed"));
    EXPECT_EQ(GetSuiteKeyAccess("Open"), SUITE_KEY_WRITABLE);
    EXPECT_EQ(WriteSuiteSubkeyString("Open", "V", "x"), 1);
    EXPECT_EQ(GetSuiteKeyAccess("Closed"), SUITE_KEY_READ_ONLY);
    EXPECT_EQ(WriteSuiteSubkeyString("Closed", "V", "x"), 0);
}

// How the thread's token cannot be opened: only ERROR_NO_TOKEN means that the
// thread does not impersonate and the process's token speaks for it; for any
// other failure the caller is unknown, and a writable key is answered as not
// writable rather than judged by the wrong token.
DWORD g_threadTokenError = ERROR_NO_TOKEN;

BOOL WINAPI FailingOpenThreadToken(HANDLE, DWORD, BOOL, PHANDLE token) {
    *token = nullptr;
    SetLastError(g_threadTokenError);
    return FALSE;
}

struct TokenCase {
    const char* name;
    DWORD error;
    int expected;
};
void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.name;
}

const TokenCase kTokenCases[] = {
    {"NotImpersonating", ERROR_NO_TOKEN, SUITE_KEY_WRITABLE},
    {"AccessDenied", ERROR_ACCESS_DENIED, SUITE_KEY_READ_ONLY},
    {"BadImpersonationLevel", ERROR_BAD_IMPERSONATION_LEVEL, SUITE_KEY_READ_ONLY},
    {"OutOfMemory", ERROR_NOT_ENOUGH_MEMORY, SUITE_KEY_READ_ONLY},
};

class SuiteKeyAccessTokenTest : public SuiteKeyAccessTest, public testing::WithParamInterface<TokenCase> {};

TEST_P(SuiteKeyAccessTokenTest, OnlyNoTokenFallsBackToTheProcessToken) {
    const TokenCase& c = GetParam();
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, PathOf("VISAInfo")));
    ASSERT_EQ(GetSuiteKeyAccess("VISAInfo"), SUITE_KEY_WRITABLE);
    g_threadTokenError = c.error;
    ImportPatch patch(GetModuleHandleW(nullptr), "advapi32.dll", "OpenThreadToken",
                      reinterpret_cast<void*>(&FailingOpenThreadToken));
    ASSERT_TRUE(patch.installed());
    EXPECT_EQ(GetSuiteKeyAccess("VISAInfo"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Failures, SuiteKeyAccessTokenTest, testing::ValuesIn(kTokenCases), CaseName<TokenCase>);

}  // namespace
