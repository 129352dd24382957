// Locking a resource between sessions: not simulated yet, each one answers
// VI_ERROR_NSUP_OPER (VI_ERROR_INV_OBJECT on a session that is not open).

#include "sim/simulator.h"
#include "visa/visa.h"

extern "C" {

ViStatus _VI_FUNC viLock(ViSession vi, ViAccessMode /*lockType*/, ViUInt32 /*timeout*/,
                         ViConstKeyId /*requestedKey*/, ViChar _VI_FAR /*accessKey*/[]) {
    return SimNotSimulated(vi, "viLock");
}

ViStatus _VI_FUNC viUnlock(ViSession vi) {
    return SimNotSimulated(vi, "viUnlock");
}

}  // extern "C"
