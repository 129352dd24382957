#pragma once
// Reports to the Windows event log of the local computer.
//
// Each call opens the named event source (RegisterEventSourceA, local
// computer), writes one entry and closes the source again; no handle or
// other state survives a call, and calls may come from any thread. Every
// entry has the event identifier EVENT_LOG_MESSAGE_ID, category 0, no user
// security identifier, no raw data and exactly one insertion string: the
// whole message. The library registers no event source or message file; it
// only opens the source by name.
//
// Logging never disturbs the caller: the thread's last-error value after a
// call is the one it had before, on every path, and no failure is reported.
// A source that cannot be opened, or a write that fails, drops the message.
// A null source name or message logs nothing. No heap memory is allocated.

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Selects the event type. 1, 2 and 4 are written as the Windows event type
// of the same value; every other value (0, 3, the audit types 8 and 16, ...)
// is written as information.
typedef WORD EventSeverity;
#define EVENT_SEVERITY_ERROR ((EventSeverity)1)        // EVENTLOG_ERROR_TYPE
#define EVENT_SEVERITY_WARNING ((EventSeverity)2)      // EVENTLOG_WARNING_TYPE
#define EVENT_SEVERITY_INFORMATION ((EventSeverity)4)  // EVENTLOG_INFORMATION_TYPE

// The event identifier of every entry: informational, code 2.
#define EVENT_LOG_MESSAGE_ID ((DWORD)0x40000002)

// Longest message of the formatting front ends, in characters; their buffer
// (EVENT_LOG_MESSAGE_CHARS + 1 bytes) lives in the call's own frame, so a
// caller needs a little over 5 KB of stack.
#define EVENT_LOG_MESSAGE_CHARS 5119

// Writes `message` as one entry under the event source `sourceName`.
void ReportEventLog(const char* sourceName, EventSeverity severity, const char* message);

// Formats the arguments by `format` (printf conventions) and writes the
// result as ReportEventLog does. Returns the length of the message in
// characters, without its terminator. A message longer than
// EVENT_LOG_MESSAGE_CHARS is cut to its first EVENT_LOG_MESSAGE_CHARS
// characters, still written, and -1 is returned; a format that cannot be
// formatted logs nothing and returns -1. A null format logs nothing and
// returns -1; a null source logs nothing and returns the length, as a source
// that cannot be opened does.
int ReportEventLogF(const char* sourceName, EventSeverity severity, const char* format, ...);

// ReportEventLogF with severity EVENT_SEVERITY_INFORMATION.
int ReportEventLogInfoF(const char* sourceName, const char* format, ...);

#ifdef __cplusplus
}
#endif
