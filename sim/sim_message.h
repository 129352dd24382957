#pragma once
// A message-based instrument of the DLL: its model and queues on the
// simulator's real clock.

#include <cstdint>

#include "sim/message_session.h"

// The simulator's clock (the trace's and the event timer's), so that a
// delay and a service request fall due on the same time line as the events.
class InstrumentClock : public MessageClock {
public:
    uint64_t Microseconds() override;
};

struct SimMessageInstrument {
    explicit SimMessageInstrument(const MessageDefinition& definition) : instrument(definition, clock) {}
    InstrumentClock clock;  // made before the instrument, which holds it
    MessageInstrument instrument;
};
