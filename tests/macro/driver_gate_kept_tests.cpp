// The gate's inputs kept for a short time: a change acts once the kept
// reading has aged, not before; every caller gets one whole reading. The
// clock the gate reads is the test's own (GateClock), moved by hand.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "macro/driver_gate.h"
#include "platform/windows_version.h"
#include "tests/harness/import_patch.h"
#include "tests/harness/registry_fixture.h"
#include "tests/macro/driver_file.h"
#include "tests/macro/gate_clock.h"

namespace {

constexpr const char* kConfigKey = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
constexpr const char* kMinimumValue = "1394VersionCheck";

// ---- How long a reading decides ------------------------------------------

struct AgeCase {
    const char* name;
    DWORD readAt;
    DWORD now;
    bool current;
};

void PrintTo(const AgeCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptReadingAgeTest : public testing::TestWithParam<AgeCase> {};

TEST_P(KeptReadingAgeTest, DecidesForTheKeptTimeAndNotAfter) {
    const AgeCase& c = GetParam();
    EXPECT_EQ(KeptReadingIsCurrent(c.readAt, c.now), c.current);
}

constexpr DWORD kKept = kDriverGateInputsKeptMilliseconds;

INSTANTIATE_TEST_SUITE_P(
    Ages, KeptReadingAgeTest,
    testing::Values(AgeCase{"JustRead", 5000, 5000, true}, AgeCase{"JustYoungEnough", 5000, 5000 + kKept - 1, true},
                    AgeCase{"AsOldAsTheKeptTime", 5000, 5000 + kKept, false},
                    AgeCase{"ClockWentBack", 5000, 4999, false},
                    // The gate's clock wraps every 49.7 days: an age is a
                    // difference modulo 2^32.
                    AgeCase{"YoungAcrossTheWrap", 0xFFFFFFF0, 0x00000010, true},
                    AgeCase{"StaleAcrossTheWrap", 0xFFFFFFF0, kKept - 0x10, false},
                    AgeCase{"ReadAtTheLastTick", 0xFFFFFFFF, kKept - 2, true},
                    AgeCase{"WentBackOverTheWrap", 0x00000010, 0xFFFFFFF0, false}),
    [](const testing::TestParamInfo<AgeCase>& info) { return std::string(info.param.name); });

// ---- The gate on this system, its clock moved by the test --------------------

bool SetMinimum(const std::string& text) {
    return testreg::SetString(RegistryView::k64, kConfigKey, kMinimumValue, text);
}

class KeptGateTest : public CleanRegistryTest {
protected:
    void SetUp() override {
        CleanRegistryTest::SetUp();
        ASSERT_EQ(GetWindowsVersionCode(), WV_7) << "these cases need a system on which the registry decides";
        ASSERT_TRUE(clock_.installed());
    }
    GateClock clock_{GetModuleHandleW(nullptr)};
};

// One change of the gate's inputs, made while a reading is kept.
struct ChangeCase {
    const char* name;
    const char* minimum;  // stored before; null: none
    const char* driver;   // placed before, or "missing"
    int before;
    std::function<void(InstalledDriver&)> change;
    int after;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptGateChangeTest : public KeptGateTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(KeptGateChangeTest, ActsOnceTheKeptTimeHasPassedAndNotBefore) {
    const ChangeCase& c = GetParam();
    if (c.minimum != nullptr) {
        ASSERT_TRUE(SetMinimum(c.minimum));
    }
    InstalledDriver driver(c.driver);
    ASSERT_TRUE(driver.SetLastWrite(DriverFileTime(1)) || std::string(c.driver) == "missing");
    ASSERT_EQ(CheckKept1394DriverGate(), c.before);

    c.change(driver);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Check1394DriverGate(), c.after) << "the gate read afresh sees the change at once";
    EXPECT_EQ(CheckKept1394DriverGate(), c.before) << "at once";
    clock_.Advance(kDriverGateInputsKeptMilliseconds - 1);
    EXPECT_EQ(CheckKept1394DriverGate(), c.before) << "just before the kept time has passed";
    clock_.Advance(1);
    EXPECT_EQ(CheckKept1394DriverGate(), c.after) << "once it has passed";
    EXPECT_EQ(CheckKept1394DriverGate(), c.after);
}

// Against the drivers 5.1.2600.1106 and 5.1.2600.2180 (6.0.0.0 the newest).
INSTANTIATE_TEST_SUITE_P(
    Changes, KeptGateChangeTest,
    testing::Values(
        ChangeCase{"MinimumRaised", "5.1.2600.1106", "5.1.2600.1106", 1,
                   [](InstalledDriver&) { ASSERT_TRUE(SetMinimum("5.1.2600.2180")); }, 0},
        ChangeCase{"MinimumLowered", "5.1.2600.2180", "5.1.2600.1106", 0,
                   [](InstalledDriver&) { ASSERT_TRUE(SetMinimum("5.1.2600.1106")); }, 1},
        ChangeCase{"MinimumPlaced", nullptr, "5.1.2600.1106", 1,
                   [](InstalledDriver&) { ASSERT_TRUE(SetMinimum("9.0")); }, 0},
        ChangeCase{"MinimumRemoved", "9.0", "5.1.2600.1106", 0,
                   [](InstalledDriver&) {
                       ASSERT_TRUE(testreg::DeleteValue(RegistryView::k64, kConfigKey, kMinimumValue));
                   },
                   1},
        ChangeCase{"MinimumMadeTooLongToRead", "9.0", "5.1.2600.1106", 0,
                   [](InstalledDriver&) { ASSERT_TRUE(SetMinimum("9.0" + std::string(300, ' '))); },
                   1},
        ChangeCase{"MinimumReplacedByANumber", "9.0", "5.1.2600.1106", 0,
                   [](InstalledDriver&) {
                       ASSERT_TRUE(testreg::SetValue(RegistryView::k64, kConfigKey, kMinimumValue, REG_DWORD,
                                                     {9, 0, 0, 0}));
                   },
                   1},
        ChangeCase{"DriverReplacedByAnOlderOne", "5.1.2600.2180", "5.1.2600.2180", 1,
                   [](InstalledDriver& d) {
                       const FILETIME time = DriverFileTime(2);
                       ASSERT_TRUE(d.Replace("5.1.2600.1106", &time));
                   },
                   0},
        ChangeCase{"DriverReplacedByANewerOne", "5.1.2600.2180", "5.1.2600.1106", 0,
                   [](InstalledDriver& d) {
                       const FILETIME time = DriverFileTime(2);
                       ASSERT_TRUE(d.Replace("6.0.0.0", &time));
                   },
                   1},
        ChangeCase{"DriverRemoved", "9.0", "5.1.2600.1106", 0,
                   [](InstalledDriver& d) { d.Remove(); }, 1},
        ChangeCase{"DriverPlaced", "9.0", "missing", 1,
                   [](InstalledDriver& d) { ASSERT_TRUE(d.Replace("5.1.2600.1106")); }, 0}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// The point of keeping: while the reading is young, no call reads the
// registry (nor, therefore, the driver file).
class MinimumReadCounter {
public:
    MinimumReadCounter()
        : patch_(GetModuleHandleW(nullptr), "advapi32.dll", "RegQueryValueExA", reinterpret_cast<void*>(&Counted)) {
        original_ = reinterpret_cast<Function>(patch_.original());
        reads_ = 0;
    }
    bool installed() const { return patch_.installed(); }
    long reads() const { return reads_.load(); }

private:
    using Function = LONG(WINAPI*)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    static LONG WINAPI Counted(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
        if (name != nullptr && std::string(name) == kMinimumValue) {
            ++reads_;
        }
        return original_(key, name, reserved, type, data, size);
    }
    static Function original_;
    static std::atomic<long> reads_;
    ImportPatch patch_;
};
MinimumReadCounter::Function MinimumReadCounter::original_ = nullptr;
std::atomic<long> MinimumReadCounter::reads_{0};

TEST_F(KeptGateTest, ReadsOnceForAllCallsWhileTheReadingIsKept) {
    ASSERT_TRUE(SetMinimum("5.1.2600.2180"));
    InstalledDriver driver("5.1.2600.1106");
    MinimumReadCounter counter;
    ASSERT_TRUE(counter.installed());
    for (int call = 0; call < 1000; ++call) {
        ASSERT_EQ(CheckKept1394DriverGate(), 0);
        if (call == 500) {
            clock_.Advance(kDriverGateInputsKeptMilliseconds - 1);
        }
    }
    EXPECT_EQ(counter.reads(), 1);
    clock_.Advance(1);
    EXPECT_EQ(CheckKept1394DriverGate(), 0);
    EXPECT_EQ(counter.reads(), 2) << "read again once the reading is stale";
}

// Four threads ask while the test changes the minimum and the driver,
// through the whole path: the registry, the driver file and the kept
// reading. Each change is made while no reading is under way and is followed
// by the clock moving past the kept time, so that the readings are exactly
// the states the test made: minimum k.k.k.k with the driver of step k. A
// caller handed a state never made, or never the last one, fails.
TEST_F(KeptGateTest, CallersSeeOnlyTheStatesTheTestMadeAndTheLastOne) {
    struct Version {
        DWORD ms;
        DWORD ls;
    };
    const Version drivers[2] = {{0x00050001, 0x0A280452}, {0x00060000, 0x00000000}};  // 5.1.2600.1106, 6.0.0.0
    const char* const fixtures[2] = {"5.1.2600.1106", "6.0.0.0"};
    constexpr unsigned kSteps = 30;
    constexpr int kThreads = 4;

    ASSERT_TRUE(SetMinimum("1.1.1.1"));
    InstalledDriver driver(fixtures[1]);
    ASSERT_TRUE(driver.SetLastWrite(DriverFileTime(1)));

    std::atomic<bool> stop{false};
    std::atomic<long> calls[kThreads] = {};
    std::atomic<long> strange{0};
    std::atomic<unsigned> newestStep{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            while (!stop.load()) {
                const DriverGateInputs inputs = KeptDriverGateInputs();
                const unsigned step = inputs.minimumMS & 0xFFFF;
                const Version& expected = drivers[step % 2];
                const bool made = inputs.applies && inputs.minimumRead && step >= 1 && step <= kSteps &&
                                  inputs.minimumMS == ((step << 16) | step) && inputs.minimumLS == inputs.minimumMS &&
                                  inputs.fileMS == expected.ms && inputs.fileLS == expected.ls;
                if (!made) {
                    ++strange;
                } else if (step > newestStep.load()) {
                    newestStep = step;
                }
                ++calls[t];
            }
        });
    }
    // Once every caller has finished two calls, none is inside a reading
    // begun before: the readings of this step are done.
    auto waitForReadingsToEnd = [&] {
        long seen[kThreads];
        for (int t = 0; t < kThreads; ++t) {
            seen[t] = calls[t].load();
        }
        const ULONGLONG deadline = GetTickCount64() + 20000;
        for (int t = 0; t < kThreads; ++t) {
            while (calls[t].load() < seen[t] + 2 && GetTickCount64() < deadline) {
                std::this_thread::yield();
            }
        }
    };
    bool replaced = true;
    for (unsigned step = 1; step <= kSteps && replaced; ++step) {
        waitForReadingsToEnd();
        const std::string minimum = std::to_string(step) + "." + std::to_string(step) + "." + std::to_string(step) +
                                    "." + std::to_string(step);
        replaced = SetMinimum(minimum);
        const FILETIME time = DriverFileTime(step + 1);
        replaced = replaced && driver.Replace(fixtures[step % 2], &time);
        clock_.Advance(kDriverGateInputsKeptMilliseconds);
    }
    waitForReadingsToEnd();
    stop = true;
    for (std::thread& caller : callers) {
        caller.join();
    }
    ASSERT_TRUE(replaced);
    EXPECT_EQ(strange.load(), 0) << "calls handed a state the test never made";
    EXPECT_EQ(newestStep.load(), kSteps) << "the last change was seen";
}

// ---- The kept reading is copied whole --------------------------------------

// Every field of a reading made from one number, so that the fields of two
// readings cannot pass for one.
DriverGateInputs InputsMadeFrom(DWORD n) {
    DriverGateInputs inputs;
    inputs.applies = (n & 1) != 0;
    inputs.minimumRead = (n & 2) != 0;
    inputs.minimumMS = n * 2654435761u;
    inputs.minimumLS = ~n;
    inputs.fileMS = n ^ 0xA5A5A5A5u;
    inputs.fileLS = n * 40503u + 0x01234567u;
    return inputs;
}

bool IsOneReading(const KeptDriverGateReading& reading) {
    const DriverGateInputs made = InputsMadeFrom(reading.readAt);
    const DriverGateInputs& got = reading.inputs;
    return reading.held && got.applies == made.applies && got.minimumRead == made.minimumRead &&
           got.minimumMS == made.minimumMS && got.minimumLS == made.minimumLS && got.fileMS == made.fileMS &&
           got.fileLS == made.fileLS;
}

// A writer keeps a new reading, made from its tick, as fast as it can, while
// three readers copy the kept one over and over: each copy must be one
// reading, its fields tied to its tick. A copy that took words of two
// readings (what the sequence check keeps from a reader) breaks the tie, and
// with the writer never pausing such copies come within milliseconds.
TEST(KeptReadingCopy, EveryCopyIsOneWholeReadingWhileAWriterPublishesWithoutPause) {
    constexpr int kReaders = 3;
    constexpr long kCopiesEach = 300000;
    KeepDriverGateReading(1, InputsMadeFrom(1));

    std::atomic<int> readersDone{0};
    std::atomic<long> torn{0};
    std::thread writer([&] {
        for (DWORD tick = 2; readersDone.load() < kReaders; ++tick) {
            KeepDriverGateReading(tick, InputsMadeFrom(tick));
        }
    });
    // Each reader copies at least kCopiesEach times, and on until it has
    // seen kChanges readings come and go, so that on a busy machine too the
    // copies overlap the writer's work (for ten seconds at most).
    constexpr long kChanges = 1000;
    const ULONGLONG deadline = GetTickCount64() + 10000;
    std::vector<long> changesSeen(kReaders, 0);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            DWORD last = 0;
            long& changes = changesSeen[static_cast<size_t>(r)];
            for (long i = 0; i < kCopiesEach || (changes < kChanges && GetTickCount64() < deadline); ++i) {
                const KeptDriverGateReading reading = LoadKeptDriverGateReading();
                if (!IsOneReading(reading)) {
                    ++torn;
                } else if (reading.readAt != last) {
                    last = reading.readAt;
                    ++changes;
                }
            }
            ++readersDone;
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    writer.join();
    EXPECT_EQ(torn.load(), 0) << "copies that held the fields of two readings";
    for (int r = 0; r < kReaders; ++r) {
        EXPECT_GE(changesSeen[static_cast<size_t>(r)], kChanges) << "reader " << r << " saw the readings change";
    }
}

// Of two readings, the one that began later stays kept, across the clock's
// wrap too.
TEST(KeptReadingCopy, TheReadingThatBeganLaterStaysKept) {
    KeepDriverGateReading(0xFFFFFFF0, InputsMadeFrom(0xFFFFFFF0));
    KeepDriverGateReading(0x00000010, InputsMadeFrom(0x00000010));
    EXPECT_EQ(LoadKeptDriverGateReading().readAt, 0x00000010u) << "after the wrap is later";
    KeepDriverGateReading(0xFFFFFFF8, InputsMadeFrom(0xFFFFFFF8));
    const KeptDriverGateReading kept = LoadKeptDriverGateReading();
    EXPECT_EQ(kept.readAt, 0x00000010u) << "an older reading does not replace it";
    EXPECT_TRUE(IsOneReading(kept));
}

}  // namespace
