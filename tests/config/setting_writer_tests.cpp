// The writers: what each stores, writes that delete, subkeys created on the
// way, the opens they make, and what they leave when they cannot write.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/config/settings_test_support.h"
#include "tests/harness/registry_call_recorder.h"

namespace {

// Checks the setting writers by what they leave in the registry, the calls they issue and the
// number they return, 1 for success and 0 for failure. The first table stores an optional earlier
// value, runs one writer and compares the raw type and bytes left behind. Later tests cover a
// missing suite key, missing names and the recorded sequence of open, optional subkey create and
// set. The cases share the value name "V" and the suite key prepared by SettingsTest, and anything
// a test sets up itself must be in place before a recorder starts.
const BYTE kBytes[] = {1, 2, 3};

struct WriteCase {
    const char* name;
    std::optional<RawValue> before;  // "V" in `subkey` before the write
    std::function<int()> write;
    // 1 when a value was stored or deleted, 0 when the value to delete was not there.
    int result;
    // An empty string stands for the suite key itself.
    const char* subkey;
    // Without a value here, "V" must be absent after the write.
    std::optional<RawValue> after;  // "V" in `subkey` afterwards
};
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

// Null and empty input differ: a null text or data pointer deletes the value, even with a size of
// 3, while "" or a size of 0 stores an empty value. Integers and booleans are stored as text, so
// -5 becomes "-5" and any nonzero boolean becomes "True". Raw values keep the given type and size
// unchecked, which is why a REG_DWORD of three bytes is expected to be stored as it is.
const WriteCase kWriteCases[] = {
    {"String", std::nullopt, [] { return WriteSuiteString("V", "abc"); }, 1, "", Text("abc")},
    {"StringEmpty", std::nullopt, [] { return WriteSuiteString("V", ""); }, 1, "", Text("")},
    {"StringReplacesOtherType", Dword(9), [] { return WriteSuiteString("V", "x"); }, 1, "", Text("x")},
    {"StringNoTextDeletes", Text("old"), [] { return WriteSuiteString("V", nullptr); }, 1, "", std::nullopt},
    {"StringNoTextMissing", std::nullopt, [] { return WriteSuiteString("V", nullptr); }, 0, "", std::nullopt},
    {"IntNegative", std::nullopt, [] { return WriteSuiteInt("V", -5); }, 1, "", Text("-5")},
    {"IntNinetyNine", std::nullopt, [] { return WriteSuiteInt("V", 99); }, 1, "", Text("99")},
    {"IntMin", std::nullopt, [] { return WriteSuiteInt("V", INT_MIN); }, 1, "", Text("-2147483648")},
    {"BoolSeven", std::nullopt, [] { return WriteSuiteBool("V", 7); }, 1, "", Text("True")},
    {"BoolNegative", std::nullopt, [] { return WriteSuiteBool("V", -1); }, 1, "", Text("True")},
    {"BoolZero", Text("True"), [] { return WriteSuiteBool("V", 0); }, 1, "", Text("False")},
    {"ValueBinary", std::nullopt, [] { return WriteSuiteValue("V", REG_BINARY, kBytes, 3); }, 1, "",
     Raw(REG_BINARY, {1, 2, 3})},
    {"ValueDword", Text("x"), [] { return WriteSuiteValue("V", REG_DWORD, kBytes, 3); }, 1, "",
     Raw(REG_DWORD, {1, 2, 3})},
    {"ValueEmptyData", std::nullopt, [] { return WriteSuiteValue("V", REG_BINARY, kBytes, 0); }, 1, "",
     Raw(REG_BINARY, {})},
    {"ValueNoDataDeletes", Dword(1), [] { return WriteSuiteValue("V", REG_BINARY, nullptr, 3); }, 1, "",
     std::nullopt},
    {"ValueNoDataMissing", std::nullopt, [] { return WriteSuiteValue("V", REG_BINARY, nullptr, 0); }, 0, "",
     std::nullopt},
    {"SubkeyStringCreatesSubkey", std::nullopt, [] { return WriteSuiteSubkeyString("Sub", "V", "abc"); }, 1, "Sub",
     Text("abc")},
    {"SubkeyStringCreatesPath", std::nullopt, [] { return WriteSuiteSubkeyString("A\\B", "V", "abc"); }, 1, "A\\B",
     Text("abc")},
    {"SubkeyStringNoTextDeletes", Text("old"), [] { return WriteSuiteSubkeyString("Sub", "V", nullptr); }, 1, "Sub",
     std::nullopt},
    {"SubkeyValue", std::nullopt, [] { return WriteSuiteSubkeyValue("Sub", "V", REG_BINARY, kBytes, 2); }, 1, "Sub",
     Raw(REG_BINARY, {1, 2})},
    {"SubkeyValueNoDataDeletes", Dword(4), [] { return WriteSuiteSubkeyValue("Sub", "V", REG_DWORD, nullptr, 4); },
     1, "Sub", std::nullopt},
};

class WriterTest : public SettingsTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriterTest, StoresOrDeletes) {
    const WriteCase& c = GetParam();
    // With no earlier value nothing is stored, so in the subkey rows the writer has to create
    // "Sub" or "A\B" itself.
    if (c.before) {
        Store(c.subkey, "V", *c.before);
    }
    EXPECT_EQ(c.write(), c.result);
    RawValue after;
    const bool exists = Stored(c.subkey, "V", &after);
    // Must end the test on a mismatch. Past this point an existing value implies that c.after is
    // set, which makes the dereferences below valid.
    ASSERT_EQ(exists, c.after.has_value());
    if (exists) {
        EXPECT_EQ(after.type, c.after->type);
        EXPECT_EQ(after.bytes, c.after->bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, WriterTest, testing::ValuesIn(kWriteCases), CaseName<WriteCase>);

// The subkey is created before the delete is tried. Deleting an absent value then fails, so the
// writer returns 0 and yet leaves an empty subkey behind.
TEST_F(SettingsTest, SubkeyWriterWithoutTextCreatesTheMissingSubkeyAndFails) {
    EXPECT_EQ(WriteSuiteSubkeyString("Sub", "V", nullptr), 0);
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, PathOf("Sub")));
    EXPECT_EQ(testreg::ValueCount(RegistryView::k64, PathOf("Sub")), 0);
    EXPECT_EQ(WriteSuiteSubkeyValue("Other", "V", REG_DWORD, nullptr, 0), 0);
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, PathOf("Other")));
}

// Connects the stored text with the readers: 7 is written as "True" and read as 1. The default of
// 9 matches none of the expected results, so a reader that fell back to it would fail the test.
TEST_F(SettingsTest, WrittenIntegersAndBooleansReadBack) {
    ASSERT_EQ(WriteSuiteBool("Flag", 7), 1);
    ASSERT_EQ(WriteSuiteInt("Number", -5), 1);
    EXPECT_EQ(ReadSuiteInt("Flag", 9), 1);
    EXPECT_EQ(ReadSuiteInt("Number", 9), -5);
    EXPECT_EQ(ReadSuiteNumber("Number", 9), -5);
}

// --- Writes that cannot take place ------------------------------------------------

const std::function<int()> kEveryWriter[] = {
    [] { return WriteSuiteString("V", "x"); },
    [] { return WriteSuiteInt("V", 1); },
    [] { return WriteSuiteBool("V", 1); },
    [] { return WriteSuiteValue("V", REG_BINARY, kBytes, 1); },
    [] { return WriteSuiteSubkeyString("Sub", "V", "x"); },
    [] { return WriteSuiteSubkeyValue("Sub", "V", REG_BINARY, kBytes, 1); },
};

// The writers open the suite key and do not create it. This includes the subkey writers, whose
// create call needs the opened suite key as its parent and so must not bring the whole path into
// being.
TEST_F(SettingsTest, WritersDoNotCreateTheSuiteKey) {
    ASSERT_EQ(testreg::DeleteTree(RegistryView::k64, kSuiteKey), ERROR_SUCCESS);
    for (const auto& write : kEveryWriter) {
        EXPECT_EQ(write(), 0);
    }
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kSuiteKey));
}

// For the registry a null value name means the key's default value, so passing it on would write
// there. The empty call list proves the refusal comes before any registry call, even the open.
TEST_F(SettingsTest, WritersWithoutAValueNameStoreNothing) {
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(WriteSuiteString(nullptr, "x"), 0);
    EXPECT_EQ(WriteSuiteInt(nullptr, 1), 0);
    EXPECT_EQ(WriteSuiteBool(nullptr, 1), 0);
    EXPECT_EQ(WriteSuiteValue(nullptr, REG_BINARY, kBytes, 1), 0);
    EXPECT_EQ(WriteSuiteSubkeyString("Sub", nullptr, "x"), 0);
    EXPECT_EQ(WriteSuiteSubkeyString(nullptr, "V", "x"), 0);
    EXPECT_EQ(WriteSuiteSubkeyValue("Sub", nullptr, REG_BINARY, kBytes, 1), 0);
    EXPECT_EQ(WriteSuiteSubkeyValue(nullptr, "V", REG_BINARY, kBytes, 1), 0);
    EXPECT_TRUE(recorder.calls().empty());
    // Runs after the call list has been checked, because counting values reads the registry
    // itself.
    EXPECT_EQ(testreg::ValueCount(RegistryView::k64, kSuiteKey), 0);
}

// An empty subkey name would name the configuration key itself.
TEST_F(SettingsTest, SubkeyWritersRefuseAnEmptySubkeyName) {
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(WriteSuiteSubkeyString("", "V", "x"), 0);
    // A null text would otherwise mean a delete, which with an empty subkey name would hit "V" in
    // the suite key.
    EXPECT_EQ(WriteSuiteSubkeyString("", "V", nullptr), 0);
    EXPECT_EQ(WriteSuiteSubkeyValue("", "V", REG_BINARY, kBytes, 1), 0);
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(testreg::ValueCount(RegistryView::k64, kSuiteKey), 0);
}

// --- The opens and the write each writer makes ------------------------------------

struct WriterCallCase {
    const char* name;
    std::function<int()> write;
    // Adds the create call for the subkey, so three calls are expected where a plain writer makes
    // two.
    bool subkey;
    DWORD type;
    // Bytes handed to the registry. Text includes its terminator: "abc" and "-12" take 4, "False"
    // takes 6. Raw data has exactly the given size.
    DWORD size;
};
void PrintTo(const WriterCallCase& c, std::ostream* os) {
    *os << c.name;
}

const WriterCallCase kWriterCallCases[] = {
    {"WriteSuiteString", [] { return WriteSuiteString("V", "abc"); }, false, REG_SZ, 4},
    {"WriteSuiteInt", [] { return WriteSuiteInt("V", -12); }, false, REG_SZ, 4},
    {"WriteSuiteBool", [] { return WriteSuiteBool("V", 0); }, false, REG_SZ, 6},
    {"WriteSuiteValue", [] { return WriteSuiteValue("V", REG_BINARY, kBytes, 3); }, false, REG_BINARY, 3},
    {"WriteSuiteSubkeyString", [] { return WriteSuiteSubkeyString("Sub", "V", "abc"); }, true, REG_SZ, 4},
    {"WriteSuiteSubkeyValue", [] { return WriteSuiteSubkeyValue("Sub", "V", REG_DWORD, kBytes, 2); }, true,
     REG_DWORD, 2},
};

class WriterCallTest : public SettingsTest, public testing::WithParamInterface<WriterCallCase> {};

// Checks the order of calls: the suite key is opened below HKLM, then a subkey is created if the
// case has one, and the value is set last.
TEST_P(WriterCallTest, OpensForFullAccessAndWritesOnce) {
    const WriterCallCase& c = GetParam();
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(c.write(), 1);
    const std::vector<RegistryCall> calls = recorder.calls();
    // Stops the test before the indexed accesses below if a call is missing or extra.
    ASSERT_EQ(calls.size(), c.subkey ? 3u : 2u);
    EXPECT_EQ(calls[0].function, "RegOpenKeyExA");
    EXPECT_EQ(calls[0].parent, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(testreg::Narrow(calls[0].subkey), kSuiteKey);
    EXPECT_EQ(calls[0].access, static_cast<REGSAM>(KEY_ALL_ACCESS | KEY_WOW64_64KEY));
    if (c.subkey) {
        EXPECT_EQ(calls[1].function, "RegCreateKeyExA");
        EXPECT_NE(calls[1].parent, HKEY_LOCAL_MACHINE) << "the subkey is created relative to the suite key";
        EXPECT_EQ(testreg::Narrow(calls[1].subkey), "Sub");
        EXPECT_EQ(calls[1].access, static_cast<REGSAM>(KEY_ALL_ACCESS | KEY_WOW64_64KEY));
    }
    // The last call is the write in both shapes, at index 1 for the suite key and at index 2 for a
    // subkey.
    const RegistryCall& set = calls.back();
    EXPECT_EQ(set.function, "RegSetValueExA");
    EXPECT_EQ(testreg::Narrow(set.valueName), "V");
    EXPECT_EQ(set.valueType, c.type);
    EXPECT_EQ(set.dataSize, c.size);
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterCallTest, testing::ValuesIn(kWriterCallCases), CaseName<WriterCallCase>);

}  // namespace
