// The 1394 driver gate: its decision as a function of its inputs, then the
// real thing on this system (Wine's default, Windows 7 SP1, where the
// registry and the driver's version decide).

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "macro/driver_gate.h"
#include "platform/windows_version.h"
#include "tests/harness/registry_fixture.h"
#include "tests/macro/driver_file.h"

// Counts the array allocations that the driver version read makes, to show
// that its buffer is released on every path.
namespace {
std::atomic<long> g_arrayNews{0};
std::atomic<long> g_arrayDeletes{0};
}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++g_arrayNews;
    return std::malloc(size);
}
void operator delete[](void* p) noexcept {
    if (p != nullptr) {
        ++g_arrayDeletes;
    }
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete[](p);
}

namespace {

constexpr const char* kConfigKey = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
constexpr const char* kMinimumValue = "1394VersionCheck";

// ---- Which systems are checked -------------------------------------------

struct SystemCase {
    const char* name;
    int code;
    DWORD major;
    WORD servicePack;
    bool applies;
};

class GateSystemTest : public testing::TestWithParam<SystemCase> {};

TEST_P(GateSystemTest, AppliesOnlyWhereTheDriverMatters) {
    const SystemCase& c = GetParam();
    EXPECT_EQ(DriverGateApplies(c.code, c.major, c.servicePack), c.applies);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, GateSystemTest,
    testing::Values(SystemCase{"Unknown", WV_UNKNOWN, 0, 0, false}, SystemCase{"Win32s", WV_WIN32S, 3, 0, false},
                    SystemCase{"Windows95", WV_95, 4, 0, false}, SystemCase{"NT4Sp6", WV_NT4, 4, 6, false},
                    SystemCase{"NT4Sp0", WV_NT4, 4, 0, false}, SystemCase{"Windows98", WV_98, 4, 0, true},
                    SystemCase{"WindowsMe", WV_ME, 4, 0, true}, SystemCase{"Windows2000Sp0", WV_2000, 5, 0, true},
                    SystemCase{"Windows2000Sp1", WV_2000, 5, 1, true},
                    SystemCase{"Windows2000Sp4", WV_2000, 5, 4, false}, SystemCase{"XpSp1", WV_XP, 5, 1, true},
                    SystemCase{"XpSp2", WV_XP, 5, 2, false}, SystemCase{"XpSp3", WV_XP, 5, 3, false},
                    SystemCase{"VistaSp1", WV_VISTA, 6, 1, true}, SystemCase{"VistaSp2", WV_VISTA, 6, 2, false},
                    SystemCase{"Windows7Sp1", WV_7, 6, 1, true}, SystemCase{"Windows7Sp2", WV_7, 6, 2, false},
                    SystemCase{"Windows10NoServicePack", WV_7, 6, 0, true},
                    SystemCase{"NT10NoServicePack", WV_VISTA, 10, 0, true}),
    [](const testing::TestParamInfo<SystemCase>& info) { return std::string(info.param.name); });

// ---- The minimum's text ----------------------------------------------------

struct ParseCase {
    const char* text;
    DWORD ms;
    DWORD ls;
};

class MinimumParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(MinimumParseTest, ParsesAsFormattedInputDoes) {
    const ParseCase& c = GetParam();
    DWORD ms = 0xDEAD;
    DWORD ls = 0xBEEF;
    ParseMinimumDriverVersion(c.text, &ms, &ls);
    EXPECT_EQ(ms, c.ms) << '"' << c.text << '"';
    EXPECT_EQ(ls, c.ls) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MinimumParseTest,
    testing::Values(ParseCase{"", 0, 0}, ParseCase{"garbage", 0, 0}, ParseCase{".5.1", 0, 0},
                    ParseCase{"5", 0x00050000, 0}, ParseCase{"5.1", 0x00050001, 0},
                    ParseCase{"5.1.2600.1106", 0x00050001, 0x0A280452},
                    ParseCase{"5.1.2600.1106.77", 0x00050001, 0x0A280452},  // the rest is not read
                    ParseCase{"5.x.3.4", 0x00050000, 0},                    // stops at the first misfit
                    ParseCase{"5 .1", 0x00050000, 0},                       // no space before a dot
                    ParseCase{" 5. 1", 0x00050001, 0},                      // numbers may have space before
                    ParseCase{"+5.1", 0x00050001, 0},
                    ParseCase{"5.-1", 0xFFFFFFFF, 0},             // a negative number wraps, as %u does
                    ParseCase{"65536.1", 0x00000001, 0},          // bits above 15 of the first field are lost
                    ParseCase{"4.65537", 0x00050001, 0},          // ... of the second fall into the upper half
                    ParseCase{"99999999999.0", 0xFFFF0000, 0},    // out of range: the largest number
                    ParseCase{"1.2.3.4\n", 0x00010002, 0x00030004}));

// ---- Comparing versions ------------------------------------------------------

struct CompareCase {
    const char* name;
    DWORD fileMS, fileLS, minimumMS, minimumLS;
    bool meets;
};

class VersionCompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(VersionCompareTest, ComparesAsAnOrderedPair) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(DriverMeetsMinimum(c.fileMS, c.fileLS, c.minimumMS, c.minimumLS), c.meets);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionCompareTest,
    testing::Values(CompareCase{"Equal", 0x00050001, 0x0A280452, 0x00050001, 0x0A280452, true},
                    CompareCase{"NewerBuild", 0x00050001, 0x0A280884, 0x00050001, 0x0A280452, true},
                    CompareCase{"OlderBuild", 0x00050001, 0x0A280452, 0x00050001, 0x0A280884, false},
                    CompareCase{"NewerMajorWithLowerBuild", 0x00060000, 0, 0x00050001, 0x0A280000, true},
                    CompareCase{"OlderMinorWithHigherBuild", 0x00050000, 0xFFFFFFFF, 0x00050001, 0, false},
                    CompareCase{"UnreadableDriver", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, true},
                    CompareCase{"NoMinimum", 0, 0, 0, 0, true}),
    [](const testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

TEST(DriverGateDecision, AllowsWhenTheMinimumCannotBeRead) {
    EXPECT_EQ(DecideDriverGate(nullptr, 0, 0), 1);
    EXPECT_EQ(DecideDriverGate("9.0", 0x00050001, 0), 0);
    EXPECT_EQ(DecideDriverGate("9.0", kUnreadableDriverVersion, kUnreadableDriverVersion), 1);
}

// ---- The driver's version ------------------------------------------------

class GateOnThisSystemTest : public CleanRegistryTest {};

struct VersionCase {
    const char* fixture;
    DWORD ms;
    DWORD ls;
};

class DriverVersionReadTest : public testing::TestWithParam<VersionCase> {};

TEST_P(DriverVersionReadTest, ReadsTheFileVersionAndReleasesItsBuffer) {
    const VersionCase& c = GetParam();
    InstalledDriver driver(c.fixture);
    const long newsBefore = g_arrayNews.load();
    const long deletesBefore = g_arrayDeletes.load();
    DWORD ms = 0;
    DWORD ls = 0;
    GetOhci1394DriverVersion(&ms, &ls);
    EXPECT_EQ(ms, c.ms);
    EXPECT_EQ(ls, c.ls);
    EXPECT_EQ(g_arrayNews.load() - newsBefore, g_arrayDeletes.load() - deletesBefore) << "buffer not released";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DriverVersionReadTest,
    testing::Values(VersionCase{"5.1.2600.1106", 0x00050001, 0x0A280452},
                    VersionCase{"5.1.2600.2180", 0x00050001, 0x0A280884}, VersionCase{"6.0.0.0", 0x00060000, 0},
                    VersionCase{"missing", 0xFFFFFFFF, 0xFFFFFFFF}, VersionCase{"empty", 0xFFFFFFFF, 0xFFFFFFFF},
                    VersionCase{"no-version", 0xFFFFFFFF, 0xFFFFFFFF}),
    [](const testing::TestParamInfo<VersionCase>& info) {
        std::string name = info.param.fixture;
        for (char& ch : name) {
            if (ch == '.' || ch == '-') ch = '_';
        }
        return name;
    });

// ---- The gate on this system -----------------------------------------------

struct GateCase {
    const char* name;
    bool stored;             // whether the value exists
    DWORD type;
    std::vector<BYTE> bytes;  // the value as stored
    const char* driver;      // fixture installed, or "missing"
    int expected;
};

// A REG_SZ as the registry stores it (UTF-16), with or without terminator.
std::vector<BYTE> Text(const std::string& text, bool terminated = true) {
    return testreg::WideBytes(testreg::Widen(text), terminated);
}

std::vector<BYTE> Raw(const std::string& bytes) {
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

class DriverGateTest : public CleanRegistryTest, public testing::WithParamInterface<GateCase> {
protected:
    void SetUp() override {
        CleanRegistryTest::SetUp();
        ASSERT_EQ(GetWindowsVersionCode(), WV_7) << "these cases need a system on which the registry decides";
    }
};

TEST_P(DriverGateTest, DecidesByTheStoredMinimumAndTheDriver) {
    const GateCase& c = GetParam();
    if (c.stored) {
        ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kConfigKey, kMinimumValue, c.type, c.bytes));
    }
    InstalledDriver driver(c.driver);
    EXPECT_EQ(Check1394DriverGate(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverGateTest,
    testing::Values(
        GateCase{"ValueAbsent", false, REG_SZ, {}, "5.1.2600.1106", 1},
        GateCase{"ValueEmpty", true, REG_SZ, Text(""), "5.1.2600.1106", 1},
        GateCase{"ValueNotNumeric", true, REG_SZ, Text("newest"), "5.1.2600.1106", 1},
        GateCase{"MajorMinorOnlyMet", true, REG_SZ, Text("5.1"), "5.1.2600.1106", 1},
        GateCase{"MajorMinorOnlyNotMet", true, REG_SZ, Text("5.2"), "5.1.2600.2180", 0},
        GateCase{"DriverAboveMinimum", true, REG_SZ, Text("5.1.2600.1106"), "5.1.2600.2180", 1},
        GateCase{"DriverEqualsMinimum", true, REG_SZ, Text("5.1.2600.1106"), "5.1.2600.1106", 1},
        GateCase{"DriverBelowMinimum", true, REG_SZ, Text("5.1.2600.2180"), "5.1.2600.1106", 0},
        GateCase{"NewerDriverAgainstOlderMinimum", true, REG_SZ, Text("5.1.2600.0"), "6.0.0.0", 1},
        GateCase{"DriverMissing", true, REG_SZ, Text("9.0"), "missing", 1},
        GateCase{"DriverFileEmpty", true, REG_SZ, Text("9.0"), "empty", 1},
        GateCase{"DriverWithoutVersion", true, REG_SZ, Text("9.0"), "no-version", 1},
        GateCase{"TextWithoutTerminator", true, REG_SZ, Text("9.0", false), "5.1.2600.1106", 0},
        GateCase{"TextEndsAtFirstZero", true, REG_SZ, Text(std::string("9.0\0junk", 8), false), "5.1.2600.1106", 0},
        GateCase{"BinaryHoldingText", true, REG_BINARY, Raw("9.0"), "5.1.2600.1106", 0},
        GateCase{"DwordIsNoText", true, REG_DWORD, Raw(std::string("\x09\0\0\0", 4)), "5.1.2600.1106", 1},
        GateCase{"ExactlyTheBufferUnterminated", true, REG_BINARY, Raw("9.0" + std::string(253, 'x')), "5.1.2600.1106",
                 0},
        // Stored as UTF-16 in about 400 bytes, read as 201 bytes of ANSI text.
        GateCase{"TwoHundredCharactersFitInTheirAnsiForm", true, REG_SZ, Text("9.0 " + std::string(196, 'x')),
                 "5.1.2600.1106", 0},
        GateCase{"LongerThanTheBuffer", true, REG_SZ, Text("9.0" + std::string(254, 'x'), false), "5.1.2600.1106", 1}),
    [](const testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST_F(GateOnThisSystemTest, ReadsItsInputsAfreshOnEveryCall) {
    ASSERT_EQ(GetWindowsVersionCode(), WV_7);
    InstalledDriver driver("5.1.2600.1106");
    EXPECT_EQ(Check1394DriverGate(), 1);
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kMinimumValue, "9.0"));
    EXPECT_EQ(Check1394DriverGate(), 0);
    {
        InstalledDriver newer("6.0.0.0");
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kMinimumValue, "5.1.2600.0"));
        EXPECT_EQ(Check1394DriverGate(), 1);
    }
    EXPECT_EQ(Check1394DriverGate(), 1) << "driver gone";
}

TEST_F(GateOnThisSystemTest, AllowsWhenTheKeyCannotBeOpenedForFullAccess) {
    InstalledDriver driver("5.1.2600.1106");
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kMinimumValue, "9.0"));
    EXPECT_EQ(Check1394DriverGate(), 0);
    ReadOnlyKey readOnly(RegistryView::k64, kConfigKey);
    ASSERT_TRUE(readOnly.applied());
    EXPECT_EQ(Check1394DriverGate(), 1);
}

TEST_F(GateOnThisSystemTest, MinimumInThe32BitViewIsNotSeen) {
    InstalledDriver driver("5.1.2600.1106");
    ASSERT_TRUE(testreg::SetString(RegistryView::k32, kConfigKey, kMinimumValue, "9.0"));
    EXPECT_EQ(Check1394DriverGate(), 1);
}

}  // namespace
