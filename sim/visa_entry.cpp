// The VISA functions of the simulator. Each one catches whatever the C++
// library might throw inside it: no exception leaves the DLL.

#include <cstdio>
#include <cstring>

#include "sim/macro_runner.h"
#include "sim/sim_attributes.h"
#include "sim/sim_visa.h"
#include "sim/simulator.h"
#include "sim/status_text.h"

#ifndef VISASIM_NATIVE_MACRO
#define VISASIM_NATIVE_MACRO 0
#endif

namespace {

// Whether this file is the maker's, with the native macro function: a
// function rather than the bare macro in a condition, which compilers would
// call constant.
bool IsMakersLibrary() {
    return VISASIM_NATIVE_MACRO != 0;
}

// The instrument of an open instrument session; null otherwise.
SimInstrument* InstrumentOf(ViSession vi) {
    SimSession session;
    return SimFindSession(vi, session) ? session.instrument : nullptr;
}

uint64_t AddressValue(ViAddr address) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
}

template <typename T>
void Peek(ViSession vi, ViAddr address, T* value, const char* op) {
    if (value == nullptr) {
        return;
    }
    SimInstrument* instrument = InstrumentOf(vi);
    uint32_t read = 0xFFFFFFFFu;
    if (instrument != nullptr) {
        SimRead(*instrument, op, AddressValue(address), static_cast<int>(sizeof(T) * 8), read);
    }
    *value = static_cast<T>(read);
}

template <typename T>
void Poke(ViSession vi, ViAddr address, T value, const char* op) {
    SimInstrument* instrument = InstrumentOf(vi);
    if (instrument != nullptr) {
        SimWrite(*instrument, op, AddressValue(address), static_cast<int>(sizeof(T) * 8), value);
    }
}

// The instrument of `vi` when it has `space`; otherwise the status that says why not.
ViStatus SpaceOf(ViSession vi, ViUInt16 space, SimInstrument*& instrument) {
    instrument = InstrumentOf(vi);
    if (instrument == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    return instrument->definition.space == space ? VI_SUCCESS : VI_ERROR_INV_SPACE;
}

template <typename T>
ViStatus In(ViSession vi, ViUInt16 space, ViBusAddress offset, T* value, const char* op) {
    if (value == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    SimInstrument* instrument = nullptr;
    const ViStatus status = SpaceOf(vi, space, instrument);
    if (status != VI_SUCCESS) {
        return status;
    }
    uint32_t read = 0;
    const AccessError error = SimRead(*instrument, op, offset, static_cast<int>(sizeof(T) * 8), read);
    *value = static_cast<T>(read);
    return error == AccessError::None ? VI_SUCCESS : VI_ERROR_BERR;
}

template <typename T>
ViStatus Out(ViSession vi, ViUInt16 space, ViBusAddress offset, T value, const char* op) {
    SimInstrument* instrument = nullptr;
    const ViStatus status = SpaceOf(vi, space, instrument);
    if (status != VI_SUCCESS) {
        return status;
    }
    const AccessError error = SimWrite(*instrument, op, offset, static_cast<int>(sizeof(T) * 8), value);
    return error == AccessError::None ? VI_SUCCESS : VI_ERROR_BERR;
}

// The simulator's own attributes of the bus errors; false for any other.
bool SimBusErrorAttribute(SimInstrument& instrument, ViAttr attribute, void* value) {
    const SimBusErrors errors = SimBusErrorsOf(instrument);
    const char* reason = errors.firstError == AccessError::NoRegister ? "no register"
                         : errors.firstError == AccessError::Width    ? "width"
                                                                      : "";
    switch (attribute) {
    case VISASIM_ATTR_BUS_ERRORS:
        std::memcpy(value, &errors.count, sizeof errors.count);
        return true;
    case VISASIM_ATTR_FIRST_BUS_ERROR_ADDRESS:
        std::memcpy(value, &errors.firstAddress, sizeof errors.firstAddress);
        return true;
    case VISASIM_ATTR_FIRST_BUS_ERROR_OP:
        std::snprintf(static_cast<char*>(value), 256, "%s", errors.firstOp);
        return true;
    case VISASIM_ATTR_FIRST_BUS_ERROR_REASON:
        std::snprintf(static_cast<char*>(value), 256, "%s", reason);
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viOpenDefaultRM(ViSession* manager) {
    try {
        return SimOpenManager(manager);
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viOpen(ViSession manager, const char* name, uint32_t, uint32_t, ViSession* session) {
    try {
        return SimOpen(manager, name, session);
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

ViStatus _VI_FUNC viClose(uint32_t object) {
    return SimClose(object);
}

ViStatus _VI_FUNC viStatusDesc(uint32_t, ViStatus status, char description[256]) {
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

ViStatus _VI_FUNC viGetAttribute(ViSession vi, ViAttr attribute, void* value) {
    SimSession session;
    if (!SimFindSession(vi, session) || session.instrument == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    if (value == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    if (SimBusErrorAttribute(*session.instrument, attribute, value)) {
        return VI_SUCCESS;
    }
    uint32_t answer = 0;
    if (attribute == VI_ATTR_TMO_VALUE) {
        answer = session.timeoutMs;
    } else if (IsMakersLibrary() && attribute == VENDOR_MACRO_ATTR) {
        answer = session.instrument->definition.vendorMacro ? 1 : 0;
    } else {
        return VI_ERROR_NSUP_ATTR;
    }
    std::memcpy(value, &answer, sizeof answer);
    return VI_SUCCESS;
}

ViStatus _VI_FUNC viSetAttribute(ViSession vi, ViAttr attribute, ViAttrState value) {
    if (InstrumentOf(vi) == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    if (attribute == VI_ATTR_TMO_VALUE) {
        if (value > 0xFFFFFFFFu) {
            return VI_ERROR_NSUP_ATTR_STATE;
        }
        return SimSetTimeout(vi, static_cast<uint32_t>(value)) ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
    }
    if (IsMakersLibrary() && attribute == VENDOR_MACRO_ATTR) {
        return VI_ERROR_ATTR_READONLY;
    }
    return VI_ERROR_NSUP_ATTR;
}

void _VI_FUNC viPeek8(ViSession vi, ViAddr address, uint8_t* value) { Peek(vi, address, value, "peek8"); }
void _VI_FUNC viPeek16(ViSession vi, ViAddr address, uint16_t* value) { Peek(vi, address, value, "peek16"); }
void _VI_FUNC viPeek32(ViSession vi, ViAddr address, uint32_t* value) { Peek(vi, address, value, "peek32"); }
void _VI_FUNC viPoke8(ViSession vi, ViAddr address, uint8_t value) { Poke(vi, address, value, "poke8"); }
void _VI_FUNC viPoke16(ViSession vi, ViAddr address, uint16_t value) { Poke(vi, address, value, "poke16"); }
void _VI_FUNC viPoke32(ViSession vi, ViAddr address, uint32_t value) { Poke(vi, address, value, "poke32"); }

ViStatus _VI_FUNC viIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, uint8_t* value) {
    return In(vi, space, offset, value, "in8");
}
ViStatus _VI_FUNC viIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, uint16_t* value) {
    return In(vi, space, offset, value, "in16");
}
ViStatus _VI_FUNC viIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, uint32_t* value) {
    return In(vi, space, offset, value, "in32");
}
ViStatus _VI_FUNC viOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, uint8_t value) {
    return Out(vi, space, offset, value, "out8");
}
ViStatus _VI_FUNC viOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, uint16_t value) {
    return Out(vi, space, offset, value, "out16");
}
ViStatus _VI_FUNC viOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, uint32_t value) {
    return Out(vi, space, offset, value, "out32");
}

// Every window is mapped at address 0, so the address of a register in the
// window is its offset in the space.
ViStatus _VI_FUNC viMapAddress(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize, ViBoolean, ViAddr,
                               ViAddr* address) {
    if (address == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    SimInstrument* instrument = nullptr;
    const ViStatus status = SpaceOf(vi, space, instrument);
    if (status != VI_SUCCESS) {
        return status;
    }
    *address = reinterpret_cast<ViAddr>(offset);
    return VI_SUCCESS;
}

ViStatus _VI_FUNC viUnmapAddress(ViSession vi) {
    return InstrumentOf(vi) != nullptr ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

#if VISASIM_NATIVE_MACRO
ViStatus _VI_FUNC viZTMacro(ViSession vi, const MacroOp* ops, uint32_t count) {
    SimInstrument* instrument = InstrumentOf(vi);
    if (instrument == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    SimTraceMacro(*instrument, count);
    return RunMacroList(ops, count);
}
#endif

}  // extern "C"
