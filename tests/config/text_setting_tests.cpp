// The named settings held as text: the VISA logging mode, the auto-start flag,
// the two start-up time-outs and the suite version text.

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/settings_test_support.h"
#include "tests/harness/registry_call_recorder.h"

namespace {

// Full path of the key that the version tests create, fill and delete in the 64-bit registry view.
constexpr char kVersionKey[] = "SOFTWARE\\Zantrel\\Tessaline Suite\\CurrentVersion";

// --- Logging mode ----------------------------------------------------------------

// `word` and its terminator, padded with zero bytes to `size` bytes.
std::vector<BYTE> WordPadded(const std::string& word, size_t size) {
    // The vector takes only the letters; the first zero byte that resize adds is the terminator.
    // `size` therefore has to exceed the word's length: an equal size leaves no terminator and a
    // smaller one cuts the word. "ODS" with 81 gives three letters and 78 zeros.
    std::vector<BYTE> bytes(word.begin(), word.end());
    bytes.resize(size, 0);
    return bytes;
}

// An empty `stored` means that the value is not written at all, which differs from storing an
// empty text.
struct LoggingCase {
    const char* name;
    std::optional<RawValue> stored;
    VisaLoggingMode expected;
};
// googletest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes, so it has to stay in the namespace of the type.
void PrintTo(const LoggingCase& c, std::ostream* os) {
    *os << c.name;
}

// The whole word has to match, in upper or lower case; a tail or a trailing blank gives OFF. The
// size of all the data counts, not the length up to the first terminator: "BEXL" with its
// terminator and 80 more characters makes 85, above the 81 that fit, so the mode is OFF although
// the word itself is valid.
const LoggingCase kLoggingCases[] = {
    {"Missing", std::nullopt, VISA_LOGGING_OFF},
    {"Off", Text("OFF"), VISA_LOGGING_OFF},
    {"Ods", Text("ODS"), VISA_LOGGING_ODS},
    {"OdsLowerCase", Text("ods"), VISA_LOGGING_ODS},
    {"OdsUnterminated", Text("ODS", false), VISA_LOGGING_ODS},
    {"Bexl", Text("BEXL"), VISA_LOGGING_BEXL},
    {"BexlMixedCase", Text("bExL"), VISA_LOGGING_BEXL},
    {"OdsWithTail", Text("ODSX"), VISA_LOGGING_OFF},
    {"OdsWithBlank", Text("ODS "), VISA_LOGGING_OFF},
    {"Empty", Text(""), VISA_LOGGING_OFF},
    {"EightyCharacters", Text(std::string(80, 'x')), VISA_LOGGING_OFF},
    {"EightyOneUnterminated", Text(std::string(81, 'x'), false), VISA_LOGGING_OFF},
    {"WordThenDataBeyondTheBuffer", Raw(REG_SZ, testreg::WideBytes(std::wstring(L"BEXL\0", 5) + std::wstring(80, L'x'))),
     VISA_LOGGING_OFF},
    // The word's buffer holds 81 bytes: data of 81 bytes is read, of 82 not.
    {"WordInDataFillingTheBuffer", Raw(REG_BINARY, WordPadded("ODS", 81)), VISA_LOGGING_ODS},
    {"WordInDataOneBeyondTheBuffer", Raw(REG_BINARY, WordPadded("ODS", 82)), VISA_LOGGING_OFF},
    // The type is not checked.
    {"BinaryWord", Raw(REG_BINARY, {'O', 'D', 'S', 0}), VISA_LOGGING_ODS},
    {"Dword", Dword(1), VISA_LOGGING_OFF},
};

// Joining the settings fixture with the parameter interface gives each row its own fixture object,
// with set-up and tear-down of its own.
class LoggingTest : public SettingsTest, public testing::WithParamInterface<LoggingCase> {};

TEST_P(LoggingTest, ModeOfTheStoredWord) {
    // The key exists for every row, so "Missing" tests a missing value under an existing key and
    // not a missing key.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, PathOf("VISAInfo")));
    if (GetParam().stored) {
        Store("VISAInfo", "Logging", *GetParam().stored);
    }
    EXPECT_EQ(GetVisaLogging(), GetParam().expected);
}

// The last argument supplies the suffix of each test's name. googletest accepts only letters,
// digits and underscores there and refuses duplicates, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Words, LoggingTest, testing::ValuesIn(kLoggingCases), CaseName<LoggingCase>);

// Checks the setter twice for each mode: once against the raw value in the registry and once
// through the getter, so that an error shared by both functions would still show in the raw bytes.
TEST_F(SettingsTest, LoggingSetterStoresTheWordOfTheMode) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, PathOf("VISAInfo")));
    // 7 and -1 are none of the named modes; the setter still succeeds for them and stores "OFF",
    // which reads back as VISA_LOGGING_OFF.
    const struct {
        VisaLoggingMode mode;
        const char* word;
        VisaLoggingMode readBack;
    } cases[] = {
        {VISA_LOGGING_OFF, "OFF", VISA_LOGGING_OFF},   {VISA_LOGGING_ODS, "ODS", VISA_LOGGING_ODS},
        {VISA_LOGGING_BEXL, "BEXL", VISA_LOGGING_BEXL}, {7, "OFF", VISA_LOGGING_OFF},
        {-1, "OFF", VISA_LOGGING_OFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(SetVisaLogging(c.mode), ERROR_SUCCESS);
        RawValue stored;
        ASSERT_TRUE(Stored("VISAInfo", "Logging", &stored));
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
        // Compares the bytes with the terminated form of the word, so a setter that left out the
        // terminator would fail here even though the getter accepts unterminated text.
        EXPECT_EQ(stored.bytes, Text(c.word).bytes);
        EXPECT_EQ(GetVisaLogging(), c.readBack);
    }
}

// Without write rights the getter reports OFF although "BEXL" is stored, so even reading depends
// on those rights. The last check shows that the refused setter left the old word in place.
TEST_F(SettingsTest, LoggingWithoutWriteRights) {
    Store("VISAInfo", "Logging", Text("BEXL"));
    MakeReadOnly("VISAInfo");
    EXPECT_EQ(GetVisaLogging(), VISA_LOGGING_OFF);
    EXPECT_EQ(SetVisaLogging(VISA_LOGGING_ODS), ERROR_ACCESS_DENIED);
    RestoreRights();
    EXPECT_EQ(StoredText("VISAInfo", "Logging"), "BEXL");
}

// --- Auto-start flag ----------------------------------------------------------------

struct AutoStartCase {
    const char* name;
    std::optional<RawValue> stored;
    const char* expected;
};
void PrintTo(const AutoStartCase& c, std::ostream* os) {
    *os << c.name;
}

// The result holds at most one character. "1" is returned with or without its terminator, while
// "10" gives "0" in both forms instead of being cut to "1". An empty text comes back empty and not
// as "0", and the one-byte binary value shows that REG_SZ is not required.
const AutoStartCase kAutoStartCases[] = {
    {"Missing", std::nullopt, "0"},
    {"One", Text("1"), "1"},
    {"OneUnterminated", Text("1", false), "1"},
    {"Empty", Text(""), ""},
    {"Ten", Text("10"), "0"},
    {"TenUnterminated", Text("10", false), "0"},
    {"Dword", Dword(1), "0"},
    {"BinaryCharacter", Raw(REG_BINARY, {'7'}), "7"},
};

class AutoStartTest : public SettingsTest, public testing::WithParamInterface<AutoStartCase> {};

TEST_P(AutoStartTest, StoredCharacterOrZero) {
    if (GetParam().stored) {
        Store("", "AutoStartIOServer", *GetParam().stored);
    }
    const char* first = GetAutoStartIOServer();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, GetParam().expected);
    // The library's one buffer, rewritten by every call.
    Store("", "AutoStartIOServer", Text("x"));
    // This call has to come before the next check: it is what puts "x" into the buffer that
    // `first` still points to.
    EXPECT_EQ(GetAutoStartIOServer(), first);
    EXPECT_STREQ(first, "x");
}

INSTANTIATE_TEST_SUITE_P(Values, AutoStartTest, testing::ValuesIn(kAutoStartCases), CaseName<AutoStartCase>);

// The stored "1" would be returned with full rights; "0" shows that a key that cannot be opened
// for writing counts like a missing value.
TEST_F(SettingsTest, AutoStartWithoutWriteRightsIsZero) {
    Store("", "AutoStartIOServer", Text("1"));
    MakeReadOnly("");
    EXPECT_STREQ(GetAutoStartIOServer(), "0");
}

// --- Start-up time-outs ---------------------------------------------------------------

struct TimeoutCase {
    const char* name;
    std::optional<RawValue> stored;
    // Passed to the getter as its argument; it is what comes back when the stored value is not
    // usable.
    int defaultValue;
    int expected;
};
void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Digits are read after blanks and a sign, up to the first other character, so " +42ms" gives 42.
// Zero, negative numbers and text without digits give the default, but the default itself is not
// checked: -5 comes back as -5. The data may take 256 bytes including a terminator: "7" with 254
// blanks and its terminator just fits and gives 7, while 256 characters without one give the
// default.
const TimeoutCase kIoControlCases[] = {
    {"Stored", Text("5000"), 3000, 5000},
    {"Missing", std::nullopt, 3000, 3000},
    {"MissingNegativeDefault", std::nullopt, -5, -5},
    {"Zero", Text("0"), 3000, 3000},
    {"Negative", Text("-3"), 3000, 3000},
    {"NoDigits", Text("soon"), 3000, 3000},
    {"BlankSignAndTail", Text(" +42ms"), 3000, 42},
    {"ShorterThanDefaultUnterminated", Text("750", false), 3000, 750},
    {"Overflow", Text("99999999999"), 3000, INT_MAX},
    {"Dword", Dword(5000), 3000, 3000},
    {"FillsWithTerminator", Text("7" + std::string(254, ' ')), 3000, 7},
    {"FillsExactlyUnterminated", Text("7" + std::string(255, ' '), false), 3000, 3000},
    {"Longer", Text("7" + std::string(300, ' ')), 3000, 3000},
};

class IoControlTimeoutTest : public SettingsTest, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(IoControlTimeoutTest, StoredNumberAboveZeroOrTheDefault) {
    if (GetParam().stored) {
        Store("", "IoControlStartupTimeoutMilliseconds", *GetParam().stored);
    }
    EXPECT_EQ(GetIoControlStartupTimeout(GetParam().defaultValue), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, IoControlTimeoutTest, testing::ValuesIn(kIoControlCases), CaseName<TimeoutCase>);

// Unlike the I/O control time-out, zero and negative numbers are returned as stored, and text that
// is no number gives 0 instead of the default. Only a missing value or a type that is not handled,
// here REG_QWORD, gives the default.
const TimeoutCase kNkoCases[] = {
    {"Text", Text("5000"), 3000, 5000},
    {"DwordZero", Dword(0), 3000, 0},
    {"Negative", Text("-4"), 3000, -4},
    {"WordIsNoNumber", Text("True"), 3000, 0},
    {"Binary", Raw(REG_BINARY, {9}), 3000, 9},
    {"Missing", std::nullopt, 3000, 3000},
    {"OtherType", Raw(REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}), 3000, 3000},
};

class NkoTimeoutTest : public SettingsTest, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(NkoTimeoutTest, StoredNumberAsItIs) {
    if (GetParam().stored) {
        Store("", "NkoStartupTimeoutMilliseconds", *GetParam().stored);
    }
    EXPECT_EQ(GetNkoStartupTimeout(GetParam().defaultValue), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, NkoTimeoutTest, testing::ValuesIn(kNkoCases), CaseName<TimeoutCase>);

// 5000 is valid for both getters, so the 3000 they return can only come from the missing write
// rights.
TEST_F(SettingsTest, TimeoutsWithoutWriteRightsAreTheDefault) {
    Store("", "IoControlStartupTimeoutMilliseconds", Text("5000"));
    Store("", "NkoStartupTimeoutMilliseconds", Text("5000"));
    MakeReadOnly("");
    EXPECT_EQ(GetIoControlStartupTimeout(3000), 3000);
    EXPECT_EQ(GetNkoStartupTimeout(3000), 3000);
}

// --- Suite version text ----------------------------------------------------------------

struct VersionCase {
    const char* name;
    // An empty optional leaves this value unwritten, and its side of the joined text is then
    // empty.
    std::optional<RawValue> currentVersion;
    std::optional<RawValue> customBuild;
    std::string expected;
};
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

// The blank between the parts is there even when a part is missing, so two missing parts give " ".
// In the row where both are too long, 600 characters, the blank and 422 of the second part make
// 1023. A part of 1024 characters, terminated or not, is dropped whole and not cut, which leaves "
// B7".
const VersionCase kVersionCases[] = {
    {"Both", Text("1.2"), Text("B7"), "1.2 B7"},
    {"CurrentVersionOnly", Text("1.2"), std::nullopt, "1.2 "},
    {"CustomBuildOnly", std::nullopt, Text("B7"), " B7"},
    {"Neither", std::nullopt, std::nullopt, " "},
    {"Unterminated", Text("1.2", false), Text("B7", false), "1.2 B7"},
    {"OtherType", Raw(REG_BINARY, {'9', 0}), Text("B7"), "9 B7"},
    // 1023 characters fit a part; the joined text is cut to 1023.
    {"LongPartCut", Text(std::string(1023, 'v')), Text("B7"), std::string(1023, 'v')},
    {"TogetherTooLong", Text(std::string(600, 'v')), Text(std::string(600, 'b')),
     std::string(600, 'v') + " " + std::string(422, 'b')},
    {"PartTooLarge", Text(std::string(1024, 'v')), Text("B7"), " B7"},
    {"PartFillsExactlyUnterminated", Text(std::string(1024, 'v'), false), Text("B7"), " B7"},
};

class VersionTest : public SettingsTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, BothTextsJoined) {
    // Needed for the "Neither" row: with the key but no values the text is " ", whereas without
    // the key it is "".
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kVersionKey));
    if (GetParam().currentVersion) {
        ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kVersionKey, "CurrentVersion", GetParam().currentVersion->type,
                                      GetParam().currentVersion->bytes));
    }
    if (GetParam().customBuild) {
        ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kVersionKey, "CustomBuild", GetParam().customBuild->type,
                                      GetParam().customBuild->bytes));
    }
    // The function keeps the first text it fills, so both values have to be in the registry before
    // this call, and nothing may have filled the text earlier.
    const char* text = GetSuiteVersionText();
    ASSERT_NE(text, nullptr);
    // Makes sure that a terminator lies within 1024 bytes before the next line reads up to it.
    ASSERT_LT(strnlen(text, 1024), 1024u);
    EXPECT_EQ(std::string(text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, VersionTest, testing::ValuesIn(kVersionCases), CaseName<VersionCase>);

// An empty result for a missing key is not kept, so the function looks again on the next call.
// Once the key is there the text is fixed: neither the later CustomBuild nor the deletion of the
// key changes it, and the pointer stays the same.
TEST_F(SettingsTest, VersionEmptyUntilItsKeyAppearsThenFixed) {
    EXPECT_STREQ(GetSuiteVersionText(), "");
    EXPECT_STREQ(GetSuiteVersionText(), "") << "still no key";
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kVersionKey, "CurrentVersion", "2.0"));
    const char* text = GetSuiteVersionText();
    EXPECT_STREQ(text, "2.0 ");
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kVersionKey, "CustomBuild", "X"));
    ASSERT_EQ(testreg::DeleteTree(RegistryView::k64, kVersionKey), ERROR_SUCCESS);
    EXPECT_EQ(GetSuiteVersionText(), text);
    EXPECT_STREQ(GetSuiteVersionText(), "2.0 ") << "held for the life of the process";
}

TEST_F(SettingsTest, VersionReadWithoutWriteRightsAndWithoutRegistryCallsOnceFilled) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kVersionKey, "CurrentVersion", "3.1"));
    ReadOnlyKey readOnly(RegistryView::k64, kVersionKey);
    // If the rights could not be taken away, the read below would succeed without proving
    // anything.
    ASSERT_TRUE(readOnly.applied());
    EXPECT_STREQ(GetSuiteVersionText(), "3.1 ");
    // Installed only after the first call has filled the text, so that it sees just the repeated
    // call, which has to make no registry calls.
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    GetSuiteVersionText();
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(SettingsTest, VersionConcurrentFirstCallersGetTheSameWholeText) {
    // 500 characters, a blank and 500 more make 1001, below the limit of 1023, so a shortened text
    // can only come from the race.
    const std::string expected = std::string(500, 'v') + " " + std::string(500, 'b');
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kVersionKey, "CurrentVersion", std::string(500, 'v')));
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kVersionKey, "CustomBuild", std::string(500, 'b')));
    const int kThreads = 8;
    std::vector<const char*> pointers(kThreads);
    std::vector<std::string> texts(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes only its own element of vectors sized beforehand, so no lock is
        // needed. `i` is captured by value because the loop goes on changing it.
        threads.emplace_back([&, i] {
            pointers[i] = GetSuiteVersionText();
            // Copied at once inside the thread, so that a text handed out before it was complete
            // would be caught.
            texts[i] = pointers[i];
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(pointers[i], pointers[0]);
        EXPECT_EQ(texts[i], expected);
    }
}

}  // namespace
