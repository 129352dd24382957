#include "macro/macro_interpreter.h"

#include <windows.h>

#include "macro/macro_records.h"
#include "macro/visa_binding.h"

namespace {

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
            Peek<ViUInt8>(visa.viPeek8, ops[0].data, op);
            break;
        case MACRO_OP_PEEK16:
            Peek<ViUInt16>(visa.viPeek16, ops[0].data, op);
            break;
        case MACRO_OP_PEEK32:
            Peek<ViUInt32>(visa.viPeek32, ops[0].data, op);
            break;
        default:
            // Unknown opcodes are passed over.
            break;
        }
    }
    return VI_SUCCESS_SYNC;
}
