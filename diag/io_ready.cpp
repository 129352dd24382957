#include "diag/io_ready.h"

#include <atomic>

#include "common/kernel_handle.h"
#include "common/last_error_keeper.h"
#include "diag/event_log.h"

namespace {

// The outcome of the process's one attempt. Each flag goes from 0 to 1 once
// and is never reset; both start 0 without a constructor.
struct IOReadyFlags {
    std::atomic<LONG> attempted;
    std::atomic<LONG> ready;
};

IOReadyFlags g_flags = {{0}, {0}};

// Pause between two attempts to open the event, and the time each failed
// attempt takes off what is left.
constexpr int kPollStepMs = 1000;

// Claims the one attempt of the process: true for exactly one caller.
bool ClaimAttempt() {
    LONG expected = 0;
    return g_flags.attempted.compare_exchange_strong(expected, 1);
}

// Tries to open the event once a second while time is left; `left` is then
// what remains for the wait.
HANDLE OpenReadyEventPolling(int* left) {
    while (*left > 0) {
        HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, IO_READY_EVENT_NAME);
        if (event != nullptr) {
            return event;
        }
        *left -= kPollStepMs;
        Sleep(kPollStepMs);
    }
    return nullptr;
}

}  // namespace

extern "C" int WaitForIOReady(void) {
    // `ready` is set only after `attempted`: once attempted, the outcome stands.
    if (g_flags.attempted.load() == 1 || !ClaimAttempt()) {
        return g_flags.ready.load();
    }
    LastErrorKeeper keeper;
    int left = GetWaitForIOReadyTimeout();
    KernelHandle event(OpenReadyEventPolling(&left));
    if (!event.IsOpen()) {
        ReportEventLogF(IO_READY_EVENT_SOURCE, EVENT_SEVERITY_ERROR, "WaitForIOReady() failed to open readyForIOEvent.");
        return g_flags.ready.load();
    }
    if (WaitForSingleObject(event.get(), static_cast<DWORD>(left)) == WAIT_OBJECT_0) {
        g_flags.ready.store(1);
    }
    event.Close();
    if (g_flags.ready.load() != 1) {
        // The setting as it stands now, not the time that was left.
        ReportEventLogF(IO_READY_EVENT_SOURCE, EVENT_SEVERITY_ERROR, "WaitForIOReady() timed out after %d milliseconds.",
                        GetWaitForIOReadyTimeout());
    }
    return g_flags.ready.load();
}
