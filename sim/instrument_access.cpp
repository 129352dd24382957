/*
 * Carries out reads, writes and multi-element moves on a simulated instrument, each wholly under
 * that instrument's lock. An access goes through a bus built over the instrument's two models,
 * then its error is noted, its trace line written, and last the event code told whether it was a
 * write. SimMakeModels has to succeed first: without models an access reports BusError::Nothing
 * and is neither noted nor traced.
 */
#include "sim/instrument_access.h"

#include <cstring>
#include <new>

#include "sim/clock_time.h"
#include "sim/event_sessions.h"
#include "sim/simulator.h"
#include "sim/trace_line.h"

namespace {

// What the trace says of an error; null for none.
const char* ErrorText(BusError error) {
    switch (error) {
    case BusError::Nothing: return "no register";
    case BusError::Width: return "width";
    case BusError::Misaligned: return "misaligned";
    case BusError::ReadOnly: return "read-only";
    default: return nullptr;
    }
}

// Only a width error keeps a kind of its own here; a misaligned or read-only access becomes
// NoRegister, though ErrorText still tells them apart in the trace lines of blocks and moves.
AccessError RegisterError(BusError error) {
    switch (error) {
    case BusError::None: return AccessError::None;
    case BusError::Width: return AccessError::Width;
    default: return AccessError::NoRegister;
    }
}

// Dereferences both models, so callers test Made first, under the instrument's lock.
InstrumentBus BusOf(SimInstrument& instrument) {
    return InstrumentBus(*instrument.model, *instrument.memory.model, instrument.definition.memory.byteOrder);
}

// The most values of a move that its trace line shows.
constexpr size_t kTracedValues = 16;

void TraceAccess(SimInstrument& instrument, const char* op, uint64_t address, const BusAccess& access,
                 ClockTime& time) {
    SimTrace& trace = SimTraceOf();
    if (!trace.enabled()) {
        return;
    }
    // A negative block means that no memory block was met: the line names the register, or has a
    // null name when the address met no register either.
    if (access.block < 0) {
        const char* name = access.registerIndex >= 0
                               ? instrument.quotedRegisters[static_cast<size_t>(access.registerIndex)].c_str()
                               : nullptr;
        trace.Access(time.Tenths(), instrument.quotedResource, op, address, name, access.value,
                     RegisterError(access.error));
        return;
    }
    TraceLine line(time.Tenths());
    line.Json("resource", instrument.quotedResource.c_str()).Text("op", op).Hex("address", address);
    line.Json("memory", instrument.memory.quotedBlocks[static_cast<size_t>(access.block)].c_str());
    line.Hex("value", access.value);
    if (ErrorText(access.error) != nullptr) {
        line.Text("error", ErrorText(access.error));
    }
    trace.Write(line);
}

// ["0x1", "0x2", ...]: the first values of a move, at most kTracedValues.
template <typename T>
void ValueList(const T* values, uint64_t done, char (&list)[kTracedValues * 22 + 3]) {
    // The list's size allows 22 characters a value: two for the separator, three for the opening
    // quote and 0x, sixteen digits and the closing quote. Three more hold the brackets and the
    // terminator, so 16 values need at most 16 * 22 + 3 = 355.
    size_t used = 0;
    list[used++] = '[';
    for (size_t i = 0; i < kTracedValues && i < done; ++i) {
        char digits[16];
        size_t at = sizeof digits;
        uint64_t value = values[i];
        // Digits are filled in from the end of the array, lowest first: 0x1A0 puts 0, A and 1 at
        // indexes 15, 14 and 13. Testing after the first digit makes zero come out as 0x0 and not
        // as a bare prefix.
        do {
            digits[--at] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        if (i > 0) {
            list[used++] = ',';
            list[used++] = ' ';
        }
        // Three bytes copy the quote and 0x without the literal's terminator.
        std::memcpy(list + used, "\"0x", 3);
        used += 3;
        std::memcpy(list + used, digits + at, sizeof digits - at);
        used += sizeof digits - at;
        list[used++] = '"';
    }
    list[used++] = ']';
    list[used] = '\0';
}

template <typename T>
void TraceMove(SimInstrument& instrument, const SimMove& request, size_t count, const T* values,
               const BusMove& move, ClockTime& time) {
    SimTrace& trace = SimTraceOf();
    if (!trace.enabled()) {
        return;
    }
    char list[kTracedValues * 22 + 3];
    // Lists what was done, not what was asked, since a read that stopped early has not filled the
    // later elements. A move of 8 that fails after 3 shows three values, count 8 and done 3.
    ValueList(values, move.done, list);
    TraceLine line(time.Tenths());
    line.Json("resource", instrument.quotedResource.c_str()).Text("op", request.op).Text("space", request.space);
    line.Hex("address", request.address).Number("count", count).Number("increment", request.increment ? 1 : 0);
    line.Json("values", list);
    if (ErrorText(move.error) != nullptr) {
        line.Number("done", move.done).Text("error", ErrorText(move.error));
    }
    trace.Write(line);
}

// A move's bus error is counted at the address of the element that met it.
void NoteMoveError(SimInstrument& instrument, const SimMove& request, size_t elementBytes, const BusMove& move) {
    if (move.error != BusError::None) {
        // With 4-byte elements from 0x100, a move that fails after 3 elements is noted at 0x10C.
        // Without increment all elements share one address, so it is noted at 0x100.
        const uint64_t at = request.increment ? request.address + move.done * elementBytes : request.address;
        SimNoteBusError(instrument, request.op, at, RegisterError(move.error));
    }
}

// Only a session used while its slot was taken anew reaches an instrument
// whose models were never made.
bool Made(const SimInstrument& instrument) {
    return instrument.model != nullptr && instrument.memory.model != nullptr;
}

}  // namespace

bool SimMakeModels(SimInstrument& instrument) {
    if (Made(instrument)) {
        return true;
    }
    try {
        // Both models are built before either is stored, so running out of memory leaves the
        // instrument as it was and the call can be repeated. The instrument's lock is not taken
        // here; the caller has to keep accesses away meanwhile.
        auto memory = std::make_unique<MemoryModel>(instrument.definition.memory);
        auto registers = std::make_unique<RegisterModel>(instrument.definition);
        instrument.memory.model = std::move(memory);
        instrument.model = std::move(registers);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

BusAccess SimRead(SimInstrument& instrument, const char* op, uint64_t address, int width, ByteOrder order) {
    ClockTime time(SimClockOf());
    AcquireSRWLockExclusive(&instrument.lock);
    BusAccess access;
    if (Made(instrument)) {
        access = BusOf(instrument).Read(address, width, order, time);
        // Called after successful accesses too, then with AccessError::None, whereas NoteMoveError
        // calls it only for a failure.
        SimNoteBusError(instrument, op, address, RegisterError(access.error));
        TraceAccess(instrument, op, address, access, time);
        // Runs last and still under the instrument's lock, so the event code must not take that
        // lock again. False marks a read.
        SimEventsAfterAccess(instrument, false);
    } else {
        access.error = BusError::Nothing;
        // The caller still gets a defined value, the mask of the width it asked for.
        access.value = WidthMask(width);
    }
    ReleaseSRWLockExclusive(&instrument.lock);
    return access;
}

BusAccess SimWrite(SimInstrument& instrument, const char* op, uint64_t address, int width, ByteOrder order,
                   uint64_t value) {
    ClockTime time(SimClockOf());
    AcquireSRWLockExclusive(&instrument.lock);
    BusAccess access;
    if (Made(instrument)) {
        // Traced with the value written, not the register's result.
        access = BusOf(instrument).Write(address, width, order, value, time);
        SimNoteBusError(instrument, op, address, RegisterError(access.error));
        TraceAccess(instrument, op, address, access, time);
        SimEventsAfterAccess(instrument, true);
    } else {
        access.error = BusError::Nothing;
    }
    ReleaseSRWLockExclusive(&instrument.lock);
    return access;
}

// T sets the width of each element. The lock is held for the whole move, so no other access made
// through these functions comes between two elements.
template <typename T>
BusMove SimMoveIn(SimInstrument& instrument, const SimMove& request, size_t count, T* values) {
    ClockTime time(SimClockOf());
    AcquireSRWLockExclusive(&instrument.lock);
    BusMove move;
    if (Made(instrument)) {
        move = BusOf(instrument).MoveIn(request.address, request.increment, request.order, count, values, time);
        NoteMoveError(instrument, request, sizeof(T), move);
        TraceMove(instrument, request, count, values, move, time);
        SimEventsAfterAccess(instrument, false);
    } else {
        move.error = BusError::Nothing;
    }
    ReleaseSRWLockExclusive(&instrument.lock);
    return move;
}

template <typename T>
BusMove SimMoveOut(SimInstrument& instrument, const SimMove& request, size_t count, const T* values) {
    ClockTime time(SimClockOf());
    AcquireSRWLockExclusive(&instrument.lock);
    BusMove move;
    if (Made(instrument)) {
        move = BusOf(instrument).MoveOut(request.address, request.increment, request.order, count, values, time);
        // The element size turns the count of finished elements into the failing address.
        NoteMoveError(instrument, request, sizeof(T), move);
        TraceMove(instrument, request, count, values, move, time);
        SimEventsAfterAccess(instrument, true);
    } else {
        move.error = BusError::Nothing;
    }
    ReleaseSRWLockExclusive(&instrument.lock);
    return move;
}

// The templates are defined in this source file, so other files can link only to the element types
// instantiated here: unsigned integers of 8, 16, 32 and 64 bits. Another type needs a line for
// each direction.
template BusMove SimMoveIn(SimInstrument&, const SimMove&, size_t, uint8_t*);
template BusMove SimMoveIn(SimInstrument&, const SimMove&, size_t, uint16_t*);
template BusMove SimMoveIn(SimInstrument&, const SimMove&, size_t, uint32_t*);
template BusMove SimMoveIn(SimInstrument&, const SimMove&, size_t, uint64_t*);
template BusMove SimMoveOut(SimInstrument&, const SimMove&, size_t, const uint8_t*);
template BusMove SimMoveOut(SimInstrument&, const SimMove&, size_t, const uint16_t*);
template BusMove SimMoveOut(SimInstrument&, const SimMove&, size_t, const uint32_t*);
template BusMove SimMoveOut(SimInstrument&, const SimMove&, size_t, const uint64_t*);
