#pragma once
// An access's time on the simulator's clock, read once and only when asked:
// most accesses never read the clock.

#include <cstdint>

#include "sim/register_model.h"
#include "sim/sim_clock.h"

class ClockTime : public AccessTime {
public:
    explicit ClockTime(const SimClock& clock) : clock_(clock) {}
    uint64_t Microseconds() override { return Tenths() / 10; }
    uint64_t Tenths() {
        if (!read_) {
            tenths_ = clock_.TenthsOfMicroseconds();
            read_ = true;
        }
        return tenths_;
    }

private:
    const SimClock& clock_;
    bool read_ = false;
    uint64_t tenths_ = 0;
};
