// The simulator's resource manager and session operations, and the maker's
// native macro function. Each one catches whatever the C++ library might
// throw inside it: no exception leaves the DLL. The other operations are in
// the visa_*.cpp file of their area.

#include <cstdio>
#include <cstring>

#include "macro/visa_functions.h"
#include "sim/macro_runner.h"
#include "sim/simulator.h"
#include "sim/visa_locks.h"
#include "sim/status_text.h"
#include "visa/visa.h"

#ifndef VISASIM_NATIVE_MACRO
// A build that defines this as non-zero also gets viZTMacro and the VENDOR_MACRO_ATTR attribute;
// by default both are left out.
#define VISASIM_NATIVE_MACRO 0
#endif

extern "C" {

ViStatus _VI_FUNC viOpenDefaultRM(ViPSession manager) {
    try {
        return SimOpenManager(manager);
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

// The standard's older name of viOpenDefaultRM, which does the same.
ViStatus _VI_FUNC viGetDefaultRM(ViPSession manager) {
    return viOpenDefaultRM(manager);
}

ViStatus _VI_FUNC viOpen(ViSession manager, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                         ViPSession session) {
    try {
        const ViStatus opened = SimOpen(manager, name, session);
        return opened == VI_SUCCESS ? SimLockAtOpen(*session, mode, timeout) : opened;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viClose(ViObject object) {
    return SimClose(object);
}

ViStatus _VI_FUNC viStatusDesc(ViObject, ViStatus status, ViChar description[]) {
    if (description == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    try {
        std::string text = status == VI_ERROR_SYSTEM_ERROR ? SimFileError() : std::string();
        ViStatus result = VI_SUCCESS;
        if (text.empty()) {
            const char* known = StatusText(status);
            text = known != nullptr ? known : "Unknown status value.";
            result = known != nullptr ? VI_SUCCESS : VI_WARN_UNKNOWN_STATUS;
        }
        std::snprintf(description, 256, "%s", text.c_str());
        return result;
    } catch (...) {
        description[0] = '\0';
        return VI_ERROR_ALLOC;
    }
}

// No operation of the simulator runs asynchronously, so there is never a job
// to end.
ViStatus _VI_FUNC viTerminate(ViObject object, ViUInt16, ViJobId) {
    return SimNotSimulated(object, "viTerminate");
}

#if VISASIM_NATIVE_MACRO
ViStatus _VI_FUNC viZTMacro(ViSession vi, const MacroOp* ops, ViUInt32 count) {
    SimInstrument* instrument = SimInstrumentOf(vi);
    if (instrument == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    const ViStatus locked = SimCheckAccess(vi, *instrument, "viZTMacro");
    if (locked != VI_SUCCESS) {
        return locked;
    }
    SimTraceMacro(*instrument, count);
    return RunMacroList(ops, count);
}
#endif

}  // extern "C"
