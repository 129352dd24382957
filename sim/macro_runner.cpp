#include "sim/macro_runner.h"

#include <windows.h>

#include "macro/macro_records.h"
#include "sim/sim_clock.h"

namespace {

uint32_t TimeoutOf(ViSession session) {
    uint32_t timeout = 0;
    if (viGetAttribute(session, VI_ATTR_TMO_VALUE, &timeout) < 0) {
        return kDefaultTimeoutMs;
    }
    return timeout;
}

ViStatus Wait16(ViSession session, const MacroOp& op) {
    const uint16_t mask = static_cast<uint16_t>(op.data);
    const uint16_t pattern = static_cast<uint16_t>(op.data2);
    uint16_t value = 0;
    viPeek16(session, RegisterAddress(op), &value);
    if ((value & mask) == pattern) {
        return VI_SUCCESS_SYNC;
    }
    const uint32_t timeout = TimeoutOf(session);
    SimClock clock;
    clock.Start();
    for (;;) {
        if (timeout != VI_TMO_INFINITE && clock.Since(1000) >= timeout) {
            return VI_ERROR_TMO;
        }
        viPeek16(session, RegisterAddress(op), &value);
        if ((value & mask) == pattern) {
            return VI_SUCCESS_SYNC;
        }
    }
}

}  // namespace

ViStatus RunMacroList(const MacroOp* ops, uint32_t count) {
    if (count <= 1) {
        return VI_SUCCESS_SYNC;
    }
    if (ops == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    if (kViAddrNarrowerThanRecordAddress && !EveryAddressFits(ops, count)) {
        return VI_ERROR_INV_OFFSET;
    }
    for (uint32_t i = 1; i < count; ++i) {
        const MacroOp& op = ops[i];
        const ViSession session = ops[0].data;
        if (kViAddrNarrowerThanRecordAddress && !AddressFits(op)) {
            return VI_ERROR_INV_OFFSET;  // an earlier read into the list widened it
        }
        switch (op.opcode) {
        case MACRO_OP_DELAY:
            Sleep(op.data / 1000);
            break;
        case MACRO_OP_WAIT16:
            if (Wait16(session, op) != VI_SUCCESS_SYNC) {
                return VI_ERROR_TMO;
            }
            break;
        case MACRO_OP_POKE8: viPoke8(session, RegisterAddress(op), static_cast<uint8_t>(op.data)); break;
        case MACRO_OP_POKE16: viPoke16(session, RegisterAddress(op), static_cast<uint16_t>(op.data)); break;
        case MACRO_OP_POKE32: viPoke32(session, RegisterAddress(op), op.data); break;
        case MACRO_OP_MODIFY16: {
            uint16_t value = 0;
            viPeek16(session, RegisterAddress(op), &value);
            viPoke16(session, RegisterAddress(op), static_cast<uint16_t>((value & op.data) | op.data2));
            break;
        }
        case MACRO_OP_PEEK8: {
            uint8_t scratch = 0;
            viPeek8(session, RegisterAddress(op), ReadDestination(op, scratch));
            break;
        }
        case MACRO_OP_PEEK16: {
            uint16_t scratch = 0;
            viPeek16(session, RegisterAddress(op), ReadDestination(op, scratch));
            break;
        }
        case MACRO_OP_PEEK32: {
            ViUInt32 scratch = 0;
            viPeek32(session, RegisterAddress(op), ReadDestination(op, scratch));
            break;
        }
        default:
            break;  // unknown opcodes are passed over
        }
    }
    return VI_SUCCESS_SYNC;
}
