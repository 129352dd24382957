#pragma once
// The events of every session: what each one enabled, its queue and
// handlers, delivery of a raised event to every session of its instrument
// that is enabled for it, the wait, and the two threads behind them (the
// timer that raises events when they come due, and the thread that calls
// handlers). The VISA functions in visa_events.cpp stay thin over this.
//
// Locks, always taken in this order: an instrument's, then the events'
// lock, then a thread's own. No handler is called under any of them.
//
// The threads start on first need and end at SimEventsShutdown, which the
// close of the last resource manager calls, outside every lock and never
// under the loader lock. A thread holds a reference to the library while it
// runs (library_thread.h), so a program that frees the library without
// closing its sessions leaves it loaded rather than unmapped under a thread.

#include <cstdint>

#include "sim/simulator.h"
#include "visa/visa.h"

// The queue's length is the session's VI_ATTR_MAX_QUEUE_LENGTH at its first
// enable, which fixes the attribute from then on.
ViStatus SimEnableEvent(ViSession vi, SimInstrument& instrument, SessionSettings& settings, ViEventType type,
                        ViUInt16 mechanism, ViEventFilter context);
ViStatus SimDisableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism);
ViStatus SimDiscardEvents(ViSession vi, ViEventType type, ViUInt16 mechanism);
ViStatus SimWaitOnEvent(ViSession vi, ViEventType type, ViUInt32 timeoutMs, ViPEventType outType,
                        ViPEvent outContext);
ViStatus SimInstallHandler(ViSession vi, SimInstrument& instrument, ViEventType type, ViHndlr handler,
                           ViAddr user);
ViStatus SimUninstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user);

// After an access to the instrument's model, under the instrument's lock:
// delivers what the access raised and, after a write, tells the timer when
// the next event is due. The test is inline, so that an access that raises
// nothing and starts nothing costs two loads.
void SimEventsDeliverRaised(SimInstrument& instrument, bool wrote);
inline void SimEventsAfterAccess(SimInstrument& instrument, bool wrote) {
    if (instrument.model->HasRaised() || (wrote && instrument.model->HasPending())) {
        SimEventsDeliverRaised(instrument, wrote);
    }
}

// After a command to a message-based instrument, outside its lock: the
// timer raises VI_EVENT_SERVICE_REQ when the next service request it
// asserted comes due.
void SimEventsScheduleServiceRequests(SimInstrument& instrument);

// A session is being closed: no event reaches it any more, a wait on it
// returns, and the call waits for a handler of it that is running to return
// (unless that handler is the caller). The session table closes its event
// contexts after this returns.
void SimEventsSessionClosed(ViSession vi);
// The last resource manager is closed: the threads end.
void SimEventsShutdown();
// The library is unloaded (DLL_PROCESS_DETACH, under the loader lock): the
// events' state is freed, with no wait, when the process goes on. Its
// threads have ended by then, since each held the library while it ran. At
// the process's end it is left to the system, as a thread may have been
// stopped anywhere in it.
void SimEventsDetach(bool processEnding);
