// Events, their queue and handlers: not simulated yet, each one answers
// VI_ERROR_NSUP_OPER (VI_ERROR_INV_OBJECT on a session that is not open).

#include "sim/simulator.h"
#include "visa/visa.h"

extern "C" {

ViStatus _VI_FUNC viEnableEvent(ViSession vi, ViEventType /*eventType*/, ViUInt16 /*mechanism*/,
                                ViEventFilter /*context*/) {
    return SimNotSimulated(vi, "viEnableEvent");
}

ViStatus _VI_FUNC viDisableEvent(ViSession vi, ViEventType /*eventType*/, ViUInt16 /*mechanism*/) {
    return SimNotSimulated(vi, "viDisableEvent");
}

ViStatus _VI_FUNC viDiscardEvents(ViSession vi, ViEventType /*eventType*/, ViUInt16 /*mechanism*/) {
    return SimNotSimulated(vi, "viDiscardEvents");
}

ViStatus _VI_FUNC viWaitOnEvent(ViSession vi, ViEventType /*inEventType*/, ViUInt32 /*timeout*/,
                                ViPEventType /*outEventType*/, ViPEvent /*outContext*/) {
    return SimNotSimulated(vi, "viWaitOnEvent");
}

ViStatus _VI_FUNC viInstallHandler(ViSession vi, ViEventType /*eventType*/, ViHndlr /*handler*/,
                                   ViAddr /*userHandle*/) {
    return SimNotSimulated(vi, "viInstallHandler");
}

ViStatus _VI_FUNC viUninstallHandler(ViSession vi, ViEventType /*eventType*/, ViHndlr /*handler*/,
                                     ViAddr /*userHandle*/) {
    return SimNotSimulated(vi, "viUninstallHandler");
}

}  // extern "C"
