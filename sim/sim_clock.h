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
        // In two parts, so that a long run does not overflow.
        return ticks / frequency * perSecond + ticks % frequency * perSecond / frequency;
    }
    uint64_t Microseconds() const { return Since(1000000); }
    uint64_t TenthsOfMicroseconds() const { return Since(10000000); }

private:
    LARGE_INTEGER frequency_ = {};
    LARGE_INTEGER origin_ = {};
};
