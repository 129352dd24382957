// ReadSuiteValue and ReadSuiteSubkeyValue: a value's type and bytes as
// stored, for every user, and the sizes and statuses of the edge cases.

#include <gtest/gtest.h>

#include <string>

#include "tests/config/settings_test_support.h"
#include "tests/harness/registry_call_recorder.h"

namespace {

// Rows cover the configuration key and subkeys, with types that the raw readers have to pass on
// without converting them to a number or text.
struct RawReadCase {
    const char* name;
    const char* subkey;  // "" for the configuration key
    RawValue stored;
    std::vector<BYTE> read;  // as the narrow call gives it
};
void PrintTo(const RawReadCase& c, std::ostream* os) {
    *os << c.name;
}

// REG_DWORD data is little-endian, so 0x01020304 reads as 4, 3, 2, 1. Text comes with its
// terminating zero, two bytes for "7". An empty value is a success with size 0 and not a missing
// value.
const RawReadCase kRawReadCases[] = {
    {"Text", "", Text("7"), {'7', 0}},
    {"Dword", "", Dword(0x01020304), {4, 3, 2, 1}},
    {"Binary", "VISAInfo", Raw(REG_BINARY, {0xde, 0xad}), {0xde, 0xad}},
    {"EmptyBinary", "VISAInfo", Raw(REG_BINARY, {}), {}},
    {"Qword", "Devices", Raw(REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}), {1, 0, 0, 0, 0, 0, 0, 0}},
};

class RawReadTest : public SettingsTest, public testing::WithParamInterface<RawReadCase> {};

TEST_P(RawReadTest, GivesTypeAndBytesToEveryUser) {
    const RawReadCase& c = GetParam();
    Store(c.subkey, "V", c.stored);
    // A fatal failure inside the helper ends just the helper; the wrapper ends this test too,
    // which would otherwise read a key that still has its write rights.
    ASSERT_NO_FATAL_FAILURE(MakeReadOnly(c.subkey));
    BYTE data[64] = {};
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    // An empty subkey name is refused by ReadSuiteSubkeyValue, so those rows go to the other
    // reader.
    const LONG status = c.subkey[0] == 0 ? ReadSuiteValue("V", &type, data, &size)
                                         : ReadSuiteSubkeyValue(c.subkey, "V", &type, data, &size);
    ASSERT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(type, c.stored.type);
    // The call has replaced the size of the buffer, 64, with the number of bytes it gave.
    EXPECT_EQ(std::vector<BYTE>(data, data + size), c.read);
}

INSTANTIATE_TEST_SUITE_P(Values, RawReadTest, testing::ValuesIn(kRawReadCases), CaseName<RawReadCase>);

TEST_F(SettingsTest, RawReadersReportMissingTooSmallAndRefusedCalls) {
    Store("", "V", Raw(REG_BINARY, {1, 2, 3}));
    BYTE data[2] = {};
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    // Three bytes do not fit into two: the status says so and the size becomes the 3 that are
    // needed.
    EXPECT_EQ(ReadSuiteValue("V", &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 3u);
    // The size is both input and output, so it is set again before a call that depends on it. With
    // a null buffer the call succeeds and tells just size and type.
    size = 0;
    EXPECT_EQ(ReadSuiteValue("V", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    size = sizeof data;
    EXPECT_EQ(ReadSuiteValue("Missing", &type, data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadSuiteSubkeyValue("NoSuchKey", "V", &type, data, &size), ERROR_FILE_NOT_FOUND);

    // From here on the calls have to be refused for their arguments alone, before they touch the
    // registry.
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(ReadSuiteValue(nullptr, &type, data, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ReadSuiteValue("V", &type, data, nullptr), ERROR_INVALID_PARAMETER);
    // An empty subkey name would read the configuration key itself.
    EXPECT_EQ(ReadSuiteSubkeyValue("", "V", &type, data, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ReadSuiteSubkeyValue(nullptr, "V", &type, data, &size), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(SettingsTest, RawReadersOpenForQueryingOnly) {
    Store("VISAInfo", "V", Dword(1));
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    BYTE data[8];
    DWORD size = sizeof data;
    // The type may be null when the caller does not want it.
    ASSERT_EQ(ReadSuiteSubkeyValue("VISAInfo", "V", nullptr, data, &size), ERROR_SUCCESS);
    const std::vector<RegistryCall> calls = recorder.calls();
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "RegOpenKeyExA");
    EXPECT_EQ(testreg::Narrow(calls[0].subkey), PathOf("VISAInfo"));
    // Asking for no more than the right to query is what lets the readers work on keys without
    // write rights.
    EXPECT_EQ(calls[0].access, static_cast<REGSAM>(KEY_QUERY_VALUE | KEY_WOW64_64KEY));
}

}  // namespace
