// A session's events as a table: each case is a list of steps (enable,
// disable, discard, an event arriving, a wait) and what each one answers.

#include <gtest/gtest.h>

#include "sim/due_times.h"
#include "sim/event_queue.h"
#include "sim/handler_list.h"

namespace {

constexpr EventKind kSig = EventKind::Signal;
constexpr EventKind kIntr = EventKind::Interrupt;
constexpr KindSet kSigSet = KindBit(EventKind::Signal);
constexpr KindSet kIntrSet = KindBit(EventKind::Interrupt);
constexpr unsigned kQ = kByQueue;
constexpr unsigned kH = kByHandler;
constexpr unsigned kS = kBySuspendedHandler;

enum class Op { Length, Enable, Disable, Discard, Arrive, Take };

struct Step {
    Op op;
    KindSet kinds;        // Enable: one kind's bit; Arrive: the kind's bit
    unsigned mechanisms;  // Length: the length asked for; Arrive: the status/ID
    EventOutcome outcome;  // Take, Enable, Disable, Discard; Length: Done or BadMechanism for a refusal
    // Arrive: what became of it; Take: the status/ID taken, overflow and more.
    Arrival arrival = {};
    uint32_t statusId = 0;
    bool overflowed = false;
    bool moreWaiting = false;
    size_t released = 0;  // Enable: events handed to the handler now
};

EventKind KindOf(KindSet bit) {
    return bit == kIntrSet ? kIntr : kSig;
}

Step Length(size_t length, bool taken) {
    return {Op::Length, 0, static_cast<unsigned>(length), taken ? EventOutcome::Done : EventOutcome::BadMechanism};
}
Step Enable(KindSet kind, unsigned mechanisms, EventOutcome outcome = EventOutcome::Done, size_t released = 0) {
    Step step{Op::Enable, kind, mechanisms, outcome};
    step.released = released;
    return step;
}
Step Disable(KindSet kinds, unsigned mechanisms, EventOutcome outcome = EventOutcome::Done) {
    return {Op::Disable, kinds, mechanisms, outcome};
}
Step Discard(KindSet kinds, unsigned mechanisms, EventOutcome outcome = EventOutcome::Done) {
    return {Op::Discard, kinds, mechanisms, outcome};
}
Arrival Became(bool queued, bool dropped, bool toHandler = false, bool kept = false, bool droppedKept = false) {
    Arrival arrival;
    arrival.queued = queued;
    arrival.droppedAtFullQueue = dropped;
    arrival.toHandler = toHandler;
    arrival.keptForSuspendedHandler = kept;
    arrival.droppedWhileSuspended = droppedKept;
    return arrival;
}
Step Arrive(KindSet kind, uint32_t statusId, Arrival arrival) {
    Step step{Op::Arrive, kind, statusId, EventOutcome::Done};
    step.arrival = arrival;
    return step;
}
Step Take(KindSet kinds, uint32_t statusId, bool overflowed = false, bool moreWaiting = false) {
    Step step{Op::Take, kinds, 0, EventOutcome::Done};
    step.statusId = statusId;
    step.overflowed = overflowed;
    step.moreWaiting = moreWaiting;
    return step;
}
Step TakeNothing(KindSet kinds, EventOutcome outcome) {
    return {Op::Take, kinds, 0, outcome};
}

const Arrival kQueued = Became(true, false);
const Arrival kDropped = Became(false, true);
const Arrival kIgnored = Became(false, false);
const Arrival kHandled = Became(false, false, true);
const Arrival kKept = Became(false, false, false, true);

struct QueueCase {
    const char* name;
    bool handlerInstalled;
    std::vector<Step> steps;
};

const QueueCase kCases[] = {
    {"AnEventOfAKindNotEnabledIsNotKept", false,
     {Arrive(kSigSet, 1, kIgnored), Enable(kSigSet, kQ), TakeNothing(kSigSet, EventOutcome::Empty)}},
    {"AWaitForAKindNotEnabledIsRefused", false,
     {TakeNothing(kSigSet, EventOutcome::NotEnabled), TakeNothing(kAllKinds, EventOutcome::NotEnabled),
      Enable(kIntrSet, kQ), TakeNothing(kSigSet, EventOutcome::NotEnabled)}},
    {"EventsComeOutInTheOrderTheyCame", false,
     {Enable(kSigSet, kQ), Arrive(kSigSet, 1, kQueued), Arrive(kSigSet, 2, kQueued), Take(kSigSet, 1, false, true),
      Take(kSigSet, 2), TakeNothing(kSigSet, EventOutcome::Empty)}},
    {"AWaitForOneKindLeavesTheOthersQueued", false,
     {Enable(kSigSet, kQ), Enable(kIntrSet, kQ), Arrive(kSigSet, 1, kQueued), Arrive(kIntrSet, 2, kQueued),
      Take(kIntrSet, 2), Take(kAllKinds, 1)}},
    {"AWaitForAllEnabledKindsTakesTheOldestOfAny", false,
     {Enable(kSigSet, kQ), Enable(kIntrSet, kQ), Arrive(kIntrSet, 7, kQueued), Arrive(kSigSet, 8, kQueued),
      Take(kAllKinds, 7, false, true), Take(kAllKinds, 8)}},
    {"MoreWaitingCountsOnlyTheKindsAskedFor", false,
     {Enable(kSigSet, kQ), Enable(kIntrSet, kQ), Arrive(kSigSet, 1, kQueued), Arrive(kIntrSet, 2, kQueued),
      Take(kSigSet, 1, false, false)}},
    {"AFullQueueDropsTheNewEventAndTheNextTakeSaysSo", false,
     {Length(2, true), Enable(kSigSet, kQ), Arrive(kSigSet, 1, kQueued), Arrive(kSigSet, 2, kQueued),
      Arrive(kSigSet, 3, kDropped), Take(kSigSet, 1, true, true), Take(kSigSet, 2, false, false),
      Arrive(kSigSet, 4, kQueued), Take(kSigSet, 4, false)}},
    {"TheLengthIsFixedByTheFirstEnable", false,
     {Length(5, true), Length(0, false), Enable(kSigSet, kQ), Length(10, false)}},
    {"EnablingTwiceSaysSo", false,
     {Enable(kSigSet, kQ), Enable(kSigSet, kQ, EventOutcome::AlreadyEnabled)}},
    {"AHandlerNeedsOneInstalled", false,
     {Enable(kSigSet, kH, EventOutcome::NoHandler), Enable(kSigSet, kQ | kH, EventOutcome::NoHandler),
      Arrive(kSigSet, 1, kIgnored)}},
    {"ASuspendedHandlerNeedsNoneInstalled", false, {Enable(kSigSet, kS), Arrive(kSigSet, 1, kKept)}},
    {"BadMechanismsAreRefused", true,
     {Enable(kSigSet, 0, EventOutcome::BadMechanism), Enable(kSigSet, kH | kS, EventOutcome::BadMechanism),
      Enable(kSigSet, 8, EventOutcome::BadMechanism), Disable(kSigSet, 0, EventOutcome::BadMechanism),
      Discard(kSigSet, kH, EventOutcome::BadMechanism), Discard(kSigSet, kQ | kH, EventOutcome::BadMechanism),
      Discard(kSigSet, 0, EventOutcome::BadMechanism)}},
    {"QueueAndHandlerBothReceive", true,
     {Enable(kSigSet, kQ | kH), Arrive(kSigSet, 5, Became(true, false, true)), Take(kSigSet, 5)}},
    {"ASuspendedHandlerKeepsEventsAndGetsThemWhenEnabled", true,
     {Enable(kSigSet, kS), Arrive(kSigSet, 1, kKept), Arrive(kSigSet, 2, kKept),
      Enable(kSigSet, kH, EventOutcome::Done, 2), Arrive(kSigSet, 3, kHandled)}},
    {"SuspendingARunningHandler", true,
     {Enable(kSigSet, kH), Arrive(kSigSet, 1, kHandled), Enable(kSigSet, kS), Arrive(kSigSet, 2, kKept),
      Enable(kSigSet, kS, EventOutcome::AlreadyEnabled)}},
    {"ResumingReleasesOnlyItsOwnKind", true,
     {Enable(kSigSet, kS), Enable(kIntrSet, kS), Arrive(kSigSet, 1, kKept), Arrive(kIntrSet, 2, kKept),
      Enable(kIntrSet, kH, EventOutcome::Done, 1), Enable(kSigSet, kH, EventOutcome::Done, 1)}},
    {"TheSuspendedHandlersListIsBounded", true,
     {Length(1, true), Enable(kSigSet, kS), Arrive(kSigSet, 1, kKept),
      Arrive(kSigSet, 2, Became(false, false, false, false, true)), Enable(kSigSet, kH, EventOutcome::Done, 1)}},
    {"DisablingTheQueueStopsNewEventsAndWaits", false,
     {Enable(kSigSet, kQ), Arrive(kSigSet, 1, kQueued), Disable(kSigSet, kQ), Arrive(kSigSet, 2, kIgnored),
      TakeNothing(kSigSet, EventOutcome::NotEnabled), Enable(kSigSet, kQ), Take(kSigSet, 1)}},
    {"DisablingWhatIsOffSaysSo", true,
     {Disable(kSigSet, kQ, EventOutcome::AlreadyDisabled), Enable(kSigSet, kQ),
      Disable(kAllKinds, kQ | kH | kS, EventOutcome::Done), Disable(kAllKinds, kQ | kH | kS, EventOutcome::AlreadyDisabled)}},
    {"EitherHandlerBitTurnsTheHandlerOff", true,
     {Enable(kSigSet, kH), Disable(kSigSet, kS), Arrive(kSigSet, 1, kIgnored), Enable(kSigSet, kS),
      Disable(kSigSet, kH), Arrive(kSigSet, 2, kIgnored)}},
    {"DiscardEmptiesTheKindsAskedFor", false,
     {Enable(kSigSet, kQ), Enable(kIntrSet, kQ), Arrive(kSigSet, 1, kQueued), Arrive(kIntrSet, 2, kQueued),
      Discard(kSigSet, kQ), TakeNothing(kSigSet, EventOutcome::Empty), Take(kIntrSet, 2),
      Discard(kAllKinds, kQ, EventOutcome::NothingToDiscard)}},
    {"DiscardingEverythingForgetsTheOverflow", false,
     {Length(1, true), Enable(kSigSet, kQ), Arrive(kSigSet, 1, kQueued), Arrive(kSigSet, 2, kDropped),
      Discard(kAllKinds, kQ), Arrive(kSigSet, 3, kQueued), Take(kSigSet, 3, false)}},
    {"DiscardForTheSuspendedHandler", true,
     {Enable(kSigSet, kS), Arrive(kSigSet, 1, kKept), Discard(kSigSet, kS),
      Discard(kSigSet, kS, EventOutcome::NothingToDiscard), Enable(kSigSet, kH, EventOutcome::Done, 0)}},
};

class EventQueueTable : public ::testing::TestWithParam<QueueCase> {};

TEST_P(EventQueueTable, AnswersEveryStep) {
    const QueueCase& c = GetParam();
    EventQueue queue;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.op) {
        case Op::Length:
            EXPECT_EQ(queue.SetMaxLength(step.mechanisms), step.outcome == EventOutcome::Done);
            break;
        case Op::Enable: {
            std::vector<EventAction> released;
            EXPECT_EQ(queue.Enable(KindOf(step.kinds), step.mechanisms, c.handlerInstalled, released), step.outcome);
            EXPECT_EQ(released.size(), step.released);
            break;
        }
        case Op::Disable:
            EXPECT_EQ(queue.Disable(step.kinds, step.mechanisms), step.outcome);
            break;
        case Op::Discard:
            EXPECT_EQ(queue.Discard(step.kinds, step.mechanisms), step.outcome);
            break;
        case Op::Arrive: {
            EventAction event;
            event.kind = KindOf(step.kinds);
            event.statusId = step.mechanisms;
            const Arrival arrival = queue.Offer(event);
            EXPECT_EQ(arrival.queued, step.arrival.queued);
            EXPECT_EQ(arrival.droppedAtFullQueue, step.arrival.droppedAtFullQueue);
            EXPECT_EQ(arrival.toHandler, step.arrival.toHandler);
            EXPECT_EQ(arrival.keptForSuspendedHandler, step.arrival.keptForSuspendedHandler);
            EXPECT_EQ(arrival.droppedWhileSuspended, step.arrival.droppedWhileSuspended);
            break;
        }
        case Op::Take: {
            const TakenEvent taken = queue.Take(step.kinds);
            EXPECT_EQ(taken.outcome, step.outcome);
            if (step.outcome == EventOutcome::Done) {
                EXPECT_EQ(taken.event.statusId, step.statusId);
                EXPECT_EQ(taken.overflowed, step.overflowed);
                EXPECT_EQ(taken.moreWaiting, step.moreWaiting);
            }
            break;
        }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EventQueueTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<QueueCase>& info) { return info.param.name; });

TEST(EventQueue, HoldsFiftyByDefaultAndDropsTheFiftyFirst) {
    EventQueue queue;
    std::vector<EventAction> released;
    ASSERT_EQ(queue.Enable(kIntr, kQ, false, released), EventOutcome::Done);
    EventAction event;
    event.kind = kIntr;
    for (uint32_t i = 0; i < 50; ++i) {
        event.statusId = i;
        EXPECT_TRUE(queue.Offer(event).queued) << i;
    }
    event.statusId = 50;
    EXPECT_TRUE(queue.Offer(event).droppedAtFullQueue);
    EXPECT_EQ(queue.maxLength(), 50u);
    EXPECT_EQ(queue.queued(), 50u);
    const TakenEvent first = queue.Take(kAllKinds);
    EXPECT_EQ(first.event.statusId, 0u);
    EXPECT_TRUE(first.overflowed);
}

// A kind in a shared queue: the interrupt met the signal's full queue and
// was dropped, so a wait for interrupts finds none, and the signal reports
// the overflow.
TEST(EventQueue, TheKindsShareOneQueue) {
    EventQueue queue;
    std::vector<EventAction> released;
    queue.SetMaxLength(1);
    queue.Enable(kSig, kQ, false, released);
    queue.Enable(kIntr, kQ, false, released);
    EventAction signal;
    signal.kind = kSig;
    signal.statusId = 1;
    EventAction interrupt;
    interrupt.kind = kIntr;
    interrupt.statusId = 2;
    EXPECT_TRUE(queue.Offer(signal).queued);
    EXPECT_TRUE(queue.Offer(interrupt).droppedAtFullQueue);
    EXPECT_EQ(queue.Take(kIntrSet).outcome, EventOutcome::Empty);
    const TakenEvent taken = queue.Take(kSigSet);
    EXPECT_EQ(taken.event.statusId, 1u);
    EXPECT_TRUE(taken.overflowed);
}

TEST(EventQueue, ReleasedEventsKeepTheirOrderAndData) {
    EventQueue queue;
    std::vector<EventAction> released;
    queue.Enable(kIntr, kS, true, released);
    for (uint32_t i = 1; i <= 3; ++i) {
        EventAction event;
        event.kind = kIntr;
        event.statusId = 0x100 + i;
        event.level = static_cast<int>(i);
        queue.Offer(event);
    }
    ASSERT_EQ(queue.Enable(kIntr, kH, true, released), EventOutcome::Done);
    ASSERT_EQ(released.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(released[i].statusId, 0x101 + i);
        EXPECT_EQ(released[i].level, static_cast<int>(i + 1));
    }
    EXPECT_EQ(queue.keptForSuspendedHandler(), 0u);
}

// Handlers.
using TestHandler = int (*)(int);
int HandlerA(int) { return 1; }
int HandlerB(int) { return 2; }
int g_userA = 0;
int g_userB = 0;

struct UninstallCase {
    const char* name;
    TestHandler function;
    void* user;
    bool accepted;
    size_t left;  // of the three installed below
};

const UninstallCase kUninstallCases[] = {
    {"ThePairRemovesItsEntries", HandlerA, &g_userA, true, 1},
    {"AnotherUserValueIsNoMatch", HandlerA, &g_userB, false, 3},
    {"AnotherFunctionIsNoMatch", HandlerB, &g_userA, false, 3},
    {"TheOtherPair", HandlerB, &g_userB, true, 2},
    {"ANullHandlerRemovesAllOfTheKind", nullptr, nullptr, true, 0},
    {"ANullHandlerIgnoresTheUserValue", nullptr, &g_userB, true, 0},
};

class HandlerUninstall : public ::testing::TestWithParam<UninstallCase> {};

TEST_P(HandlerUninstall, LeavesWhatDoesNotMatch) {
    const UninstallCase& c = GetParam();
    HandlerList<TestHandler> list;
    list.Install(kSig, HandlerA, &g_userA);
    list.Install(kSig, HandlerB, &g_userB);
    list.Install(kSig, HandlerA, &g_userA);
    list.Install(kIntr, HandlerA, &g_userA);
    EXPECT_EQ(list.Uninstall(kSig, c.function, c.user), c.accepted);
    EXPECT_EQ(list.CallOrder(kSig).size(), c.left);
    EXPECT_EQ(list.Installed(kSig), c.left != 0);
    EXPECT_TRUE(list.Installed(kIntr));  // another kind is never touched
}

INSTANTIATE_TEST_SUITE_P(Cases, HandlerUninstall, ::testing::ValuesIn(kUninstallCases),
                         [](const ::testing::TestParamInfo<UninstallCase>& info) { return info.param.name; });

TEST(HandlerList, TheMostRecentIsCalledFirst) {
    HandlerList<TestHandler> list;
    list.Install(kIntr, HandlerA, &g_userA);
    list.Install(kIntr, HandlerB, &g_userB);
    const auto order = list.CallOrder(kIntr);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].function, HandlerB);
    EXPECT_EQ(order[0].user, &g_userB);
    EXPECT_EQ(order[1].function, HandlerA);
    EXPECT_FALSE(list.Installed(kSig));
}

// Due times.
TEST(DueTimes, KeepsTheEarliestTimePerKeyAndSaysWhenTheTimerMustWake) {
    DueTimes<int> times;
    EXPECT_TRUE(times.Schedule(1, 500));    // the first time of all
    EXPECT_FALSE(times.Schedule(1, 700));   // later than held: kept at 500
    EXPECT_FALSE(times.Schedule(2, 600));   // not the earliest
    EXPECT_TRUE(times.Schedule(2, 400));    // now the earliest
    uint64_t earliest = 0;
    ASSERT_TRUE(times.Earliest(earliest));
    EXPECT_EQ(earliest, 400u);
    std::vector<int> due;
    times.TakeDue(399, due);
    EXPECT_TRUE(due.empty());
    times.TakeDue(500, due);
    EXPECT_EQ(due, (std::vector<int>{2, 1}));  // earliest first
    EXPECT_TRUE(times.empty());
    EXPECT_FALSE(times.Earliest(earliest));
}

TEST(DueTimes, ATimeTakenLeavesTheOthers) {
    DueTimes<int> times;
    times.Schedule(1, 100);
    times.Schedule(2, 300);
    times.Schedule(3, 200);
    std::vector<int> due;
    times.TakeDue(250, due);
    EXPECT_EQ(due, (std::vector<int>{1, 3}));
    uint64_t earliest = 0;
    ASSERT_TRUE(times.Earliest(earliest));
    EXPECT_EQ(earliest, 300u);
    EXPECT_TRUE(times.Schedule(1, 150));  // taken before: new, and earliest
}

}  // namespace
