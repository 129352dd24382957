/*
 * Decides, for one session, where an arriving event goes and what a wait gets back. Three bit sets
 * record which kinds have the queue, the running handler or the suspended handler on; Enable and
 * Disable change them, and Offer reads them to queue an event, flag it for the handlers or keep
 * it. Take and Discard remove stored events, while Enable hands back those kept for a handler that
 * runs again. No method takes a lock or calls a handler.
 */
#include "sim/event_queue.h"

#include <algorithm>

namespace {

constexpr unsigned kAllMechanisms = kByQueue | kByHandler | kBySuspendedHandler;

bool InSet(KindSet kinds, EventKind kind) {
    return (kinds & KindBit(kind)) != 0;
}

}  // namespace

bool EventQueue::SetMaxLength(size_t length) {
    if (lengthFixed_ || length == 0) {
        return false;
    }
    maxLength_ = length;
    return true;
}

EventOutcome EventQueue::Enable(EventKind kind, unsigned mechanisms, bool handlerInstalled,
                                std::vector<EventAction>& released) {
    const unsigned handlerBits = kByHandler | kBySuspendedHandler;
    // The two handler ways exclude each other: 3 (queue and handler) passes, 6 and 7 are refused,
    // and so is 8, which is no mechanism. Refusals come before any change of state.
    if (mechanisms == 0 || (mechanisms & ~kAllMechanisms) != 0 || (mechanisms & handlerBits) == handlerBits) {
        return EventOutcome::BadMechanism;
    }
    if ((mechanisms & kByHandler) != 0 && !handlerInstalled) {
        return EventOutcome::NoHandler;
    }
    const KindSet bit = KindBit(kind);
    // Worked out before the bits change. With the queue on already, asking for 3 still turns the
    // handler on and answers AlreadyEnabled.
    const bool already = ((mechanisms & kByQueue) != 0 && (queueOn_ & bit) != 0) ||
                         ((mechanisms & kByHandler) != 0 && (handlerOn_ & bit) != 0) ||
                         ((mechanisms & kBySuspendedHandler) != 0 && (suspendedOn_ & bit) != 0);
    if ((mechanisms & kByQueue) != 0) {
        queueOn_ |= bit;
    }
    if ((mechanisms & kByHandler) != 0) {
        if ((suspendedOn_ & bit) != 0) {
            // The handler runs again: what was kept for it is its now.
            for (auto it = kept_.begin(); it != kept_.end();) {
                if (it->kind == kind) {
                    released.push_back(*it);
                    it = kept_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // A kind is never in both handlerOn_ and suspendedOn_: each branch clears the other's bit,
        // and Disable clears both.
        suspendedOn_ &= ~bit;
        handlerOn_ |= bit;
    }
    if ((mechanisms & kBySuspendedHandler) != 0) {
        handlerOn_ &= ~bit;
        suspendedOn_ |= bit;
    }
    lengthFixed_ = true;
    return already ? EventOutcome::AlreadyEnabled : EventOutcome::Done;
}

EventOutcome EventQueue::Disable(KindSet kinds, unsigned mechanisms) {
    if (mechanisms == 0 || (mechanisms & ~kAllMechanisms) != 0) {
        return EventOutcome::BadMechanism;
    }
    bool changed = false;
    if ((mechanisms & kByQueue) != 0) {
        changed = changed || (queueOn_ & kinds) != 0;
        queueOn_ &= ~kinds;
    }
    if ((mechanisms & (kByHandler | kBySuspendedHandler)) != 0) {
        changed = changed || ((handlerOn_ | suspendedOn_) & kinds) != 0;
        handlerOn_ &= ~kinds;
        suspendedOn_ &= ~kinds;
    }
    return changed ? EventOutcome::Done : EventOutcome::AlreadyDisabled;
}

size_t EventQueue::RemoveKinds(std::deque<EventAction>& events, KindSet kinds) {
    const size_t before = events.size();
    events.erase(std::remove_if(events.begin(), events.end(),
                                [kinds](const EventAction& event) { return InSet(kinds, event.kind); }),
                 events.end());
    return before - events.size();
}

EventOutcome EventQueue::Discard(KindSet kinds, unsigned mechanisms) {
    // Nothing is stored for a running handler, so kByHandler has nothing to discard and counts as
    // a bad mechanism.
    if (mechanisms == 0 || (mechanisms & ~(kByQueue | kBySuspendedHandler)) != 0) {
        return EventOutcome::BadMechanism;
    }
    size_t removed = 0;
    if ((mechanisms & kByQueue) != 0) {
        removed += RemoveKinds(queue_, kinds);
        if (queue_.empty()) {
            overflowed_ = false;  // nothing is left that the lost event came before
        }
    }
    if ((mechanisms & kBySuspendedHandler) != 0) {
        removed += RemoveKinds(kept_, kinds);
    }
    return removed != 0 ? EventOutcome::Done : EventOutcome::NothingToDiscard;
}

// The queue and the handler are served independently, so one event can take both ways. When a list
// is full the new event is lost and the old ones stay: at length 50, the 51st.
Arrival EventQueue::Offer(const EventAction& event) {
    Arrival arrival;
    if (QueueOn(event.kind)) {
        if (queue_.size() < maxLength_) {
            queue_.push_back(event);
            arrival.queued = true;
        } else {
            overflowed_ = true;
            arrival.droppedAtFullQueue = true;
        }
    }
    if (HandlerOn(event.kind)) {
        arrival.toHandler = true;
    } else if (Suspended(event.kind)) {
        if (kept_.size() < maxLength_) {
            kept_.push_back(event);
            arrival.keptForSuspendedHandler = true;
        } else {
            arrival.droppedWhileSuspended = true;
        }
    }
    return arrival;
}

TakenEvent EventQueue::Take(KindSet kinds) {
    TakenEvent taken;
    // Kinds with the queue off are left out, so events queued before a Disable stay put until the
    // queue is on again or they are discarded.
    const KindSet active = kinds & queueOn_;
    if (active == 0) {
        taken.outcome = EventOutcome::NotEnabled;
        return taken;
    }
    const auto found = std::find_if(queue_.begin(), queue_.end(),
                                    [active](const EventAction& event) { return InSet(active, event.kind); });
    if (found == queue_.end()) {
        taken.outcome = EventOutcome::Empty;
        return taken;
    }
    taken.outcome = EventOutcome::Done;
    taken.event = *found;
    const auto next = queue_.erase(found);
    // Starting at next is enough: the events before it were passed over as not matching.
    taken.moreWaiting = std::any_of(next, queue_.end(),
                                    [active](const EventAction& event) { return InSet(active, event.kind); });
    taken.overflowed = overflowed_;
    // One flag serves all kinds and is reported once, with the next event taken, whatever its
    // kind.
    overflowed_ = false;
    return taken;
}
