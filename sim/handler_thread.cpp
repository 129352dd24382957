/*
 * Runs posted calls one at a time on a thread that the first Post starts. Post appends to the
 * current Run's queue, Body takes from its front, and Stop detaches the Run, sets its stop flag
 * and wakes the thread. Post takes lock_ before the Run's own lock; Body takes only the latter.
 */
#include "sim/handler_thread.h"

#include "sim/library_thread.h"

void HandlerThread::Body(void* context) {
    // The heap-held shared_ptr now belongs to this thread, so the Run stays alive even after Stop
    // has dropped its own reference.
    std::unique_ptr<std::shared_ptr<Run>> holder(static_cast<std::shared_ptr<Run>*>(context));
    Run& run = **holder;
    for (;;) {
        AcquireSRWLockExclusive(&run.lock);
        // Tested in a loop because a condition variable can wake with nothing to do.
        while (run.calls.empty() && !run.stop) {
            SleepConditionVariableSRW(&run.wake, &run.lock, INFINITE, 0);
        }
        if (run.stop) {
            run.calls.clear();
            ReleaseSRWLockExclusive(&run.lock);
            return;
        }
        Call call = std::move(run.calls.front());
        run.calls.pop_front();
        // SRW locks are not recursive, so the lock is released before the call: a handler may
        // itself Post or Stop.
        ReleaseSRWLockExclusive(&run.lock);
        try {
            call();
        } catch (...) {
            // Out of memory inside a call: that event's handlers are skipped.
        }
    }
}

// Never throws: it runs under the caller's locks, and a call that cannot be
// queued (out of memory) is reported as not posted.
bool HandlerThread::Post(Call call) {
    AcquireSRWLockExclusive(&lock_);
    bool posted = false;
    try {
        if (run_ == nullptr) {
            auto run = std::make_shared<Run>();
            auto handedOver = std::make_unique<std::shared_ptr<Run>>(run);
            if (StartLibraryThread(&HandlerThread::Body, handedOver.get(), thread_, threadId_)) {
                // Released only once the thread has started; on failure the unique_ptr frees it
                // and run_ stays null, so the next Post tries again.
                handedOver.release();  // the thread's now
                run_ = run;
            }
        }
        if (run_ != nullptr) {
            Run& run = *run_;
            AcquireSRWLockExclusive(&run.lock);
            try {
                run.calls.push_back(std::move(call));
                posted = true;
            } catch (...) {
            }
            ReleaseSRWLockExclusive(&run.lock);
            WakeConditionVariable(&run.wake);
        }
    } catch (...) {
    }
    ReleaseSRWLockExclusive(&lock_);
    return posted;
}

void HandlerThread::Stop() {
    AcquireSRWLockExclusive(&lock_);
    std::shared_ptr<Run> run = std::move(run_);
    run_.reset();
    const HANDLE thread = thread_;
    const DWORD threadId = threadId_;
    thread_ = nullptr;
    threadId_ = 0;
    ReleaseSRWLockExclusive(&lock_);
    if (run == nullptr) {
        return;
    }
    AcquireSRWLockExclusive(&run->lock);
    run->stop = true;
    ReleaseSRWLockExclusive(&run->lock);
    WakeConditionVariable(&run->wake);
    // A thread waiting for its own end would wait forever.
    if (threadId != GetCurrentThreadId()) {
        WaitForSingleObject(thread, INFINITE);
    }
    CloseHandle(thread);
}
