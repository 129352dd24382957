#pragma once
// How a register macro's records are read, the same wherever a list runs:
// in the DLL's interpreter and in the simulator's native macro function.

#include <cstdint>

#include "macro/visa_functions.h"

// VISA's own default time-out, used when the session cannot tell its own.
constexpr uint32_t kDefaultTimeoutMs = 2000;

// Whether the record reaches a register: every known opcode but the pause.
inline bool IsRegisterAccess(uint16_t opcode) {
    switch (opcode) {
    case MACRO_OP_WAIT16:
    case MACRO_OP_POKE8:
    case MACRO_OP_POKE16:
    case MACRO_OP_POKE32:
    case MACRO_OP_MODIFY16:
    case MACRO_OP_PEEK8:
    case MACRO_OP_PEEK16:
    case MACRO_OP_PEEK32:
        return true;
    default:
        return false;
    }
}

static_assert(!kViAddrNarrowerThanRecordAddress || sizeof(ViAddr) == 4,
              "a ViAddr narrower than a record's address is 32 bits wide");

// False for an access whose address a 32-bit ViAddr cannot hold: cut to its
// low part it would reach another register. Callers ask only where ViAddr is
// narrower than the record's address. The address is tested first: it is
// nearly always narrow enough, whatever the opcode.
inline bool AddressFits(const MacroOp& op) {
    return (op.address >> 32) == 0 || !IsRegisterAccess(op.opcode);
}

// The usual list has no address above 32 bits at all, which one pass over
// the high halves shows; only a list that has one is looked at record by
// record.
inline bool EveryAddressFits(const MacroOp* ops, uint32_t count) {
    uint64_t high = 0;
    for (uint32_t i = 1; i < count; ++i) {
        high |= ops[i].address >> 32;
    }
    if (high == 0) {
        return true;
    }
    for (uint32_t i = 1; i < count; ++i) {
        if (!AddressFits(ops[i])) {
            return false;
        }
    }
    return true;
}

inline ViAddr RegisterAddress(const MacroOp& op) {
    return reinterpret_cast<ViAddr>(static_cast<uintptr_t>(op.address));
}

// A read's destination is the 32-bit `data` taken as an address in this
// process. A destination of 0 still gets the read, into a scratch value.
template <typename T>
T* ReadDestination(const MacroOp& op, T& scratch) {
    if (op.data == 0) {
        return &scratch;
    }
    return reinterpret_cast<T*>(static_cast<uintptr_t>(op.data));
}
