// Register access: single accesses in each address space, through a mapped
// window (peek and poke), block moves and the mapping of windows.

#include <cstdint>

#include "sim/simulator.h"
#include "sim/visa_locks.h"
#include "visa/visa.h"

namespace {

uint64_t AddressValue(ViAddr address) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
}

template <typename T>
void Peek(ViSession vi, ViAddr address, T* value, const char* op) {
    if (value == nullptr) {
        return;
    }
    SimInstrument* instrument = SimInstrumentOf(vi);
    uint32_t read = 0xFFFFFFFFu;
    if (instrument != nullptr) {
        SimRead(*instrument, op, AddressValue(address), static_cast<int>(sizeof(T) * 8), read);
    }
    *value = static_cast<T>(read);
}

template <typename T>
void Poke(ViSession vi, ViAddr address, T value, const char* op) {
    SimInstrument* instrument = SimInstrumentOf(vi);
    if (instrument != nullptr) {
        SimWrite(*instrument, op, AddressValue(address), static_cast<int>(sizeof(T) * 8), value);
    }
}

// The instrument of `vi` when it has `space` and no other session's lock
// keeps `vi` out; otherwise the status that says why not.
ViStatus SpaceOf(ViSession vi, ViUInt16 space, SimInstrument*& instrument, const char* op) {
    instrument = SimInstrumentOf(vi);
    if (instrument == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    if (instrument->definition.space != space) {
        return VI_ERROR_INV_SPACE;
    }
    return SimCheckAccess(vi, *instrument, op);
}

template <typename T>
ViStatus In(ViSession vi, ViUInt16 space, ViBusAddress offset, T* value, const char* op) {
    if (value == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    SimInstrument* instrument = nullptr;
    const ViStatus status = SpaceOf(vi, space, instrument, op);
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
    const ViStatus status = SpaceOf(vi, space, instrument, op);
    if (status != VI_SUCCESS) {
        return status;
    }
    const AccessError error = SimWrite(*instrument, op, offset, static_cast<int>(sizeof(T) * 8), value);
    return error == AccessError::None ? VI_SUCCESS : VI_ERROR_BERR;
}

}  // namespace

extern "C" {

void _VI_FUNC viPeek8(ViSession vi, ViAddr address, ViPUInt8 value) { Peek(vi, address, value, "peek8"); }
void _VI_FUNC viPeek16(ViSession vi, ViAddr address, ViPUInt16 value) { Peek(vi, address, value, "peek16"); }
void _VI_FUNC viPeek32(ViSession vi, ViAddr address, ViPUInt32 value) { Peek(vi, address, value, "peek32"); }
void _VI_FUNC viPoke8(ViSession vi, ViAddr address, ViUInt8 value) { Poke(vi, address, value, "poke8"); }
void _VI_FUNC viPoke16(ViSession vi, ViAddr address, ViUInt16 value) { Poke(vi, address, value, "poke16"); }
void _VI_FUNC viPoke32(ViSession vi, ViAddr address, ViUInt32 value) { Poke(vi, address, value, "poke32"); }

ViStatus _VI_FUNC viIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt8 value) {
    return In(vi, space, offset, value, "in8");
}
ViStatus _VI_FUNC viIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt16 value) {
    return In(vi, space, offset, value, "in16");
}
ViStatus _VI_FUNC viIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt32 value) {
    return In(vi, space, offset, value, "in32");
}
ViStatus _VI_FUNC viOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 value) {
    return Out(vi, space, offset, value, "out8");
}
ViStatus _VI_FUNC viOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 value) {
    return Out(vi, space, offset, value, "out16");
}
ViStatus _VI_FUNC viOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value) {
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
    const ViStatus status = SpaceOf(vi, space, instrument, "viMapAddress");
    if (status != VI_SUCCESS) {
        return status;
    }
    *address = reinterpret_cast<ViAddr>(offset);
    return VI_SUCCESS;
}

ViStatus _VI_FUNC viUnmapAddress(ViSession vi) {
    return SimInstrumentOf(vi) != nullptr ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

// Not simulated yet. A peek cannot answer a status: it reads all ones, as
// from an address where nothing answers.
void _VI_FUNC viPeek64(ViSession vi, ViAddr, ViPUInt64 val64) {
    SimNotSimulated(vi, "viPeek64");
    if (val64 != nullptr) {
        *val64 = ~static_cast<ViUInt64>(0);
    }
}

void _VI_FUNC viPoke64(ViSession vi, ViAddr, ViUInt64) {
    SimNotSimulated(vi, "viPoke64");
}

ViStatus _VI_FUNC viIn64(ViSession vi, ViUInt16 /*space*/, ViBusAddress /*offset*/, ViPUInt64 /*val64*/) {
    return SimNotSimulated(vi, "viIn64");
}

ViStatus _VI_FUNC viOut64(ViSession vi, ViUInt16 /*space*/, ViBusAddress /*offset*/, ViUInt64 /*val64*/) {
    return SimNotSimulated(vi, "viOut64");
}

ViStatus _VI_FUNC viIn8Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViPUInt8 /*val8*/) {
    return SimNotSimulated(vi, "viIn8Ex");
}

ViStatus _VI_FUNC viOut8Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViUInt8 /*val8*/) {
    return SimNotSimulated(vi, "viOut8Ex");
}

ViStatus _VI_FUNC viIn16Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViPUInt16 /*val16*/) {
    return SimNotSimulated(vi, "viIn16Ex");
}

ViStatus _VI_FUNC viOut16Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViUInt16 /*val16*/) {
    return SimNotSimulated(vi, "viOut16Ex");
}

ViStatus _VI_FUNC viIn32Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViPUInt32 /*val32*/) {
    return SimNotSimulated(vi, "viIn32Ex");
}

ViStatus _VI_FUNC viOut32Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViUInt32 /*val32*/) {
    return SimNotSimulated(vi, "viOut32Ex");
}

ViStatus _VI_FUNC viIn64Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViPUInt64 /*val64*/) {
    return SimNotSimulated(vi, "viIn64Ex");
}

ViStatus _VI_FUNC viOut64Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViUInt64 /*val64*/) {
    return SimNotSimulated(vi, "viOut64Ex");
}

ViStatus _VI_FUNC viMoveIn8(ViSession vi, ViUInt16 /*space*/, ViBusAddress /*offset*/, ViBusSize /*length*/,
                            ViAUInt8 /*buf8*/) {
    return SimNotSimulated(vi, "viMoveIn8");
}

ViStatus _VI_FUNC viMoveOut8(ViSession vi, ViUInt16 /*space*/, ViBusAddress /*offset*/, ViBusSize /*length*/,
                             ViAUInt8 /*buf8*/) {
    return SimNotSimulated(vi, "viMoveOut8");
}

ViStatus _VI_FUNC viMoveIn16(ViSession vi, ViUInt16 /*space*/, ViBusAddress /*offset*/, ViBusSize /*length*/,
                             ViAUInt16 /*buf16*/) {
    return SimNotSimulated(vi, "viMoveIn16");
}

ViStatus _VI_FUNC viMoveOut16(ViSession vi, ViUInt16 /*space*/, ViBusAddress /*offset*/, ViBusSize /*length*/,
                              ViAUInt16 /*buf16*/) {
    return SimNotSimulated(vi, "viMoveOut16");
}

ViStatus _VI_FUNC viMoveIn32(ViSession vi, ViUInt16 /*space*/, ViBusAddress /*offset*/, ViBusSize /*length*/,
                             ViAUInt32 /*buf32*/) {
    return SimNotSimulated(vi, "viMoveIn32");
}

ViStatus _VI_FUNC viMoveOut32(ViSession vi, ViUInt16 /*space*/, ViBusAddress /*offset*/, ViBusSize /*length*/,
                              ViAUInt32 /*buf32*/) {
    return SimNotSimulated(vi, "viMoveOut32");
}

ViStatus _VI_FUNC viMoveIn64(ViSession vi, ViUInt16 /*space*/, ViBusAddress /*offset*/, ViBusSize /*length*/,
                             ViAUInt64 /*buf64*/) {
    return SimNotSimulated(vi, "viMoveIn64");
}

ViStatus _VI_FUNC viMoveOut64(ViSession vi, ViUInt16 /*space*/, ViBusAddress /*offset*/, ViBusSize /*length*/,
                              ViAUInt64 /*buf64*/) {
    return SimNotSimulated(vi, "viMoveOut64");
}

ViStatus _VI_FUNC viMoveIn8Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViBusSize /*length*/,
                              ViAUInt8 /*buf8*/) {
    return SimNotSimulated(vi, "viMoveIn8Ex");
}

ViStatus _VI_FUNC viMoveOut8Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViBusSize /*length*/,
                               ViAUInt8 /*buf8*/) {
    return SimNotSimulated(vi, "viMoveOut8Ex");
}

ViStatus _VI_FUNC viMoveIn16Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViBusSize /*length*/,
                               ViAUInt16 /*buf16*/) {
    return SimNotSimulated(vi, "viMoveIn16Ex");
}

ViStatus _VI_FUNC viMoveOut16Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViBusSize /*length*/,
                                ViAUInt16 /*buf16*/) {
    return SimNotSimulated(vi, "viMoveOut16Ex");
}

ViStatus _VI_FUNC viMoveIn32Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViBusSize /*length*/,
                               ViAUInt32 /*buf32*/) {
    return SimNotSimulated(vi, "viMoveIn32Ex");
}

ViStatus _VI_FUNC viMoveOut32Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViBusSize /*length*/,
                                ViAUInt32 /*buf32*/) {
    return SimNotSimulated(vi, "viMoveOut32Ex");
}

ViStatus _VI_FUNC viMoveIn64Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViBusSize /*length*/,
                               ViAUInt64 /*buf64*/) {
    return SimNotSimulated(vi, "viMoveIn64Ex");
}

ViStatus _VI_FUNC viMoveOut64Ex(ViSession vi, ViUInt16 /*space*/, ViBusAddress64 /*offset*/, ViBusSize /*length*/,
                                ViAUInt64 /*buf64*/) {
    return SimNotSimulated(vi, "viMoveOut64Ex");
}

ViStatus _VI_FUNC viMove(ViSession vi, ViUInt16 /*srcSpace*/, ViBusAddress /*srcOffset*/, ViUInt16 /*srcWidth*/,
                         ViUInt16 /*destSpace*/, ViBusAddress /*destOffset*/, ViUInt16 /*destWidth*/,
                         ViBusSize /*srcLength*/) {
    return SimNotSimulated(vi, "viMove");
}

ViStatus _VI_FUNC viMoveEx(ViSession vi, ViUInt16 /*srcSpace*/, ViBusAddress64 /*srcOffset*/, ViUInt16 /*srcWidth*/,
                           ViUInt16 /*destSpace*/, ViBusAddress64 /*destOffset*/, ViUInt16 /*destWidth*/,
                           ViBusSize /*srcLength*/) {
    return SimNotSimulated(vi, "viMoveEx");
}

ViStatus _VI_FUNC viMapAddressEx(ViSession vi, ViUInt16 /*mapSpace*/, ViBusAddress64 /*mapOffset*/,
                                 ViBusSize /*mapSize*/, ViBoolean /*access*/, ViAddr /*suggested*/,
                                 ViPAddr /*address*/) {
    return SimNotSimulated(vi, "viMapAddressEx");
}

}  // extern "C"
