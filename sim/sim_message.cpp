#include "sim/sim_message.h"

#include "sim/simulator.h"

uint64_t InstrumentClock::Microseconds() {
    return SimClockTenths() / 10;
}
