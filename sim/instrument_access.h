#pragma once
// Accesses of an instrument's bus from the VISA functions: each one under
// the instrument's lock, at one time on the simulator's clock, and traced
// when the trace is on (a move as one line).

#include <cstddef>
#include <cstdint>

#include "sim/instrument_bus.h"

struct SimInstrument;

// Makes the instrument's register and memory models unless they were made
// before; false, with neither made, when its memory cannot be had. Called
// under the instrument's lock.
bool SimMakeModels(SimInstrument& instrument);

// One access, traced under `op` ("peek16"). A read answers all ones of its
// width on an error.
BusAccess SimRead(SimInstrument& instrument, const char* op, uint64_t address, int width, ByteOrder order);
BusAccess SimWrite(SimInstrument& instrument, const char* op, uint64_t address, int width, ByteOrder order,
                   uint64_t value);

struct SimMove {
    const char* op;     // "moveIn32"
    const char* space;  // "A24"
    uint64_t address;
    bool increment;     // false: every element at `address`
    ByteOrder order;
};

// `count` elements of T (uint8_t to uint64_t) in or out; the move stops at
// the first element that meets an error.
template <typename T>
BusMove SimMoveIn(SimInstrument& instrument, const SimMove& move, size_t count, T* values);
template <typename T>
BusMove SimMoveOut(SimInstrument& instrument, const SimMove& move, size_t count, const T* values);
