#pragma once
// The simulator's monotonic clock: the performance counter, read as time
// since an origin.

#include <windows.h>

#include <cstdint>

class SimClock {
public:
    // Starts the clock: its time counts from now.
    void Start() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&origin_);
    }

    // Time since Start() in units of 1/`perSecond` second, rounded down.
    uint64_t Since(uint64_t perSecond) const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        const uint64_t ticks = static_cast<uint64_t>(now.QuadPart - origin_.QuadPart);
        const uint64_t frequency = static_cast<uint64_t>(frequency_.QuadPart);
        // The counter runs at 10 MHz on most systems: a tick is then a unit
        // of the trace's times, and no division is needed (on a 32-bit
        // processor each one is a library call).
        if (frequency == perSecond) {
            return ticks;
        }
        // In two parts, so that a long run does not overflow.
        return ticks / frequency * perSecond + ticks % frequency * perSecond / frequency;
    }
    uint64_t Microseconds() const { return Since(1000000); }
    uint64_t TenthsOfMicroseconds() const { return Since(10000000); }

private:
    LARGE_INTEGER frequency_ = {};
    LARGE_INTEGER origin_ = {};
};
