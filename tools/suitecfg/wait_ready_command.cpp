// suitecfg wait-ready [--timeout MS]: waits for the suite's ready-for-I/O
// event as WaitForIOReady does, and says how the wait ended.

#include <windows.h>

#include <string>

#include "diag/io_ready.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"

namespace {

DWORD WINAPI WaitThread(void* result) {
    *static_cast<volatile LONG*>(result) = WaitForIOReady();
    return 0;
}

class ThreadHandle {
public:
    explicit ThreadHandle(HANDLE handle) : handle_(handle) {}
    ~ThreadHandle() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
    }
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Waits for the thread, up to `limitMs` (INFINITE: no limit). On a
// terminal it shows the seconds waited so far, on one line.
bool WaitShowingProgress(HANDLE thread, DWORD limitMs, bool terminal, const std::string& what) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (limitMs != INFINITE && elapsed >= limitMs) {
            return false;
        }
        DWORD step = terminal ? 1000 : INFINITE;
        if (limitMs != INFINITE && (step == INFINITE || limitMs - elapsed < step)) {
            step = static_cast<DWORD>(limitMs - elapsed);
        }
        if (WaitForSingleObject(thread, step) == WAIT_OBJECT_0) {
            if (terminal) {
                Write(Stream::kErr, "\n");
            }
            return true;
        }
        if (terminal) {
            Write(Stream::kErr, "\r" + what + ": " + std::to_string((GetTickCount64() - start) / 1000) + " s");
        }
    }
}

}  // namespace

int RunWaitReady(const Request& request) {
    const int configured = GetWaitForIOReadyTimeout();
    const bool terminal = IsTerminal(Stream::kErr);
    const std::string what = "waiting for the suite to be ready for I/O (up to " + std::to_string(configured) +
                             " ms, " IO_READY_TIMEOUT_VALUE ")";
    if (terminal) {
        Write(Stream::kErr, what + "...");
    }

    volatile LONG ready = 0;
    ThreadHandle thread(CreateThread(nullptr, 0, WaitThread, const_cast<LONG*>(&ready), 0, nullptr));
    if (thread.get() == nullptr) {
        Complain("wait-ready: cannot start the wait: system error " + std::to_string(GetLastError()));
        return kExitRefused;
    }
    const DWORD limit = request.hasTimeout ? request.timeoutMs : INFINITE;
    if (!WaitShowingProgress(thread.get(), limit, terminal, what)) {
        if (terminal) {
            Write(Stream::kErr, "\n");
        }
        Complain("wait-ready: not ready after " + std::to_string(request.timeoutMs) +
                 " ms: the tool stopped waiting (--timeout) before the suite's own wait ended");
        // Leaving main ends the process, and the wait with it.
        return kExitRefused;
    }
    if (ready != 0) {
        WriteLine(Stream::kOut, "ready: the suite is ready for I/O");
        return kExitDone;
    }
    Complain("wait-ready: not ready: the suite did not signal " IO_READY_EVENT_NAME " within " +
             std::to_string(configured) + " ms (the cause is in the event log, source " IO_READY_EVENT_SOURCE ")");
    return kExitRefused;
}
