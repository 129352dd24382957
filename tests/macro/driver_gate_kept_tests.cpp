// The gate's inputs kept for a short time: a change acts once the kept
// reading has aged, not before; every caller gets one whole reading. The
// clock the gate reads is the test's own (GateClock), moved by hand.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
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

TEST(KeptReadingAge, DecidesForTheKeptTimeAndNotAfter) {
    const ULONGLONG readAt = 5000;
    EXPECT_TRUE(KeptReadingIsCurrent(readAt, readAt));
    EXPECT_TRUE(KeptReadingIsCurrent(readAt, readAt + kDriverGateInputsKeptMilliseconds - 1));
    EXPECT_FALSE(KeptReadingIsCurrent(readAt, readAt + kDriverGateInputsKeptMilliseconds));
    EXPECT_FALSE(KeptReadingIsCurrent(readAt, readAt - 1)) << "a clock that went back";
}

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

// Four threads ask while the test changes the minimum and the driver. Each
// change is made while no reading is under way and is followed by the clock
// moving past the kept time, so that the readings are exactly the states the
// test made: minimum k.k.k.k with the driver of step k. A caller handed the
// fields of two readings (a minimum's halves from two values, or the minimum
// of one step with the driver of another) would see a state never made.
TEST_F(KeptGateTest, EveryCallerGetsOneWholeReading) {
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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int t = 0; t < kThreads; ++t) {
            while (calls[t].load() < seen[t] + 2 && std::chrono::steady_clock::now() < deadline) {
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

}  // namespace
