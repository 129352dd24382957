/*
 * Writes one trace line for each raise, delivery or drop of an event. The three public functions
 * differ only in the op and the last field: each starts a TraceLine, lets EventFields add the
 * shared part, and hands the line to the trace.
 */
#include "sim/event_trace.h"

#include "sim/trace_line.h"

namespace {

// The line's fields up to the event's: its resource, op and, for a
// delivery or a drop, the session (0 for the line of the raise).
void EventFields(TraceLine& line, const std::string& quotedResource, const char* op, uint32_t session,
                 const EventAction& event) {
    line.Json("resource", quotedResource.c_str()).Text("op", op);
    if (session != 0) {
        line.Hex("session", session);
    }
    // A service request carries neither a status ID nor a level, so its line stops here. A signal
    // gets the status ID alone, an interrupt both.
    if (event.kind == EventKind::ServiceRequest) {
        line.Text("event", "service request");
        return;
    }
    line.Text("event", event.kind == EventKind::Interrupt ? "interrupt" : "signal").Hex("statusId", event.statusId);
    if (event.kind == EventKind::Interrupt) {
        line.Number("level", static_cast<uint64_t>(event.level));
    }
}

}  // namespace

void TraceEventRaised(SimTrace& trace, uint64_t tenthsUs, const std::string& quotedResource,
                      const EventAction& event) {
    TraceLine line(tenthsUs);
    EventFields(line, quotedResource, "event", 0, event);
    trace.Write(line);
}

void TraceEventDelivered(SimTrace& trace, uint64_t tenthsUs, const std::string& quotedResource, uint32_t session,
                         const EventAction& event, const char* to) {
    TraceLine line(tenthsUs);
    EventFields(line, quotedResource, "deliver", session, event);
    // Added after the shared fields, so that deliveries and drops keep the same order up to their
    // last field.
    line.Text("to", to);
    trace.Write(line);
}

void TraceEventDropped(SimTrace& trace, uint64_t tenthsUs, const std::string& quotedResource, uint32_t session,
                       const EventAction& event, const char* reason) {
    TraceLine line(tenthsUs);
    EventFields(line, quotedResource, "drop", session, event);
    line.Text("reason", reason);
    trace.Write(line);
}
