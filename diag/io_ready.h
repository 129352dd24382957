#pragma once
// Wait for the suite's ready-for-I/O event.
//
// Another component of the suite signals the named event IO_READY_EVENT_NAME
// when the suite is ready for instrument I/O; this library never creates,
// sets or resets it, and opens it for SYNCHRONIZE only. A process makes one
// attempt: the first call of WaitForIOReady polls once a second for the
// event to exist, then waits for it to be signalled with the time that is
// left, and the outcome is kept for the life of the process. Failures are
// written to the event log under the source IO_READY_EVENT_SOURCE with
// severity EVENT_SEVERITY_ERROR (diag/event_log.h). Neither function changes
// the thread's last-error value.

#ifdef __cplusplus
extern "C" {
#endif

#define IO_READY_EVENT_NAME "Global\\__ZantrelTessalineReadyForIO"
#define IO_READY_EVENT_SOURCE "IoReady"

// Value below the suite configuration key (HKEY_LOCAL_MACHINE, 64-bit view)
// holding the time-out as a decimal number of milliseconds in text, and its
// default.
#define IO_READY_TIMEOUT_VALUE "WaitForIOReadyMilliseconds"
#define IO_READY_DEFAULT_TIMEOUT_MS 240000

// 1 when the suite became ready, 0 otherwise. The first call of the process
// blocks for up to GetWaitForIOReadyTimeout() milliseconds (a little more
// when the event never appears: the last pause of the polling is a full
// second). Every later call, and every call that arrives while the first is
// still under way, returns at once with the outcome so far (0 while the
// attempt is under way): exactly one caller makes the attempt, and a failed
// attempt is never repeated. Success logs nothing; an event that never
// appears logs "WaitForIOReady() failed to open readyForIOEvent.", one that
// is not signalled in time logs "WaitForIOReady() timed out after <n>
// milliseconds." with the time-out as read again at that moment.
int WaitForIOReady(void);

// The configured time-out in milliseconds, always above 0, read afresh on
// every call. The value is opened for full access (a caller without write
// rights on the key gets the default) and taken as text whatever its
// registry type: leading white space, an optional sign, then decimal digits.
// A missing value, one longer than 256 bytes, or a number not above 0 gives
// IO_READY_DEFAULT_TIMEOUT_MS; a number above 2147483647 gives 2147483647.
int GetWaitForIOReadyTimeout(void);

#ifdef __cplusplus
}
#endif
