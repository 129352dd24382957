/*
 * Carries instrument events to the sessions that want them. Deliver, reached from
 * SimEventsDeliverRaised or from the timer thread, offers an event to each session of the
 * instrument; the session's EventQueue decides, a sleeping SimWaitOnEvent is woken, and handlers
 * are called later on the handler thread. The event state of all sessions sits in one hub behind
 * one lock. That lock is taken inside the instrument's lock, so it must not be held when an
 * instrument's lock is acquired, and it is released while a handler runs.
 */
#include "sim/event_sessions.h"

#include <memory>
#include <vector>

#include "common/one_time_init.h"
#include "sim/event_contexts.h"
#include "sim/event_queue.h"
#include "sim/event_timer.h"
#include "sim/event_trace.h"
#include "sim/handler_list.h"
#include "sim/handler_thread.h"

namespace {

// VISA's VI_ANY_HNDLR: a null handler, which uninstalls every handler of the type.
constexpr ViHndlr kAnyHandler = nullptr;

// One session's event state, guarded by the hub's lock. It is shared: a wait, a running handler
// call and posted calls each hold a pointer, so the entry outlives its removal from the hub's list
// at close.
struct SessionEvents {
    ViSession vi = 0;
    SimInstrument* instrument = nullptr;
    EventQueue queue;
    HandlerList<ViHndlr> handlers;
    CONDITION_VARIABLE arrived = CONDITION_VARIABLE_INIT;
    // Set once, at close, for those who still hold the entry after it has left the list.
    bool closed = false;
    // Raised and lowered by CallHandlers; closing waits for it to reach 0.
    int handlersRunning = 0;
    DWORD handlerThreadId = 0;  // of the thread running its handlers, while one runs
};
using SessionPointer = std::shared_ptr<SessionEvents>;

bool FireDue(SimInstrument* instrument, uint64_t& nextDueUs);
uint64_t NowUs();

struct EventHub {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE handlerReturned = CONDITION_VARIABLE_INIT;
    std::vector<SessionPointer> sessions;  // those that enabled, installed or set anything
    EventTimer timer{FireDue, NowUs};
    HandlerThread handlerThread;
};

// Made once and kept for the process's life: its threads may outlive any
// session, and nothing of it is freed under the loader lock.
EventHub* g_hub = nullptr;
OneTimeInit g_hubOnce = ONE_TIME_INIT_STATIC;

// An exception becomes false, so Hub() gives null and its callers answer VI_ERROR_ALLOC or do
// nothing.
bool FillHub(void*) {
    try {
        g_hub = new EventHub();
        return true;
    } catch (...) {
        return false;
    }
}

EventHub* Hub() {
    return RunOnce(g_hubOnce, FillHub, nullptr) ? g_hub : nullptr;
}

// Holds the hub's lock for a scope. An SRW lock can't be taken twice by one thread: a function
// marked as under the lock must not create another HubLock, or it waits for itself.
class HubLock {
public:
    explicit HubLock(EventHub& hub) : lock_(hub.lock) { AcquireSRWLockExclusive(&lock_); }
    ~HubLock() { ReleaseSRWLockExclusive(&lock_); }
    HubLock(const HubLock&) = delete;
    HubLock& operator=(const HubLock&) = delete;

private:
    SRWLOCK& lock_;
};

uint64_t NowUs() {
    return SimClockTenths() / 10;
}

// Under the hub's lock.
SessionPointer Find(EventHub& hub, ViSession vi) {
    for (const SessionPointer& session : hub.sessions) {
        if (session->vi == vi) {
            return session;
        }
    }
    return nullptr;
}

// Under the hub's lock; the session's entry, made when it has none.
SessionPointer FindOrAdd(EventHub& hub, ViSession vi, SimInstrument& instrument) {
    // Only enabling and installing make an entry; the other operations use Find and treat a
    // missing one as a session with nothing on. The entry keeps the instrument's address, so the
    // instrument must outlive it.
    SessionPointer session = Find(hub, vi);
    if (session == nullptr) {
        session = std::make_shared<SessionEvents>();
        session->vi = vi;
        session->instrument = &instrument;
        hub.sessions.push_back(session);
    }
    return session;
}

// The kinds a call names: one type, or every kind for VI_ALL_ENABLED_EVENTS
// where the operation takes it. 0 for a type the simulator does not have.
KindSet KindsOf(ViEventType type, bool allowAll) {
    if (allowAll && type == VI_ALL_ENABLED_EVENTS) {
        return kAllKinds;
    }
    const EventKind kind = EventKindOf(type);
    return kind == EventKind::None ? 0 : KindBit(kind);
}

// Each operation passes the ways it accepts as all. Other values go through unchanged, since
// VISA's bits for queue, handler and suspended handler are the kBy* values 1, 2 and 4.
unsigned MechanismsOf(ViUInt16 mechanism, unsigned all) {
    return mechanism == VI_ALL_MECH ? all : mechanism;
}

ViStatus StatusOf(EventOutcome outcome) {
    switch (outcome) {
    case EventOutcome::Done: return VI_SUCCESS;
    case EventOutcome::AlreadyEnabled: return VI_SUCCESS_EVENT_EN;
    case EventOutcome::AlreadyDisabled: return VI_SUCCESS_EVENT_DIS;
    case EventOutcome::NothingToDiscard: return VI_SUCCESS_QUEUE_EMPTY;
    case EventOutcome::NotEnabled: return VI_ERROR_NENABLED;
    case EventOutcome::Empty: return VI_ERROR_TMO;
    case EventOutcome::BadMechanism: return VI_ERROR_INV_MECH;
    case EventOutcome::NoHandler: return VI_ERROR_HNDLR_NINSTALLED;
    }
    return VI_ERROR_SYSTEM_ERROR;
}

// On the handler thread: calls the session's handlers of the event's type,
// the most recent first, until one answers VI_SUCCESS_NCHAIN or the session
// is closed. The context lives until the last one returns.
void CallHandlers(EventHub& hub, const SessionPointer& session, const EventAction& event) {
    // A copy, filled under the lock, so that the handlers can be called without it and may
    // themselves install or uninstall. A handler uninstalled after the copy is still called for
    // this event.
    std::vector<HandlerList<ViHndlr>::Entry> handlers;
    {
        HubLock guard(hub);
        // Disabled or suspended since the event came: its handlers are not called.
        if (session->closed || !session->queue.HandlerOn(event.kind)) {
            return;
        }
        handlers = session->handlers.CallOrder(event.kind);
        // Counted before the lock is released: a close that comes later sees the call and waits
        // for it.
        ++session->handlersRunning;
        session->handlerThreadId = GetCurrentThreadId();
    }
    // Having no handler or no context skips the calls but still reaches the end, where the count
    // must be lowered.
    const ViEvent context = handlers.empty() ? 0 : OpenEventContext(session->vi, session->instrument, event);
    if (context != 0) {
        for (const auto& handler : handlers) {
            {
                HubLock guard(hub);
                if (session->closed) {
                    break;
                }
            }
            if (handler.function(session->vi, EventTypeOf(event.kind), context, handler.user) == VI_SUCCESS_NCHAIN) {
                break;
            }
        }
        SimClose(context);
    }
    HubLock guard(hub);
    if (--session->handlersRunning == 0) {
        session->handlerThreadId = 0;
    }
    // One condition variable serves all sessions, so every closer is woken and checks its own
    // session's count again.
    WakeAllConditionVariable(&hub.handlerReturned);
}

// Under the hub's lock.
bool PostToHandlers(EventHub& hub, const SessionPointer& session, const EventAction& event) {
    EventHub* hubPointer = &hub;
    // Session and event are captured by value, so both last until the call runs. A false from Post
    // is traced by Deliver as a drop.
    return hub.handlerThread.Post([hubPointer, session, event]() { CallHandlers(*hubPointer, session, event); });
}

// Under the instrument's lock: hands `event` to every session of the
// instrument, and traces each step.
void Deliver(EventHub& hub, SimInstrument& instrument, const EventAction& event) {
    SimTrace* trace = SimTraceIfOn();
    if (trace != nullptr) {
        TraceEventRaised(*trace, SimClockTenths(), instrument.quotedResource, event);
    }
    HubLock guard(hub);
    for (const SessionPointer& session : hub.sessions) {
        if (session->instrument != &instrument || session->closed) {
            continue;
        }
        const Arrival arrival = session->queue.Offer(event);
        if (arrival.queued) {
            // Wakes all waiters, since they may be waiting for different kinds; those who find
            // nothing sleep again.
            WakeAllConditionVariable(&session->arrived);
        }
        // Posted whether or not a trace is on; the rest of the loop only writes trace lines, two
        // for an event that went both to the queue and to the handler.
        const bool handled = arrival.toHandler && PostToHandlers(hub, session, event);
        if (trace == nullptr) {
            continue;
        }
        const uint64_t tenths = SimClockTenths();
        const std::string& resource = instrument.quotedResource;
        if (arrival.queued) {
            TraceEventDelivered(*trace, tenths, resource, session->vi, event, "queue");
        }
        if (arrival.droppedAtFullQueue) {
            TraceEventDropped(*trace, tenths, resource, session->vi, event, "queue full");
        }
        if (handled) {
            TraceEventDelivered(*trace, tenths, resource, session->vi, event, "handler");
        } else if (arrival.toHandler) {
            TraceEventDropped(*trace, tenths, resource, session->vi, event, "no handler thread");
        }
        if (arrival.keptForSuspendedHandler) {
            TraceEventDelivered(*trace, tenths, resource, session->vi, event, "suspended handler");
        }
        if (arrival.droppedWhileSuspended) {
            TraceEventDropped(*trace, tenths, resource, session->vi, event, "suspended handler's list full");
        }
    }
}

// Under the instrument's lock: the service requests of a message-based
// instrument that came due, one event each; true with the next one's time
// when one is still to come.
bool FireServiceRequests(SimInstrument& instrument, uint64_t& nextDueUs) {
    EventHub* hub = Hub();
    bool more = false;
    const size_t due = instrument.message->instrument.TakeDueServiceRequests(NowUs(), more, nextDueUs);
    EventAction request;
    request.kind = EventKind::ServiceRequest;
    for (size_t i = 0; hub != nullptr && i < due; ++i) {
        Deliver(*hub, instrument, request);
    }
    return more;
}

// On the timer thread: raises what is due and says when the next one is.
bool FireDue(SimInstrument* instrument, uint64_t& nextDueUs) {
    AcquireSRWLockExclusive(&instrument->lock);
    bool pending = false;
    if (instrument->model != nullptr) {
        SimAdvanceModel(*instrument);
        SimEventsAfterAccess(*instrument, false);
        pending = instrument->model->NextEventDue(nextDueUs);
    }
    uint64_t requestDueUs = 0;
    if (instrument->message != nullptr && FireServiceRequests(*instrument, requestDueUs)) {
        // The earlier of the two times: with the model at 500 and the request at 300 it is 300.
        // With nothing pending in the model, its time isn't looked at.
        nextDueUs = pending && nextDueUs < requestDueUs ? nextDueUs : requestDueUs;
        pending = true;
    }
    ReleaseSRWLockExclusive(&instrument->lock);
    return pending;
}

// Milliseconds left of a wait that began at `startUs` on the simulator's
// clock (the performance counter, finer than the system's tick), rounded up
// so that a wait never ends before its time-out.
DWORD Remaining(ViUInt32 timeoutMs, uint64_t startUs) {
    if (timeoutMs == VI_TMO_INFINITE) {
        return INFINITE;
    }
    const uint64_t elapsedUs = NowUs() - startUs;
    const uint64_t timeoutUs = static_cast<uint64_t>(timeoutMs) * 1000;
    // With 10 ms asked for and 9,400 us gone, 600 us are left and give 1 ms, not 0. So 0 is
    // returned only once the time is up.
    return elapsedUs >= timeoutUs ? 0 : static_cast<DWORD>((timeoutUs - elapsedUs + 999) / 1000);
}

ViStatus WaitStatus(const TakenEvent& taken) {
    // The overflow wins when both hold; the caller then isn't told that more events wait.
    if (taken.overflowed) {
        return VI_WARN_QUEUE_OVERFLOW;
    }
    return taken.moreWaiting ? VI_SUCCESS_QUEUE_NEMPTY : VI_SUCCESS;
}

}  // namespace

ViStatus SimEnableEvent(ViSession vi, SimInstrument& instrument, SessionSettings& settings, ViEventType type,
                        ViUInt16 mechanism, ViEventFilter context) {
    const KindSet kinds = KindsOf(type, false);
    if (kinds == 0) {
        return VI_ERROR_INV_EVENT;
    }
    if (context != VI_NULL) {
        return VI_ERROR_INV_CONTEXT;
    }
    EventHub* hub = Hub();
    if (hub == nullptr) {
        return VI_ERROR_ALLOC;
    }
    const EventKind kind = EventKindOf(type);
    HubLock guard(*hub);
    const SessionPointer session = FindOrAdd(*hub, vi, instrument);
    // The queue takes its length at the first enable, and the attribute is
    // read-only from then on.
    if (!session->queue.lengthFixed()) {
        // A setting of 0 is refused by the queue, which then keeps its present length.
        session->queue.SetMaxLength(settings.maxQueueLength.load());
    }
    std::vector<EventAction> released;
    const EventOutcome outcome = session->queue.Enable(kind, mechanism, session->handlers.Installed(kind), released);
    if (session->queue.lengthFixed()) {
        settings.queueLengthFixed.store(true);
    }
    // Posted under the same lock as the enable, so they go ahead of any event that Deliver offers
    // afterwards.
    for (const EventAction& event : released) {
        PostToHandlers(*hub, session, event);
    }
    return StatusOf(outcome);
}

ViStatus SimDisableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism) {
    const KindSet kinds = KindsOf(type, true);
    if (kinds == 0) {
        return VI_ERROR_INV_EVENT;
    }
    EventHub* hub = Hub();
    if (hub == nullptr) {
        return VI_ERROR_ALLOC;
    }
    HubLock guard(*hub);
    const SessionPointer session = Find(*hub, vi);
    // Stands in for a session without an entry: a bad mechanism is still reported, anything else
    // answers AlreadyDisabled, and no entry is made.
    EventQueue nothingEnabled;
    EventQueue& queue = session != nullptr ? session->queue : nothingEnabled;
    return StatusOf(queue.Disable(kinds, MechanismsOf(mechanism, kByQueue | kByHandler | kBySuspendedHandler)));
}

ViStatus SimDiscardEvents(ViSession vi, ViEventType type, ViUInt16 mechanism) {
    const KindSet kinds = KindsOf(type, true);
    if (kinds == 0) {
        return VI_ERROR_INV_EVENT;
    }
    EventHub* hub = Hub();
    if (hub == nullptr) {
        return VI_ERROR_ALLOC;
    }
    HubLock guard(*hub);
    const SessionPointer session = Find(*hub, vi);
    // An empty queue answers for a session without an entry. VI_ALL_MECH below leaves out
    // kByHandler, which Discard would refuse.
    EventQueue nothingQueued;
    EventQueue& queue = session != nullptr ? session->queue : nothingQueued;
    return StatusOf(queue.Discard(kinds, MechanismsOf(mechanism, kByQueue | kBySuspendedHandler)));
}

ViStatus SimWaitOnEvent(ViSession vi, ViEventType type, ViUInt32 timeoutMs, ViPEventType outType,
                        ViPEvent outContext) {
    // Cleared first, so that a wait that fails leaves no old type or context behind.
    if (outType != nullptr) {
        *outType = 0;
    }
    if (outContext != nullptr) {
        *outContext = VI_NULL;
    }
    const KindSet kinds = KindsOf(type, true);
    if (kinds == 0) {
        return VI_ERROR_INV_EVENT;
    }
    EventHub* hub = Hub();
    if (hub == nullptr) {
        return VI_ERROR_ALLOC;
    }
    // Taken before the lock, so time spent getting the lock counts towards the time-out.
    const uint64_t startUs = NowUs();
    TakenEvent taken;
    SimInstrument* instrument = nullptr;
    {
        HubLock guard(*hub);
        const SessionPointer session = Find(*hub, vi);
        if (session == nullptr) {
            return VI_ERROR_NENABLED;
        }
        instrument = session->instrument;
        // Take comes before the clock: a time-out of 0 still gets an event that is already queued,
        // and one that arrives at the last moment isn't missed. The loop is needed because another
        // waiter may have taken the event, and a condition variable can wake without cause.
        for (;;) {
            taken = session->queue.Take(kinds);
            if (taken.outcome != EventOutcome::Empty) {
                break;
            }
            if (session->closed) {
                return VI_ERROR_INV_OBJECT;
            }
            const DWORD remaining = Remaining(timeoutMs, startUs);
            if (remaining == 0) {
                return VI_ERROR_TMO;
            }
            // Gives up the hub's lock while asleep, so that Deliver can get in, and has it again
            // on return. Its result isn't needed: the loop checks everything anew.
            SleepConditionVariableSRW(&session->arrived, &hub->lock, remaining, 0);
        }
    }
    if (taken.outcome != EventOutcome::Done) {
        return StatusOf(taken.outcome);
    }
    // Done after the lock is released. A caller that passes no outContext still takes the event,
    // and has no context to close.
    if (outContext != nullptr) {
        *outContext = OpenEventContext(vi, instrument, taken.event);
        if (*outContext == VI_NULL) {
            return VI_ERROR_ALLOC;
        }
    }
    if (outType != nullptr) {
        *outType = EventTypeOf(taken.event.kind);
    }
    return WaitStatus(taken);
}

ViStatus SimInstallHandler(ViSession vi, SimInstrument& instrument, ViEventType type, ViHndlr handler,
                           ViAddr user) {
    const EventKind kind = EventKindOf(type);
    if (kind == EventKind::None) {
        return VI_ERROR_INV_EVENT;
    }
    // Null can't be installed because SimUninstallHandler reads it as every handler.
    if (handler == nullptr) {
        return VI_ERROR_INV_HNDLR_REF;
    }
    EventHub* hub = Hub();
    if (hub == nullptr) {
        return VI_ERROR_ALLOC;
    }
    HubLock guard(*hub);
    FindOrAdd(*hub, vi, instrument)->handlers.Install(kind, handler, user);
    return VI_SUCCESS;
}

ViStatus SimUninstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user) {
    const EventKind kind = EventKindOf(type);
    if (kind == EventKind::None) {
        return VI_ERROR_INV_EVENT;
    }
    EventHub* hub = Hub();
    if (hub == nullptr) {
        return VI_ERROR_ALLOC;
    }
    HubLock guard(*hub);
    const SessionPointer session = Find(*hub, vi);
    if (session == nullptr) {
        // With no entry there are no handlers: removing all of them succeeds, removing a
        // particular one doesn't.
        return handler == kAnyHandler ? VI_SUCCESS : VI_ERROR_INV_HNDLR_REF;
    }
    return session->handlers.Uninstall(kind, handler, user) ? VI_SUCCESS : VI_ERROR_INV_HNDLR_REF;
}

// The instrument must have a model, and its lock must be held, as Deliver requires. Raised events
// are first moved out of the model and then delivered in the order taken; the timer is set only
// when wrote is true.
void SimEventsDeliverRaised(SimInstrument& instrument, bool wrote) {
    RegisterModel& model = *instrument.model;
    EventHub* hub = Hub();
    if (hub == nullptr) {
        return;  // no memory for the events' state: nobody can have enabled any
    }
    std::vector<EventAction> raised;
    model.TakeRaised(raised);
    for (const EventAction& event : raised) {
        Deliver(*hub, instrument, event);
    }
    uint64_t dueUs = 0;
    if (wrote && model.NextEventDue(dueUs)) {
        hub->timer.Schedule(&instrument, dueUs);
    }
}

void SimEventsScheduleServiceRequests(SimInstrument& instrument) {
    uint64_t dueUs = 0;
    // The hub is asked for only once a request is pending, so an instrument without any never
    // causes it to be made here.
    if (instrument.message == nullptr || !instrument.message->instrument.NextServiceRequestDue(dueUs)) {
        return;
    }
    EventHub* hub = Hub();
    if (hub != nullptr) {
        hub->timer.Schedule(&instrument, dueUs);
    }
}

void SimEventsSessionClosed(ViSession vi) {
    // IsDone instead of Hub(): closing a session must not create the hub just to find nothing in
    // it.
    EventHub* hub = IsDone(g_hubOnce) ? g_hub : nullptr;
    if (hub != nullptr) {
        HubLock guard(*hub);
        for (size_t i = 0; i < hub->sessions.size(); ++i) {
            if (hub->sessions[i]->vi != vi) {
                continue;
            }
            const SessionPointer session = hub->sessions[i];
            hub->sessions.erase(hub->sessions.begin() + static_cast<std::ptrdiff_t>(i));
            // From here a wait that finds no event ends, a handler call stops before its next
            // handler, and calls still posted return at once.
            session->closed = true;
            WakeAllConditionVariable(&session->arrived);
            // A handler that closes its own session returns after this call: not waited for.
            while (session->handlersRunning > 0 && session->handlerThreadId != GetCurrentThreadId()) {
                // Sleeping releases the hub's lock, without which CallHandlers could not lower the
                // count.
                SleepConditionVariableSRW(&hub->handlerReturned, &hub->lock, INFINITE, 0);
            }
            break;
        }
    }
}

void SimEventsShutdown() {
    EventHub* hub = IsDone(g_hubOnce) ? g_hub : nullptr;
    if (hub != nullptr) {
        // The timer goes first because events raised on its thread are posted to the handler
        // thread.
        hub->timer.Stop();
        hub->handlerThread.Stop();
    }
}

void SimEventsDetach(bool processEnding) {
    // At process end the hub is left as it is: the system has ended the other threads by then,
    // perhaps while one held a lock. Otherwise it is freed, and g_hub is set to null because
    // IsDone alone would still announce a hub.
    if (!processEnding && IsDone(g_hubOnce)) {
        delete g_hub;
        g_hub = nullptr;
    }
}
