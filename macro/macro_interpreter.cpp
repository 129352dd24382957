#include "macro/macro_interpreter.h"

#include <windows.h>

#include "macro/visa_binding.h"

namespace {

// VISA's own default time-out, used when the session cannot tell its own.
constexpr uint32_t kDefaultTimeoutMs = 2000;

// Whether the record reaches a register: every known opcode but the pause.
bool IsRegisterAccess(uint16_t opcode) {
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

// False for an access whose address this process's ViAddr cannot hold: cut
// to its low part it would reach another register. The address is tested
// first: it is nearly always narrow enough, whatever the opcode.
bool AddressFits(const MacroOp& op) {
    return (op.address >> 32) == 0 || !IsRegisterAccess(op.opcode);
}

// The usual list has no address above 32 bits at all, which one pass over
// the high halves shows; only a list that has one is looked at record by
// record.
bool EveryAddressFits(const MacroOp* ops, uint32_t count) {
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

ViAddr RegisterAddress(const MacroOp& op) {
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

uint32_t SessionTimeoutMs(const VisaBinding& visa, ViSession session) {
    uint32_t timeout = 0;
    if (visa.viGetAttribute(session, VI_ATTR_TMO_VALUE, &timeout) < 0) {
        return kDefaultTimeoutMs;
    }
    return timeout;
}

// Polls the register until (v & mask) == pattern. The first read that already
// matches ends the wait without asking for the time-out; otherwise the wait
// is bounded by the session's time-out.
ViStatus Wait16(const VisaBinding& visa, const MacroOp* ops, const MacroOp& op) {
    const uint16_t mask = static_cast<uint16_t>(op.data);
    const uint16_t pattern = static_cast<uint16_t>(op.data2);
    uint16_t value = 0;
    visa.viPeek16(ops[0].data, RegisterAddress(op), &value);
    if ((value & mask) == pattern) {
        return VI_SUCCESS_SYNC;
    }
    const uint32_t timeout = SessionTimeoutMs(visa, ops[0].data);
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (timeout != VI_TMO_INFINITE && GetTickCount64() - start >= timeout) {
            return VI_ERROR_TMO;
        }
        visa.viPeek16(ops[0].data, RegisterAddress(op), &value);
        if ((value & mask) == pattern) {
            return VI_SUCCESS_SYNC;
        }
    }
}

void Modify16(const VisaBinding& visa, const MacroOp* ops, const MacroOp& op) {
    uint16_t value = 0;
    visa.viPeek16(ops[0].data, RegisterAddress(op), &value);
    const uint16_t written = static_cast<uint16_t>((value & op.data) | op.data2);
    visa.viPoke16(ops[0].data, RegisterAddress(op), written);
}

// Reads into the record's destination, or into a scratch value when it has
// none.
template <typename T, typename PeekFunction>
void Peek(PeekFunction peek, ViSession session, const MacroOp& op) {
    T scratch = 0;
    peek(session, RegisterAddress(op), ReadDestination(op, scratch));
}

}  // namespace

ViStatus ExecuteMacroList(const MacroOp* ops, uint32_t count) {
    const VisaBinding& visa = GetVisaBinding();
    // Where ViAddr is narrower than a record's address, a list that holds an
    // address the VISA library cannot take is refused before any access.
    if (kViAddrNarrowerThanRecordAddress && !EveryAddressFits(ops, count)) {
        return VI_ERROR_INV_OFFSET;
    }
    // Each record's fields, and the header's session, are read when the
    // record runs: an earlier read may have changed them.
    for (uint32_t i = 1; i < count; ++i) {
        const MacroOp& op = ops[i];
        // A read into the list itself can widen a later record's address
        // after the check above: such a record stops the list.
        if (kViAddrNarrowerThanRecordAddress && !AddressFits(op)) {
            return VI_ERROR_INV_OFFSET;
        }
        switch (op.opcode) {
        case MACRO_OP_DELAY:
            Sleep(op.data / 1000);
            break;
        case MACRO_OP_WAIT16:
            if (Wait16(visa, ops, op) != VI_SUCCESS_SYNC) {
                return VI_ERROR_TMO;
            }
            break;
        case MACRO_OP_POKE8:
            visa.viPoke8(ops[0].data, RegisterAddress(op), static_cast<uint8_t>(op.data));
            break;
        case MACRO_OP_POKE16:
            visa.viPoke16(ops[0].data, RegisterAddress(op), static_cast<uint16_t>(op.data));
            break;
        case MACRO_OP_POKE32:
            visa.viPoke32(ops[0].data, RegisterAddress(op), op.data);
            break;
        case MACRO_OP_MODIFY16:
            Modify16(visa, ops, op);
            break;
        case MACRO_OP_PEEK8:
            Peek<uint8_t>(visa.viPeek8, ops[0].data, op);
            break;
        case MACRO_OP_PEEK16:
            Peek<uint16_t>(visa.viPeek16, ops[0].data, op);
            break;
        case MACRO_OP_PEEK32:
            Peek<uint32_t>(visa.viPeek32, ops[0].data, op);
            break;
        default:
            // Unknown opcodes are passed over.
            break;
        }
    }
    return VI_SUCCESS_SYNC;
}
