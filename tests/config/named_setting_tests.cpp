// The thin named settings (one row each of value name, default, reader and
// writer) and the 32-bit settings read and written on the registry directly,
// with the move of the visa-present flag from its older name.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/config/settings_test_support.h"
#include "tests/harness/import_patch.h"
#include "tests/harness/registry_call_recorder.h"

namespace {

// --- Thin rows -----------------------------------------------------------------

struct ThinCase {
    const char* name;
    const char* valueName;
    // Getter and setter are plain function pointers, so a setting that takes further arguments
    // does not fit into this table.
    int (*get)();
    int (*set)(int);  // null: read only
    // What the getter gives while nothing is stored under the name.
    int defaultValue;
    bool boolean;  // the setter stores "True"/"False"
};
void PrintTo(const ThinCase& c, std::ostream* os) {
    *os << c.name;
}

// A row without a setter takes part in the reading steps and leaves both tests before the writing
// ones.
const ThinCase kThinCases[] = {
    {"Gpib32Status", "Gpib32Status", GetGpib32Status, SetGpib32Status, 99, false},
    {"Gpib32StatusSysWow64", "Gpib32StatusSysWow64", GetGpib32StatusSysWow64, SetGpib32StatusSysWow64, 99, false},
    {"Zantrel488Enabled", "Zantrel488Enabled", GetZantrel488Enabled, SetZantrel488Enabled, 0, true},
    {"Zantrel488Warning", "Zantrel488Warning", GetZantrel488Warning, nullptr, 0, false},
    {"UseLegacyPxiInstrFormat", "UseLegacyPxiInstrFormat", GetUseLegacyPxiInstrFormat, SetUseLegacyPxiInstrFormat,
     1, false},
    {"IOControlHidden", "IOControlHidden", GetIOControlHidden, SetIOControlHidden, 0, false},
    {"InstallLevel", "InstallLevel", GetInstallLevel, nullptr, 256, false},
};

class ThinSettingTest : public SettingsTest, public testing::WithParamInterface<ThinCase> {};

// Runs as one sequence on one value: each Store replaces what the step before left, so the order
// of the steps matters.
TEST_P(ThinSettingTest, DefaultStoredFormsAndSetter) {
    const ThinCase& c = GetParam();
    // Has to come before the first Store, since the default shows only while the value is missing.
    EXPECT_EQ(c.get(), c.defaultValue) << "nothing stored";
    // The word counts in mixed case, and for the rows that are not boolean too.
    Store("", c.valueName, Text("tRUE"));
    EXPECT_EQ(c.get(), 1);
    // All 32 bits are kept and taken as a signed number, so 0xFFFFFFFF reads as -1. For the row
    // whose default is 1, this is the step that tells the stored value from the default.
    Store("", c.valueName, Dword(0xFFFFFFFF));
    EXPECT_EQ(c.get(), -1);
    // A single byte is widened without its sign: 0xC8 is 12 * 16 + 8 = 200, where a signed byte
    // would give -56.
    Store("", c.valueName, Raw(REG_BINARY, {0xC8}));
    EXPECT_EQ(c.get(), 200);
    Store("Sub", c.valueName, Text("5"));
    EXPECT_EQ(c.get(), 200) << "read in the suite key only";
    if (c.set == nullptr) {
        return;
    }
    // A boolean row stores 5 as "True" and reads back 1, the others store "5" and read 5. Then 0
    // shows that a value already there is overwritten. The first write also replaces the binary
    // value left from above with text.
    for (int value : {5, 0}) {
        // These setters give 1 for success and 0 for failure, the reverse of the registry statuses
        // of the direct setters further down.
        EXPECT_EQ(c.set(value), 1);
        const std::string text = c.boolean ? (value != 0 ? "True" : "False") : std::to_string(value);
        EXPECT_EQ(StoredText("", c.valueName), text);
        EXPECT_EQ(c.get(), c.boolean ? (value != 0 ? 1 : 0) : value);
    }
}

TEST_P(ThinSettingTest, WithoutWriteRightsReadsTheStoredValueAndStoresNothing) {
    const ThinCase& c = GetParam();
    // 42 is the default of no row, so reading it proves that the stored value was reached.
    Store("", c.valueName, Text("42"));
    MakeReadOnly("");
    EXPECT_EQ(c.get(), 42);
    if (c.set != nullptr) {
        // The refused write is reported as 0, and 7 must not have replaced the 42.
        EXPECT_EQ(c.set(7), 0);
        RestoreRights();
        EXPECT_EQ(StoredText("", c.valueName), "42");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ThinSettingTest, testing::ValuesIn(kThinCases), CaseName<ThinCase>);

// --- Direct 32-bit values ------------------------------------------------------------

struct DirectCase {
    const char* name;
    const char* subkey;
    const char* valueName;
    // There is no room for a status in the result: a missing value, an unfit one and a key that
    // cannot be opened all give 0.
    DWORD (*get)();
    // Gives a registry status, so 0 (ERROR_SUCCESS) means that the value was stored.
    LONG (*set)(DWORD);
};
void PrintTo(const DirectCase& c, std::ostream* os) {
    *os << c.name;
}

const DirectCase kDirectCases[] = {
    {"RmDialogHidden", "", "RmDialogHidden", GetRmDialogHidden, SetRmDialogHidden},
    {"DefaultLockWait", "VISAInfo", "DefaultLockWait", GetDefaultLockWait, SetDefaultLockWait},
};

// What a direct getter makes of stored data: up to 4 bytes of any type.
struct StoredNumber {
    const char* name;
    // Without a value here nothing is stored at all. That differs from the row "Empty", where a
    // value exists and holds no bytes.
    std::optional<RawValue> stored;
    DWORD expected;
};

// The bytes are taken as a little-endian number whatever the type. Text "1" is the character 0x31
// and a zero, hence 49; the bytes 34 12 give 0x1234 with the upper half zero. Data of more than 4
// bytes gives 0 and is not cut short: the REG_QWORD would otherwise read as 1.
const StoredNumber kStoredNumbers[] = {
    {"Missing", std::nullopt, 0},
    {"Dword", Dword(7), 7},
    {"DwordAllOnes", Dword(0xFFFFFFFF), 0xFFFFFFFF},
    {"NarrowTextOfOneCharacter", Text("1"), 49},
    {"TwoBytes", Raw(REG_BINARY, {0x34, 0x12}), 0x1234},
    {"Empty", Raw(REG_BINARY, {}), 0},
    {"FiveBytes", Raw(REG_BINARY, {1, 2, 3, 4, 5}), 0},
    {"Qword", Raw(REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}), 0},
};

class DirectSettingTest : public SettingsTest, public testing::WithParamInterface<DirectCase> {
protected:
    // The direct settings do not create their key, so it has to exist before the body runs. The
    // base goes first, as it prepares the registry. A failed assertion here makes gtest skip the
    // test body.
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, PathOf(GetParam().subkey)));
    }
};

TEST_P(DirectSettingTest, GetterTakesUpToFourBytesOfAnyType) {
    const DirectCase& c = GetParam();
    for (const StoredNumber& number : kStoredNumbers) {
        // The rows share one test, so a failure needs the name of the row it belongs to.
        SCOPED_TRACE(number.name);
        // Clears what the previous row stored; otherwise "Missing" would depend on its place in
        // the table. The result is ignored because the first round has nothing to delete.
        testreg::DeleteValue(RegistryView::k64, PathOf(c.subkey), c.valueName);
        if (number.stored) {
            Store(c.subkey, c.valueName, *number.stored);
        }
        EXPECT_EQ(c.get(), number.expected);
    }
}

TEST_P(DirectSettingTest, SetterStoresADword) {
    const DirectCase& c = GetParam();
    // Text is there beforehand, so that the setter has to change the type as well as the data.
    Store(c.subkey, c.valueName, Text("old"));
    // Uses all four bytes and the top bit, so a value cut short or taken as signed on the way
    // would show.
    EXPECT_EQ(c.set(0xDEADBEEF), ERROR_SUCCESS);
    RawValue stored;
    ASSERT_TRUE(Stored(c.subkey, c.valueName, &stored));
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(stored.bytes, Dword(0xDEADBEEF).bytes);
    EXPECT_EQ(c.get(), 0xDEADBEEFu);
}

// Unlike the thin settings, these getters cannot read a key without write rights. The path test
// further down shows GetDefaultLockWait opening with KEY_ALL_ACCESS, which such a key refuses even
// for a read.
TEST_P(DirectSettingTest, WithoutWriteRightsGetterGivesZeroAndSetterTheStatus) {
    const DirectCase& c = GetParam();
    Store(c.subkey, c.valueName, Dword(3));
    MakeReadOnly(c.subkey);
    EXPECT_EQ(c.get(), 0u);
    EXPECT_EQ(c.set(9), ERROR_ACCESS_DENIED);
    RestoreRights();
    // The 3 is back once the rights are, so the 0 above came from the refused open, and the
    // refused 9 was not stored.
    EXPECT_EQ(c.get(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Values, DirectSettingTest, testing::ValuesIn(kDirectCases), CaseName<DirectCase>);

// The suite key exists here but its VISAInfo subkey does not. Getters fall back to 0 or off,
// setters pass on the status of the open, and the last check shows that none of the four calls
// made the subkey.
TEST_F(SettingsTest, WithoutVisaInfoNothingIsCreated) {
    EXPECT_EQ(GetDefaultLockWait(), 0u);
    EXPECT_EQ(SetDefaultLockWait(5), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetVisaLogging(), VISA_LOGGING_OFF);
    EXPECT_EQ(SetVisaLogging(VISA_LOGGING_ODS), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, PathOf("VISAInfo")));
}

// The direct settings open the suite key, never create it: without it the
// getters give 0 (the visa-present flag stores no 1), the setters the open's
// status, and the key stays missing.
TEST_F(SettingsTest, WithoutTheSuiteKeyNothingIsCreated) {
    ASSERT_EQ(testreg::DeleteTree(RegistryView::k64, kSuiteKey), ERROR_SUCCESS);
    EXPECT_EQ(GetRmDialogHidden(), 0u);
    EXPECT_EQ(SetRmDialogHidden(1), ERROR_FILE_NOT_FOUND);
    // With the suite key present and no value in it the flag would be 1, as the row
    // "NeitherStored" shows; here there is no key to store that 1 in.
    EXPECT_EQ(GetTessalineVisaPresent(), 0u);
    EXPECT_EQ(SetTessalineVisaPresent(1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetDefaultLockWait(), 0u);
    EXPECT_EQ(SetDefaultLockWait(1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetVisaLogging(), VISA_LOGGING_OFF);
    EXPECT_EQ(SetVisaLogging(VISA_LOGGING_ODS), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(GetAutoStartIOServer(), "0");
    // The timeout getter gives back the default its caller passed.
    EXPECT_EQ(GetIoControlStartupTimeout(3000), 3000);
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kSuiteKey));
}

// --- A write that fails after the key was opened ---------------------------------

// Opens the key for real and then deletes it, so that the write that follows
// fails in the registry itself (ERROR_KEY_DELETED).
using OpenKeyExA = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
// Set by the test after the patch is in place and before the setter runs; OpenThenDelete calls
// through it unchecked.
OpenKeyExA g_realOpen = nullptr;

// The path is deleted below the 64-bit view, whatever parent and access were passed, so this suits
// just those callers that open there. The handle stays open but its key is gone, and a later write
// through it fails.
LONG WINAPI OpenThenDelete(HKEY parent, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
    const LONG status = g_realOpen(parent, path, options, access, key);
    if (status == ERROR_SUCCESS) {
        testreg::DeleteTree(RegistryView::k64, path);
    }
    return status;
}

struct LostWriteCase {
    const char* name;
    // Wraps a setter with a fixed argument, so that setters with different parameter types fit one
    // table. The lambdas must not capture, or they no longer convert to a function pointer.
    LONG (*set)();
};
void PrintTo(const LostWriteCase& c, std::ostream* os) {
    *os << c.name;
}

const LostWriteCase kLostWriteCases[] = {
    {"SetRmDialogHidden", [] { return SetRmDialogHidden(1); }},
    {"SetDefaultLockWait", [] { return SetDefaultLockWait(1); }},
    {"SetTessalineVisaPresent", [] { return SetTessalineVisaPresent(1); }},
    {"SetVisaLogging", [] { return SetVisaLogging(VISA_LOGGING_BEXL); }},
};

class LostWriteTest : public SettingsTest, public testing::WithParamInterface<LostWriteCase> {};

TEST_P(LostWriteTest, SetterReportsTheFailedWrite) {
    // Two of the setters write below VISAInfo. Without it their open would fail with
    // ERROR_FILE_NOT_FOUND and no write would be tried. It is created before the patch, which
    // would otherwise be in place during the preparation.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, PathOf("VISAInfo")));
    ImportPatch patch(GetModuleHandleW(nullptr), "advapi32.dll", "RegOpenKeyExA",
                      reinterpret_cast<void*>(&OpenThenDelete));
    ASSERT_TRUE(patch.installed());
    g_realOpen = reinterpret_cast<OpenKeyExA>(patch.original());
    // The status has to be that of the write: the open itself succeeded.
    EXPECT_EQ(GetParam().set(), ERROR_KEY_DELETED);
}

INSTANTIATE_TEST_SUITE_P(Setters, LostWriteTest, testing::ValuesIn(kLostWriteCases), CaseName<LostWriteCase>);

// --- The visa-present flag and its move from the older name --------------------------

struct PresentCase {
    const char* name;
    std::optional<RawValue> current;  // "TessalineVisaPresent" before
    std::optional<RawValue> older;    // "VLVisaPresent" before
    // False makes the suite key read-only before the getter is called.
    bool rights;
    // Expected from the first call and from the second.
    DWORD expected;
    // Empty means that the current name must not exist afterwards.
    std::optional<RawValue> currentAfter;
    bool olderAfter;
};
void PrintTo(const PresentCase& c, std::ostream* os) {
    *os << c.name;
}

// A usable current value wins and the older one is left alone: 3 beside 7 gives 3. Otherwise the
// older value moves: 5 is returned, stored under the current name and removed from the older. Five
// bytes count as no value, so such a current value gives way to the older 2. With neither usable,
// 1 is stored and returned. Without write rights the answer is 0 and nothing changes, even with 3
// stored.
const PresentCase kPresentCases[] = {
    {"NeitherStored", std::nullopt, std::nullopt, true, 1, Dword(1), false},
    {"NeitherStoredNoRights", std::nullopt, std::nullopt, false, 0, std::nullopt, false},
    {"OnlyOlderZero", std::nullopt, Dword(0), true, 0, Dword(0), false},
    {"OnlyOlderFive", std::nullopt, Dword(5), true, 5, Dword(5), false},
    {"OnlyOlderNoRights", std::nullopt, Dword(5), false, 0, std::nullopt, true},
    {"OlderTooLarge", std::nullopt, Raw(REG_BINARY, {1, 2, 3, 4, 5}), true, 1, Dword(1), false},
    {"CurrentStoredOlderKept", Dword(3), Dword(7), true, 3, Dword(3), true},
    {"CurrentAsText", Text("1"), std::nullopt, true, 49, Text("1"), false},
    {"CurrentNoRights", Dword(3), std::nullopt, false, 0, Dword(3), false},
    {"CurrentTooLargeOlderMoved", Raw(REG_BINARY, {1, 2, 3, 4, 5}), Dword(2), true, 2, Dword(2), false},
};

class VisaPresentTest : public SettingsTest, public testing::WithParamInterface<PresentCase> {};

TEST_P(VisaPresentTest, MovesTheOlderValueOnce) {
    const PresentCase& c = GetParam();
    if (c.current) {
        Store("", "TessalineVisaPresent", *c.current);
    }
    if (c.older) {
        Store("", "VLVisaPresent", *c.older);
    }
    // Follows the stores above, which need the rights that this takes away.
    if (!c.rights) {
        MakeReadOnly("");
    }
    EXPECT_EQ(GetTessalineVisaPresent(), c.expected);
    // In the row "OnlyOlderFive" the first call moves the 5 and the second finds it under the
    // current name. Both have to agree, though they read different values.
    EXPECT_EQ(GetTessalineVisaPresent(), c.expected) << "the second call";
    RestoreRights();
    RawValue current;
    const bool exists = Stored("", "TessalineVisaPresent", &current);
    // Fatal on a mismatch, because the lines below use currentAfter when the value exists.
    ASSERT_EQ(exists, c.currentAfter.has_value());
    if (exists) {
        EXPECT_EQ(current.type, c.currentAfter->type);
        EXPECT_EQ(current.bytes, c.currentAfter->bytes);
    }
    EXPECT_EQ(testreg::ValueExists(RegistryView::k64, kSuiteKey, "VLVisaPresent"), c.olderAfter);
}

INSTANTIATE_TEST_SUITE_P(Situations, VisaPresentTest, testing::ValuesIn(kPresentCases), CaseName<PresentCase>);

TEST_F(SettingsTest, VisaPresentSetterRemovesTheOlderName) {
    Store("", "VLVisaPresent", Dword(0));
    // Zero is a telling value here: if it were not stored, the getter would give 1.
    EXPECT_EQ(SetTessalineVisaPresent(0), ERROR_SUCCESS);
    EXPECT_FALSE(testreg::ValueExists(RegistryView::k64, kSuiteKey, "VLVisaPresent"));
    EXPECT_EQ(GetTessalineVisaPresent(), 0u);
    Store("", "VLVisaPresent", Dword(1));
    MakeReadOnly("");
    // The refused write leaves the older value in place. The current name still holds the 0 from
    // the first call, and the getter prefers it to the older 1.
    EXPECT_EQ(SetTessalineVisaPresent(1), ERROR_ACCESS_DENIED);
    RestoreRights();
    EXPECT_TRUE(testreg::ValueExists(RegistryView::k64, kSuiteKey, "VLVisaPresent"));
    EXPECT_EQ(GetTessalineVisaPresent(), 0u);
}

}  // namespace

// --- Key paths that do not fit their buffers -------------------------------------------

// A stored identity whose product name makes the suite key path long; the
// manufacturer stays Zantrel, so that the keys are cleaned with the others.
class LongIdentityTest : public CleanRegistryTest {
protected:
    // The fixed parts come to 32 characters: 9 for "SOFTWARE\", 7 for the manufacturer, 1 for the
    // backslash and 15 for "\CurrentVersion". The path is thus keyLength + 32 long, for example
    // 113 + 32 = 145. Non-fatal checks are used because a gtest ASSERT cannot stand in a function
    // that returns a value.
    std::string UseIdentity(size_t keyLength) {
        const std::string mfg = "Zantrel";
        const std::string key(keyLength, 'k');
        EXPECT_TRUE(testreg::SetString(RegistryView::k64, "SOFTWARE\\Zantrel\\Tessaline", "MfgName", mfg));
        EXPECT_TRUE(testreg::SetString(RegistryView::k64, "SOFTWARE\\Zantrel\\Tessaline", "KeyName", key));
        const std::string path = "SOFTWARE\\" + mfg + "\\" + key + "\\CurrentVersion";
        // The lengths tested below mean something only if the settings build this very path from
        // the stored identity.
        EXPECT_EQ(GetSuiteConfigKeyPath(), path);
        return path;
    }
};

TEST_F(LongIdentityTest, VisaInfoPathBeyond1024CharactersOpensNothing) {
    // 1015 characters; with "\VISAInfo" 1024, one more than fits.
    ASSERT_EQ(UseIdentity(983).size(), 1015u);
    // Started after the identity is stored, so that the list holds the calls of the four
    // operations alone.
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(GetDefaultLockWait(), 0u);
    EXPECT_NE(SetDefaultLockWait(1), ERROR_SUCCESS);
    EXPECT_EQ(GetVisaLogging(), VISA_LOGGING_OFF);
    EXPECT_NE(SetVisaLogging(VISA_LOGGING_ODS), ERROR_SUCCESS);
    // No call at all also rules out that a shortened path was opened, which might be some other
    // key.
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(LongIdentityTest, VisaInfoPathOf1023CharactersIsOpenedWhole) {
    // 1014 characters; with "\VISAInfo" 1023, the longest that fits. The
    // registry may refuse so long a path; what matters is that it is asked
    // for the whole of it, and once by each operation.
    const std::string visaInfo = UseIdentity(982) + "\\VISAInfo";
    ASSERT_EQ(visaInfo.size(), 1023u);
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    GetDefaultLockWait();
    SetDefaultLockWait(1);
    GetVisaLogging();
    SetVisaLogging(VISA_LOGGING_ODS);
    std::vector<RegistryCall> opens;
    // The recorder notes other functions too, so the opens are picked out before they are counted.
    for (const RegistryCall& call : recorder.calls()) {
        if (call.function == "RegOpenKeyExA") {
            opens.push_back(call);
        }
    }
    ASSERT_EQ(opens.size(), 4u);
    for (const RegistryCall& open : opens) {
        EXPECT_EQ(testreg::Narrow(open.subkey), visaInfo);
        // Getters and setters ask for the same full access to the 64-bit view.
        EXPECT_EQ(open.access, static_cast<REGSAM>(KEY_ALL_ACCESS | KEY_WOW64_64KEY));
    }
}

TEST_F(LongIdentityTest, NumberReaderNeedsAKeyPathOf127CharactersAtMost) {
    // A real key whose path (145 characters) does not fit the 128-character copy.
    const std::string path = UseIdentity(113);
    ASSERT_EQ(path.size(), 145u);
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, path, "V", "5"));
    // The counter-check: key and value are there and can be read by a reader without that limit,
    // so the -1 of the next reader comes from the length of the path.
    EXPECT_EQ(ReadSuiteInt("V", -1), 5);
    EXPECT_EQ(ReadSuiteNumber("V", -1), -1);
    EXPECT_EQ(GetNkoStartupTimeout(-1), -1);
}
