// The 1394 driver gate: its decision as a function of its inputs, then the
// real thing on this system (Wine's default, Windows 7 SP1, where the
// registry and the driver's version decide).

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "macro/driver_gate.h"
#include "platform/windows_version.h"
#include "tests/harness/import_patch.h"
#include "tests/harness/registry_fixture.h"
#include "tests/macro/driver_file.h"

// Counts the array allocations that the driver version read makes, to show
// that its buffer is released on every path.
namespace {
// Shared by the replaced operators below. Tests compare differences between two readings, since
// the totals also include allocations made elsewhere in the program.
std::atomic<long> g_arrayNews{0};
std::atomic<long> g_arrayDeletes{0};
}  // namespace

// Replaces the nothrow array form for the whole program, so allocations in the linked gate code
// are counted too. A null from malloc is returned as it is, which is how this form reports
// failure.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++g_arrayNews;
    return std::malloc(size);
}
void operator delete[](void* p) noexcept {
    // Deleting null is legal and matches no allocation, so counting it would upset the balance.
    if (p != nullptr) {
        ++g_arrayDeletes;
    }
    std::free(p);
}
// The compiler may choose the sized form for a delete expression. Forwarding it counts such a
// release once, in the operator above.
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

// The service pack separates rows that share a code: WV_2000 applies at 0 and 1 but not at 4,
// WV_XP at 1 but not at 2. WV_NT4 does not apply with either service pack listed, while WV_98 and
// WV_ME share its major version 4 and do apply, so the major version alone cannot decide.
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

// ---- The minimum's text: version_text_tests.cpp ---------------------------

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

// In "UnreadableDriver" both sides are all ones, the largest value a DWORD pair can hold. Equality
// counts as met, so an unreadable driver passes even the highest possible minimum.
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

TEST(DriverGateDecision, RefusesOnlyAMinimumReadAndNotMet) {
    // Fields in order: whether the gate applies, whether a minimum was read, the minimum's two
    // halves, the driver's two halves. The versions here equal those of `notMet`, so only the
    // first flag can turn the refusal into 1.
    const DriverGateInputs notApplying = {false, true, 0x00090000, 0, 0x00050001, 0};
    const DriverGateInputs noMinimum = {true, false, 0, 0, 0, 0};
    const DriverGateInputs notMet = {true, true, 0x00090000, 0, 0x00050001, 0};
    const DriverGateInputs met = {true, true, 0x00050001, 0, 0x00050001, 0};
    // A driver that cannot be read carries the marker in both halves. It compares above 9.0, so
    // the gate allows it without a separate flag for a failed read.
    const DriverGateInputs noDriver = {true, true, 0x00090000, 0, kUnreadableDriverVersion,
                                       kUnreadableDriverVersion};
    EXPECT_EQ(DecideDriverGate(notApplying), 1);
    EXPECT_EQ(DecideDriverGate(noMinimum), 1);
    EXPECT_EQ(DecideDriverGate(notMet), 0);
    EXPECT_EQ(DecideDriverGate(met), 1);
    EXPECT_EQ(DecideDriverGate(noDriver), 1);
}

// ---- The driver's version ------------------------------------------------

class GateOnThisSystemTest : public CleanRegistryTest {};

struct VersionCase {
    // Either a version, naming the driver file that carries it, or a word for a driver whose
    // version cannot be read. The latter expect all ones in both halves.
    const char* fixture;
    DWORD ms;
    DWORD ls;
};

class DriverVersionReadTest : public testing::TestWithParam<VersionCase> {};

TEST_P(DriverVersionReadTest, ReadsTheFileVersionAndReleasesItsBuffer) {
    const VersionCase& c = GetParam();
    InstalledDriver driver(c.fixture);
    // Taken after the driver is installed, so that the fixture's own allocations stay out of the
    // difference.
    const long newsBefore = g_arrayNews.load();
    const long deletesBefore = g_arrayDeletes.load();
    // Zero differs from the all-ones result expected for an unreadable driver, so those cases also
    // prove that failure writes both outputs.
    DWORD ms = 0;
    DWORD ls = 0;
    GetOhci1394DriverVersion(&ms, &ls);
    EXPECT_EQ(ms, c.ms);
    EXPECT_EQ(ls, c.ls);
    // Only the balance is checked, not a number of allocations: a path that gives up before
    // allocating passes with 0 on both sides.
    EXPECT_EQ(g_arrayNews.load() - newsBefore, g_arrayDeletes.load() - deletesBefore) << "buffer not released";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DriverVersionReadTest,
    testing::Values(VersionCase{"5.1.2600.1106", 0x00050001, 0x0A280452},
                    VersionCase{"5.1.2600.2180", 0x00050001, 0x0A280884}, VersionCase{"6.0.0.0", 0x00060000, 0},
                    VersionCase{"missing", 0xFFFFFFFF, 0xFFFFFFFF}, VersionCase{"empty", 0xFFFFFFFF, 0xFFFFFFFF},
                    VersionCase{"no-version", 0xFFFFFFFF, 0xFFFFFFFF}),
    [](const testing::TestParamInfo<VersionCase>& info) {
        // Test names may hold only letters, digits and underscores, so "5.1.2600.1106" becomes
        // "5_1_2600_1106" and "no-version" becomes "no_version".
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
    // Raw bytes rather than a string, so that a case can store what a normal string write would
    // not: a missing terminator, an embedded zero or a type that does not fit the content.
    std::vector<BYTE> bytes;  // the value as stored
    const char* driver;      // fixture installed, or "missing"
    int expected;
};

// A REG_SZ as the registry stores it (UTF-16), with or without terminator.
std::vector<BYTE> Text(const std::string& text, bool terminated = true) {
    return testreg::WideBytes(testreg::Widen(text), terminated);
}

// Copies the bytes one for one, without widening and without adding a terminator.
std::vector<BYTE> Raw(const std::string& bytes) {
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

class DriverGateTest : public CleanRegistryTest, public testing::WithParamInterface<GateCase> {
protected:
    void SetUp() override {
        // The base prepares the registry first. A failed assertion on the system version below
        // then keeps the test body from running, because on a system the gate does not check every
        // case would give 1.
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

// One process changes the stored minimum and the driver between calls, so an answer remembered
// from an earlier call would show up as a wrong result.
TEST_F(GateOnThisSystemTest, ReadsItsInputsAfreshOnEveryCall) {
    ASSERT_EQ(GetWindowsVersionCode(), WV_7);
    InstalledDriver driver("5.1.2600.1106");
    EXPECT_EQ(Check1394DriverGate(), 1);
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kMinimumValue, "9.0"));
    EXPECT_EQ(Check1394DriverGate(), 0);
    {
        // The inner scope ends the life of `newer` before the last call, which expects the driver
        // file to be gone.
        InstalledDriver newer("6.0.0.0");
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kMinimumValue, "5.1.2600.0"));
        EXPECT_EQ(Check1394DriverGate(), 1);
    }
    EXPECT_EQ(Check1394DriverGate(), 1) << "driver gone";
}

TEST_F(GateOnThisSystemTest, AllowsWhenTheKeyCannotBeOpenedForFullAccess) {
    InstalledDriver driver("5.1.2600.1106");
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kMinimumValue, "9.0"));
    // The control: the same minimum and driver refuse while the key is still writable, so the 1
    // below can come only from the restricted access. A key that cannot be opened counts as having
    // no minimum.
    EXPECT_EQ(Check1394DriverGate(), 0);
    ReadOnlyKey readOnly(RegistryView::k64, kConfigKey);
    ASSERT_TRUE(readOnly.applied());
    EXPECT_EQ(Check1394DriverGate(), 1);
}

// The value would refuse this driver if it were read, so a result of 1 shows that the gate looks
// in the 64-bit view only, whatever the bitness of the program.
TEST_F(GateOnThisSystemTest, MinimumInThe32BitViewIsNotSeen) {
    InstalledDriver driver("5.1.2600.1106");
    ASSERT_TRUE(testreg::SetString(RegistryView::k32, kConfigKey, kMinimumValue, "9.0"));
    EXPECT_EQ(Check1394DriverGate(), 1);
}

// ---- The system's own driver folder ----------------------------------------

// A 32-bit program under WoW64 sees system32 redirected to SysWOW64; the
// gate must read the system's own driver all the same. A different driver in
// each folder shows which one decides.
struct FolderCase {
    const char* name;
    const char* systemDriver;  // in %windir%\system32\drivers
    const char* wow64Driver;   // in %windir%\SysWOW64\drivers
    DWORD ms;
    DWORD ls;
    int gate;  // against the minimum 5.1.2600.2180
};

// Without this overload googletest prints the parameter as raw bytes, including pointer values
// that can change from run to run. It is found by argument-dependent lookup, so it must stay in
// the namespace of FolderCase.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class DriverFolderTest : public CleanRegistryTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(DriverFolderTest, TheSystemsOwnFolderDecides) {
    const FolderCase& c = GetParam();
    ASSERT_EQ(GetWindowsVersionCode(), WV_7);
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kMinimumValue, "5.1.2600.2180"));
    InstalledDriver system(c.systemDriver);
    InstalledDriver wow64(c.wow64Driver, Wow64DriverPath());
    // Without the second driver in place, a read from the wrong folder would find nothing there,
    // and the case would no longer tell the two folders apart as intended.
    ASSERT_TRUE(wow64.installed()) << Wow64DriverPath();

    char path[kDriverPathChars] = {};
    ASSERT_TRUE(Ohci1394DriverPath(path));
    // Ignores case because Windows paths do, and the two sides may spell the folder names
    // differently.
    EXPECT_EQ(_stricmp(path, InstalledDriverPath().c_str()), 0) << path;
    DWORD ms = 0;
    DWORD ls = 0;
    GetOhci1394DriverVersion(&ms, &ls);
    EXPECT_EQ(ms, c.ms);
    EXPECT_EQ(ls, c.ls);
    // The kept version must follow the same folder rule as the direct read above, since the two
    // are separate entry points.
    GetKeptOhci1394DriverVersion(&ms, &ls);
    EXPECT_EQ(ms, c.ms);
    EXPECT_EQ(ls, c.ls);
    EXPECT_EQ(Check1394DriverGate(), c.gate);
}

// In each row the wrong folder would give the opposite gate result. With only the SysWOW64 driver
// present, reading it would give 5.1.2600.1106, below the minimum, and refuse; the correct answer
// is unreadable, and so allowed.
INSTANTIATE_TEST_SUITE_P(
    Folders, DriverFolderTest,
    testing::Values(FolderCase{"OlderInSystem32", "5.1.2600.1106", "6.0.0.0", 0x00050001, 0x0A280452, 0},
                    FolderCase{"NewerInSystem32", "6.0.0.0", "5.1.2600.1106", 0x00060000, 0, 1},
                    FolderCase{"OnlyInSysWow64", "missing", "5.1.2600.1106", 0xFFFFFFFF, 0xFFFFFFFF, 1}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// ---- The driver's version kept between calls -----------------------------------

DWORD FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    // Returns the low 32 bits, enough for these small fixtures. A file that cannot be queried
    // gives 0, the same as an empty one.
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

// Counts the version-resource reads of the program (the gate is linked into
// it) while it lives.
class VersionReadCounter {
public:
    // Redirects the program's own import of the size query, the call that comes before the version
    // data can be fetched, so one count stands for one read. `original_` is filled only once
    // `patch_` exists, so no other thread may be calling the gate during construction.
    VersionReadCounter()
        : patch_(GetModuleHandleW(nullptr), "version.dll", "GetFileVersionInfoSizeA",
                 reinterpret_cast<void*>(&Counted)) {
        original_ = reinterpret_cast<Function>(patch_.original());
        // The count is static and outlives the object, so each new counter has to start it again
        // from zero.
        reads_ = 0;
    }
    // Tests must assert this before trusting the count: if the import was not patched, reads()
    // stays 0 whatever the gate does.
    bool installed() const { return patch_.installed(); }
    long reads() const { return reads_.load(); }

private:
    using Function = DWORD(WINAPI*)(LPCSTR, LPDWORD);
    // Must match the signature and calling convention of the imported function, because callers
    // reach it through the import table. Being static it has no object to work on, which is why
    // the count and the original pointer are static and only one counter should live at a time.
    static DWORD WINAPI Counted(LPCSTR path, LPDWORD handle) {
        ++reads_;
        return original_(path, handle);
    }
    static Function original_;
    static std::atomic<long> reads_;
    ImportPatch patch_;
};
VersionReadCounter::Function VersionReadCounter::original_ = nullptr;
std::atomic<long> VersionReadCounter::reads_{0};

class KeptVersionTest : public GateOnThisSystemTest {
protected:
    void SetUp() override {
        GateOnThisSystemTest::SetUp();
        ASSERT_EQ(GetWindowsVersionCode(), WV_7);
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kMinimumValue, "5.1.2600.2180"));
    }
};

TEST_F(KeptVersionTest, ReadsTheVersionResourceOnlyWhenTheFileChanges) {
    InstalledDriver driver("5.1.2600.1106");
    // A fixed time keeps the file's identity the same over the five calls. The expected count of 1
    // also needs that no version matching this file is already kept, or the first call would not
    // read at all.
    ASSERT_TRUE(driver.SetLastWrite(DriverFileTime(1)));
    VersionReadCounter counter;
    ASSERT_TRUE(counter.installed());

    for (int call = 0; call < 5; ++call) {
        EXPECT_EQ(Check1394DriverGate(), 0);
    }
    EXPECT_EQ(counter.reads(), 1) << "one read for five calls on one file";
    // Only the time changes, not the content, so the gate's answer stays 0 and the count alone
    // shows the second read.
    ASSERT_TRUE(driver.SetLastWrite(DriverFileTime(2)));
    EXPECT_EQ(Check1394DriverGate(), 0);
    EXPECT_EQ(Check1394DriverGate(), 0);
    EXPECT_EQ(counter.reads(), 2) << "read again once the file's time changed";

    DWORD ms = 0;
    DWORD ls = 0;
    // Two direct calls on an unchanged file take the count from 2 to 4, so this function does not
    // use the kept version.
    GetOhci1394DriverVersion(&ms, &ls);
    GetOhci1394DriverVersion(&ms, &ls);
    EXPECT_EQ(counter.reads(), 4) << "the plain version read reads every time";
}

// Another driver at the same path decides the very next call, whether the
// size or only the last-write time tells the files apart.
struct ReplaceCase {
    const char* name;
    const char* first;
    unsigned firstTime;
    const char* second;
    unsigned secondTime;
    // Whether the two fixtures must have equal sizes. If true, only the last-write time can reveal
    // the replacement; if false, the row uses equal times so that only the size can.
    bool sameSize;
    int firstGate;
    int secondGate;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplacedDriverTest : public KeptVersionTest, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplacedDriverTest, DecidesTheNextCall) {
    const ReplaceCase& c = GetParam();
    InstalledDriver driver(c.first);
    ASSERT_TRUE(driver.installed());
    ASSERT_TRUE(driver.SetLastWrite(DriverFileTime(c.firstTime)));
    const DWORD firstSize = FileSize(driver.path());
    EXPECT_EQ(Check1394DriverGate(), c.firstGate);
    // The second call runs with the first driver's version already kept, so the replacement below
    // has a stale entry to overcome.
    EXPECT_EQ(Check1394DriverGate(), c.firstGate);

    const FILETIME secondTime = DriverFileTime(c.secondTime);
    ASSERT_TRUE(driver.Replace(c.second, &secondTime));
    // Guards the premise of the case: if the sizes did not relate as stated, the wrong property
    // could reveal the change and the test would pass for another reason.
    ASSERT_EQ(FileSize(driver.path()) == firstSize, c.sameSize) << "the fixtures' sizes are not what the case needs";
    EXPECT_EQ(Check1394DriverGate(), c.secondGate);

    // One step past the second driver's time, 21 or 11 in the same-size rows, which differs from
    // both earlier times. The return of the first driver is therefore a change in its own right.
    const FILETIME backTime = DriverFileTime(c.secondTime + 1);
    ASSERT_TRUE(driver.Replace(c.first, &backTime));
    EXPECT_EQ(Check1394DriverGate(), c.firstGate) << "the first driver back";
}

// The row with the older time, going from 20 back to 10, shows that any difference in time counts.
// A check for "newer than the kept one" would miss it and still answer 1.
INSTANTIATE_TEST_SUITE_P(
    Replacements, ReplacedDriverTest,
    testing::Values(
        ReplaceCase{"SameSizeNewerTime", "5.1.2600.1106", 10, "5.1.2600.2180", 20, true, 0, 1},
        ReplaceCase{"SameSizeOlderTime", "5.1.2600.2180", 20, "5.1.2600.1106", 10, true, 1, 0},
        ReplaceCase{"LargerFileSameTime", "5.1.2600.1106", 10, "5.1.2600.2180-padded", 10, false, 0, 1}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// Being absent must not be remembered, or the placed driver would still be allowed. In the other
// direction, the version kept for 5.1.2600.1106 must not answer for a file that is gone, or the
// last call would give 0.
TEST_F(KeptVersionTest, AMissingDriverThenOnePlacedDecidesTheNextCall) {
    InstalledDriver driver("missing");
    EXPECT_EQ(Check1394DriverGate(), 1);
    EXPECT_EQ(Check1394DriverGate(), 1);
    ASSERT_TRUE(driver.Replace("5.1.2600.1106"));
    EXPECT_EQ(Check1394DriverGate(), 0);
    driver.Remove();
    EXPECT_EQ(Check1394DriverGate(), 1) << "driver gone again";
}

TEST_F(KeptVersionTest, AFileWithoutAVersionIsNotKept) {
    InstalledDriver driver("no-version");
    // With the time set and the file left alone, the second read cannot be caused by a change. It
    // happens because a failed read leaves nothing kept.
    ASSERT_TRUE(driver.SetLastWrite(DriverFileTime(1)));
    VersionReadCounter counter;
    ASSERT_TRUE(counter.installed());
    EXPECT_EQ(Check1394DriverGate(), 1);
    EXPECT_EQ(Check1394DriverGate(), 1);
    EXPECT_EQ(counter.reads(), 2);
}

// Readers meet the old driver or the new one while another thread keeps
// replacing it: always both halves of one version, never a mix.
TEST_F(KeptVersionTest, ThreadsGetOneOfTheVersionsWhileTheFileChanges) {
    struct Version {
        DWORD ms;
        DWORD ls;
    };
    // The two versions differ in both halves, so a torn result such as 5.1 with a lower half of 0,
    // or 6.0 with 0x0A280452, matches neither.
    const Version older = {0x00050001, 0x0A280452};  // 5.1.2600.1106
    const Version newer = {0x00060000, 0x00000000};  // 6.0.0.0
    InstalledDriver driver("5.1.2600.1106");
    ASSERT_TRUE(driver.SetLastWrite(DriverFileTime(0)));

    std::atomic<bool> stop{false};
    std::atomic<long> mixed{0};
    std::atomic<long> sawOlder{0};
    std::atomic<long> sawNewer{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        // The threads use the locals by reference, so they must be joined before this function
        // returns on any path.
        readers.emplace_back([&] {
            while (!stop.load()) {
                DWORD ms = 0;
                DWORD ls = 0;
                GetKeptOhci1394DriverVersion(&ms, &ls);
                if (ms == older.ms && ls == older.ls) {
                    ++sawOlder;
                } else if (ms == newer.ms && ls == newer.ls) {
                    ++sawNewer;
                } else {
                    // Also reached for all ones, the unreadable version. The test therefore
                    // requires that a replacement never lets a reader find the path without a
                    // readable driver.
                    ++mixed;
                }
                // The result is ignored because either driver may be in place. The call adds the
                // whole gate to the load on the kept version.
                Check1394DriverGate();
            }
        });
    }
    // A failure is noted here and asserted only after the joins. An ASSERT inside the loop would
    // return while threads are still joinable, and destroying those ends the process through
    // std::terminate.
    bool replaced = true;
    for (unsigned round = 1; round <= 40 && replaced; ++round) {
        const FILETIME time = DriverFileTime(round);
        replaced = driver.Replace(round % 2 != 0 ? "6.0.0.0" : "5.1.2600.1106", &time);
        // Gives the readers time to meet the driver just placed before the next one replaces it.
        Sleep(2);
    }
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    ASSERT_TRUE(replaced);
    EXPECT_EQ(mixed.load(), 0) << sawOlder.load() << " older, " << sawNewer.load() << " newer";
    // Together with the next check this shows that readers really met both drivers; without them,
    // zero mixed results could also mean that the readers hardly ran.
    EXPECT_GT(sawOlder.load(), 0);
    EXPECT_GT(sawNewer.load(), 0);
    DWORD ms = 0;
    DWORD ls = 0;
    // With the writer finished and the readers joined, the kept version must have settled on the
    // last file, not on one that a slower reader stored late.
    GetKeptOhci1394DriverVersion(&ms, &ls);
    EXPECT_EQ(ms, older.ms) << "the last one placed";
    EXPECT_EQ(ls, older.ls);
}

}  // namespace
