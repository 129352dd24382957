// The VISA functions of events: their queue and their handlers, over
// event_sessions.h. Each one catches whatever the C++ library might throw
// inside it: no exception leaves the DLL.

#include "sim/event_sessions.h"
#include "sim/simulator.h"
#include "visa/visa.h"

namespace {

// The instrument of an open instrument session; null otherwise.
SimInstrument* InstrumentOf(ViSession vi) {
    return SimInstrumentOf(vi);
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context) {
    try {
        const std::shared_ptr<SimSession> session = SimSessionOf(vi);
        if (session == nullptr || session->kind != SimObjectKind::Instrument) {
            return VI_ERROR_INV_OBJECT;
        }
        return SimEnableEvent(vi, *session->instrument, session->settings, eventType, mechanism, context);
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    try {
        return InstrumentOf(vi) != nullptr ? SimDisableEvent(vi, eventType, mechanism) : VI_ERROR_INV_OBJECT;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    try {
        return InstrumentOf(vi) != nullptr ? SimDiscardEvents(vi, eventType, mechanism) : VI_ERROR_INV_OBJECT;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32 timeout, ViPEventType outEventType,
                                ViPEvent outContext) {
    try {
        if (InstrumentOf(vi) == nullptr) {
            return VI_ERROR_INV_OBJECT;
        }
        return SimWaitOnEvent(vi, inEventType, timeout, outEventType, outContext);
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle) {
    try {
        SimInstrument* instrument = InstrumentOf(vi);
        return instrument != nullptr ? SimInstallHandler(vi, *instrument, eventType, handler, userHandle)
                                     : VI_ERROR_INV_OBJECT;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle) {
    try {
        return InstrumentOf(vi) != nullptr ? SimUninstallHandler(vi, eventType, handler, userHandle)
                                           : VI_ERROR_INV_OBJECT;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

}  // extern "C"
