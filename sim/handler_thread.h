#pragma once
// The thread on which the simulator calls a program's event handlers, one
// call after another in the order they were posted. It starts with the first
// call posted and ends when stopped; a call posted after that starts a new
// one. Each thread started has a state of its own, shared with it, so that
// a thread told to stop never takes the calls of the next one.

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>

class HandlerThread {
public:
    using Call = std::function<void()>;

    HandlerThread() = default;
    HandlerThread(const HandlerThread&) = delete;
    HandlerThread& operator=(const HandlerThread&) = delete;

    // Runs `call` on the thread, after those posted before. False when no
    // thread could be started.
    bool Post(Call call);
    // Ends the thread once the call it runs has returned; calls still waiting
    // are dropped. Waits for the thread to end, except when called on it (a
    // handler that closes the last resource manager): then it ends as soon as
    // the handler returns.
    void Stop();

private:
    struct Run {
        SRWLOCK lock = SRWLOCK_INIT;
        CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
        std::deque<Call> calls;
        bool stop = false;
    };
    static void Body(void* context);

    SRWLOCK lock_ = SRWLOCK_INIT;
    std::shared_ptr<Run> run_;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
};
