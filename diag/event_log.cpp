#include "diag/event_log.h"

#include <cstdarg>
#include <cstdio>

#include "common/last_error_keeper.h"

namespace {

// The audit types and every other value are written as information.
WORD EventTypeOf(EventSeverity severity) {
    switch (severity) {
    case EVENT_SEVERITY_ERROR: return EVENTLOG_ERROR_TYPE;
    case EVENT_SEVERITY_WARNING: return EVENTLOG_WARNING_TYPE;
    default: return EVENTLOG_INFORMATION_TYPE;
    }
}

// Formats into a buffer in this frame, so that no heap memory is needed, and
// logs the message, cut to its first EVENT_LOG_MESSAGE_CHARS characters when
// it is longer. A failed formatting leaves nothing sound to log. A missing
// source drops the message as a source that cannot be opened does: the
// result is still the formatter's.
int ReportFormatted(const char* sourceName, EventSeverity severity, const char* format, va_list args) {
    LastErrorKeeper keeper;
    if (format == nullptr) {
        return -1;
    }
    char message[EVENT_LOG_MESSAGE_CHARS + 1];
    const int length = std::vsnprintf(message, sizeof message, format, args);
    if (length < 0) {
        return -1;
    }
    message[EVENT_LOG_MESSAGE_CHARS] = '\0';
    ReportEventLog(sourceName, severity, message);
    return length <= EVENT_LOG_MESSAGE_CHARS ? length : -1;
}

}  // namespace

extern "C" void ReportEventLog(const char* sourceName, EventSeverity severity, const char* message) {
    const WORD type = EventTypeOf(severity);
    LastErrorKeeper keeper;
    if (sourceName == nullptr || message == nullptr) {
        return;
    }
    HANDLE source = RegisterEventSourceA(nullptr, sourceName);
    if (source == nullptr) {
        return;
    }
    const char* strings[1] = {message};
    // A write that fails drops the message: logging reports nothing.
    ReportEventA(source, type, 0, EVENT_LOG_MESSAGE_ID, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}

extern "C" int ReportEventLogF(const char* sourceName, EventSeverity severity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = ReportFormatted(sourceName, severity, format, args);
    va_end(args);
    return result;
}

extern "C" int ReportEventLogInfoF(const char* sourceName, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = ReportFormatted(sourceName, EVENT_SEVERITY_INFORMATION, format, args);
    va_end(args);
    return result;
}
