// Every reader and writer as a caller without write rights on the suite key
// and its subkey: readers that open for querying give the stored values,
// readers that open for full access give their defaults, writers store
// nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/config/settings_test_support.h"

namespace {

struct RightsCase {
    const char* name;
    // Returns what the reader delivered, as text.
    std::function<std::string()> read;
    const char* expected;
};
void PrintTo(const RightsCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Narrow(const char* text, int count) {
    return std::string(text) + "/" + std::to_string(count);
}

// "V" holds 42 in the suite key and in "Sub"; the defaults are 7 and "dflt".
const RightsCase kRightsCases[] = {
    {"ReadSuiteInt", [] { return std::to_string(ReadSuiteInt("V", 7)); }, "42"},
    {"ReadSuiteSubkeyInt", [] { return std::to_string(ReadSuiteSubkeyInt("Sub", "V", 7)); }, "42"},
    {"ReadSuiteNumber", [] { return std::to_string(ReadSuiteNumber("V", 7)); }, "7"},
    {"ReadSuiteSubkeyIntW", [] { return std::to_string(ReadSuiteSubkeyIntW(L"Sub", L"V", 7)); }, "7"},
    {"ReadSuiteString",
     [] {
         char buffer[16];
         const int count = ReadSuiteString("V", "dflt", buffer, sizeof(buffer));
         return Narrow(buffer, count);
     },
     "42/3"},
    {"ReadSuiteSubkeyString",
     [] {
         char buffer[16];
         const int count = ReadSuiteSubkeyString("Sub", "V", "dflt", buffer, sizeof(buffer));
         return Narrow(buffer, count);
     },
     "dflt/4"},
    {"ReadSuiteSubkeyStringW",
     [] {
         wchar_t buffer[16];
         const int count = ReadSuiteSubkeyStringW(L"Sub", L"V", L"dflt", buffer, 16);
         return testreg::Narrow(buffer) + "/" + std::to_string(count);
     },
     "dflt/4"},
};

class RightsTest : public SettingsTest, public testing::WithParamInterface<RightsCase> {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        Store("", "V", Text("42"));
        Store("Sub", "V", Text("42"));
        MakeReadOnly("");
        MakeReadOnly("Sub");
    }
};

TEST_P(RightsTest, ReaderGivesTheStoredValueOrTheDefault) {
    EXPECT_EQ(GetParam().read(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Readers, RightsTest, testing::ValuesIn(kRightsCases), CaseName<RightsCase>);

TEST_F(SettingsTest, WritersStoreNothingWithoutWriteRights) {
    Store("", "V", Text("42"));
    Store("Sub", "V", Text("42"));
    MakeReadOnly("");
    MakeReadOnly("Sub");
    const BYTE data[] = {1};
    EXPECT_EQ(WriteSuiteString("V", "x"), 0);
    EXPECT_EQ(WriteSuiteString("V", nullptr), 0);
    EXPECT_EQ(WriteSuiteInt("V", 1), 0);
    EXPECT_EQ(WriteSuiteBool("V", 1), 0);
    EXPECT_EQ(WriteSuiteValue("V", REG_BINARY, data, 1), 0);
    EXPECT_EQ(WriteSuiteSubkeyString("Sub", "V", "x"), 0);
    EXPECT_EQ(WriteSuiteSubkeyValue("Sub", "V", REG_BINARY, data, 1), 0);
    EXPECT_EQ(WriteSuiteSubkeyString("New", "V", "x"), 0);
    RestoreRights();
    EXPECT_EQ(StoredText("", "V"), "42");
    EXPECT_EQ(StoredText("Sub", "V"), "42");
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, PathOf("New")));
}

}  // namespace
