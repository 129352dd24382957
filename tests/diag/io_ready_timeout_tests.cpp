// The time-out setting of the wait for I/O ready, in every form it may be
// stored: the data is taken as text whatever its registry type.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/io_ready.h"
#include "tests/harness/registry_call_recorder.h"
#include "tests/harness/registry_fixture.h"

namespace {

// Stores the time-out setting in many forms and compares what GetWaitForIOReadyTimeout returns,
// either the number found or the default of 240000. A table supplies registry type, exact bytes
// and expected result, and one loop stores and reads each row in turn. The other tests cover an
// absent setting, the 32-bit view, a key with restricted rights and the registry calls made. All
// of this can share a process because the function reads the setting again on every call.
constexpr char kConfigKey[] = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
constexpr char kTimeoutValue[] = "WaitForIOReadyMilliseconds";

struct StoredTimeout {
    const char* description;
    DWORD type;
    // The data exactly as stored, including any terminator, so a row can also describe text that
    // has none.
    std::vector<BYTE> bytes;
    int expected;
};

// For the string types, whose data the registry holds as wide characters and converts when it is
// queried through RegQueryValueExA.
std::vector<BYTE> Text(const std::string& text) {
    return testreg::WideBytes(testreg::Widen(text));
}

// For types that are returned byte for byte. Copying by iterator keeps embedded zeros and adds no
// terminator.
std::vector<BYTE> Raw(const std::string& bytes) {
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

// Digits are read after optional white space and one sign, up to the first other character. A
// result of zero or less gives the default; one that is too large becomes 2147483647. So
// "-2147483649" ends as 240000, while "2147483648" ends as 2147483647.
std::vector<StoredTimeout> StoredTimeouts() {
    // The limit is 256 bytes after conversion: 251 blanks, 4 digits and a terminator make 256 and
    // are read, while one more blank makes 257 and gives the default. Texts with embedded zeros
    // are given a length, since the string would otherwise stop at the first zero. "12\0" and "34"
    // are separate literals because \034 would be read as a single octal character.
    return {
        {"plain number", REG_SZ, Text("30000"), 30000},
        {"leading blank", REG_SZ, Text(" 30000"), 30000},
        {"leading white space of every kind", REG_SZ, Text("\t\n\v\f\r 1500"), 1500},
        {"followed by letters", REG_SZ, Text("30000ms"), 30000},
        {"followed by a blank and more", REG_SZ, Text("1500 2500"), 1500},
        {"plus sign", REG_SZ, Text("+1500"), 1500},
        {"leading zeros", REG_SZ, Text("0001500"), 1500},
        {"one", REG_SZ, Text("1"), 1},
        {"zero", REG_SZ, Text("0"), 240000},
        {"negative", REG_SZ, Text("-5"), 240000},
        {"letters without digits", REG_SZ, Text("abc"), 240000},
        {"letters before the digits", REG_SZ, Text("ms1500"), 240000},
        {"empty", REG_SZ, Text(""), 240000},
        {"blanks only", REG_SZ, Text("   "), 240000},
        {"sign only", REG_SZ, Text("-"), 240000},
        {"sign then blank", REG_SZ, Text("+ 1500"), 240000},
        {"largest 32-bit number", REG_SZ, Text("2147483647"), 2147483647},
        {"just beyond the 32-bit range", REG_SZ, Text("2147483648"), 2147483647},
        {"far beyond the 32-bit range", REG_SZ, Text("99999999999999999999999999999"), 2147483647},
        {"just below the 32-bit range", REG_SZ, Text("-2147483649"), 240000},
        {"smallest 32-bit number", REG_SZ, Text("-2147483648"), 240000},
        {"expandable string", REG_EXPAND_SZ, Text("1500"), 1500},
        {"multi-string: its first text", REG_MULTI_SZ, Text(std::string("1500\0002500\0", 10)), 1500},
        // The number's own bytes, 30000 = 0x7530, read as text are "0u".
        {"double word of 30000", REG_DWORD, Raw(std::string("\x30\x75\0\0", 4)), 240000},
        {"double word whose bytes are digits", REG_DWORD, Raw("1500"), 1500},
        {"binary digits without a terminator", REG_BINARY, Raw("777"), 777},
        {"binary digits then a zero then more digits", REG_BINARY, Raw(std::string("12\0" "34", 5)), 12},
        {"no data at all", REG_BINARY, Raw(""), 240000},
        {"256 bytes: blanks then a number", REG_BINARY, Raw(std::string(251, ' ') + "12345"), 12345},
        {"256 bytes of digits", REG_BINARY, Raw(std::string(256, '7')), 2147483647},
        {"257 bytes: too long to read", REG_BINARY, Raw(std::string(252, ' ') + "12345"), 240000},
        {"255 characters and terminator", REG_SZ, Text(std::string(251, ' ') + "4321"), 4321},
        {"256 characters and terminator: too long", REG_SZ, Text(std::string(252, ' ') + "4321"), 240000},
    };
}

class IOReadyTimeoutTest : public CleanRegistryTest {};

TEST_F(IOReadyTimeoutTest, StoredFormsGiveTheirNumberOrTheDefault) {
    for (const StoredTimeout& row : StoredTimeouts()) {
        SCOPED_TRACE(row.description);
        ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kConfigKey, kTimeoutValue, row.type, row.bytes));
        // Set after the value is stored, so that storing cannot disturb it. It must survive the
        // call in every row, including those too long to read.
        SetLastError(ERROR_ACCESS_DENIED);
        EXPECT_EQ(GetWaitForIOReadyTimeout(), row.expected);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
}

// Two different failures with one result: first the key itself is absent, then it exists without
// the value.
TEST_F(IOReadyTimeoutTest, MissingKeyOrValueGivesTheDefault) {
    EXPECT_EQ(GetWaitForIOReadyTimeout(), 240000);
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kConfigKey));
    EXPECT_EQ(GetWaitForIOReadyTimeout(), 240000);
}

TEST_F(IOReadyTimeoutTest, SettingInTheOther32BitViewIsNotSeen) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k32, kConfigKey, kTimeoutValue, "1500"));
    EXPECT_EQ(GetWaitForIOReadyTimeout(), 240000);
}

TEST_F(IOReadyTimeoutTest, CallerWithoutWriteRightsOnTheKeyGetsTheDefault) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kTimeoutValue, "1500"));
    // Shows that the setting is readable first, so the default below can come only from the
    // changed rights.
    EXPECT_EQ(GetWaitForIOReadyTimeout(), 1500);
    ReadOnlyKey readOnly(RegistryView::k64, kConfigKey);
    ASSERT_TRUE(readOnly.applied());
    // The value could still be read with fewer rights, but the function asks for full access, so
    // the open fails and the default is returned.
    EXPECT_EQ(GetWaitForIOReadyTimeout(), 240000);
}

TEST_F(IOReadyTimeoutTest, SettingIsReadAfreshOnEveryCallThroughOneFullAccessOpen) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kTimeoutValue, "1500"));
    EXPECT_EQ(GetWaitForIOReadyTimeout(), 1500);
    RegistryCallRecorder registry;
    ASSERT_TRUE(registry.installed());
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kTimeoutValue, "2500"));
    // Drops whatever storing 2500 recorded, leaving only the calls of the function itself.
    registry.Clear();
    EXPECT_EQ(GetWaitForIOReadyTimeout(), 2500);
    std::vector<RegistryCall> calls = registry.calls();
    // One open and one query: the size of the data is not asked for beforehand.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "RegOpenKeyExA");
    EXPECT_EQ(calls[0].subkey, testreg::Widen(kConfigKey));
    // 0xF013F is KEY_ALL_ACCESS, 0xF003F, together with KEY_WOW64_64KEY, 0x0100, which selects the
    // 64-bit view.
    EXPECT_EQ(calls[0].access, 0xF013Fu);
    EXPECT_EQ(calls[1].function, "RegQueryValueExA");
    EXPECT_EQ(calls[1].valueName, testreg::Widen(kTimeoutValue));
    // The buffer size offered to the query, which sets the length limit seen in the table.
    EXPECT_EQ(calls[1].dataSize, 256u);
}

}  // namespace
