// Finding and parsing resource names: not simulated yet, each one answers
// VI_ERROR_NSUP_OPER (VI_ERROR_INV_OBJECT on a session that is not open).

#include "sim/simulator.h"
#include "visa/visa.h"

extern "C" {

ViStatus _VI_FUNC viFindRsrc(ViSession sesn, ViConstString /*expr*/, ViPFindList /*vi*/, ViPUInt32 /*retCnt*/,
                             ViChar _VI_FAR /*desc*/[]) {
    return SimNotSimulated(sesn, "viFindRsrc");
}

ViStatus _VI_FUNC viFindNext(ViFindList vi, ViChar _VI_FAR /*desc*/[]) {
    return SimNotSimulated(vi, "viFindNext");
}

ViStatus _VI_FUNC viParseRsrc(ViSession rmSesn, ViConstRsrc /*rsrcName*/, ViPUInt16 /*intfType*/,
                              ViPUInt16 /*intfNum*/) {
    return SimNotSimulated(rmSesn, "viParseRsrc");
}

ViStatus _VI_FUNC viParseRsrcEx(ViSession rmSesn, ViConstRsrc /*rsrcName*/, ViPUInt16 /*intfType*/,
                                ViPUInt16 /*intfNum*/, ViChar _VI_FAR /*rsrcClass*/[],
                                ViChar _VI_FAR /*expandedUnaliasedName*/[], ViChar _VI_FAR /*aliasIfExists*/[]) {
    return SimNotSimulated(rmSesn, "viParseRsrcEx");
}

}  // extern "C"
