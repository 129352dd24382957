#pragma once
// One instrument as its bus sees it: each address reaches a memory block or a
// register, or nothing (a bus error). Single accesses and moves of many
// elements go through here; a move walks consecutive elements, or accesses
// one address again and again (a FIFO). It knows nothing of files, sessions
// or VISA.
//
// Values are handed over in the order an access asks for. A block's bytes are
// in the bus's order, and an access in the other order sees each element's
// bytes turned round; a register holds its value as the bus's order presents
// it, and the other order sees that value's bytes turned round likewise.

#include <cstddef>
#include <cstdint>

#include "sim/instrument_definition.h"
#include "sim/memory_model.h"
#include "sim/register_model.h"

enum class BusError {
    None,
    Nothing,     // no register or block there
    Width,       // a register there, of another width
    Misaligned,  // a block there, and the address off the access's grid
    ReadOnly,    // a write to a read-only block
};

// What one access reached.
struct BusAccess {
    BusError error = BusError::None;
    int registerIndex = -1;  // the register reached, -1 when none
    int block = -1;          // the memory block reached, -1 when none
    uint64_t value = 0;      // read: the value (all ones of the width on an error); write: the value written
};

struct BusMove {
    BusError error = BusError::None;
    uint64_t done = 0;        // elements moved before the error, all of them without one
    int registerIndex = -1;   // of the first element, -1 when it was no register
    int block = -1;           // likewise for a block
};

// A view of an instrument's two models, made for each access: the models
// live as long as the instrument, the view no longer than its access.
class InstrumentBus {
public:
    InstrumentBus(RegisterModel& registers, MemoryModel& memory, ByteOrder busOrder)
        : registers_(registers), memory_(memory), busOrder_(busOrder) {}

    BusAccess Read(uint64_t address, int width, ByteOrder order, AccessTime& time);
    BusAccess Write(uint64_t address, int width, ByteOrder order, uint64_t value, AccessTime& time);

    // `count` elements of T (uint8_t to uint64_t) from `address`, or to it;
    // `increment` false accesses `address` every time. Stops at the first
    // element that meets an error.
    template <typename T>
    BusMove MoveIn(uint64_t address, bool increment, ByteOrder order, size_t count, T* values, AccessTime& time);
    template <typename T>
    BusMove MoveOut(uint64_t address, bool increment, ByteOrder order, size_t count, const T* values,
                    AccessTime& time);

    ByteOrder busOrder() const { return busOrder_; }

private:
    uint64_t Ordered(uint64_t value, int width, ByteOrder order) const;
    // A move of elements of one block from `address`: how many it took, and the error that stopped it.
    template <typename T>
    BusMove BlockRunIn(int block, uint64_t address, ByteOrder order, size_t count, T* values);
    template <typename T>
    BusMove RepeatedRegisterIn(uint64_t address, ByteOrder order, size_t count, T* values, AccessTime& time);
    template <typename T>
    BusMove BlockRunOut(int block, uint64_t address, ByteOrder order, size_t count, const T* values);

    RegisterModel& registers_;
    MemoryModel& memory_;
    ByteOrder busOrder_;
};
