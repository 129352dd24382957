#pragma once
// The trace's lines for events: one when a rule raises an event, one for
// each session it is delivered to (its queue, its handler, or kept for its
// suspended handler), and one for each session that drops it.
//
//   {"us": 812.4, "resource": "VXI0::24::INSTR", "op": "event", "event": "interrupt", "statusId": "0x4C18", "level": 3}
//   {"us": 812.5, "resource": "VXI0::24::INSTR", "op": "deliver", "session": "0x1001", "event": "interrupt", "statusId": "0x4C18", "level": 3, "to": "queue"}
//   {"us": 812.5, "resource": "VXI0::24::INSTR", "op": "drop", "session": "0x1001", "event": "signal", "statusId": "0x11", "reason": "queue full"}

#include <cstdint>
#include <string>

#include "sim/instrument_definition.h"
#include "sim/sim_trace.h"

void TraceEventRaised(SimTrace& trace, uint64_t tenthsUs, const std::string& quotedResource,
                      const EventAction& event);
// `to`: "queue", "handler" or "suspended handler".
void TraceEventDelivered(SimTrace& trace, uint64_t tenthsUs, const std::string& quotedResource, uint32_t session,
                         const EventAction& event, const char* to);
// `reason`: "queue full" or "suspended handler's list full".
void TraceEventDropped(SimTrace& trace, uint64_t tenthsUs, const std::string& quotedResource, uint32_t session,
                       const EventAction& event, const char* reason);
