/* The public headers of the probe, the event log and the ready wait compile
   as C, and their functions are reached from C with the same meaning. */
#include "diag/event_log.h"
#include "diag/io_ready.h"
#include "gpib/gpib32_probe.h"

int ReportFromC(const char* source, const char* text) {
    return ReportEventLogF(source, EVENT_SEVERITY_WARNING, "%s", text);
}

/* Kept referenced so that the linker resolves them with C linkage. */
int (*const kWaitFromC)(void) = WaitForIOReady;
int (*const kTimeoutFromC)(void) = GetWaitForIOReadyTimeout;
int (*const kBoardFromC)(int) = IsGpib32BoardPresent;
const char* (*const kCopyrightFromC)(void) = GetGpib32CopyrightText;
