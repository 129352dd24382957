// The wait for I/O ready: polling for the named event, the wait for its
// signal, the entries written on failure and the one attempt per process.
// The ready-signalling component is played by the test itself, by threads of
// the test and by a child process. Sleep is patched so that a polling of
// many seconds takes none; every case is a process of its own, so the
// process-wide outcome starts empty in each.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/kernel_handle.h"
#include "diag/io_ready.h"
#include "tests/diag/event_log_recorder.h"
#include "tests/diag/ready_wait_calls.h"
#include "tests/harness/child_process.h"
#include "tests/harness/registry_call_recorder.h"
#include "tests/harness/registry_fixture.h"

namespace {

// Most cases call WaitForIOReady in the test's own process, with ReadyWaitCalls recording its
// opens, sleeps and waits and EventLogRecorder capturing what it logs. Hooks on a sleep or on the
// wait create the event, signal it or change the stored setting at an exact step. Tables that need
// a fresh outcome for each row start a child, whose body prints one summary line that the parent
// searches for the expected text. The recorders have to exist before the first WaitForIOReady of a
// process, because later calls only return the kept outcome.
constexpr char kEventName[] = "Global\\__ZantrelTessalineReadyForIO";
constexpr char kConfigKey[] = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
constexpr char kTimeoutValue[] = "WaitForIOReadyMilliseconds";
constexpr char kOpenFailure[] = "WaitForIOReady() failed to open readyForIOEvent.";

// The number is written as plain digits without grouping, so 240000 gives "timed out after 240000
// milliseconds."
std::string TimedOut(int milliseconds) {
    return "WaitForIOReady() timed out after " + std::to_string(milliseconds) + " milliseconds.";
}

// The value goes to the 64-bit view, the one the wait reads. A failed ASSERT leaves only this
// helper, not the test that called it.
void SetTimeoutSetting(const std::string& text) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, kTimeoutValue, text));
}

// The ready-for-I/O event as the suite's signalling component makes it: a
// manual-reset event that stays signalled once set.
HANDLE CreateReadyEvent(bool signalled) {
    // If the name already exists, CreateEventA opens that event and ignores the signalled
    // argument, so a test must not hold an earlier one. The caller owns the handle.
    HANDLE event = CreateEventA(nullptr, TRUE, signalled ? TRUE : FALSE, kEventName);
    EXPECT_NE(event, nullptr) << "CreateEventA failed: " << GetLastError();
    return event;
}

// Narrows size_t to the unsigned that %u expects in the children's printf; in a 64-bit build the
// two differ in size.
template <typename List>
unsigned Count(const List& list) {
    return static_cast<unsigned>(list.size());
}

// A pause that the patched Sleep does not turn into nothing.
void RealPause(DWORD milliseconds) {
    SleepEx(milliseconds, FALSE);
}

class ReadyWaitTest : public CleanRegistryTest {
protected:
    // A fatal failure here makes GoogleTest skip the test body, whose counts would mean nothing
    // without the patches and whose polling would last real seconds.
    void SetUp() override {
        CleanRegistryTest::SetUp();
        ASSERT_TRUE(calls_.installed());
        ASSERT_TRUE(log_.installed());
    }

    // The messages written, each checked for the source and severity that
    // every entry of the wait has.
    std::vector<std::string> LoggedMessages() const {
        std::vector<std::string> messages;
        for (const EventLogEntry& entry : log_.entries()) {
            EXPECT_EQ(entry.source, "IoReady");
            EXPECT_EQ(entry.type, EVENTLOG_ERROR_TYPE);
            EXPECT_EQ(entry.eventId, 0x40000002u);
            EXPECT_EQ(entry.strings.size(), 1u);
            // An entry without strings still adds an empty text, so the list keeps one item per
            // entry and a comparison with the expected list notices it.
            messages.push_back(entry.strings.empty() ? std::string() : entry.strings[0]);
        }
        return messages;
    }

    // Every open asked for SYNCHRONIZE alone, not inheritable, by the name.
    void ExpectOpensAsSpecified() const {
        // With no opens recorded this loop checks nothing, so tests that depend on an open also
        // check the number of opens or waits.
        for (const EventOpenCall& open : calls_.opens()) {
            EXPECT_EQ(open.name, kEventName);
            EXPECT_EQ(open.access, static_cast<DWORD>(SYNCHRONIZE));
            EXPECT_EQ(open.inherit, FALSE);
        }
        // Callers still hold their own handle from CreateEventA at this point, so the count must
        // cover only the handles that the recorded opens returned.
        EXPECT_EQ(calls_.openEvents(), 0u) << "the event handle was not closed";
    }

    // Both members are built with the fixture, before SetUp, so every call made by a test body is
    // recorded.
    ReadyWaitCalls calls_;
    EventLogRecorder log_;
};

TEST_F(ReadyWaitTest, EventAlreadySignalledGivesReadyAtOnceAndWritesNothing) {
    KernelHandle event(CreateReadyEvent(true));
    EXPECT_EQ(WaitForIOReady(), 1);
    ASSERT_EQ(calls_.opens().size(), 1u);
    EXPECT_TRUE(calls_.opens()[0].opened);
    EXPECT_TRUE(calls_.sleeps().empty());
    ASSERT_EQ(calls_.waits().size(), 1u);
    // No attempt failed, so nothing is taken off the default of 240000 ms.
    EXPECT_EQ(calls_.waits()[0].timeout, 240000u);
    EXPECT_EQ(calls_.waits()[0].result, WAIT_OBJECT_0);
    EXPECT_TRUE(LoggedMessages().empty());
    ExpectOpensAsSpecified();
}

struct LateEventRow {
    const char* setting;  // null: not stored
    // Counted from 1. The event exists from that sleep on, so the attempt after it succeeds: 2
    // means three opens and two sleeps.
    int createdAfterSleep;
    // The setting less 1000 ms for each sleep made: 5000 with one sleep leaves 4000, and the
    // default 240000 with two leaves 238000.
    DWORD waitTimeout;
};

TEST_F(ReadyWaitTest, EventCreatedDuringThePollingIsWaitedForWithTheTimeLeft) {
    const LateEventRow rows[] = {
        {nullptr, 2, 238000},  // between the second and the third attempt
        {"5000", 1, 4000},
        {"2500", 2, 500},      // the third attempt, with 500 ms left, still opens
        {"30000", 29, 1000},   // the last of 30 attempts
    };
    for (const LateEventRow& row : rows) {
        SCOPED_TRACE(std::string("setting ") + (row.setting ? row.setting : "absent") + ", created after sleep " +
                     std::to_string(row.createdAfterSleep));
        // Each row needs a fresh process: the outcome of the first attempt is
        // kept for good.
        ChildOptions options;
        // An argument cannot be null, so an empty text tells the child to store no setting.
        options.args = {row.setting ? row.setting : "", std::to_string(row.createdAfterSleep)};
        ChildResult child = RunChildCase("WaitWithLateEvent", options);
        EXPECT_EQ(child.exitCode, 0u) << child.output;
        const std::string expected = "ready=1 opens=" + std::to_string(row.createdAfterSleep + 1) +
                                     " sleeps=" + std::to_string(row.createdAfterSleep) +
                                     " wait=" + std::to_string(row.waitTimeout) + " entries=0";
        EXPECT_NE(child.output.find(expected), std::string::npos) << child.output;
    }
}

MACROEXT_CHILD_CASE(WaitWithLateEvent) {
    if (args.size() != 2) {
        // Code 2 marks wrong arguments, apart from 1, which reports a sleep of the wrong length.
        return 2;
    }
    // Both recorders come before the wait, and the event below outlives it, because closing the
    // last handle would remove the named event.
    ReadyWaitCalls calls;
    EventLogRecorder log;
    if (!args[0].empty()) {
        testreg::SetString(RegistryView::k64, kConfigKey, kTimeoutValue, args[0]);
    }
    const int createdAfter = std::stoi(args[1]);
    KernelHandle event;
    calls.OnSleep([&](int sleep) {
        if (sleep == createdAfter) {
            // The event is created already signalled, so the wait that follows ends at once
            // whatever time is left.
            event.Reset(CreateEventA(nullptr, TRUE, TRUE, kEventName));
        }
    });
    const int ready = WaitForIOReady();
    // The summary line gives only the number of sleeps; their length is reported through the exit
    // code.
    bool sleepsOfOneSecond = true;
    for (DWORD sleep : calls.sleeps()) {
        sleepsOfOneSecond = sleepsOfOneSecond && sleep == 1000;
    }
    std::printf("ready=%d opens=%u sleeps=%u wait=%lu entries=%u\n", ready, Count(calls.opens()),
                Count(calls.sleeps()), calls.waits().empty() ? 0UL : static_cast<unsigned long>(calls.waits()[0].timeout),
                Count(log.entries()));
    // This body has no CleanRegistryTest around it, so it removes its stored setting itself and
    // the next child does not inherit it.
    RemoveProductRegistryTrees();
    return sleepsOfOneSecond ? 0 : 1;
}

// Does in process what the child rows do, which lets each open be examined: attempts 1 and 2 fail,
// each followed by a sleep of 1000 ms, and the third succeeds with 6000 - 2 * 1000 = 4000 ms left.
TEST_F(ReadyWaitTest, EventCreatedBetweenTheSecondAndTheThirdAttemptGetsTheTimeOutLess2000) {
    SetTimeoutSetting("6000");
    KernelHandle event;
    calls_.OnSleep([&](int sleep) {
        if (sleep == 2) {
            event.Reset(CreateReadyEvent(true));
        }
    });
    EXPECT_EQ(WaitForIOReady(), 1);
    std::vector<EventOpenCall> opens = calls_.opens();
    ASSERT_EQ(opens.size(), 3u);
    EXPECT_FALSE(opens[0].opened);
    EXPECT_FALSE(opens[1].opened);
    EXPECT_TRUE(opens[2].opened);
    EXPECT_EQ(calls_.sleeps(), (std::vector<DWORD>{1000, 1000}));
    ASSERT_EQ(calls_.waits().size(), 1u);
    EXPECT_EQ(calls_.waits()[0].timeout, 4000u);
    EXPECT_TRUE(LoggedMessages().empty());
    ExpectOpensAsSpecified();
}

struct NeverCreatedRow {
    const char* setting;  // null: not stored
    // The setting divided by 1000 and rounded up: 2000 gives 2 attempts, 2001 gives 3, and 1 still
    // gives 1.
    size_t attempts;
};

TEST_F(ReadyWaitTest, EventNeverCreatedPollsOncePerSecondOfTheTimeOutThenWritesTheOpenFailure) {
    const NeverCreatedRow rows[] = {
        {nullptr, 240}, {"30000", 30}, {"1500", 2}, {"2000", 2}, {"2001", 3}, {"1000", 1}, {"1", 1},
    };
    for (const NeverCreatedRow& row : rows) {
        SCOPED_TRACE(std::string("setting ") + (row.setting ? row.setting : "absent"));
        ChildOptions options;
        options.args = {row.setting ? row.setting : ""};
        ChildResult child = RunChildCase("WaitWithoutEvent", options);
        EXPECT_EQ(child.exitCode, 0u) << child.output;
        // Sleeps equal opens because the last failed attempt is followed by a sleep too. The
        // lastError of 5 is the ERROR_ACCESS_DENIED that the child set beforehand: the failed
        // opens must not show through to the caller.
        const std::string expected = "ready=0 opens=" + std::to_string(row.attempts) +
                                     " sleeps=" + std::to_string(row.attempts) + " waits=0 lastError=5 entry=[" +
                                     kOpenFailure + "] entries=1";
        EXPECT_NE(child.output.find(expected), std::string::npos) << child.output;
    }
}

MACROEXT_CHILD_CASE(WaitWithoutEvent) {
    if (args.size() != 1) {
        return 2;
    }
    ReadyWaitCalls calls;
    EventLogRecorder log;
    if (!args[0].empty()) {
        testreg::SetString(RegistryView::k64, kConfigKey, kTimeoutValue, args[0]);
    }
    SetLastError(ERROR_ACCESS_DENIED);
    const int ready = WaitForIOReady();
    // Read directly after the wait, before another call can change it.
    const DWORD lastError = GetLastError();
    bool sleepsOfOneSecond = true;
    for (DWORD sleep : calls.sleeps()) {
        sleepsOfOneSecond = sleepsOfOneSecond && sleep == 1000;
    }
    // This local copy keeps the text behind c_str() alive until printf has used it.
    std::vector<EventLogEntry> entries = log.entries();
    std::printf("ready=%d opens=%u sleeps=%u waits=%u lastError=%lu entry=[%s] entries=%u\n", ready,
                Count(calls.opens()), Count(calls.sleeps()), Count(calls.waits()), lastError,
                entries.empty() || entries[0].strings.empty() ? "" : entries[0].strings[0].c_str(), Count(entries));
    RemoveProductRegistryTrees();
    return sleepsOfOneSecond ? 0 : 1;
}

// The only case here that lets a real wait run out, hence the short 300 ms. The event exists from
// the start, so the first open succeeds and the wait gets the whole setting.
TEST_F(ReadyWaitTest, EventNeverSignalledWritesTheTimeOutWithTheSettingReadAgain) {
    SetTimeoutSetting("300");
    KernelHandle event(CreateReadyEvent(false));
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(WaitForIOReady(), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_EQ(calls_.waits().size(), 1u);
    EXPECT_EQ(calls_.waits()[0].timeout, 300u);
    EXPECT_EQ(calls_.waits()[0].result, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{TimedOut(300)});
    ExpectOpensAsSpecified();
}

TEST_F(ReadyWaitTest, EventNeverSignalledWithTheDefaultSettingReports240000) {
    KernelHandle event(CreateReadyEvent(false));
    // Without this the test would really wait for four minutes.
    calls_.SetWaitTimesOutAtOnce(true);
    EXPECT_EQ(WaitForIOReady(), 0);
    ASSERT_EQ(calls_.waits().size(), 1u);
    EXPECT_EQ(calls_.waits()[0].timeout, 240000u);
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{TimedOut(240000)});
    ExpectOpensAsSpecified();
}

// Only a signal counts: a wait that ends any other way is a time-out. Each
// row runs in a process of its own, as every test here does.
struct WaitEndRow {
    const char* name;
    DWORD result;
    // The value WaitForIOReady must return; it also decides whether an entry is expected, since 1
    // means none and 0 means the time-out text.
    int ready;
};

// GoogleTest finds this through the namespace of WaitEndRow and prints the row's name instead of
// its raw bytes. It has to stay in the same namespace as the type.
void PrintTo(const WaitEndRow& row, std::ostream* os) {
    *os << row.name;
}

// The names become parts of test names, so they must be unique and hold only letters and digits.
const WaitEndRow kWaitEndRows[] = {
    {"Signalled", WAIT_OBJECT_0, 1},
    {"TimedOut", WAIT_TIMEOUT, 0},
    {"Failed", WAIT_FAILED, 0},
    {"Abandoned", WAIT_ABANDONED, 0},
    {"OtherThanTheFirstHandle", WAIT_OBJECT_0 + 1, 0},
};

class ReadyWaitEndTest : public ReadyWaitTest, public testing::WithParamInterface<WaitEndRow> {};

TEST_P(ReadyWaitEndTest, OnlyASignalMeansReadyAndEveryOtherEndIsLoggedAsATimeOut) {
    SetTimeoutSetting("700");
    KernelHandle event(CreateReadyEvent(false));
    // The event itself is never set; the patched wait gives the row's result directly. That is how
    // endings such as WAIT_FAILED or WAIT_ABANDONED can be produced with an ordinary event.
    calls_.SetWaitAnswersAtOnce(GetParam().result);
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(WaitForIOReady(), GetParam().ready);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_EQ(calls_.waits().size(), 1u);
    EXPECT_EQ(calls_.waits()[0].timeout, 700u);
    EXPECT_EQ(LoggedMessages(),
              GetParam().ready == 1 ? std::vector<std::string>{} : std::vector<std::string>{TimedOut(700)});
    ExpectOpensAsSpecified();
    EXPECT_EQ(WaitForIOReady(), GetParam().ready) << "the outcome is kept";
}

INSTANTIATE_TEST_SUITE_P(Ends, ReadyWaitEndTest, testing::ValuesIn(kWaitEndRows),
                         [](const testing::TestParamInfo<WaitEndRow>& info) { return std::string(info.param.name); });

TEST_F(ReadyWaitTest, SettingChangedDuringTheWaitIsTheOneReported) {
    SetTimeoutSetting("90000");
    KernelHandle event(CreateReadyEvent(false));
    calls_.SetWaitTimesOutAtOnce(true);
    // The hook runs once the wait has been given its 90000 ms, so the new value can reach only the
    // message, which reads the setting again.
    calls_.OnWait([] { SetTimeoutSetting("450"); });
    EXPECT_EQ(WaitForIOReady(), 0);
    ASSERT_EQ(calls_.waits().size(), 1u);
    EXPECT_EQ(calls_.waits()[0].timeout, 90000u);
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{TimedOut(450)});
}

TEST_F(ReadyWaitTest, SettingRemovedDuringTheWaitReportsTheDefault) {
    SetTimeoutSetting("90000");
    KernelHandle event(CreateReadyEvent(false));
    calls_.SetWaitTimesOutAtOnce(true);
    // The second reading finds no value, so the message names the default of 240000 although the
    // wait was given 90000.
    calls_.OnWait([] { testreg::DeleteValue(RegistryView::k64, kConfigKey, kTimeoutValue); });
    EXPECT_EQ(WaitForIOReady(), 0);
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{TimedOut(240000)});
}

TEST_F(ReadyWaitTest, EventSignalledByAnotherThreadDuringTheWaitGivesReady) {
    SetTimeoutSetting("20000");
    KernelHandle event(CreateReadyEvent(false));
    std::thread component([&] {
        // Gives the main thread time to reach its wait. Should the signal come first, the result
        // is the same, because the event stays signalled.
        RealPause(200);
        SetEvent(event.get());
    });
    EXPECT_EQ(WaitForIOReady(), 1);
    // Joined before the first ASSERT: returning from the test with a joinable thread would
    // terminate the process.
    component.join();
    ASSERT_EQ(calls_.waits().size(), 1u);
    EXPECT_EQ(calls_.waits()[0].result, WAIT_OBJECT_0);
    EXPECT_TRUE(LoggedMessages().empty());
    ExpectOpensAsSpecified();
}

// After the first call, nothing: no registry read, no open, no sleep, no
// wait, no entry; only the kept outcome.
void ExpectSecondCallReturnsAtOnce(ReadyWaitCalls& calls, EventLogRecorder& log, int expected) {
    // Forgets the first attempt, so that the empty lists below speak of the later calls alone. Log
    // entries are not cleared but compared by number, as a failed first attempt has already
    // written one.
    calls.Clear();
    const size_t entriesBefore = log.entries().size();
    RegistryCallRecorder registry;
    ASSERT_TRUE(registry.installed());
    EXPECT_EQ(WaitForIOReady(), expected);
    EXPECT_EQ(WaitForIOReady(), expected);
    EXPECT_TRUE(registry.calls().empty());
    EXPECT_TRUE(calls.opens().empty());
    EXPECT_TRUE(calls.sleeps().empty());
    EXPECT_TRUE(calls.waits().empty());
    EXPECT_EQ(log.entries().size(), entriesBefore);
}

TEST_F(ReadyWaitTest, LaterCallsAfterSuccessReturnReadyAtOnce) {
    KernelHandle event(CreateReadyEvent(true));
    ASSERT_EQ(WaitForIOReady(), 1);
    // This was the last handle, so the event is gone and a new attempt would have to poll for it
    // instead of returning ready.
    event.Close();
    ExpectSecondCallReturnsAtOnce(calls_, log_, 1);
}

TEST_F(ReadyWaitTest, LaterCallsAfterAFailedOpenReturnNotReadyEvenOnceTheEventIsSignalled) {
    SetTimeoutSetting("1000");
    ASSERT_EQ(WaitForIOReady(), 0);
    // A new attempt would now open a signalled event and return 1, so a result of 0 can only be
    // the kept one.
    KernelHandle event(CreateReadyEvent(true));
    ExpectSecondCallReturnsAtOnce(calls_, log_, 0);
}

TEST_F(ReadyWaitTest, LaterCallsAfterATimeOutReturnNotReadyEvenOnceTheEventIsSignalled) {
    KernelHandle event(CreateReadyEvent(false));
    calls_.SetWaitTimesOutAtOnce(true);
    ASSERT_EQ(WaitForIOReady(), 0);
    // With the wait working normally again and the event set, a new attempt would succeed, which
    // tells it apart from the kept 0.
    calls_.SetWaitTimesOutAtOnce(false);
    SetEvent(event.get());
    ExpectSecondCallReturnsAtOnce(calls_, log_, 0);
}

TEST_F(ReadyWaitTest, ConcurrentFirstCallersMakeExactlyOneAttemptAndTheOthersReturnAtOnce) {
    constexpr int kCallers = 16;
    KernelHandle event(CreateReadyEvent(false));
    std::atomic<bool> go{false};
    std::atomic<int> returned{0};
    std::atomic<int> waiting{0};
    // The one attempt holds its wait until every other caller has returned,
    // then the component signals the event. A second attempt would find the
    // others never all returned, and would not hold its wait for ever.
    calls_.OnWait([&] {
        waiting.fetch_add(1);
        // The hold is limited to 500 pauses of 10 ms, about five seconds, so callers that block on
        // the attempt make the test fail instead of hang.
        for (int i = 0; i < 500 && returned.load() < kCallers - 1; ++i) {
            RealPause(10);
        }
        SetEvent(event.get());
    });
    // -1 is neither outcome, so a slot that no thread filled fails the check below.
    std::vector<int> results(kCallers, -1);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            // The threads spin until all have been created, so their first calls fall close
            // together.
            while (!go.load()) {
            }
            // Each thread writes only its own slot and the slots are read after the joins, so no
            // lock is needed.
            results[static_cast<size_t>(i)] = WaitForIOReady();
            returned.fetch_add(1);
        });
    }
    go.store(true);
    for (std::thread& caller : callers) {
        caller.join();
    }
    int ready = 0;
    for (int result : results) {
        EXPECT_TRUE(result == 0 || result == 1);
        ready += result;
    }
    // The sum is 1 when one caller returned 1 and the other fifteen returned 0: a caller that
    // arrives during the attempt is told not ready and does not wait for its end.
    EXPECT_EQ(ready, 1) << "exactly one caller makes the attempt and sees the signal";
    EXPECT_EQ(waiting.load(), 1);
    EXPECT_EQ(calls_.opens().size(), 1u);
    EXPECT_TRUE(LoggedMessages().empty());
    ExpectOpensAsSpecified();
}

// The signalling component in a process of its own: it creates the event,
// sets it a moment later and keeps it for a while.
MACROEXT_CHILD_CASE(SignalReadyLater) {
    (void)args;
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, kEventName);
    if (event == nullptr) {
        return 1;
    }
    SleepEx(1500, FALSE);
    SetEvent(event);
    // The event lives for about 1500 + 1000 = 2500 ms, longer than the one-second pause between
    // attempts, so the polling process can open it before this last handle closes.
    SleepEx(1000, FALSE);
    CloseHandle(event);
    return 0;
}

// Leaves out ReadyWaitCalls on purpose of real timing: with Sleep patched, the 20 attempts could
// be used up before the child has created its event.
class ReadyWaitProcessTest : public CleanRegistryTest {};

TEST_F(ReadyWaitProcessTest, EventOfAnotherProcessIsOpenedAndItsSignalSeen) {
    SetTimeoutSetting("20000");
    EventLogRecorder log;
    ChildResult child;
    // RunChildCase returns the child's exit code and output, so it runs on its own thread while
    // this one waits for the event. The join below must come before child is read.
    std::thread component([&] { child = RunChildCase("SignalReadyLater"); });
    const int ready = WaitForIOReady();
    component.join();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(child.exitCode, 0u) << child.output;
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
