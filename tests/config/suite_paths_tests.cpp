// The installation-path lookups: every registry row against real keys in
// its registry view, the answers when the key or the value cannot be read,
// the fallbacks, and the answer held from the first call on (each test runs
// in a process of its own, so every lookup starts unfilled).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/suite_paths.h"
#include "config/suite_registry.h"
#include "platform/module_bitness.h"
#include "tests/harness/registry_call_recorder.h"
#include "tests/harness/registry_fixture.h"

namespace {

// The key paths carry no hive; the row test checks that they are opened directly under
// HKEY_LOCAL_MACHINE. The same path can exist in both registry views with different contents, so a
// key here means something only together with a RegistryView.
const char kVxipnpKey[] = "SOFTWARE\\VXIPNP_Alliance\\VXIPNP\\CurrentVersion";
const char kIviKey[] = "SOFTWARE\\IVI";
const char kSuiteKey[] = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
const char kNiVxiKey[] = "SOFTWARE\\National Instruments\\NI-VXI For Win32";
const char kTmExplorerKey[] = "SOFTWARE\\National Instruments\\T&M Explorer";
const char kNiVisaKey[] = "SOFTWARE\\National Instruments\\NI-VISA for Windows 95/NT";
const char kWindowsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

using Lookup = const char* (*)(void);

// Gives the view a lookup must not read. Tests plant a decoy value there, so that a lookup opening
// the wrong view answers "C:\Other View" and fails instead of passing by luck.
RegistryView Other(RegistryView view) {
    return view == RegistryView::k64 ? RegistryView::k32 : RegistryView::k64;
}

// One registry row as a client sees it.
struct LookupRow {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    Lookup lookup;
    RegistryView view;
    const char* key;
    const char* value;
    // The answer when the key cannot be opened. It equals valueFails in the present rows, but the
    // two are kept apart because they are reached on different paths through the lookup.
    const char* keyFails;
    // The answer when the key opens and nothing is stored in it.
    const char* valueFails;
    // How the key is opened: the plain RegOpenKeyA, or RegOpenKeyExA with
    // this access mask.
    const char* openFunction;
    // Compared bit for bit with the recorded call. It is 0 for RegOpenKeyA, which takes no access
    // argument.
    REGSAM access;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// message; without it the parameter would appear as a dump of its bytes.
void PrintTo(const LookupRow& row, std::ostream* os) {
    *os << row.name;
}

// The masks are written as plain numbers and compared exactly with what the lookup passes, so
// adding or dropping a single right in a lookup fails its row.
const REGSAM kRead32 = 0x20219;
const REGSAM kFull64 = 0xF013F;
// The default-view rows read the 64-bit view with the rights the key grants:
// the plain RegOpenKeyA where that is the module's own view, else the 64-bit
// view named (MAXIMUM_ALLOWED | KEY_WOW64_64KEY).
const char* const kDefaultOpen = kOwnRegistryViewIs64Bit ? "RegOpenKeyA" : "RegOpenKeyExA";
// Must turn on the same condition as kDefaultOpen, since function and mask are checked as a pair.
// The | binds tighter than ?:, so the whole combination belongs to the second branch.
const REGSAM kDefaultAccess = kOwnRegistryViewIs64Bit ? 0 : MAXIMUM_ALLOWED | KEY_WOW64_64KEY;

// The order matters: PathValueTest picks rows 0, 1 and 11 by index, which are VxipnpPath,
// VxipnpPath32 and NiVxiPath. A row inserted before one of them silently changes what that test
// covers, so add new rows at the end or adjust the indices.
const LookupRow kRows[] = {
    {"VxipnpPath", GetVxipnpPath, RegistryView::k64, kVxipnpKey, "VXIPNPPATH", ".", ".", kDefaultOpen, kDefaultAccess},
    {"VxipnpPath32", GetVxipnpPath32, RegistryView::k32, kVxipnpKey, "VXIPNPPATH", ".", ".", "RegOpenKeyExA",
     kRead32},
    {"IviStandardRootDir", GetIviStandardRootDir, RegistryView::k64, kIviKey, "IviStandardRootDir", ".", ".",
     kDefaultOpen, kDefaultAccess},
    {"IviStandardRootDir32", GetIviStandardRootDir32, RegistryView::k32, kIviKey, "IviStandardRootDir", ".", ".",
     "RegOpenKeyExA", kRead32},
    {"FrameworkPath", GetFrameworkPath, RegistryView::k64, kVxipnpKey, "FrameworkPath", ".", ".", kDefaultOpen,
     kDefaultAccess},
    {"LongVxipnpPath", GetLongVxipnpPath, RegistryView::k64, kVxipnpKey, "LongVXIPNPPATH", ".", ".", kDefaultOpen,
     kDefaultAccess},
    {"LongFrameworkPath", GetLongFrameworkPath, RegistryView::k64, kVxipnpKey, "LongFrameworkPath", ".", ".",
     kDefaultOpen, kDefaultAccess},
    {"SuiteBaseDir", GetSuiteBaseDir, RegistryView::k64, kSuiteKey, "BaseDir", ".", ".", kDefaultOpen, kDefaultAccess},
    {"SuiteBaseDir32", GetSuiteBaseDir32, RegistryView::k32, kSuiteKey, "BaseDir", ".", ".", "RegOpenKeyExA",
     kRead32},
    {"SuiteLongBaseDir", GetSuiteLongBaseDir, RegistryView::k64, kSuiteKey, "LongBaseDir", ".", ".", kDefaultOpen,
     kDefaultAccess},
    {"SuiteLongBaseDir32", GetSuiteLongBaseDir32, RegistryView::k32, kSuiteKey, "LongBaseDir", ".", ".",
     "RegOpenKeyExA", kRead32},
    {"NiVxiPath", GetNiVxiPath, RegistryView::k64, kNiVxiKey, "NIVXIPATH", "", "", "RegOpenKeyExA", kFull64},
    {"TmExplorerDir", GetTmExplorerDir, RegistryView::k64, kTmExplorerKey, "InstDir", "", "", "RegOpenKeyExA",
     kFull64},
};

class PathLookupTest : public CleanRegistryTest {
protected:
    void SetUp() override {
        // The base fixture has to run first, because the configuration key's path is formed from
        // what the registry holds at that moment, and the tests expect the path that a clean
        // registry gives.
        CleanRegistryTest::SetUp();
        // The suite configuration key's path is formed first, so that its
        // own registry work stays out of what a test records.
        ASSERT_STREQ(GetSuiteConfigKeyPath(), kSuiteKey);
    }
};

class PathRowTest : public PathLookupTest, public testing::WithParamInterface<LookupRow> {};

// Follows one lookup from its first call through a later change of the value. The first half
// checks the answer and the exact registry calls, the second that no further call is made.
TEST_P(PathRowTest, AnswersTheStoredTextAndHoldsItFromTheFirstCall) {
    const LookupRow& row = GetParam();
    ASSERT_TRUE(testreg::SetString(row.view, row.key, row.value, "C:\\Stored Folder"));

    const char* answer;
    // Declared outside the block because the recorder ends with it; the calls are copied out while
    // it still exists.
    std::vector<RegistryCall> calls;
    {
        // Starts after the value is stored and ends before it is changed, so that the test's own
        // registry writes are never counted as calls of the lookup.
        RegistryCallRecorder recorder;
        ASSERT_TRUE(recorder.installed());
        answer = row.lookup();
        calls = recorder.calls();
    }
    EXPECT_STREQ(answer, "C:\\Stored Folder");
    // One open and one query: the lookup does not ask for the size first or try again. The
    // long-name rows have their own value stored here, so their fallback adds no calls.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, row.openFunction);
    EXPECT_EQ(calls[0].parent, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(calls[0].subkey, testreg::Widen(row.key));
    EXPECT_EQ(calls[0].access, row.access);
    EXPECT_EQ(calls[1].function, "RegQueryValueExA");
    EXPECT_EQ(calls[1].valueName, testreg::Widen(row.value));
    // The size of the buffer offered in bytes. With the terminator counted, the longest text that
    // fits has 1023 characters, which is the limit that kValueCases probes.
    EXPECT_EQ(calls[1].dataSize, 1024u);

    ASSERT_TRUE(testreg::SetString(row.view, row.key, row.value, "C:\\Changed"));
    RegistryCallRecorder recorder;
    // Compares addresses, not text: a later call must return the very same pointer. The next line
    // then shows that the text behind it was not rewritten either.
    EXPECT_EQ(row.lookup(), answer);
    EXPECT_STREQ(row.lookup(), "C:\\Stored Folder");
    EXPECT_TRUE(recorder.calls().empty());
}

// A failed open is remembered just like a success. Storing the value afterwards creates the key
// too, yet the second call must still give the default.
TEST_P(PathRowTest, AnswersTheKeyFailsTextWhenTheKeyIsMissingAndHoldsIt) {
    const LookupRow& row = GetParam();
    // The value exists in the other view only.
    ASSERT_TRUE(testreg::SetString(Other(row.view), row.key, row.value, "C:\\Other View"));

    EXPECT_STREQ(row.lookup(), row.keyFails);
    ASSERT_TRUE(testreg::SetString(row.view, row.key, row.value, "C:\\Later"));
    EXPECT_STREQ(row.lookup(), row.keyFails);
}

// The key opens but the query finds nothing. For the long-name rows this also passes through the
// fallback, which finds no short value in the key and so ends in the same default.
TEST_P(PathRowTest, AnswersTheValueFailsTextWhenOnlyTheKeyIsThere) {
    const LookupRow& row = GetParam();
    ASSERT_TRUE(testreg::CreateKey(row.view, row.key));
    ASSERT_TRUE(testreg::SetString(Other(row.view), row.key, row.value, "C:\\Other View"));

    EXPECT_STREQ(row.lookup(), row.valueFails);
    ASSERT_TRUE(testreg::SetString(row.view, row.key, row.value, "C:\\Later"));
    EXPECT_STREQ(row.lookup(), row.valueFails);
}

INSTANTIATE_TEST_SUITE_P(Rows, PathRowTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<LookupRow>& info) { return std::string(info.param.name); });

// --- Values of every shape ---------------------------------------------------------------

struct ValueCase {
    // Joined to the row's name to form the test's name, so the same limits on characters and
    // uniqueness apply.
    const char* name;
    DWORD type;
    // The data exactly as it is stored. For the string types that is UTF-16, which the ANSI query
    // converts; for the other types the bytes reach the lookup unchanged.
    std::vector<BYTE> bytes;
    // The answer, or null for the row's default.
    const char* answer;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

// One byte for each character and no terminator, for the types that are not converted. TextBytes
// below is the counterpart for stored strings, with two bytes for each character here.
std::vector<BYTE> Bytes(const std::string& text) {
    return std::vector<BYTE>(text.begin(), text.end());
}

// A REG_SZ as the registry stores it, with or without its terminator.
std::vector<BYTE> TextBytes(const std::string& text, bool terminated = true) {
    return testreg::WideBytes(testreg::Widen(text), terminated);
}

// Needs to be a named object defined before the table: kValueCases keeps a pointer into it through
// c_str(), which would dangle if it came from a temporary string.
const std::string kLongest(1023, 'p');

// The line runs between 1023 and 1024 characters. 1023 with a terminator fill the 1024-byte buffer
// and are delivered; 1024 leave no room for a terminator, so the default is given even where the
// stored data has none. Shorter data without a terminator is still accepted, as "abc" in three
// bytes shows. The type plays no part: a REG_DWORD of the bytes V, X, I, 0 reads as "VXI".
const ValueCase kValueCases[] = {
    {"Text1023", REG_SZ, TextBytes(kLongest), kLongest.c_str()},
    {"Text1024WithoutTerminator", REG_SZ, TextBytes(std::string(1024, 'p'), false), nullptr},
    {"Text1024", REG_SZ, TextBytes(std::string(1024, 'p')), nullptr},
    {"Text5000", REG_SZ, TextBytes(std::string(5000, 'p')), nullptr},
    {"TextWithoutTerminator", REG_SZ, TextBytes("C:\\Cut", false), "C:\\Cut"},
    {"EmptyText", REG_SZ, TextBytes(""), ""},
    {"ExpandableTextIsNotExpanded", REG_EXPAND_SZ, TextBytes("%SystemRoot%\\vxi"), "%SystemRoot%\\vxi"},
    {"DwordTakenAsText", REG_DWORD, {'V', 'X', 'I', 0}, "VXI"},
    {"BinaryWithoutTerminator", REG_BINARY, Bytes("abc"), "abc"},
    {"Binary1024WithoutTerminator", REG_BINARY, Bytes(std::string(1024, 'b')), nullptr},
    {"EmptyBinary", REG_BINARY, {}, ""},
};

// Combine delivers a tuple, so each test gets one row and one value. Three rows with eleven values
// make 33 tests.
class PathValueTest : public PathLookupTest,
                      public testing::WithParamInterface<std::tuple<LookupRow, ValueCase>> {};

TEST_P(PathValueTest, TakesTheDataAsTextOrGivesTheDefault) {
    const LookupRow& row = std::get<0>(GetParam());
    const ValueCase& c = std::get<1>(GetParam());
    ASSERT_TRUE(testreg::SetValue(row.view, row.key, row.value, c.type, c.bytes));

    const char* answer = row.lookup();
    // Looks for the terminator within the buffer's size before the text is read as a string. It is
    // an ASSERT because the comparison below would otherwise run past the end of an unterminated
    // answer.
    ASSERT_LT(strnlen(answer, 1024), 1024u);
    // A null answer stands for the row's own default, "." for the first two rows and "" for
    // NiVxiPath. Only the first two can therefore tell an empty stored text from the default.
    EXPECT_EQ(std::string(answer), c.answer != nullptr ? c.answer : row.valueFails);
}

// One row of each way of opening.
INSTANTIATE_TEST_SUITE_P(Values, PathValueTest,
                         testing::Combine(testing::Values(kRows[0], kRows[1], kRows[11]),
                                          testing::ValuesIn(kValueCases)),
                         [](const testing::TestParamInfo<std::tuple<LookupRow, ValueCase>>& info) {
                             // Gives names such as VxipnpPath_Text1023.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// --- Fallbacks -------------------------------------------------------------------------

struct FallbackCase {
    const char* name;
    Lookup longLookup;
    // Has to be the lookup that longLookup turns to when its value is missing; both read the same
    // key in the same view, so one view and one key describe the pair.
    Lookup shortLookup;
    RegistryView view;
    const char* key;
    const char* shortValue;
};

void PrintTo(const FallbackCase& c, std::ostream* os) {
    *os << c.name;
}

// Pairs the four long-name lookups with their short ones. The long value's name is not kept here;
// the last fallback test derives it from shortValue.
const FallbackCase kFallbackCases[] = {
    {"LongVxipnpPath", GetLongVxipnpPath, GetVxipnpPath, RegistryView::k64, kVxipnpKey, "VXIPNPPATH"},
    {"LongFrameworkPath", GetLongFrameworkPath, GetFrameworkPath, RegistryView::k64, kVxipnpKey, "FrameworkPath"},
    {"SuiteLongBaseDir", GetSuiteLongBaseDir, GetSuiteBaseDir, RegistryView::k64, kSuiteKey, "BaseDir"},
    {"SuiteLongBaseDir32", GetSuiteLongBaseDir32, GetSuiteBaseDir32, RegistryView::k32, kSuiteKey, "BaseDir"},
};

class PathFallbackTest : public PathLookupTest, public testing::WithParamInterface<FallbackCase> {};

TEST_P(PathFallbackTest, AMissingLongValueGivesTheShortTextWhichIsThenHeldToo) {
    const FallbackCase& c = GetParam();
    // 3 + 1019 = 1022 characters, 1023 with the terminator. A text this close to the limit would
    // reveal a fallback that passes it on through a smaller buffer.
    const std::string shortText = "C:\\" + std::string(1019, 's');
    ASSERT_TRUE(testreg::SetString(c.view, c.key, c.shortValue, shortText));
    // The same value in the other view plays no part.
    ASSERT_TRUE(testreg::SetString(Other(c.view), c.key, c.shortValue, "C:\\Other View"));

    // The key exists because the short value is in it, so the open succeeds and only the long
    // value is missing, which is the one case that leads to the fallback.
    EXPECT_EQ(std::string(c.longLookup()), shortText);
    ASSERT_TRUE(testreg::SetString(c.view, c.key, c.shortValue, "C:\\Changed"));
    // The short lookup is called here for the first time, after its value was changed. It gives
    // the old text, so the long lookup must have filled it on the way.
    EXPECT_EQ(std::string(c.shortLookup()), shortText);
}

TEST_P(PathFallbackTest, AFailedOpenDoesNotAskTheFallback) {
    const FallbackCase& c = GetParam();
    ASSERT_TRUE(testreg::SetString(c.view, c.key, c.shortValue, "C:\\Short"));
    // Fills the short lookup first, so that its text would be at hand without any registry access.
    // The "." below then proves that the fallback is not asked, rather than asked in vain.
    ASSERT_STREQ(c.shortLookup(), "C:\\Short");
    ASSERT_EQ(testreg::DeleteTree(c.view, c.key), ERROR_SUCCESS);

    EXPECT_STREQ(c.longLookup(), ".");
}

TEST_P(PathFallbackTest, AStoredLongValueLeavesTheShortLookupUnfilled) {
    const FallbackCase& c = GetParam();
    // The shared key type is compared as std::string because comparing two char pointers would
    // compare addresses. The last branch serves both suite rows, which use "BaseDir".
    const char* longValue = c.shortValue == std::string("VXIPNPPATH")      ? "LongVXIPNPPATH"
                            : c.shortValue == std::string("FrameworkPath") ? "LongFrameworkPath"
                                                                           : "LongBaseDir";
    ASSERT_TRUE(testreg::SetString(c.view, c.key, longValue, "C:\\Long Name"));

    EXPECT_STREQ(c.longLookup(), "C:\\Long Name");
    ASSERT_TRUE(testreg::SetString(c.view, c.key, c.shortValue, "C:\\Short"));
    // The short value was stored only after the long lookup had run. Had that call touched the
    // short lookup, "." would be held by now and this would fail.
    EXPECT_STREQ(c.shortLookup(), "C:\\Short");
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, PathFallbackTest, testing::ValuesIn(kFallbackCases),
                         [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// --- Windows' own key --------------------------------------------------------------------

// Windows' key is never removed; its value is put back after the test.
class CommonFilesDirTest : public PathLookupTest {
protected:
    void SetUp() override {
        PathLookupTest::SetUp();
        // Stays false when the value cannot be read. TearDown then writes nothing, and both tests
        // stop before they change anything.
        saved_ = testreg::GetValue(RegistryView::k64, kWindowsKey, "CommonFilesDir", &original_);
    }
    // Runs even when an assertion ended the test early. It puts back type and bytes rather than
    // text, so the value returns exactly as it was, and it uses EXPECT so that a failed write
    // still lets the base class clean up.
    void TearDown() override {
        if (saved_) {
            EXPECT_TRUE(testreg::SetValue(RegistryView::k64, kWindowsKey, "CommonFilesDir", original_.type,
                                          original_.bytes));
        }
        PathLookupTest::TearDown();
    }

    bool saved_ = false;
    testreg::StoredValue original_;
};

TEST_F(CommonFilesDirTest, AnswersWindowsOwnValue) {
    ASSERT_TRUE(saved_);
    const std::string expected = testreg::GetString(RegistryView::k64, kWindowsKey, "CommonFilesDir");
    EXPECT_EQ(std::string(GetCommonFilesDir()), expected);
}

TEST_F(CommonFilesDirTest, AnswersADotWithoutTheValue) {
    // Checked before the deletion: without a saved copy the machine's own value could not be put
    // back.
    ASSERT_TRUE(saved_);
    ASSERT_TRUE(testreg::DeleteValue(RegistryView::k64, kWindowsKey, "CommonFilesDir"));
    EXPECT_STREQ(GetCommonFilesDir(), ".");
}

// --- Presence of NI-VISA and keys that may only be read ----------------------------------

TEST_F(PathLookupTest, NiVisaIsInstalledWhenItsKeyOpensForFullAccess) {
    // An empty key is enough, as no value is read. The answer 1 is held after the key is deleted.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kNiVisaKey));
    EXPECT_EQ(IsNiVisaInstalled(), 1);
    ASSERT_EQ(testreg::DeleteTree(RegistryView::k64, kNiVisaKey), ERROR_SUCCESS);
    EXPECT_EQ(IsNiVisaInstalled(), 1);
}

TEST_F(PathLookupTest, NiVisaIsNotInstalledWithoutItsKeyOrOnlyInThe32BitView) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k32, kNiVisaKey));
    // The key in the 32-bit view does not count, and the negative answer is held as well: creating
    // the right key afterwards no longer changes it.
    EXPECT_EQ(IsNiVisaInstalled(), 0);
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kNiVisaKey));
    EXPECT_EQ(IsNiVisaInstalled(), 0);
}

struct ReadOnlyCase {
    const char* name;
    const char* key;
    // Null for NI-VISA, where only the presence of the key is asked; the test also uses this to
    // choose the lookup to call.
    const char* value;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
    *os << c.name;
}

class OtherVendorReadOnlyTest : public PathLookupTest, public testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(OtherVendorReadOnlyTest, AKeyThatMayOnlyBeReadCountsAsNotInstalled) {
    const ReadOnlyCase& c = GetParam();
    if (c.value != nullptr) {
        // The key and its value have to be in place before the rights are taken away, since
        // writing would fail afterwards.
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, c.key, c.value, "C:\\Vendor"));
    } else {
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, c.key));
    }
    // Holds the restriction for the rest of the test and gives the rights back when it goes out of
    // scope, which is before the fixture's TearDown has to remove the key.
    ReadOnlyKey readOnly(RegistryView::k64, c.key);
    ASSERT_TRUE(readOnly.applied());

    if (c.value == nullptr) {
        EXPECT_EQ(IsNiVisaInstalled(), 0);
    } else if (c.key == std::string(kNiVxiKey)) {
        // The value is there and readable, but these lookups open with kFull64, which a read-only
        // key refuses, so the answer is the one for a missing key.
        EXPECT_STREQ(GetNiVxiPath(), "");
    } else {
        EXPECT_STREQ(GetTmExplorerDir(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(OtherVendors, OtherVendorReadOnlyTest,
                         testing::Values(ReadOnlyCase{"NiVxiPath", kNiVxiKey, "NIVXIPATH"},
                                         ReadOnlyCase{"TmExplorerDir", kTmExplorerKey, "InstDir"},
                                         ReadOnlyCase{"NiVisa", kNiVisaKey, nullptr}),
                         [](const testing::TestParamInfo<ReadOnlyCase>& info) {
                             return std::string(info.param.name);
                         });

// The default-view rows ask for the rights the key grants, so a key that
// may only be read still gives its text, in the 64-bit view.
TEST_F(PathLookupTest, DefaultViewRowsReadAKeyThatMayOnlyBeRead) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kVxipnpKey, "VXIPNPPATH", "C:\\Sixty-Four"));
    ASSERT_TRUE(testreg::SetString(RegistryView::k32, kVxipnpKey, "VXIPNPPATH", "C:\\Thirty-Two"));
    // Only the 64-bit key is restricted. The two views hold different texts, so a lookup that
    // slipped into the other view would be noticed.
    ReadOnlyKey readOnly(RegistryView::k64, kVxipnpKey);
    ASSERT_TRUE(readOnly.applied());
    EXPECT_STREQ(GetVxipnpPath(), "C:\\Sixty-Four");
    EXPECT_STREQ(GetVxipnpPath32(), "C:\\Thirty-Two");
}

// --- The ini file ------------------------------------------------------------------------

struct IniCase {
    const char* name;
    std::string baseDir;  // empty: no "BaseDir"
    std::string path;
};

void PrintTo(const IniCase& c, std::ostream* os) {
    *os << c.name;
}

// 3 + 243 = 246 characters. "\BEXL.INI" adds 9, giving a path of 255, or 256 with its terminator;
// one more character in the directory no longer fits.
const std::string kBaseDir246 = "C:\\" + std::string(243, 'b');

// Without a base directory the lookup's default "." is used, giving ".\BEXL.INI". The separator is
// added without a look at the directory's end, hence the doubled one. A path that is too long
// gives an empty text, never a cut one.
const IniCase kIniCases[] = {
    {"NoBaseDir", "", ".\\BEXL.INI"},
    {"BaseDir", "C:\\Suite", "C:\\Suite\\BEXL.INI"},
    {"TrailingSeparatorIsDoubled", "C:\\Suite\\", "C:\\Suite\\\\BEXL.INI"},
    {"LongestThatFits", kBaseDir246, kBaseDir246 + "\\BEXL.INI"},
    {"OneTooLong", kBaseDir246 + "b", ""},
    {"FarTooLong", std::string(1000, 'b'), ""},
};

class IniPathTest : public PathLookupTest, public testing::WithParamInterface<IniCase> {};

TEST_P(IniPathTest, IsTheBaseDirWithTheFileNameOrEmptyWhenItDoesNotFit) {
    const IniCase& c = GetParam();
    // Empty means that no value is stored at all, which differs from storing an empty text.
    if (!c.baseDir.empty()) {
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, kSuiteKey, "BaseDir", c.baseDir));
    }
    // The 32-bit view's base directory plays no part.
    ASSERT_TRUE(testreg::SetString(RegistryView::k32, kSuiteKey, "BaseDir", "C:\\Other View"));

    const char* path = GetBexlIniPath();
    ASSERT_LT(strnlen(path, SUITE_INI_PATH_CHARS), static_cast<size_t>(SUITE_INI_PATH_CHARS));
    EXPECT_EQ(std::string(path), c.path);
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kSuiteKey, "BaseDir", "C:\\Changed"));
    // The path is held from the first call, and so is the empty answer of the cases that do not
    // fit, although "C:\Changed" would.
    EXPECT_EQ(std::string(GetBexlIniPath()), c.path);
}

INSTANTIATE_TEST_SUITE_P(Ini, IniPathTest, testing::ValuesIn(kIniCases),
                         [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

}  // namespace
