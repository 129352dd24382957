/* Interrupts as a lab's program meets them: a module that raises one a
 * little after it is started, received through the queue and through a
 * handler, and the handler's session closed while it may still run. */
#include <windows.h>

#include "lab.h"

#define LAB_EVENTS_INSTRUMENT "VXI0::17::INSTR"
#define LAB_START_INTERRUPT 0x0001 /* CTRL bit: an interrupt 2 ms later */
#define LAB_START_SIGNAL 0x0002    /* CTRL bit: a signal at once */

/* Filled by the handler and read by ThroughAHandler once `called` is signalled. `calls` is also
   read after the session is closed, to show that no later call came. */
struct HandlerSeen {
    HANDLE called;
    volatile LONG calls;
    ViSession session;
    ViEventType type;
    ViUInt32 statusId;
    ViInt16 level;
};

/* The fields are stored before SetEvent, so the waiting thread finds them complete. The context is
   not closed here: VISA closes it itself when a handler returns. */
static ViStatus _VI_FUNCH OnInterrupt(ViSession vi, ViEventType type, ViEvent context, ViAddr user) {
    struct HandlerSeen* seen = (struct HandlerSeen*)user;
    seen->session = vi;
    seen->type = type;
    viGetAttribute(context, VI_ATTR_INTR_STATUS_ID, &seen->statusId);
    viGetAttribute(context, VI_ATTR_RECV_INTR_LEVEL, &seen->level);
    InterlockedIncrement(&seen->calls);
    SetEvent(seen->called);
    return VI_SUCCESS;
}

static void ThroughTheQueue(ViSession manager) {
    ViSession session = VI_NULL;
    ViEventType type = 0;
    ViEvent context = VI_NULL;
    ViUInt32 statusId = 0;
    ViInt16 level = 0;
    ViUInt16 signalId = 0;
    if (!LAB_STATUS(viOpen(manager, LAB_EVENTS_INSTRUMENT, VI_NULL, VI_NULL, &session), VI_SUCCESS)) {
        return;
    }
    /* Nothing is enabled yet, so the wait must be refused at once. */
    LAB_STATUS(viWaitOnEvent(session, VI_EVENT_VXI_VME_INTR, VI_TMO_IMMEDIATE, &type, &context), VI_ERROR_NENABLED);
    LAB_STATUS(viEnableEvent(session, VI_EVENT_VXI_VME_INTR, VI_QUEUE, VI_NULL), VI_SUCCESS);
    /* Both event types are enabled before the module is started, since an event that occurs while
       its type is disabled is not queued. */
    LAB_STATUS(viEnableEvent(session, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
    LAB_STATUS(viOut16(session, VI_A16_SPACE, 0x04, LAB_START_INTERRUPT), VI_SUCCESS);
    /* Due 2 ms after the start: the wait is woken by it. */
    if (LAB_STATUS(viWaitOnEvent(session, VI_EVENT_VXI_VME_INTR, 5000, &type, &context), VI_SUCCESS)) {
        LAB_CHECK(type == VI_EVENT_VXI_VME_INTR);
        LAB_STATUS(viGetAttribute(context, VI_ATTR_INTR_STATUS_ID, &statusId), VI_SUCCESS);
        LAB_CHECK(statusId == 0x0000C417);
        LAB_STATUS(viGetAttribute(context, VI_ATTR_RECV_INTR_LEVEL, &level), VI_SUCCESS);
        LAB_CHECK(level == 2);
        /* A context taken from the queue belongs to the caller, unlike one passed to a handler. */
        LAB_STATUS(viClose(context), VI_SUCCESS);
    }
    LAB_STATUS(viOut16(session, VI_A16_SPACE, 0x04, LAB_START_SIGNAL), VI_SUCCESS);
    /* Waits for either enabled type. The interrupt has already been taken from the queue, so the
       signal must be the next event. */
    if (LAB_STATUS(viWaitOnEvent(session, VI_ALL_ENABLED_EVENTS, 1000, &type, &context), VI_SUCCESS)) {
        LAB_CHECK(type == VI_EVENT_VXI_SIGP);
        LAB_STATUS(viGetAttribute(context, VI_ATTR_SIGP_STATUS_ID, &signalId), VI_SUCCESS);
        LAB_CHECK(signalId == 0xFD11);
        LAB_STATUS(viClose(context), VI_SUCCESS);
    }
    LAB_STATUS(viDisableEvent(session, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS);
    /* The queue must already be empty: one start gives one event, and the two waits have taken
       both. */
    LAB_STATUS(viDiscardEvents(session, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS_QUEUE_EMPTY);
    LAB_CHECK(LabTraced("\"op\": \"deliver\"", "\"to\": \"queue\"", "\"statusId\": \"0xC417\"", NULL));
    LAB_STATUS(viClose(session), VI_SUCCESS);
}

static void ThroughAHandler(ViSession manager) {
    ViSession session = VI_NULL;
    struct HandlerSeen seen;
    /* Auto-reset and initially unsignalled, so the wait below succeeds only after the handler has
       run. */
    seen.called = CreateEventA(NULL, FALSE, FALSE, NULL);
    seen.calls = 0;
    seen.session = VI_NULL;
    seen.type = 0;
    seen.statusId = 0;
    seen.level = 0;
    if (!LAB_CHECK(seen.called != NULL) ||
        !LAB_STATUS(viOpen(manager, LAB_EVENTS_INSTRUMENT, VI_NULL, VI_NULL, &session), VI_SUCCESS)) {
        return;
    }
    /* The handler mechanism cannot be enabled before a handler is installed, hence the refusal
       here and the order of the next two calls. */
    LAB_STATUS(viEnableEvent(session, VI_EVENT_VXI_VME_INTR, VI_HNDLR, VI_NULL), VI_ERROR_HNDLR_NINSTALLED);
    /* The handler gets a pointer to a local variable, so the session must be closed before this
       function returns. */
    LAB_STATUS(viInstallHandler(session, VI_EVENT_VXI_VME_INTR, OnInterrupt, &seen), VI_SUCCESS);
    LAB_STATUS(viEnableEvent(session, VI_EVENT_VXI_VME_INTR, VI_HNDLR, VI_NULL), VI_SUCCESS);
    LAB_STATUS(viOut16(session, VI_A16_SPACE, 0x04, LAB_START_INTERRUPT), VI_SUCCESS);
    if (LAB_CHECK(WaitForSingleObject(seen.called, 5000) == WAIT_OBJECT_0)) {
        LAB_CHECK(seen.session == session);
        LAB_CHECK(seen.type == VI_EVENT_VXI_VME_INTR);
        LAB_CHECK(seen.statusId == 0x0000C417);
        LAB_CHECK(seen.level == 2);
    }
    /* Started again and closed at once: the close waits for a handler that
     * runs, and none runs after it. */
    LAB_STATUS(viOut16(session, VI_A16_SPACE, 0x04, LAB_START_INTERRUPT), VI_SUCCESS);
    /* The handler was installed with &seen, so a NULL reference does not match it. It stays
       installed, and the close below meets it still active. */
    LAB_STATUS(viUninstallHandler(session, VI_EVENT_VXI_VME_INTR, OnInterrupt, NULL), VI_ERROR_INV_HNDLR_REF);
    LAB_STATUS(viClose(session), VI_SUCCESS);
    {
        /* The count may be 1 or 2 here, depending on whether the second interrupt came before the
           close. Only a change after the close is an error, and 20 ms is ten times the interrupt's
           2 ms delay. */
        const LONG calls = seen.calls;
        Sleep(20);
        LAB_CHECK(seen.calls == calls);
    }
    LAB_CHECK(LabTraced("\"op\": \"deliver\"", "\"to\": \"handler\"", NULL));
    /* Closed only after the session, because a handler still running would signal it. */
    CloseHandle(seen.called);
}

/* Each part opens and closes a session of its own, so events enabled in the first do not carry
   over into the second. */
void LabEvents(ViSession manager) {
    ThroughTheQueue(manager);
    ThroughAHandler(manager);
}
