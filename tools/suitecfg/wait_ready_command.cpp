// suitecfg wait-ready [--timeout MS]: waits for the suite's ready-for-I/O
// event as WaitForIOReady does, and says how the wait ended.

#include <windows.h>

#include <string>

#include "diag/io_ready.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"

namespace {

// The outcome of the wait, shared by the waiting thread and the command. The
// command may give up on the thread (--timeout) and return while the suite's
// wait goes on, so the thread must not write into the command's stack: each
// side holds a reference, and the last one to let go frees the outcome.
class WaitOutcome {
public:
    static WaitOutcome* Create() { return new WaitOutcome(); }
    void Release() {
        if (InterlockedDecrement(&references_) == 0) {
            delete this;
        }
    }
    void SetReady(int ready) { InterlockedExchange(&ready_, ready != 0 ? 1 : 0); }
    bool Ready() { return InterlockedCompareExchange(&ready_, 0, 0) != 0; }

private:
    WaitOutcome() = default;
    ~WaitOutcome() = default;
    LONG references_ = 2;  // the command's and the waiting thread's
    LONG ready_ = 0;
};

// The command's reference to the outcome.
class OutcomeReference {
public:
    explicit OutcomeReference(WaitOutcome* outcome) : outcome_(outcome) {}
    ~OutcomeReference() { outcome_->Release(); }
    OutcomeReference(const OutcomeReference&) = delete;
    OutcomeReference& operator=(const OutcomeReference&) = delete;
    WaitOutcome* get() const { return outcome_; }

private:
    WaitOutcome* outcome_;
};

DWORD WINAPI WaitThread(void* shared) {
    WaitOutcome* outcome = static_cast<WaitOutcome*>(shared);
    outcome->SetReady(WaitForIOReady());
    outcome->Release();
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

    OutcomeReference outcome(WaitOutcome::Create());
    ThreadHandle thread(CreateThread(nullptr, 0, WaitThread, outcome.get(), 0, nullptr));
    if (thread.get() == nullptr) {
        const DWORD error = GetLastError();
        outcome.get()->Release();  // the thread's reference: it never ran
        Complain("wait-ready: cannot start the wait: system error " + std::to_string(error));
        return kExitRefused;
    }
    const DWORD limit = request.hasTimeout ? request.timeoutMs : INFINITE;
    if (!WaitShowingProgress(thread.get(), limit, terminal, what)) {
        if (terminal) {
            Write(Stream::kErr, "\n");
        }
        Complain("wait-ready: not ready after " + std::to_string(request.timeoutMs) +
                 " ms: the tool stopped waiting (--timeout) before the suite's own wait ended");
        // Leaving main ends the process, and the wait with it; until then
        // the thread keeps the outcome alive by its own reference.
        return kExitRefused;
    }
    if (outcome.get()->Ready()) {
        WriteLine(Stream::kOut, "ready: the suite is ready for I/O");
        return kExitDone;
    }
    Complain("wait-ready: not ready: the suite did not signal " IO_READY_EVENT_NAME " within " +
             std::to_string(configured) + " ms (the cause is in the event log, source " IO_READY_EVENT_SOURCE ")");
    return kExitRefused;
}
