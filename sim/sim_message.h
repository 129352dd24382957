#pragma once
// A message-based instrument of the DLL: its model and queues on the
// simulator's real clock.

#include <cstdint>

#include "sim/message_session.h"
#include "sim/sim_clock.h"

class InstrumentClock : public MessageClock {
public:
    InstrumentClock() { clock_.Start(); }
    uint64_t Microseconds() override { return clock_.Microseconds(); }

private:
    SimClock clock_;
};

struct SimMessageInstrument {
    explicit SimMessageInstrument(const MessageDefinition& definition) : instrument(definition, clock) {}
    InstrumentClock clock;  // made before the instrument, which holds it
    MessageInstrument instrument;
};
