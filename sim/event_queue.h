#pragma once
// The events of one session: for which kinds each way of receiving them is
// on (the queue, the handler, the suspended handler), the queue that a wait
// takes from, with its length and its overflow, and the events kept for a
// suspended handler. It knows nothing of VISA's numbers, of threads or of
// clocks: its caller holds the lock and turns the outcomes into statuses.

#include <cstddef>
#include <deque>
#include <vector>

#include "sim/instrument_definition.h"

// A set of event kinds, one bit each (KindBit): all the simulator raises.
using KindSet = unsigned;
constexpr KindSet KindBit(EventKind kind) {
    return 1u << static_cast<unsigned>(kind);
}
constexpr KindSet kAllKinds =
    KindBit(EventKind::Signal) | KindBit(EventKind::Interrupt) | KindBit(EventKind::ServiceRequest);

// Ways of receiving an event, as bits.
constexpr unsigned kByQueue = 1;
constexpr unsigned kByHandler = 2;
constexpr unsigned kBySuspendedHandler = 4;

enum class EventOutcome {
    Done,
    AlreadyEnabled,   // one of the ways asked for was on already (the others are on now)
    AlreadyDisabled,  // none of the ways asked for was on
    NothingToDiscard,
    NotEnabled,       // a wait for kinds none of which has the queue on
    Empty,            // a wait that found no event of its kinds
    BadMechanism,
    NoHandler,        // the handler asked for with none installed
};

// What became of one event that reached the session.
struct Arrival {
    bool queued = false;
    bool droppedAtFullQueue = false;
    bool toHandler = false;  // the caller calls the handlers
    bool keptForSuspendedHandler = false;
    bool droppedWhileSuspended = false;  // the suspended handler's list was full
};

struct TakenEvent {
    EventOutcome outcome = EventOutcome::Empty;
    EventAction event;
    bool overflowed = false;  // an event was dropped at a full queue since the last one taken
    bool moreWaiting = false;  // another event of the kinds asked for is queued
};

class EventQueue {
public:
    static constexpr size_t kDefaultLength = 50;

    size_t maxLength() const { return maxLength_; }
    // The length may change only until the first enable that succeeds;
    // false afterwards, or for a length of 0.
    bool SetMaxLength(size_t length);
    bool lengthFixed() const { return lengthFixed_; }

    // `mechanisms`: kByQueue and one of kByHandler or kBySuspendedHandler.
    // Turning a suspended handler into a running one moves the events kept
    // for it into `released`, for the caller to hand to the handlers.
    EventOutcome Enable(EventKind kind, unsigned mechanisms, bool handlerInstalled,
                        std::vector<EventAction>& released);
    // Either handler bit turns the handler off, running or suspended. Events
    // already queued or kept stay until taken or discarded.
    EventOutcome Disable(KindSet kinds, unsigned mechanisms);
    // kByQueue empties the queue of those kinds, kBySuspendedHandler the
    // events kept for the suspended handler; kByHandler is refused.
    EventOutcome Discard(KindSet kinds, unsigned mechanisms);

    Arrival Offer(const EventAction& event);
    // The oldest queued event of `kinds` whose queue is on.
    TakenEvent Take(KindSet kinds);

    bool QueueOn(EventKind kind) const { return (queueOn_ & KindBit(kind)) != 0; }
    bool HandlerOn(EventKind kind) const { return (handlerOn_ & KindBit(kind)) != 0; }
    bool Suspended(EventKind kind) const { return (suspendedOn_ & KindBit(kind)) != 0; }
    size_t queued() const { return queue_.size(); }
    size_t keptForSuspendedHandler() const { return kept_.size(); }

private:
    static size_t RemoveKinds(std::deque<EventAction>& events, KindSet kinds);

    size_t maxLength_ = kDefaultLength;
    bool lengthFixed_ = false;
    KindSet queueOn_ = 0;
    KindSet handlerOn_ = 0;
    KindSet suspendedOn_ = 0;
    bool overflowed_ = false;
    std::deque<EventAction> queue_;
    std::deque<EventAction> kept_;  // for the suspended handler, bounded by the same length
};
