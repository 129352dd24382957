#include "sim/event_trace.h"

#include <cstdio>

namespace {

constexpr size_t kLineBytes = 512;

const char* KindName(EventKind kind) {
    return kind == EventKind::Interrupt ? "interrupt" : "signal";
}

// The fields of the event: its kind, status/ID and, for an interrupt, level.
int EventFields(char* text, size_t size, const EventAction& event) {
    if (event.kind == EventKind::Interrupt) {
        return std::snprintf(text, size, "\"event\": \"interrupt\", \"statusId\": \"0x%X\", \"level\": %d",
                             static_cast<unsigned>(event.statusId), event.level);
    }
    return std::snprintf(text, size, "\"event\": \"%s\", \"statusId\": \"0x%X\"", KindName(event.kind),
                         static_cast<unsigned>(event.statusId));
}

// `session` 0 for the line of the raise, which names none; `tail` is the
// last field, or empty.
void Line(SimTrace& trace, uint64_t tenthsUs, const std::string& quotedResource, const char* op, uint32_t session,
          const EventAction& event, const char* tail) {
    char fields[160];
    if (EventFields(fields, sizeof fields, event) <= 0) {
        return;
    }
    char sessionField[32] = "";
    if (session != 0) {
        std::snprintf(sessionField, sizeof sessionField, ", \"session\": %u", static_cast<unsigned>(session));
    }
    char line[kLineBytes];
    const int length = std::snprintf(line, sizeof line, "{\"us\": %llu.%u, \"resource\": %s, \"op\": \"%s\"%s, %s%s}\n",
                                     static_cast<unsigned long long>(tenthsUs / 10),
                                     static_cast<unsigned>(tenthsUs % 10), quotedResource.c_str(), op, sessionField,
                                     fields, tail);
    if (length > 0 && static_cast<size_t>(length) < sizeof line) {
        trace.WriteLine(line, length);
    }
}

}  // namespace

void TraceEventRaised(SimTrace& trace, uint64_t tenthsUs, const std::string& quotedResource,
                      const EventAction& event) {
    Line(trace, tenthsUs, quotedResource, "event", 0, event, "");
}

void TraceEventDelivered(SimTrace& trace, uint64_t tenthsUs, const std::string& quotedResource, uint32_t session,
                         const EventAction& event, const char* to) {
    char tail[64];
    std::snprintf(tail, sizeof tail, ", \"to\": \"%s\"", to);
    Line(trace, tenthsUs, quotedResource, "deliver", session, event, tail);
}

void TraceEventDropped(SimTrace& trace, uint64_t tenthsUs, const std::string& quotedResource, uint32_t session,
                       const EventAction& event, const char* reason) {
    char tail[64];
    std::snprintf(tail, sizeof tail, ", \"reason\": \"%s\"", reason);
    Line(trace, tenthsUs, quotedResource, "drop", session, event, tail);
}
