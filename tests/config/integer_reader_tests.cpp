// The integer readers: one conversion of every registry type, the limits of
// the 16-byte (16 UTF-16 units for the wide reader) value buffer, and the
// paths and names that give the default.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "tests/config/settings_test_support.h"
#include "tests/harness/registry_call_recorder.h"

namespace {

// Stores values in the registry and checks what four integer readers make of them. Tables of cases
// drive four parameterized suites: converting a stored value, the situations that give the
// default, the limit on the composed key path, and the registry calls behind one read. Each test
// arranges the keys first and reads afterwards. Where calls are checked, the recorder is created
// after that setup, so that its list holds the reader's calls alone. No stored case converts to
// kDefault, so getting it back means the reader gave up, which a result of 0 could not show.
const int kDefault = -7777;
// The wide reader gives what the other number readers give.
const int kAsNumber = -8888;

// The value, stored as "V" in the suite key and in its subkey "Sub".
struct ConversionCase {
    const char* name;
    RawValue stored;
    int expectedInt;     // ReadSuiteInt
    int expectedNumber;  // ReadSuiteNumber, ReadSuiteSubkeyInt
    // Set only for data that fits 32 bytes but not 16: seventeen bytes of 0x07 give the default
    // from the other readers and 7 from this one. The marker must differ from every expected
    // number, or a real expectation would be taken for "same as expectedNumber".
    int expectedWide = kAsNumber;  // ReadSuiteSubkeyIntW, whose buffer holds 32 bytes
};
// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages instead of the bytes of the struct.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

// Leading zeros lengthen a text without changing its number, so the length alone decides the
// outcome: Zeros(13) + "42" has 15 characters and still reads as 42.
std::string Zeros(size_t count) {
    return std::string(count, '0');
}

// The two number columns differ only where a whole word "true" is stored, with or without a
// terminator: ReadSuiteInt gives 1, the others 0. Text without a leading number and empty data
// give 0, not the default; the default is left for data too large for the buffer and for types
// that are not converted. Decimal text outside the int range is held at the nearest limit, so
// "2147483648" gives 2147483647.
const ConversionCase kConversionCases[] = {
    // The words, whole and in any case, for ReadSuiteInt only.
    {"TrueLowerCase", Text("true"), 1, 0},
    {"TrueUpperCase", Text("TRUE"), 1, 0},
    {"FalseMixedCase", Text("fAlSe"), 0, 0},
    {"TrueWithBlank", Text(" True"), 0, 0},
    {"TrueWithTail", Text("Truex"), 0, 0},
    {"TrueUnterminated", Text("True", false), 1, 0},
    // Numbers in text.
    {"Decimal", Text("99"), 99, 99},
    {"Negative", Text("-5"), -5, -5},
    {"PlusSign", Text("+17"), 17, 17},
    {"BlankThenDigitsThenLetters", Text(" 42abc"), 42, 42},
    {"OtherWhiteSpace", Text("\t\r\n\v\f 8"), 8, 8},
    {"LettersOnly", Text("abc"), 0, 0},
    {"Hexadecimal", Text("0x10"), 0, 0},
    {"TwoSigns", Text("+-1"), 0, 0},
    {"BlankAfterSign", Text("- 5"), 0, 0},
    {"Empty", Text(""), 0, 0},
    {"IntMax", Text("2147483647"), INT_MAX, INT_MAX},
    {"OneAboveIntMax", Text("2147483648"), INT_MAX, INT_MAX},
    {"ElevenNines", Text("99999999999"), INT_MAX, INT_MAX},
    {"IntMin", Text("-2147483648"), INT_MIN, INT_MIN},
    {"OneBelowIntMin", Text("-2147483649"), INT_MIN, INT_MIN},
    {"ElevenNinesNegative", Text("-99999999999"), INT_MIN, INT_MIN},
    // The text ends at its terminator, or where its data ends.
    {"DigitsAfterTerminator", Raw(REG_SZ, {'5', 0, 0, 0, '9', 0, 0, 0}), 5, 5},
    {"UnterminatedShort", Text("750", false), 750, 750},
    // 15 characters and the terminator fill the buffer; 16 with it do not fit;
    // 16 without one fill it exactly and are read.
    {"FifteenCharacters", Text(Zeros(13) + "42"), 42, 42},
    {"SixteenCharacters", Text(Zeros(14) + "42"), kDefault, kDefault},
    {"SixteenUnterminated", Text(Zeros(14) + "42", false), 42, 42},
    {"SeventeenUnterminated", Text(Zeros(15) + "42", false), kDefault, kDefault},
    {"SixteenDigitsOverflow", Text(std::string(16, '9'), false), INT_MAX, INT_MAX},
    // 32-bit numbers, taken as signed; shorter data fills the low bytes.
    {"DwordAllOnes", Dword(0xFFFFFFFF), -1, -1},
    {"DwordSeven", Dword(7), 7, 7},
    {"DwordTwoBytes", Raw(REG_DWORD, {0x34, 0x12}), 0x1234, 0x1234},
    {"DwordEmpty", Raw(REG_DWORD, {}), 0, 0},
    // Binary: the first byte.
    {"BinaryFirstByte", Raw(REG_BINARY, {0xC8, 0x01}), 200, 200},
    {"BinaryEmpty", Raw(REG_BINARY, {}), 0, 0},
    {"BinarySixteenBytes", Raw(REG_BINARY, std::vector<BYTE>(16, 0x07)), 7, 7},
    {"BinarySeventeenBytes", Raw(REG_BINARY, std::vector<BYTE>(17, 0x07)), kDefault, kDefault, 7},
    {"BinaryThirtyTwoBytes", Raw(REG_BINARY, std::vector<BYTE>(32, 0x07)), kDefault, kDefault, 7},
    {"BinaryThirtyThreeBytes", Raw(REG_BINARY, std::vector<BYTE>(33, 0x07)), kDefault, kDefault},
    // Every other type gives the default.
    {"ExpandString", Raw(REG_EXPAND_SZ, testreg::WideBytes(L"5")), kDefault, kDefault},
    {"MultiString", Raw(REG_MULTI_SZ, testreg::WideBytes(std::wstring(L"5\0", 2))), kDefault, kDefault},
    {"Qword", Raw(REG_QWORD, {5, 0, 0, 0, 0, 0, 0, 0}), kDefault, kDefault},
    {"BigEndianDword", Raw(REG_DWORD_BIG_ENDIAN, {0, 0, 0, 5}), kDefault, kDefault},
    {"NoType", Raw(REG_NONE, {5}), kDefault, kDefault},
};

class ConversionTest : public SettingsTest, public testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, EveryIntegerReaderConvertsTheStoredValue) {
    const ConversionCase& c = GetParam();
    // Stored twice because the first two readers address the suite key itself and the last two its
    // subkey.
    Store("", "V", c.stored);
    Store("Sub", "V", c.stored);
    EXPECT_EQ(ReadSuiteInt("V", kDefault), c.expectedInt);
    EXPECT_EQ(ReadSuiteNumber("V", kDefault), c.expectedNumber);
    EXPECT_EQ(ReadSuiteSubkeyInt("Sub", "V", kDefault), c.expectedNumber);
    // Resolves the marker here, so that a row names a wide result only where it differs.
    EXPECT_EQ(ReadSuiteSubkeyIntW(L"Sub", L"V", kDefault), c.expectedWide == kAsNumber ? c.expectedNumber : c.expectedWide);
}

INSTANTIATE_TEST_SUITE_P(Types, ConversionTest, testing::ValuesIn(kConversionCases), CaseName<ConversionCase>);

// --- What gives the default -------------------------------------------------

using IntReader = int (*)(const char* subkey, const char* value, int defaultValue);

struct ReaderCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in kReaders capture nothing; one with
    // captures would not convert to it.
    IntReader read;
    // Decides both where DefaultTest stores the value and whether a null subkey name is tried.
    bool subkey;  // whether the reader addresses a subkey
};
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

// Every integer reader in one shape; the subkey is ignored by the readers of
// the suite key itself.
const ReaderCase kReaders[] = {
    {"ReadSuiteInt", [](const char*, const char* v, int d) { return ReadSuiteInt(v, d); }, false},
    {"ReadSuiteNumber", [](const char*, const char* v, int d) { return ReadSuiteNumber(v, d); }, false},
    {"ReadSuiteSubkeyInt", [](const char* s, const char* v, int d) { return ReadSuiteSubkeyInt(s, v, d); }, true},
    {"ReadSuiteSubkeyIntW",
     [](const char* s, const char* v, int d) {
         // The empty string only keeps null away from the conversion. The call below tests `s` and
         // `v` again and passes null on as null, so the reader still sees the missing name. The
         // two locals also keep the characters alive during the call.
         const std::wstring subkey = s == nullptr ? L"" : testreg::Widen(s);
         const std::wstring value = v == nullptr ? L"" : testreg::Widen(v);
         return ReadSuiteSubkeyIntW(s == nullptr ? nullptr : subkey.c_str(), v == nullptr ? nullptr : value.c_str(),
                                    d);
     },
     true},
};

class DefaultTest : public SettingsTest, public testing::WithParamInterface<ReaderCase> {
protected:
    // An empty name stands for the suite key itself, the place the readers without a subkey look
    // in.
    const char* Subkey() const { return GetParam().subkey ? "Sub" : ""; }
};

// The state is built up one step at a time with the same call repeated: first nothing is stored,
// then the key holds only another value, then the value itself is there.
TEST_P(DefaultTest, MissingValueKeyOrName) {
    IntReader read = GetParam().read;
    EXPECT_EQ(read("Sub", "V", kDefault), kDefault) << "value and subkey missing";
    Store(Subkey(), "Other", Text("5"));
    EXPECT_EQ(read("Sub", "V", kDefault), kDefault) << "value missing";
    Store(Subkey(), "V", Text("5"));
    // Shows that the two defaults above came from what was missing and not from a reader that
    // cannot find this place at all.
    EXPECT_EQ(read("Sub", "V", kDefault), 5);

    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(read("Sub", nullptr, kDefault), kDefault) << "no value name";
    // The other readers ignore the subkey argument; with null they would simply read the stored 5
    // and make registry calls.
    if (GetParam().subkey) {
        EXPECT_EQ(read(nullptr, "V", kDefault), kDefault) << "no subkey name";
    }
    EXPECT_TRUE(recorder.calls().empty()) << "a missing name must not reach the registry";
}

TEST_P(DefaultTest, SuiteKeyMissing) {
    // Asserted, so the test depends on the suite key being there when it starts; otherwise the
    // read below would prove nothing new.
    ASSERT_EQ(testreg::DeleteTree(RegistryView::k64, kSuiteKey), ERROR_SUCCESS);
    EXPECT_EQ(GetParam().read("Sub", "V", kDefault), kDefault);
}

// The value is complete and readable, but in the other view: a reader that fell back to the 32-bit
// view would return 5.
TEST_P(DefaultTest, OnlyThe32BitViewHoldsTheValue) {
    ASSERT_TRUE(testreg::SetValue(RegistryView::k32, PathOf(Subkey()), "V", REG_SZ, Text("5").bytes));
    EXPECT_EQ(GetParam().read("Sub", "V", kDefault), kDefault);
}

INSTANTIATE_TEST_SUITE_P(Readers, DefaultTest, testing::ValuesIn(kReaders), CaseName<ReaderCase>);

// --- The composed path of 128 characters --------------------------------------

// A subkey name that makes "<suite key>\<name>" exactly `length` characters.
std::string SubkeyForPathLength(size_t length) {
    // sizeof counts the terminator of kSuiteKey, and that one character stands for the backslash.
    // With a key of 30 characters and a length of 127, the name gets 127 - 31 = 96, and 30 + 1 +
    // 96 is 127 again. The length must not be below sizeof(kSuiteKey), as the unsigned subtraction
    // would wrap.
    return std::string(length - sizeof(kSuiteKey), 'k');
}

struct PathCase {
    const char* name;
    // 127 characters and the terminator fill 128 exactly, so 127 is the longest path that can be
    // read.
    size_t pathLength;  // without the terminator
    bool read;
};
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

const PathCase kPathCases[] = {
    {"Fits", 127, true},
    {"OneBeyond", 128, false},
    {"FarBeyond", 250, false},
};

class SubkeyPathTest : public SettingsTest, public testing::WithParamInterface<PathCase> {};

TEST_P(SubkeyPathTest, PathThatDoesNotFitGivesTheDefaultWithoutAnOpen) {
    const std::string subkey = SubkeyForPathLength(GetParam().pathLength);
    ASSERT_EQ(PathOf(subkey).size(), GetParam().pathLength);
    // Stored under the full name even when the path is too long, so a default cannot be explained
    // by a missing key.
    Store(subkey, "V", Dword(5));
    const int expected = GetParam().read ? 5 : kDefault;

    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(ReadSuiteSubkeyInt(subkey.c_str(), "V", kDefault), expected);
    EXPECT_EQ(ReadSuiteSubkeyIntW(testreg::Widen(subkey).c_str(), L"V", kDefault), expected);
    if (!GetParam().read) {
        EXPECT_TRUE(recorder.calls().empty()) << "a path cut to fit could name some other key";
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SubkeyPathTest, testing::ValuesIn(kPathCases), CaseName<PathCase>);

// --- The open and the read each reader makes ------------------------------------

struct CallCase {
    const char* name;
    std::function<int()> read;
    const char* open;
    // Compared as a whole mask: a reader that asks for more or fewer rights, or leaves out the
    // 64-bit flag, fails its case.
    REGSAM access;
    const char* query;
    // Buffer size in bytes, also for the wide reader: 16 UTF-16 units are 32 bytes.
    DWORD offered;
};
void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.name;
}

const CallCase kCallCases[] = {
    {"ReadSuiteInt", [] { return ReadSuiteInt("V", 0); }, "RegOpenKeyExA", KEY_QUERY_VALUE | KEY_WOW64_64KEY,
     "RegQueryValueExA", 16},
    {"ReadSuiteNumber", [] { return ReadSuiteNumber("V", 0); }, "RegOpenKeyExA", KEY_ALL_ACCESS | KEY_WOW64_64KEY,
     "RegQueryValueExA", 16},
    {"ReadSuiteSubkeyInt", [] { return ReadSuiteSubkeyInt("Sub", "V", 0); }, "RegOpenKeyExA",
     KEY_QUERY_VALUE | KEY_WOW64_64KEY, "RegQueryValueExA", 16},
    {"ReadSuiteSubkeyIntW", [] { return ReadSuiteSubkeyIntW(L"Sub", L"V", 0); }, "RegOpenKeyExW",
     KEY_ALL_ACCESS | KEY_WOW64_64KEY, "RegQueryValueExW", 32},
};

class ReaderCallTest : public SettingsTest, public testing::WithParamInterface<CallCase> {};

TEST_P(ReaderCallTest, OpensWithItsMaskAndOffersItsBuffer) {
    const CallCase& c = GetParam();
    // Taken from the case name, so the name of a new case must contain "Subkey" exactly when its
    // reader addresses "Sub".
    const bool subkey = std::string(c.name).find("Subkey") != std::string::npos;
    Store(subkey ? "Sub" : "", "V", Dword(3));
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(c.read(), 3);
    const std::vector<RegistryCall> calls = recorder.calls();
    // One open and one query; asking for the size first or trying again would add a call and fail
    // here.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, c.open);
    EXPECT_EQ(calls[0].parent, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(testreg::Narrow(calls[0].subkey), PathOf(subkey ? "Sub" : ""));
    EXPECT_EQ(calls[0].access, c.access);
    EXPECT_EQ(calls[1].function, c.query);
    EXPECT_EQ(testreg::Narrow(calls[1].valueName), "V");
    // The size given to the query, not the one it reports back: the stored number has only 4
    // bytes.
    EXPECT_EQ(calls[1].dataSize, c.offered);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderCallTest, testing::ValuesIn(kCallCases), CaseName<CallCase>);

}  // namespace
