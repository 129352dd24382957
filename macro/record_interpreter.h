#pragma once
// The one interpreter of a register macro's records, which both the DLL's
// software path and the simulator's native macro function run, so that the
// two cannot drift apart. Each gives it a bus: the accesses, the session's
// time-out and a clock for the wait, as a type of its own whose calls the
// compiler inlines (the DLL's path has a cost target of its own).
//
// A bus has:
//   void Peek8(ViSession, ViAddr, uint8_t*);   Peek16 alike, Peek32 with a ViUInt32*
//   void Poke8(ViSession, ViAddr, uint8_t);    Poke16, Poke32 alike
//   uint32_t TimeoutMs(ViSession);   // the session's time-out; kDefaultTimeoutMs when it cannot tell
//   uint64_t Milliseconds();         // a monotonic clock, for the wait only
//
// Records 1 to count-1 run in list order on the session held in the
// header's `data`, each record's fields (and the header's session) read
// when it runs: an earlier read into the list may have changed them.
// Unknown opcodes are passed over. The result is VI_SUCCESS_SYNC, or
// VI_ERROR_TMO when a wait gave up (the records after it do not run). In a
// process whose ViAddr is narrower than a record's address, a list holding
// an address that does not fit is refused whole, nothing accessed, with
// VI_ERROR_INV_OFFSET; a read into the list that widens a later address
// stops the list at that record with the same status.

#include <windows.h>

#include <cstdint>

#include "macro/macro_records.h"

namespace macro_records {

// Polls until (value & mask) == pattern. The first read that already
// matches ends the wait without asking for the time-out; otherwise the wait
// is bounded by the session's time-out on the bus's clock.
template <typename Bus>
bool Wait16(Bus& bus, ViSession session, const MacroOp& op) {
    const uint16_t mask = static_cast<uint16_t>(op.data);
    const uint16_t pattern = static_cast<uint16_t>(op.data2);
    uint16_t value = 0;
    bus.Peek16(session, RegisterAddress(op), &value);
    if ((value & mask) == pattern) {
        return true;
    }
    const uint32_t timeout = bus.TimeoutMs(session);
    const uint64_t start = bus.Milliseconds();
    for (;;) {
        if (timeout != VI_TMO_INFINITE && bus.Milliseconds() - start >= timeout) {
            return false;
        }
        bus.Peek16(session, RegisterAddress(op), &value);
        if ((value & mask) == pattern) {
            return true;
        }
    }
}

template <typename Bus>
void Modify16(Bus& bus, ViSession session, const MacroOp& op) {
    uint16_t value = 0;
    bus.Peek16(session, RegisterAddress(op), &value);
    bus.Poke16(session, RegisterAddress(op), static_cast<uint16_t>((value & op.data) | op.data2));
}

}  // namespace macro_records

template <typename Bus>
ViStatus InterpretMacroRecords(Bus& bus, const MacroOp* ops, uint32_t count) {
    using namespace macro_records;
    if (kViAddrNarrowerThanRecordAddress && !EveryAddressFits(ops, count)) {
        return VI_ERROR_INV_OFFSET;
    }
    for (uint32_t i = 1; i < count; ++i) {
        const MacroOp& op = ops[i];
        const ViSession session = ops[0].data;
        if (kViAddrNarrowerThanRecordAddress && !AddressFits(op)) {
            return VI_ERROR_INV_OFFSET;
        }
        switch (op.opcode) {
        case MACRO_OP_DELAY:
            Sleep(op.data / 1000);
            break;
        case MACRO_OP_WAIT16:
            if (!Wait16(bus, session, op)) {
                return VI_ERROR_TMO;
            }
            break;
        case MACRO_OP_POKE8:
            bus.Poke8(session, RegisterAddress(op), static_cast<uint8_t>(op.data));
            break;
        case MACRO_OP_POKE16:
            bus.Poke16(session, RegisterAddress(op), static_cast<uint16_t>(op.data));
            break;
        case MACRO_OP_POKE32:
            bus.Poke32(session, RegisterAddress(op), op.data);
            break;
        case MACRO_OP_MODIFY16:
            Modify16(bus, session, op);
            break;
        case MACRO_OP_PEEK8: {
            uint8_t scratch = 0;
            bus.Peek8(session, RegisterAddress(op), ReadDestination(op, scratch));
            break;
        }
        case MACRO_OP_PEEK16: {
            uint16_t scratch = 0;
            bus.Peek16(session, RegisterAddress(op), ReadDestination(op, scratch));
            break;
        }
        case MACRO_OP_PEEK32: {
            ViUInt32 scratch = 0;  // the VISA type: unsigned long on x86
            bus.Peek32(session, RegisterAddress(op), ReadDestination(op, scratch));
            break;
        }
        default:
            break;
        }
    }
    return VI_SUCCESS_SYNC;
}
