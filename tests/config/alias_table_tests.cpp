// The alias tables ("Devices", "VISADevices"), the alias name rule, the run
// list ("Run") and the fixed number table.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/config/tables_test_support.h"
#include "tests/harness/allocation_watch.h"

namespace {

// Exercises registry-backed functions for looking up, writing, deleting and listing named entries,
// plus a name check and a small writable number table. Most tests seed values straight into the
// registry through the testreg helpers, call one function, and compare its result, its buffers and
// the lengths it reports. Several tests expect a key to be missing until they create it, so they
// depend on the TablesTest fixture starting them without leftovers. Case tables drive the
// repetitive checks, and helpers such as At and RunEntryInto turn the C-style output parameters
// into values that can be compared, with guard elements that reveal writes past the end.
const std::string kDevices = SuiteSubkey("Devices");
const std::string kVisaDevices = SuiteSubkey("VISADevices");
const std::string kRun = SuiteSubkey("Run");

// --- The name rule -----------------------------------------------------------------------

struct NameCase {
    // Becomes the suffix of the generated test name, so it must be unique within the table and use
    // only characters googletest accepts there, which rules out spaces and hyphens.
    const char* name;
    const char* text;
    // An int and not a bool because it is compared exactly with the function's int result: a valid
    // name must give 1, not just something nonzero.
    int valid;
};

// googletest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as the type. Without it a parameter that has no other printer is shown as a dump of its bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

// Together the cases pin this rule: an ASCII letter first, an ASCII letter or digit last, and
// between them letters, digits, '_', '-' or '.', which may also repeat. So "a__b--c..d" passes
// while "dmm-" fails on its last character and "1dmm" on its first. Bytes from 0x80 up are refused
// in the first, inner and last position; where char is signed they are negative, and a check built
// on the <cctype> functions would have undefined behaviour for them.
const NameCase kNameCases[] = {
    {"Empty", "", 0},
    {"OneLetter", "a", 1},
    {"OneCapital", "Z", 1},
    {"OneDigit", "7", 0},
    {"LettersAndDigits", "dmm34401a", 1},
    {"JoinedInTheMiddle", "scope_1-ch.2", 1},
    {"DoubledJoiners", "a__b--c..d", 1},
    {"LeadingDigit", "1dmm", 0},
    {"LeadingUnderscore", "_dmm", 0},
    {"LeadingHyphen", "-dmm", 0},
    {"LeadingDot", ".dmm", 0},
    {"TrailingUnderscore", "dmm_", 0},
    {"TrailingHyphen", "dmm-", 0},
    {"TrailingDot", "dmm.", 0},
    {"LeadingBlank", " dmm", 0},
    {"InnerBlank", "my dmm", 0},
    {"TrailingBlank", "dmm ", 0},
    {"Tab", "dmm\t1", 0},
    {"OtherPunctuation", "dmm:1", 0},
    {"Backslash", "dmm\\1", 0},
    {"LetterOutsideAscii", "Ger\xE4t", 0},
    {"FirstOutsideAscii", "\xC4rger", 0},
    {"LastOutsideAscii", "dmm\xFF", 0},
    {"Utf8Bytes", "m\xC3\xBC", 0},
};

class AliasNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(AliasNameTest, FollowsTheRule) {
    EXPECT_EQ(IsValidAliasName(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Names, AliasNameTest, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(AliasNameRule, AMissingNameIsInvalid) {
    EXPECT_EQ(IsValidAliasName(nullptr), 0);
}

// --- Lookups ------------------------------------------------------------------------------

struct LookupCase {
    const char* name;
    const char* stored;  // null: no entry
    const char* alias;
    // Capacity in characters, terminator included, for the narrow and the wide functions alike. It
    // is not a byte count, so the same case serves both.
    unsigned int size;
    // An entry that is delivered gives its length with the terminator: 16 + 1 = 17 for
    // "GPIB0::22::INSTR". An empty entry therefore gives 1, which keeps it apart from 0, the
    // result when no entry was delivered. With 0 the buffer holds the alias, or the empty text if
    // the alias does not fit either: "dmm" needs a size of 4, so a size of 3 leaves "".
    int result;
    const char* text;  // null: the buffer is not touched
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

// "GPIB0::22::INSTR" has 16 characters; the alias "dmm" 3.
const LookupCase kLookupCases[] = {
    {"NoEntryGivesTheAlias", nullptr, "dmm", 64, 0, "dmm"},
    {"Entry", "GPIB0::22::INSTR", "dmm", 64, 17, "GPIB0::22::INSTR"},
    {"EntryFitsExactly", "GPIB0::22::INSTR", "dmm", 17, 17, "GPIB0::22::INSTR"},
    {"EntryOneTooLongGivesTheAlias", "GPIB0::22::INSTR", "dmm", 16, 0, "dmm"},
    {"EmptyEntry", "", "dmm", 64, 1, ""},
    {"AliasFitsExactly", nullptr, "dmm", 4, 0, "dmm"},
    {"AliasTooLongGivesEmpty", nullptr, "dmm", 3, 0, ""},
    {"SizeOne", "GPIB0::22::INSTR", "dmm", 1, 0, ""},
    {"SizeZeroTouchesNothing", "GPIB0::22::INSTR", "dmm", 0, 0, nullptr},
    {"NamesAreNotCheckedByTheRule", "ASRL1::INSTR", "1 bad name", 64, 13, "ASRL1::INSTR"},
};

// Three ways in, but two registry keys: kVisa and kVisaWide read the same "VISADevices" table
// through the narrow and the wide function. Combined with the ten lookup cases this gives thirty
// tests.
enum class Table { kDevices, kVisa, kVisaWide };

const char* TableName(Table table) {
    return table == Table::kDevices ? "Devices" : table == Table::kVisa ? "Visa" : "VisaWide";
}

void PrintTo(Table table, std::ostream* os) {
    *os << TableName(table);
}

// TablesTest is combined with WithParamInterface and not with TestWithParam, because the latter
// would bring in testing::Test as a base a second time.
class AliasLookupTest : public TablesTest, public testing::WithParamInterface<std::tuple<Table, LookupCase>> {};

TEST_P(AliasLookupTest, ReadsTheEntryOrGivesTheAliasItself) {
    const Table table = std::get<0>(GetParam());
    const LookupCase& c = std::get<1>(GetParam());
    // Both VISA variants take the second key. The key that is not chosen gets a decoy under the
    // same alias further down, so a lookup in the wrong table would deliver "other table" instead
    // of passing by chance.
    const std::string& key = table == Table::kDevices ? kDevices : kVisaDevices;
    if (c.stored != nullptr) {
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, key, c.alias, c.stored));
    }
    // The other table holds something else for the same alias.
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, table == Table::kDevices ? kVisaDevices : kDevices, c.alias,
                                   "other table"));

    // The buffers differ in character type and live only inside their branch, so everything the
    // checks need is copied out here. The wide text is narrowed first, which lets one set of
    // expectations cover all three functions.
    int result;
    bool untouched;
    bool guardIntact;
    std::string text;
    if (table == Table::kVisaWide) {
        GuardedBuffer<wchar_t> buffer(c.size);
        result = GetVisaDeviceAliasW(testreg::Widen(c.alias).c_str(), buffer.data(), c.size);
        untouched = buffer.Untouched();
        guardIntact = buffer.GuardIntact();
        text = testreg::Narrow(buffer.Text());
    } else {
        GuardedBuffer<char> buffer(c.size);
        result = table == Table::kDevices ? GetDeviceAlias(c.alias, buffer.data(), c.size)
                                          : GetVisaDeviceAlias(c.alias, buffer.data(), c.size);
        untouched = buffer.Untouched();
        guardIntact = buffer.GuardIntact();
        text = buffer.Text();
    }
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(guardIntact);
    // A null text marks the case with size 0. There the buffer must not even receive a terminator,
    // so the check is that nothing was written, not that the text is empty.
    if (c.text == nullptr) {
        EXPECT_TRUE(untouched);
    } else {
        EXPECT_EQ(text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Lookups, AliasLookupTest,
                         testing::Combine(testing::Values(Table::kDevices, Table::kVisa, Table::kVisaWide),
                                          testing::ValuesIn(kLookupCases)),
                         [](const testing::TestParamInfo<std::tuple<Table, LookupCase>>& info) {
                             return std::string(TableName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST_F(TablesTest, WideLookupCarriesTextsOutsideTheCodePage) {
    // Three characters followed by the seven of "::INSTR" make ten, so the expected result is 11
    // with the terminator. The value is stored as wide bytes and read with the wide function, so
    // no narrow conversion can replace the characters on the way.
    const std::wstring text = L"\x6E2C\x5B9A\x5668::INSTR";
    ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kVisaDevices, "meter", REG_SZ, testreg::WideBytes(text)));
    wchar_t buffer[32];
    EXPECT_EQ(GetVisaDeviceAliasW(L"meter", buffer, 32), static_cast<int>(text.size() + 1));
    EXPECT_EQ(std::wstring(buffer), text);
}

TEST_F(TablesTest, LookupsWithoutAnAliasGiveTheEmptyText) {
    // Filled beforehand so that the empty text expected below proves the call wrote a terminator;
    // a zeroed buffer would pass even if it had been left alone.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(GetDeviceAlias(nullptr, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetDeviceAlias("dmm", nullptr, 8), 0);
}

// With the key limited to reading, lookup, enumeration and update all have to act as if the table
// had no entries, although the value is still there: the last check reads it through testreg and
// finds it unchanged. Opening the table with fewer rights for lookups would change what callers
// get here.
TEST_F(TablesTest, ATableThatMayOnlyBeReadHasNoEntries) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kDevices, "dmm", "GPIB0::22::INSTR"));
    ReadOnlyKey readOnly(RegistryView::k64, kDevices);
    ASSERT_TRUE(readOnly.applied());

    char buffer[64];
    EXPECT_EQ(GetDeviceAlias("dmm", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "dmm");
    // Lengths go in as capacities and come back as what was delivered. They start at 64 so that
    // the zeros expected afterwards must have been written by the call.
    int nameLength = 64;
    int textLength = 64;
    char name[64];
    EXPECT_EQ(EnumDeviceAlias(0, name, &nameLength, buffer, &textLength), 0);
    EXPECT_EQ(nameLength, 0);
    EXPECT_EQ(textLength, 0);
    EXPECT_EQ(SetDeviceAlias("dmm", "ASRL1::INSTR", nullptr), 0);
    EXPECT_EQ(testreg::GetString(RegistryView::k64, kDevices, "dmm"), "GPIB0::22::INSTR");
}

// --- Updates ------------------------------------------------------------------------------

class AliasUpdateTest : public TablesTest {
protected:
    // Reads the stored value without going through the lookup functions, so an update is judged by
    // what is in the registry. A missing value is reported as "<absent>", which differs from a
    // stored empty text.
    static std::string Device(const char* alias) { return testreg::GetString(RegistryView::k64, kDevices, alias); }
    static std::string Visa(const char* alias) { return testreg::GetString(RegistryView::k64, kVisaDevices, alias); }
};

TEST_F(AliasUpdateTest, WritesBothTablesAndReadsBack) {
    // The result is a sum of flags: 1 when the change to "Devices" succeeded, 2 when the one to
    // "VISADevices" did. Both writes succeed here, giving 3.
    EXPECT_EQ(SetDeviceAlias("dmm", "GPIB0::22::INSTR", "USB0::0x1AB1::INSTR"), 3);
    EXPECT_EQ(Device("dmm"), "GPIB0::22::INSTR");
    EXPECT_EQ(Visa("dmm"), "USB0::0x1AB1::INSTR");

    char text[64];
    EXPECT_EQ(GetDeviceAlias("dmm", text, sizeof text), 17);
    EXPECT_STREQ(text, "GPIB0::22::INSTR");
    EXPECT_EQ(GetVisaDeviceAlias("dmm", text, sizeof text), 20);
    EXPECT_STREQ(text, "USB0::0x1AB1::INSTR");
}

TEST_F(AliasUpdateTest, OneTableAtATime) {
    EXPECT_EQ(SetDeviceAlias("dmm", "GPIB0::22::INSTR", nullptr), 1);
    EXPECT_EQ(SetDeviceAlias("scope", nullptr, "TCPIP::1.2.3.4::INSTR"), 2);
    EXPECT_EQ(Device("scope"), "<absent>");
    EXPECT_EQ(Visa("dmm"), "<absent>");
}

// A null text means "leave this table alone" and must not create its key, while an empty text is a
// request to delete and does create it, as DeletingFromMissingTablesCreatesThemEmpty shows. A null
// alias changes nothing, whatever the texts are.
TEST_F(AliasUpdateTest, NoTextsChangeNothing) {
    EXPECT_EQ(SetDeviceAlias("dmm", nullptr, nullptr), 0);
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kDevices));
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kVisaDevices));
    EXPECT_EQ(SetDeviceAlias(nullptr, "x", "y"), 0);
}

TEST_F(AliasUpdateTest, TheEmptyTextDeletesTheEntry) {
    ASSERT_EQ(SetDeviceAlias("dmm", "GPIB0::22::INSTR", "GPIB0::22::INSTR"), 3);
    // Only the first text is empty, so "Devices" loses the entry and reports 1, while the null
    // second text keeps the VISA entry. That order matters below: the next deletion from "Devices"
    // finds nothing and fails, leaving just the 2 for writing "x".
    EXPECT_EQ(SetDeviceAlias("dmm", "", nullptr), 1);
    EXPECT_EQ(Device("dmm"), "<absent>");
    EXPECT_EQ(Visa("dmm"), "GPIB0::22::INSTR");
    // Deleting what is not there fails; the tables are created all the same.
    EXPECT_EQ(SetDeviceAlias("dmm", "", "x"), 2);
    EXPECT_EQ(SetDeviceAlias("absent", "", ""), 0);
}

TEST_F(AliasUpdateTest, DeletingFromMissingTablesCreatesThemEmpty) {
    EXPECT_EQ(SetDeviceAlias("dmm", "", ""), 0);
    EXPECT_EQ(testreg::ValueCount(RegistryView::k64, kDevices), 0);
    EXPECT_EQ(testreg::ValueCount(RegistryView::k64, kVisaDevices), 0);
}

// --- Enumeration ---------------------------------------------------------------------------

using AliasEnumeration = int (*)(int, char*, int*, char*, int*);

struct EnumTable {
    // The two enumeration functions share one signature, so a single set of tests runs against
    // both; the key tells Store which table the function is expected to read.
    const char* name;
    AliasEnumeration enumerate;
    std::string key;
};

void PrintTo(const EnumTable& t, std::ostream* os) {
    *os << t.name;
}

class AliasEnumerationTest : public TablesTest, public testing::WithParamInterface<EnumTable> {
protected:
    // The ASSERT inside ends only this helper when it fails, not the calling test. Callers
    // therefore wrap it in ASSERT_NO_FATAL_FAILURE; without that a test would go on with a
    // half-filled table.
    void Store(const std::map<std::string, std::string>& entries) {
        for (const auto& entry : entries) {
            ASSERT_TRUE(testreg::SetString(RegistryView::k64, GetParam().key, entry.first, entry.second));
        }
    }

    struct Entry {
        int result;
        std::string name;
        int nameLength;
        std::string text;
        int textLength;
        bool guardsIntact;
    };

    // Makes one enumeration call and collects all it hands back. A capacity of zero or less gets a
    // buffer with no usable characters, but the original number, such as -5, is still passed to
    // the function. Since such a buffer holds no text to read, name and text then report
    // "<untouched>" or "<written>" instead.
    Entry At(int index, int nameCapacity = 64, int textCapacity = 64) {
        GuardedBuffer<char> name(static_cast<size_t>(nameCapacity > 0 ? nameCapacity : 0));
        GuardedBuffer<char> text(static_cast<size_t>(textCapacity > 0 ? textCapacity : 0));
        Entry entry;
        entry.nameLength = nameCapacity;
        entry.textLength = textCapacity;
        entry.result = GetParam().enumerate(index, name.data(), &entry.nameLength, text.data(), &entry.textLength);
        entry.name = nameCapacity > 0 ? name.Text() : (name.Untouched() ? "<untouched>" : "<written>");
        entry.text = textCapacity > 0 ? text.Text() : (text.Untouched() ? "<untouched>" : "<written>");
        entry.guardsIntact = name.GuardIntact() && text.GuardIntact();
        return entry;
    }
};

const std::map<std::string, std::string> kEntries = {
    {"dmm", "GPIB0::22::INSTR"}, {"scope", "TCPIP0::10.0.0.7::INSTR"}, {"blank", ""}};

TEST_P(AliasEnumerationTest, VisitsEveryEntryWithItsLengths) {
    ASSERT_NO_FATAL_FAILURE(Store(kEntries));
    // The registry promises no order for its values, so the entries are gathered in a map and
    // compared as a whole. An entry delivered twice would leave another one out, and the
    // comparison would fail.
    std::map<std::string, std::string> seen;
    for (int index = 0; index < 3; ++index) {
        const Entry entry = At(index);
        ASSERT_EQ(entry.result, 1) << "index " << index;
        // The two lengths count differently: the name's leaves the terminator out and the text's
        // includes it. "dmm" with "GPIB0::22::INSTR" gives 3 and 17, and "blank" with its empty
        // text gives 5 and 1.
        EXPECT_EQ(entry.nameLength, static_cast<int>(entry.name.size()));
        EXPECT_EQ(entry.textLength, static_cast<int>(entry.text.size() + 1));
        EXPECT_TRUE(entry.guardsIntact);
        seen[entry.name] = entry.text;
    }
    EXPECT_EQ(seen, kEntries);
}

TEST_P(AliasEnumerationTest, PastTheEndAndNegativeIndexesGiveNothing) {
    ASSERT_NO_FATAL_FAILURE(Store(kEntries));
    // Three entries are stored, so 3 is the first index past the end. The last value is the
    // smallest int, written as a subtraction because 2147483648 itself does not fit in an int.
    for (int index : {3, 4, 1000, -1, -2147483647 - 1}) {
        const Entry entry = At(index);
        EXPECT_EQ(entry.result, 0) << "index " << index;
        EXPECT_EQ(entry.nameLength, 0);
        EXPECT_EQ(entry.textLength, 0);
        EXPECT_EQ(entry.name, "");
        EXPECT_EQ(entry.text, "");
    }
}

TEST_P(AliasEnumerationTest, AMissingTableGivesNothing) {
    const Entry entry = At(0);
    EXPECT_EQ(entry.result, 0);
    EXPECT_EQ(entry.nameLength, 0);
    EXPECT_EQ(entry.textLength, 0);
    EXPECT_EQ(entry.name, "");
    EXPECT_EQ(entry.text, "");
}

// When the name does not fit, the text is withheld as well, although its own buffer has ample
// room. Both lengths become 0, so a caller cannot mistake the result for an entry with a shortened
// name.
TEST_P(AliasEnumerationTest, ANameThatDoesNotFitGivesNothing) {
    ASSERT_NO_FATAL_FAILURE(Store({{"scope", "TCPIP0::10.0.0.7::INSTR"}}));
    // Five characters need six with the terminator.
    const Entry exact = At(0, 5);
    EXPECT_EQ(exact.result, 0);
    EXPECT_EQ(exact.nameLength, 0);
    EXPECT_EQ(exact.textLength, 0);
    EXPECT_EQ(exact.name, "");
    EXPECT_EQ(exact.text, "");
    EXPECT_TRUE(exact.guardsIntact);

    const Entry fits = At(0, 6);
    EXPECT_EQ(fits.result, 1);
    EXPECT_EQ(fits.name, "scope");
    EXPECT_EQ(fits.nameLength, 5);
}

TEST_P(AliasEnumerationTest, ATextThatDoesNotFitLeavesOnlyTheName) {
    ASSERT_NO_FATAL_FAILURE(Store({{"dmm", "GPIB0::22::INSTR"}}));
    // The text needs 17 characters, so 16 misses by just the terminator, and 1 has room for
    // nothing but the empty text. Unlike a name that is too long, this failure keeps the name and
    // its length, so a caller can tell which entry was too big.
    for (int textCapacity : {16, 4, 1}) {
        const Entry entry = At(0, 64, textCapacity);
        EXPECT_EQ(entry.result, 0) << "capacity " << textCapacity;
        EXPECT_EQ(entry.name, "dmm");
        EXPECT_EQ(entry.nameLength, 3);
        EXPECT_EQ(entry.text, "");
        EXPECT_EQ(entry.textLength, 0);
        EXPECT_TRUE(entry.guardsIntact);
    }
    EXPECT_EQ(At(0, 64, 17).result, 1);
}

TEST_P(AliasEnumerationTest, BuffersOfNoCapacityAreNotWritten) {
    ASSERT_NO_FATAL_FAILURE(Store({{"dmm", "GPIB0::22::INSTR"}}));
    for (int capacity : {0, -5}) {
        const Entry noName = At(0, capacity, 64);
        EXPECT_EQ(noName.result, 0);
        EXPECT_EQ(noName.name, "<untouched>");
        EXPECT_EQ(noName.nameLength, 0);
        EXPECT_EQ(noName.textLength, 0);
        EXPECT_EQ(noName.text, "");

        const Entry noText = At(0, 64, capacity);
        EXPECT_EQ(noText.result, 0);
        EXPECT_EQ(noText.name, "dmm");
        EXPECT_EQ(noText.text, "<untouched>");
        EXPECT_EQ(noText.textLength, 0);
    }
    char name[8];
    char text[8];
    int length = 8;
    // One variable serves as both lengths because only the result matters in this call. The next
    // call leaves out both length pointers, which must also be refused and not dereferenced.
    EXPECT_EQ(GetParam().enumerate(0, nullptr, &length, text, &length), 0);
    EXPECT_EQ(GetParam().enumerate(0, name, nullptr, text, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Tables, AliasEnumerationTest,
                         testing::Values(EnumTable{"Devices", EnumDeviceAlias, kDevices},
                                         EnumTable{"Visa", EnumVisaDeviceAlias, kVisaDevices}),
                         [](const testing::TestParamInfo<EnumTable>& info) { return std::string(info.param.name); });

// --- The run list ---------------------------------------------------------------------------

struct RunEntry {
    int result;
    std::string name;
    int nameLength;
    std::vector<BYTE> data;
    unsigned int dataLength;
};

// Calls `enumerate(name, &nameLength, data, &dataLength)` with buffers of the
// given capacities, each followed by a '#' that must stay untouched.
template <typename Enumerate>
RunEntry RunEntryInto(int nameCapacity, unsigned int dataCapacity, Enumerate enumerate) {
    RunEntry entry;
    // The extra element holds the guard, so even a capacity of 0 gives a valid pointer to pass.
    // The function is told only the capacity and has no business with the last element.
    std::vector<char> name(static_cast<size_t>(nameCapacity > 0 ? nameCapacity : 0) + 1, '#');
    std::vector<BYTE> data(dataCapacity + 1, '#');
    entry.nameLength = nameCapacity;
    entry.dataLength = dataCapacity;
    entry.result = enumerate(name.data(), &entry.nameLength, data.data(), &entry.dataLength);
    // With no capacity the vector holds nothing but the '#' guard and no terminator, so building a
    // string from it would read past its end.
    entry.name = nameCapacity > 0 ? std::string(name.data()) : std::string();
    EXPECT_EQ(name.back(), '#');
    EXPECT_EQ(data.back(), '#');
    // After a success this is exactly the delivered data. After a failure it is the first byte
    // alone, which lets tests see that the function cleared it: they expect {0}. With a data
    // capacity of 0 that byte is the '#' guard itself.
    entry.data.assign(data.begin(), data.begin() + (entry.result == 1 ? entry.dataLength : 1));
    return entry;
}

RunEntry RunAt(int index, int nameCapacity = 64, unsigned int dataCapacity = 64) {
    return RunEntryInto(nameCapacity, dataCapacity,
                        [index](char* name, int* nameLength, BYTE* data, unsigned int* dataLength) {
                            return EnumRunEntry(index, name, nameLength, data, dataLength);
                        });
}

TEST_F(TablesTest, RunListPassesOnValuesOfEveryType) {
    // The values mix texts, a number, raw bytes and an empty value, so the list must neither
    // filter by type nor treat the data as text. "Bytes" starts with a zero byte, which would cut
    // it short if it were handled as a string.
    const std::map<std::string, std::pair<DWORD, std::vector<BYTE>>> stored = {
        {"Server", {REG_SZ, testreg::WideBytes(L"C:\\Suite\\ioserver.exe /quiet")}},
        {"Expand", {REG_EXPAND_SZ, testreg::WideBytes(L"%ProgramFiles%\\x.exe")}},
        {"Number", {REG_DWORD, {0x78, 0x56, 0x34, 0x12}}},
        {"Bytes", {REG_BINARY, {0x00, 0xFF, 0x10}}},
        {"Empty", {REG_BINARY, {}}},
    };
    for (const auto& value : stored) {
        ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kRun, value.first, value.second.first, value.second.second));
    }
    // Texts come as the narrow registry call delivers them.
    const std::map<std::string, std::vector<BYTE>> expected = {
        {"Server", testreg::NarrowBytes("C:\\Suite\\ioserver.exe /quiet")},
        {"Expand", testreg::NarrowBytes("%ProgramFiles%\\x.exe")},
        {"Number", {0x78, 0x56, 0x34, 0x12}},
        {"Bytes", {0x00, 0xFF, 0x10}},
        {"Empty", {}},
    };

    std::map<std::string, std::vector<BYTE>> seen;
    for (int index = 0; index < 5; ++index) {
        const RunEntry entry = RunAt(index);
        ASSERT_EQ(entry.result, 1) << "index " << index;
        EXPECT_EQ(entry.nameLength, static_cast<int>(entry.name.size()));
        seen[entry.name] = entry.data;
    }
    EXPECT_EQ(seen, expected);

    const RunEntry past = RunAt(5);
    EXPECT_EQ(past.result, 0);
    EXPECT_EQ(past.nameLength, 0);
    EXPECT_EQ(past.dataLength, 0u);
    EXPECT_EQ(past.name, "");
}

TEST_F(TablesTest, RunListDataThatDoesNotFitLeavesOnlyTheName) {
    ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kRun, "Bytes", REG_BINARY, {1, 2, 3, 4, 5}));
    // Five bytes are stored and four offered. No partial data is delivered: the length becomes 0
    // and the first byte is cleared, even though the value is binary, while the name stays.
    const RunEntry small = RunAt(0, 64, 4);
    EXPECT_EQ(small.result, 0);
    EXPECT_EQ(small.name, "Bytes");
    EXPECT_EQ(small.nameLength, 5);
    EXPECT_EQ(small.dataLength, 0u);
    EXPECT_EQ(small.data, std::vector<BYTE>{0});

    const RunEntry exact = RunAt(0, 64, 5);
    EXPECT_EQ(exact.result, 1);
    EXPECT_EQ(exact.data, (std::vector<BYTE>{1, 2, 3, 4, 5}));

    const RunEntry noRoom = RunAt(0, 64, 0);
    EXPECT_EQ(noRoom.result, 0);
    EXPECT_EQ(noRoom.dataLength, 0u);
}

TEST_F(TablesTest, RunListIndexesOutsideTheListGiveNothing) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kRun, "Server", "x.exe"));
    for (int index : {-1, 1, 7}) {
        const RunEntry entry = RunAt(index);
        EXPECT_EQ(entry.result, 0) << "index " << index;
        EXPECT_EQ(entry.nameLength, 0);
        EXPECT_EQ(entry.dataLength, 0u);
        EXPECT_EQ(entry.name, "");
        EXPECT_EQ(entry.data, std::vector<BYTE>{0});
    }
}

// --- The run list with the registry type -------------------------------------------------

struct TypedRunEntry {
    RunEntry entry;
    DWORD type;
};

// EnumRunEntryEx into buffers like RunAt's, the type preset to a mark that
// shows whether it was written.
TypedRunEntry TypedRunAt(int index, int nameCapacity = 64, unsigned int dataCapacity = 64) {
    TypedRunEntry typed;
    typed.type = 0xDEADBEEF;
    // The lambda runs inside RunEntryInto and is not kept, so capturing the local by reference is
    // sound. The type goes straight into typed, and the rest arrives through the returned entry.
    typed.entry = RunEntryInto(nameCapacity, dataCapacity,
                               [index, &typed](char* name, int* nameLength, BYTE* data, unsigned int* dataLength) {
                                   return EnumRunEntryEx(index, name, nameLength, &typed.type, data, dataLength);
                               });
    return typed;
}

// EnumRunEntryEx gave what EnumRunEntry gives for the same call.
void ExpectSameAsEnumRunEntry(const RunEntry& typed, int index, int nameCapacity, unsigned int dataCapacity) {
    const RunEntry plain = RunAt(index, nameCapacity, dataCapacity);
    EXPECT_EQ(typed.result, plain.result);
    EXPECT_EQ(typed.name, plain.name);
    EXPECT_EQ(typed.nameLength, plain.nameLength);
    EXPECT_EQ(typed.data, plain.data);
    EXPECT_EQ(typed.dataLength, plain.dataLength);
}

struct TypedRunCase {
    const char* name;
    DWORD type;
    std::vector<BYTE> stored;
    // Texts come as the narrow registry call delivers them.
    std::vector<BYTE> delivered;
};

void PrintTo(const TypedRunCase& c, std::ostream* os) {
    *os << c.name;
}

// "TypeNone" succeeds with REG_NONE, the type that failures report too, so callers have to go by
// the result and not by the type. "MultiText" passes its length of 8 explicitly (3 + 1 + 3 + 1),
// because a string built from the pointer alone would stop at the first null and lose "two".
const TypedRunCase kTypedRunCases[] = {
    {"Text", REG_SZ, testreg::WideBytes(L"C:\\Suite\\ioserver.exe /quiet"),
     testreg::NarrowBytes("C:\\Suite\\ioserver.exe /quiet")},
    {"ExpandableTextIsNotExpanded", REG_EXPAND_SZ, testreg::WideBytes(L"%ProgramFiles%\\x.exe"),
     testreg::NarrowBytes("%ProgramFiles%\\x.exe")},
    {"MultiText", REG_MULTI_SZ, testreg::WideBytes(std::wstring(L"one\0two\0", 8)),
     testreg::NarrowBytes(std::string("one\0two\0", 8))},
    {"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, {0x78, 0x56, 0x34, 0x12}},
    {"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x80}, {1, 2, 3, 4, 5, 6, 7, 0x80}},
    {"Binary", REG_BINARY, {0x00, 0xFF, 0x10}, {0x00, 0xFF, 0x10}},
    {"EmptyBinary", REG_BINARY, {}, {}},
    {"TypeNone", REG_NONE, {0xAB}, {0xAB}},
    {"TypeOutsideTheNamedOnes", 0x12345, {7}, {7}},
};

class TypedRunEntryTest : public TablesTest, public testing::WithParamInterface<TypedRunCase> {};

TEST_P(TypedRunEntryTest, ReportsTheStoredTypeWithTheData) {
    const TypedRunCase& c = GetParam();
    ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kRun, "Entry", c.type, c.stored));

    const TypedRunEntry typed = TypedRunAt(0);
    EXPECT_EQ(typed.entry.result, 1);
    EXPECT_EQ(typed.type, c.type);
    EXPECT_EQ(typed.entry.name, "Entry");
    EXPECT_EQ(typed.entry.nameLength, 5);
    EXPECT_EQ(typed.entry.data, c.delivered);
    EXPECT_EQ(typed.entry.dataLength, c.delivered.size());
    ExpectSameAsEnumRunEntry(typed.entry, 0, 64, 64);

    // Without a type asked for, the rest is the same.
    std::vector<char> name(64);
    std::vector<BYTE> data(64);
    int nameLength = 64;
    unsigned int dataLength = 64;
    EXPECT_EQ(EnumRunEntryEx(0, name.data(), &nameLength, nullptr, data.data(), &dataLength), 1);
    EXPECT_EQ(std::string(name.data()), "Entry");
    EXPECT_EQ(std::vector<BYTE>(data.begin(), data.begin() + dataLength), c.delivered);
}

INSTANTIATE_TEST_SUITE_P(RunList, TypedRunEntryTest, testing::ValuesIn(kTypedRunCases),
                         [](const testing::TestParamInfo<TypedRunCase>& info) { return std::string(info.param.name); });

struct RunFailureCase {
    const char* name;
    bool stored;    // the run list holds "Server" = "x.exe" (REG_SZ)
    bool readOnly;  // the run list may only be read
    int index;
    int nameCapacity;
    unsigned int dataCapacity;
    // The name expected in the buffer after the failure. It is "Server" only where the name had
    // been delivered before the data failed, and empty where the entry or its name was never
    // delivered; the expected name length follows from it.
    const char* nameLeft;
};

void PrintTo(const RunFailureCase& c, std::ostream* os) {
    *os << c.name;
}

const RunFailureCase kRunFailureCases[] = {
    {"PastTheEnd", true, false, 1, 64, 64, ""},
    {"NegativeIndex", true, false, -1, 64, 64, ""},
    {"MissingTable", false, false, 0, 64, 64, ""},
    {"WithoutWriteRights", true, true, 0, 64, 64, ""},
    // "Server" needs seven characters with the terminator.
    {"NameDoesNotFit", true, false, 0, 6, 64, ""},
    {"NoNameCapacity", true, false, 0, 0, 64, ""},
    // "x.exe" needs six bytes with the terminator; the failed read knew the type.
    {"DataDoesNotFit", true, false, 0, 64, 5, "Server"},
    {"NoDataCapacity", true, false, 0, 64, 0, "Server"},
};

class RunEntryFailureTest : public TablesTest, public testing::WithParamInterface<RunFailureCase> {};

TEST_P(RunEntryFailureTest, GivesTypeNoneAndWhatEnumRunEntryGives) {
    const RunFailureCase& c = GetParam();
    if (c.stored) {
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, kRun, "Server", "x.exe"));
    }
    // Held by a pointer so that the restriction is optional yet lasts until the end of the test
    // body. An object local to the if block would be gone before the calls it is meant to affect.
    std::unique_ptr<ReadOnlyKey> readOnly;
    if (c.readOnly) {
        readOnly = std::make_unique<ReadOnlyKey>(RegistryView::k64, kRun);
        ASSERT_TRUE(readOnly->applied());
    }

    const TypedRunEntry typed = TypedRunAt(c.index, c.nameCapacity, c.dataCapacity);
    EXPECT_EQ(typed.entry.result, 0);
    EXPECT_EQ(typed.type, static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(typed.entry.name, c.nameLeft);
    EXPECT_EQ(typed.entry.nameLength, static_cast<int>(std::strlen(c.nameLeft)));
    EXPECT_EQ(typed.entry.dataLength, 0u);
    ExpectSameAsEnumRunEntry(typed.entry, c.index, c.nameCapacity, c.dataCapacity);
}

INSTANTIATE_TEST_SUITE_P(RunList, RunEntryFailureTest, testing::ValuesIn(kRunFailureCases),
                         [](const testing::TestParamInfo<RunFailureCase>& info) { return std::string(info.param.name); });

TEST_F(TablesTest, RunEntryWithTypeRefusesMissingBuffersWithTypeNone) {
    ASSERT_TRUE(testreg::SetDword(RegistryView::k64, kRun, "Count", 1));
    char name[8];
    BYTE data[8];
    int nameLength = 8;
    unsigned int dataLength = 8;
    // Preset to the type that is really stored, and again before each call, so REG_NONE can only
    // come from the call itself. With a null data buffer the name still arrives, hence the name
    // length of 5 for "Count"; its capacity is renewed first because the previous call may have
    // overwritten it.
    DWORD type = REG_DWORD;
    EXPECT_EQ(EnumRunEntryEx(0, nullptr, &nameLength, &type, data, &dataLength), 0);
    EXPECT_EQ(type, static_cast<DWORD>(REG_NONE));
    type = REG_DWORD;
    nameLength = 8;
    EXPECT_EQ(EnumRunEntryEx(0, name, &nameLength, &type, nullptr, &dataLength), 0);
    EXPECT_EQ(type, static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(nameLength, 5);
    type = REG_DWORD;
    EXPECT_EQ(EnumRunEntryEx(0, name, nullptr, &type, data, nullptr), 0);
    EXPECT_EQ(type, static_cast<DWORD>(REG_NONE));
}

// --- Memory ---------------------------------------------------------------------------------

// Every table operation works in fixed buffers of its own frame: none asks for
// heap memory, whatever it finds.
TEST_F(TablesTest, TableOperationsTakeNoHeapMemory) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kDevices, "dmm", "GPIB0::22::INSTR"));
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kVisaDevices, "dmm", "USB0::0x1AB1::INSTR"));
    ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kRun, "Bytes", REG_BINARY, {1, 2, 3}));
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, SuiteSubkey("INTF0"), "Zantrel488BoardNumber", "1"));
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, SuiteSubkey("Tree\\A\\B")));
    char name[SUITE_INTERFACE_NAME_CHARS];
    char text[64];
    // Too small for "absent", which needs seven characters, so one of the lookups below takes the
    // path that gives the empty text.
    char small[2];
    wchar_t wide[64];
    unsigned char data[64];
    int used[4];
    int nameLength = 0;
    int textLength = 0;
    unsigned int dataLength = 0;
    std::vector<int> results;
    // Reserves the space before the watch starts, so the thirteen results stored during it cause
    // no allocation of their own that would be counted against the table functions.
    results.reserve(32);
    long allocations = -1;
    {
        // The block limits the watch to the calls under test. The count is copied out before it
        // ends, and the comparisons come afterwards because they build vectors and strings, which
        // take heap memory.
        AllocationWatch watch(GetModuleHandleA(nullptr));
        ASSERT_TRUE(watch.watching());
        results.push_back(FindFreeInterfaceKey(name));
        GetUsedBoardNumbers(used, 4);
        results.push_back(IsValidAliasName("scope_1-ch.2"));
        results.push_back(GetDeviceAlias("dmm", text, sizeof text));
        results.push_back(GetDeviceAlias("absent", text, sizeof text));
        results.push_back(GetDeviceAlias("absent", small, sizeof small));
        results.push_back(GetVisaDeviceAlias("dmm", text, sizeof text));
        results.push_back(GetVisaDeviceAliasW(L"dmm", wide, 64));
        results.push_back(SetDeviceAlias("scope", "TCPIP0::1.2.3.4::INSTR", ""));
        // Set anew before each enumeration, since the previous call replaced the capacities with
        // the lengths it delivered.
        nameLength = sizeof name;
        textLength = sizeof text;
        results.push_back(EnumDeviceAlias(0, name, &nameLength, text, &textLength));
        nameLength = sizeof name;
        textLength = sizeof text;
        results.push_back(EnumVisaDeviceAlias(5, name, &nameLength, text, &textLength));
        nameLength = sizeof name;
        dataLength = sizeof data;
        results.push_back(EnumRunEntry(0, name, &nameLength, data, &dataLength));
        results.push_back(DeleteSuiteSubkey("Tree"));
        results.push_back(GetNumberTable() != nullptr ? 1 : 0);
        allocations = watch.count();
    }
    EXPECT_EQ(allocations, 0);
    // In call order. The 17 and 20s are text lengths with terminators, and the first two zeros are
    // the lookups of "absent". The update gives only 1, because "scope" was written to "Devices"
    // while its deletion from "VISADevices" found nothing. The last zero is index 5 in a table of
    // one entry.
    EXPECT_EQ(results, (std::vector<int>{1, 1, 17, 0, 0, 20, 20, 1, 1, 0, 1, 1, 1}));
    // The one stored board number, "1", marks the element at index 1; the others must be 0, which
    // also shows that the call fills the whole array, as it was not initialised.
    EXPECT_EQ(std::vector<int>(used, used + 4), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, SuiteSubkey("Tree")));
}

// --- The number table -----------------------------------------------------------------------

TEST(NumberTable, HoldsTheFiveNumbersAtOneWritableAddress) {
    int* table = GetNumberTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::vector<int>(table, table + 5), (std::vector<int>{14, 15, 17, 18, 199}));
    EXPECT_EQ(GetNumberTable(), table);
    // Writes through one pointer and reads through a fresh call, which shows that callers share a
    // single table and not copies.
    table[4] = 200;
    EXPECT_EQ(GetNumberTable()[4], 200);
    // The table outlives this test, so the old value has to go back or a repeated run in the same
    // process would fail on its first comparison. The check before it is an EXPECT, which lets
    // this line run even when that check fails.
    table[4] = 199;
}

}  // namespace
