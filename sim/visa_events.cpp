// The VISA functions of events: their queue and their handlers, over
// event_sessions.h. Each one catches whatever the C++ library might throw
// inside it: no exception leaves the DLL.

#include "sim/event_sessions.h"
#include "sim/simulator.h"
#include "visa/visa.h"

namespace {

// The open instrument session `vi`, or null with `refusal` saying why not:
// VI_ERROR_INV_OBJECT for a number that is not open, VI_ERROR_INV_EVENT for
// an object that has no events (a resource manager, a find list, an event
// context).
std::shared_ptr<SimSession> InstrumentSession(ViObject vi, ViStatus& refusal) {
    std::shared_ptr<SimSession> session = SimSessionOf(vi);
    if (session == nullptr) {
        refusal = VI_ERROR_INV_OBJECT;
        return nullptr;
    }
    if (session->kind != SimObjectKind::Instrument) {
        refusal = VI_ERROR_INV_EVENT;
        return nullptr;
    }
    return session;
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context) {
    try {
        ViStatus refusal = VI_SUCCESS;
        const std::shared_ptr<SimSession> session = InstrumentSession(vi, refusal);
        return session != nullptr
                   ? SimEnableEvent(vi, *session->instrument, session->settings, eventType, mechanism, context)
                   : refusal;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    try {
        ViStatus refusal = VI_SUCCESS;
        return InstrumentSession(vi, refusal) != nullptr ? SimDisableEvent(vi, eventType, mechanism) : refusal;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    try {
        ViStatus refusal = VI_SUCCESS;
        return InstrumentSession(vi, refusal) != nullptr ? SimDiscardEvents(vi, eventType, mechanism) : refusal;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32 timeout, ViPEventType outEventType,
                                ViPEvent outContext) {
    try {
        ViStatus refusal = VI_SUCCESS;
        if (InstrumentSession(vi, refusal) == nullptr) {
            if (outEventType != nullptr) {
                *outEventType = 0;
            }
            if (outContext != nullptr) {
                *outContext = VI_NULL;
            }
            return refusal;
        }
        return SimWaitOnEvent(vi, inEventType, timeout, outEventType, outContext);
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle) {
    try {
        ViStatus refusal = VI_SUCCESS;
        const std::shared_ptr<SimSession> session = InstrumentSession(vi, refusal);
        return session != nullptr ? SimInstallHandler(vi, *session->instrument, eventType, handler, userHandle)
                                  : refusal;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle) {
    try {
        ViStatus refusal = VI_SUCCESS;
        return InstrumentSession(vi, refusal) != nullptr ? SimUninstallHandler(vi, eventType, handler, userHandle)
                                                         : refusal;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

}  // extern "C"
