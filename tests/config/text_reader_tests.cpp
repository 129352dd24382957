// The text readers: the counts they return, the default and its length,
// buffer limits and terminators, raw data of other types, and the inputs
// that leave the caller's buffer untouched.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/config/settings_test_support.h"
#include "tests/harness/registry_call_recorder.h"

namespace {

// The value, stored as "V" in the suite key and in its subkey "Sub".
struct TextCase {
    const char* name;
    // When empty, the value is missing but both keys still exist; missing keys are tested
    // separately by TextKeyTest.
    std::optional<RawValue> stored;
    // Counted in the reader's own characters, so the wide reader gets twice as many bytes for the
    // same number.
    size_t capacity;
    const char* defaultText;
    // Stored data is counted with its terminator where it has one, a default without: "abcd" gives
    // 5, the default "abc" gives 3.
    int count;
    const char* text;
    // The wide reader, where it differs (counts in UTF-16 units).
    int wideCount = -1;
    // Null here, like -1 in wideCount, means that the wide reader gives the same as the narrow
    // one, so most rows leave both out.
    const char* wideText = nullptr;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// The narrow limit is in bytes after conversion, the wide one in UTF-16 units. "abcd" and its
// terminator fill a capacity of 5; "abcde" without one also fills it but leaves no room to
// terminate, so the default comes instead. Raw data shows the two units apart: four bytes count as
// 4 narrow and 2 wide, and of three bytes the wide reader reports one whole unit. In the last row,
// four bytes exceed the narrow capacity of 2 and exactly fill the wide one, so both fall back to
// "x".
const TextCase kTextCases[] = {
    {"FourCharacters", Text("abcd"), 16, "xy", 5, "abcd"},
    {"EmptyText", Text(""), 16, "xy", 1, ""},
    {"Missing", std::nullopt, 16, "abc", 3, "abc"},
    {"MissingEmptyDefault", std::nullopt, 16, "", 0, ""},
    // The buffer's limit: the text and its terminator must fit.
    {"FillsWithTerminator", Text("abcd"), 5, "xy", 5, "abcd"},
    {"OneBeyond", Text("abcde"), 5, "xy", 2, "xy"},
    {"FillsExactlyUnterminated", Text("abcde", false), 5, "xy", 2, "xy"},
    {"ShortUnterminated", Text("abc", false), 8, "xy", 3, "abc"},
    {"CapacityOneEmptyText", Text(""), 1, "", 1, ""},
    {"CapacityOneCharacter", Text("a"), 1, "", 0, ""},
    // A default that does not fit is cut, terminated.
    {"DefaultLongerThanBuffer", std::nullopt, 3, "abcdef", 2, "ab"},
    // The stored size is reported, the text ends at its first zero.
    {"DataAfterTerminator", Raw(REG_SZ, testreg::WideBytes(std::wstring(L"ab\0cd", 5))), 16, "xy", 6, "ab"},
    // The type is not checked: raw data is delivered as it is.
    {"Binary", Raw(REG_BINARY, {'h', 0, 'i', 0}), 16, "xy", 4, "h", 2, "hi"},
    {"BinaryOddSize", Raw(REG_BINARY, {'a', 0, 'b'}), 16, "xy", 3, "a", 1, "a"},
    {"ExpandStringNotExpanded", Raw(REG_EXPAND_SZ, testreg::WideBytes(L"%X%")), 16, "xy", 4, "%X%"},
    {"DwordDelivered", Raw(REG_DWORD, {'a', 0, 'b', 0}), 8, "xy", 4, "a", 2, "ab"},
    // Too large for the narrow buffer; exactly filling the wide one.
    {"BinaryFillsExactly", Raw(REG_BINARY, {'a', 0, 'b', 0}), 2, "x", 1, "x"},
};

using TextReader = std::function<int(const char* def, char* narrow, wchar_t* wide, DWORD capacity)>;

class TextReaderTest : public SettingsTest, public testing::WithParamInterface<TextCase> {
protected:
    // Puts the value in both places, so that one case serves the reader of the suite key and the
    // two readers of a subkey.
    void SetUp() override {
        SettingsTest::SetUp();
        if (GetParam().stored) {
            Store("", "V", *GetParam().stored);
            Store("Sub", "V", *GetParam().stored);
        } else {
            // Creates the subkey without the value, so that the default comes from the failed
            // query and not from a failed open.
            ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, PathOf("Sub")));
        }
    }

    // Runs one reader on a fresh buffer, so that nothing left by an earlier reader can pass for
    // its result. The expected text is narrow for both character types, and the reader's name
    // marks which of the three failed.
    template <typename Char, typename Read>
    void Check(const char* reader, Read read, int count, const char* text) {
        const TextCase& c = GetParam();
        GuardedText<Char> buffer(c.capacity);
        EXPECT_EQ(read(buffer.data(), buffer.capacity()), count) << reader;
        EXPECT_EQ(buffer.Text(), text) << reader;
        // Catches a reader that writes past the capacity even though its count and text are right.
        EXPECT_TRUE(buffer.GuardIntact()) << reader;
    }
};

TEST_P(TextReaderTest, CountAndText) {
    const TextCase& c = GetParam();
    // Kept in a variable because the lambda below passes a pointer into it.
    const std::wstring defaultW = testreg::Widen(c.defaultText);
    Check<char>("ReadSuiteString", [&](char* b, DWORD n) { return ReadSuiteString("V", c.defaultText, b, n); },
                c.count, c.text);
    Check<char>("ReadSuiteSubkeyString",
                [&](char* b, DWORD n) { return ReadSuiteSubkeyString("Sub", "V", c.defaultText, b, n); }, c.count,
                c.text);
    // Takes the wide expectations where the row has them and the narrow ones otherwise. The test
    // is for -1 and not for zero, since 0 is a valid count.
    Check<wchar_t>("ReadSuiteSubkeyStringW",
                   [&](wchar_t* b, DWORD n) { return ReadSuiteSubkeyStringW(L"Sub", L"V", defaultW.c_str(), b, n); },
                   c.wideCount >= 0 ? c.wideCount : c.count, c.wideText != nullptr ? c.wideText : c.text);
}

INSTANTIATE_TEST_SUITE_P(Values, TextReaderTest, testing::ValuesIn(kTextCases), CaseName<TextCase>);

// --- Inputs that leave the buffer untouched ----------------------------------

struct AbsentCase {
    const char* name;
    // Calls the reader with one input absent, on a buffer of 8 characters.
    std::function<int(char*, wchar_t*)> read;
};
void PrintTo(const AbsentCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row leaves out a single input and keeps the others valid, so a zero can only be due to that
// one. The lambdas receive both buffers and use the one that fits their reader.
const AbsentCase kAbsentCases[] = {
    {"StringNoDefault", [](char* b, wchar_t*) { return ReadSuiteString("V", nullptr, b, 8); }},
    {"StringNoName", [](char* b, wchar_t*) { return ReadSuiteString(nullptr, "d", b, 8); }},
    {"StringNoBuffer", [](char*, wchar_t*) { return ReadSuiteString("V", "d", nullptr, 8); }},
    {"StringCapacityZero", [](char* b, wchar_t*) { return ReadSuiteString("V", "d", b, 0); }},
    {"SubkeyStringNoSubkey", [](char* b, wchar_t*) { return ReadSuiteSubkeyString(nullptr, "V", "d", b, 8); }},
    {"SubkeyStringNoName", [](char* b, wchar_t*) { return ReadSuiteSubkeyString("Sub", nullptr, "d", b, 8); }},
    {"SubkeyStringNoDefault", [](char* b, wchar_t*) { return ReadSuiteSubkeyString("Sub", "V", nullptr, b, 8); }},
    {"SubkeyStringNoBuffer", [](char*, wchar_t*) { return ReadSuiteSubkeyString("Sub", "V", "d", nullptr, 8); }},
    {"SubkeyStringCapacityZero", [](char* b, wchar_t*) { return ReadSuiteSubkeyString("Sub", "V", "d", b, 0); }},
    {"WideNoSubkey", [](char*, wchar_t* b) { return ReadSuiteSubkeyStringW(nullptr, L"V", L"d", b, 8); }},
    {"WideNoName", [](char*, wchar_t* b) { return ReadSuiteSubkeyStringW(L"Sub", nullptr, L"d", b, 8); }},
    {"WideNoDefault", [](char*, wchar_t* b) { return ReadSuiteSubkeyStringW(L"Sub", L"V", nullptr, b, 8); }},
    {"WideNoBuffer", [](char*, wchar_t*) { return ReadSuiteSubkeyStringW(L"Sub", L"V", L"d", nullptr, 8); }},
    {"WideCapacityZero", [](char*, wchar_t* b) { return ReadSuiteSubkeyStringW(L"Sub", L"V", L"d", b, 0); }},
};

class AbsentInputTest : public SettingsTest, public testing::WithParamInterface<AbsentCase> {};

// The value is stored under both keys, so a reader that went on despite the absent input would
// have something to deliver: 7 for "stored" with its terminator.
TEST_P(AbsentInputTest, GivesZeroAndTouchesNothing) {
    Store("", "V", Text("stored"));
    Store("Sub", "V", Text("stored"));
    GuardedText<char> narrow(8);
    GuardedText<wchar_t> wide(8);
    // Started after the values are stored, so that an empty record means the reader gave up before
    // opening a key.
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(GetParam().read(narrow.data(), wide.data()), 0);
    // Both buffers are checked because the row does not say which one it used. Untouched means not
    // even a terminator or the default was written.
    EXPECT_TRUE(narrow.Untouched());
    EXPECT_TRUE(wide.Untouched());
    EXPECT_TRUE(recorder.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, AbsentInputTest, testing::ValuesIn(kAbsentCases), CaseName<AbsentCase>);

// --- Keys that are missing, and paths that do not fit -------------------------

class TextKeyTest : public SettingsTest {
protected:
    // Each reader on a 16-character buffer with the default "dflt".
    void ExpectDefaultEverywhere(const char* subkey, const char* why) {
        GuardedText<char> a(16);
        GuardedText<char> b(16);
        GuardedText<wchar_t> w(16);
        // ReadSuiteString takes no subkey, so it has a part only in the checks where the suite key
        // itself has no "V" to read.
        if (std::string(subkey) == "Sub") {
            // 4 is the length of "dflt" without its terminator, the count given for a default.
            EXPECT_EQ(ReadSuiteString("V", "dflt", a.data(), a.capacity()), 4) << why;
            EXPECT_EQ(a.Text(), "dflt") << why;
        }
        EXPECT_EQ(ReadSuiteSubkeyString(subkey, "V", "dflt", b.data(), b.capacity()), 4) << why;
        EXPECT_EQ(b.Text(), "dflt") << why;
        EXPECT_EQ(ReadSuiteSubkeyStringW(testreg::Widen(subkey).c_str(), L"V", L"dflt", w.data(), w.capacity()), 4)
            << why;
        EXPECT_EQ(w.Text(), "dflt") << why;
    }
};

// The helper runs first with only the subkey missing, then with the whole suite key gone. The
// value stored in between shows that the second default is due to the deletion.
TEST_F(TextKeyTest, MissingSubkeyOrSuiteKeyGivesTheDefault) {
    ExpectDefaultEverywhere("Sub", "subkey missing");
    Store("Sub", "V", Text("stored"));
    ASSERT_EQ(testreg::DeleteTree(RegistryView::k64, kSuiteKey), ERROR_SUCCESS);
    ExpectDefaultEverywhere("Sub", "suite key missing");
}

TEST_F(TextKeyTest, SubkeyPathBeyond128CharactersGivesTheDefault) {
    // "<suite key>\<name>" of 127 characters fits, of 128 does not.
    const std::string fits(127 - sizeof(kSuiteKey), 'k');
    const std::string beyond(128 - sizeof(kSuiteKey), 'k');
    Store(fits, "V", Text("stored"));
    // Stored under the longer name as well, so the default can only come from the length of the
    // path, not from a missing key.
    Store(beyond, "V", Text("stored"));
    GuardedText<char> narrow(16);
    GuardedText<wchar_t> wide(16);
    // Six characters and the terminator make 7, so the longest path that fits is really opened and
    // read.
    EXPECT_EQ(ReadSuiteSubkeyString(fits.c_str(), "V", "dflt", narrow.data(), 16), 7);
    EXPECT_EQ(ReadSuiteSubkeyStringW(testreg::Widen(fits).c_str(), L"V", L"dflt", wide.data(), 16), 7);
    EXPECT_EQ(wide.Text(), "stored");
    ExpectDefaultEverywhere(beyond.c_str(), "path beyond 128 characters");
}

// --- The open and the read each reader makes ------------------------------------

struct TextCallCase {
    const char* name;
    // Must read into a buffer that outlives the table's setup, as the call happens later inside
    // the test.
    std::function<int()> read;
    const char* subkey;
    const char* open;
    REGSAM access;
    const char* query;
    // In bytes, as the registry functions count: ten narrow characters are 10, ten wide ones 20.
    DWORD offered;
};
void PrintTo(const TextCallCase& c, std::ostream* os) {
    *os << c.name;
}

// At namespace scope, so the lambdas of the table can use them without a capture. The size has to
// match the 10 passed to the readers.
char g_narrow[10];
wchar_t g_wide[10];

// Fixes the rights each reader asks for: the suite key is opened for querying alone, a subkey for
// full access, both in the 64-bit view. An empty subkey stands for the suite key itself.
const TextCallCase kTextCallCases[] = {
    {"ReadSuiteString", [] { return ReadSuiteString("V", "", g_narrow, 10); }, "", "RegOpenKeyExA",
     KEY_QUERY_VALUE | KEY_WOW64_64KEY, "RegQueryValueExA", 10},
    {"ReadSuiteSubkeyString", [] { return ReadSuiteSubkeyString("Sub", "V", "", g_narrow, 10); }, "Sub",
     "RegOpenKeyExA", KEY_ALL_ACCESS | KEY_WOW64_64KEY, "RegQueryValueExA", 10},
    {"ReadSuiteSubkeyStringW", [] { return ReadSuiteSubkeyStringW(L"Sub", L"V", L"", g_wide, 10); }, "Sub",
     "RegOpenKeyExW", KEY_ALL_ACCESS | KEY_WOW64_64KEY, "RegQueryValueExW", 20},
};

class TextCallTest : public SettingsTest, public testing::WithParamInterface<TextCallCase> {};

TEST_P(TextCallTest, OpensWithItsMaskAndOffersTheCapacity) {
    const TextCallCase& c = GetParam();
    // Stored before the recorder starts, so that the record holds the reader's calls alone.
    Store(c.subkey, "V", Text("abc"));
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(c.read(), 4);
    const std::vector<RegistryCall> calls = recorder.calls();
    // One open and one query. The subkey readers open the full path in a single step, not by way
    // of the suite key, and no call asks for the size beforehand.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, c.open);
    EXPECT_EQ(testreg::Narrow(calls[0].subkey), PathOf(c.subkey));
    EXPECT_EQ(calls[0].access, c.access);
    EXPECT_EQ(calls[1].function, c.query);
    EXPECT_EQ(calls[1].dataSize, c.offered);
}

INSTANTIATE_TEST_SUITE_P(Readers, TextCallTest, testing::ValuesIn(kTextCallCases), CaseName<TextCallCase>);

}  // namespace
