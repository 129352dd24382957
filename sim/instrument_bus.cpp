#include "sim/instrument_bus.h"

#include <algorithm>

namespace {

BusError FromRegister(AccessError error) {
    switch (error) {
    case AccessError::NoRegister: return BusError::Nothing;
    case AccessError::Width: return BusError::Width;
    default: return BusError::None;
    }
}

BusError FromMemory(MemoryError error) {
    switch (error) {
    case MemoryError::NoBlock: return BusError::Nothing;
    case MemoryError::Misaligned: return BusError::Misaligned;
    case MemoryError::ReadOnly: return BusError::ReadOnly;
    default: return BusError::None;
    }
}

uint64_t SwappedBytes(uint64_t v) {
    uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) {
        swapped = (swapped << 8) | ((v >> (8 * i)) & 0xFF);
    }
    return swapped;
}

// Whether the element after the one at `address` lies beyond the end of the
// 64-bit space.
template <typename T>
bool LastOfTheSpace(uint64_t address) {
    return address > UINT64_MAX - sizeof(T);
}

}  // namespace

uint64_t InstrumentBus::Ordered(uint64_t value, int width, ByteOrder order) const {
    if (order == busOrder_ || width == 8) {
        return value;
    }
    return SwappedBytes(value) >> (64 - width);
}

BusAccess InstrumentBus::Read(uint64_t address, int width, ByteOrder order, AccessTime& time) {
    BusAccess access;
    access.block = memory_.BlockAt(address);
    if (access.block >= 0) {
        access.error = FromMemory(memory_.Read(address, width, order, access.value));
        if (access.error != BusError::None) {
            access.value = WidthMask(width);
        }
        return access;
    }
    const AccessResult result = registers_.Read(address, width, time);
    access.registerIndex = result.registerIndex;
    access.error = FromRegister(result.error);
    access.value = access.error == BusError::None ? Ordered(result.value, width, order) : result.value;
    return access;
}

BusAccess InstrumentBus::Write(uint64_t address, int width, ByteOrder order, uint64_t value, AccessTime& time) {
    BusAccess access;
    access.value = value;
    access.block = memory_.BlockAt(address);
    if (access.block >= 0) {
        access.error = FromMemory(memory_.Write(address, width, order, value));
        return access;
    }
    const AccessResult result = registers_.Write(address, width, Ordered(value, width, order), time);
    access.registerIndex = result.registerIndex;
    access.error = FromRegister(result.error);
    return access;
}

template <typename T>
BusMove InstrumentBus::BlockRunIn(int block, uint64_t address, ByteOrder order, size_t count, T* values) {
    BusMove run;
    uint64_t held = 0;
    run.error = FromMemory(memory_.Run(block, address, static_cast<int>(sizeof(T) * 8), count, held));
    if (run.error == BusError::None) {
        memory_.ReadRun(block, address, order, static_cast<size_t>(held), values);
        run.done = held;
    }
    return run;
}

template <typename T>
BusMove InstrumentBus::BlockRunOut(int block, uint64_t address, ByteOrder order, size_t count, const T* values) {
    BusMove run;
    uint64_t held = 0;
    run.error = FromMemory(memory_.Run(block, address, static_cast<int>(sizeof(T) * 8), count, held));
    if (run.error == BusError::None) {
        run.error = FromMemory(memory_.WriteRun(block, address, order, static_cast<size_t>(held), values));
        run.done = run.error == BusError::None ? held : 0;
    }
    return run;
}

// A FIFO drains: the register is found by the first read, the rest take
// its next values at the same time.
template <typename T>
BusMove InstrumentBus::RepeatedRegisterIn(uint64_t address, ByteOrder order, size_t count, T* values,
                                          AccessTime& time) {
    const int width = static_cast<int>(sizeof(T) * 8);
    BusMove move;
    const AccessResult first = registers_.Read(address, width, time);
    move.registerIndex = first.registerIndex;
    move.error = FromRegister(first.error);
    if (move.error != BusError::None) {
        return move;
    }
    values[0] = static_cast<T>(Ordered(first.value, width, order));
    const size_t index = static_cast<size_t>(first.registerIndex);
    for (size_t i = 1; i < count; ++i) {
        values[i] = static_cast<T>(Ordered(registers_.ReadAgain(index), width, order));
    }
    move.done = count;
    return move;
}

template <typename T>
BusMove InstrumentBus::MoveIn(uint64_t address, bool increment, ByteOrder order, size_t count, T* values,
                              AccessTime& time) {
    const int width = static_cast<int>(sizeof(T) * 8);
    BusMove move;
    if (count == 0) {
        return move;
    }
    move.block = memory_.BlockAt(address);
    if (!increment && move.block >= 0) {
        // A block's bytes do not change while it is read: one read answers every element.
        uint64_t value = 0;
        move.error = FromMemory(memory_.Read(address, width, order, value));
        if (move.error == BusError::None) {
            std::fill(values, values + count, static_cast<T>(value));
            move.done = count;
        }
        return move;
    }
    if (!increment) {
        return RepeatedRegisterIn(address, order, count, values, time);
    }
    uint64_t at = address;
    size_t done = 0;
    while (done < count) {
        const int block = done == 0 ? move.block : memory_.BlockAt(at);
        if (block >= 0) {
            const BusMove run = BlockRunIn(block, at, order, count - done, values + done);
            const uint64_t next = at + run.done * sizeof(T);
            done += static_cast<size_t>(run.done);
            move.error = run.error == BusError::None && done < count && next < at ? BusError::Nothing : run.error;
            at = next;
        } else {
            const AccessResult result = registers_.Read(at, width, time);
            if (done == 0) {
                move.registerIndex = result.registerIndex;
            }
            move.error = FromRegister(result.error);
            if (move.error == BusError::None) {
                values[done++] = static_cast<T>(Ordered(result.value, width, order));
                if (increment && done < count && LastOfTheSpace<T>(at)) {
                    move.error = BusError::Nothing;
                }
                at += increment ? sizeof(T) : 0;
            }
        }
        if (move.error != BusError::None) {
            break;
        }
    }
    move.done = done;
    return move;
}

template <typename T>
BusMove InstrumentBus::MoveOut(uint64_t address, bool increment, ByteOrder order, size_t count, const T* values,
                               AccessTime& time) {
    const int width = static_cast<int>(sizeof(T) * 8);
    BusMove move;
    if (count == 0) {
        return move;
    }
    move.block = memory_.BlockAt(address);
    if (!increment && move.block >= 0) {
        // Each write to one address of a block replaces the one before: the last one stays.
        if (count > 0) {
            move.error = FromMemory(memory_.Write(address, width, order, values[count - 1]));
        }
        move.done = move.error == BusError::None ? count : 0;
        return move;
    }
    uint64_t at = address;
    size_t done = 0;
    while (done < count) {
        const int block = done == 0 ? move.block : memory_.BlockAt(at);
        if (block >= 0) {
            const BusMove run = BlockRunOut(block, at, order, count - done, values + done);
            const uint64_t next = at + run.done * sizeof(T);
            done += static_cast<size_t>(run.done);
            move.error = run.error == BusError::None && done < count && next < at ? BusError::Nothing : run.error;
            at = next;
        } else {
            const AccessResult result = registers_.Write(at, width, Ordered(values[done], width, order), time);
            if (done == 0) {
                move.registerIndex = result.registerIndex;
            }
            move.error = FromRegister(result.error);
            if (move.error == BusError::None) {
                ++done;
                if (increment && done < count && LastOfTheSpace<T>(at)) {
                    move.error = BusError::Nothing;
                }
                at += increment ? sizeof(T) : 0;
            }
        }
        if (move.error != BusError::None) {
            break;
        }
    }
    move.done = done;
    return move;
}

template BusMove InstrumentBus::MoveIn(uint64_t, bool, ByteOrder, size_t, uint8_t*, AccessTime&);
template BusMove InstrumentBus::MoveIn(uint64_t, bool, ByteOrder, size_t, uint16_t*, AccessTime&);
template BusMove InstrumentBus::MoveIn(uint64_t, bool, ByteOrder, size_t, uint32_t*, AccessTime&);
template BusMove InstrumentBus::MoveIn(uint64_t, bool, ByteOrder, size_t, uint64_t*, AccessTime&);
template BusMove InstrumentBus::MoveOut(uint64_t, bool, ByteOrder, size_t, const uint8_t*, AccessTime&);
template BusMove InstrumentBus::MoveOut(uint64_t, bool, ByteOrder, size_t, const uint16_t*, AccessTime&);
template BusMove InstrumentBus::MoveOut(uint64_t, bool, ByteOrder, size_t, const uint32_t*, AccessTime&);
template BusMove InstrumentBus::MoveOut(uint64_t, bool, ByteOrder, size_t, const uint64_t*, AccessTime&);
