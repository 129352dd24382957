/*
 * Runs one background thread that sleeps until an instrument's event is due and then calls the
 * fire callback for it. Schedule starts the thread on demand and records a time in the Run that
 * both sides share; the loop in Body picks it up, fires with the lock released and records the
 * follow-up time itself. Stop detaches the Run and ends its thread, so a later Schedule begins
 * with a fresh Run. Where both locks are held, lock_ is taken before the Run's own.
 */
#include "sim/event_timer.h"

#include <utility>
#include <vector>

#include "sim/library_thread.h"

namespace {

// How long before a due time the thread stops sleeping and starts yielding:
// a sleep of n milliseconds may end up to a millisecond or so late.
constexpr uint64_t kYieldUs = 2000;
// The longest sleep, so that a time far ahead is looked at again now and then.
constexpr uint64_t kLongestSleepMs = 60000;
constexpr size_t kInstrumentsAtOnce = 4096;

}  // namespace

// Owns the heap-allocated shared_ptr passed as context, which keeps the Run alive until the loop
// exits, even when Stop was called from this thread and has already let go of its own reference.
void EventTimer::Body(void* context) {
    std::unique_ptr<std::shared_ptr<Run>> holder(static_cast<std::shared_ptr<Run>*>(context));
    Run& run = **holder;
    // Room for many instruments at once, so that the loop never allocates.
    std::vector<SimInstrument*> due;
    std::vector<std::pair<SimInstrument*, uint64_t>> next;
    due.reserve(kInstrumentsAtOnce);
    next.reserve(kInstrumentsAtOnce);
    AcquireSRWLockExclusive(&run.lock);
    while (!run.stop) {
        uint64_t earliest = 0;
        if (!run.times.Earliest(earliest)) {
            SleepConditionVariableSRW(&run.wake, &run.lock, INFINITE, 0);
            continue;
        }
        const uint64_t now = run.now();
        if (earliest <= now) {
            due.clear();
            run.times.TakeDue(now, due);
            // The callback runs unlocked, so Schedule and Stop can take the Run's lock meanwhile;
            // an SRW lock can't be taken again by the thread that holds it.
            ReleaseSRWLockExclusive(&run.lock);
            next.clear();
            for (SimInstrument* instrument : due) {
                uint64_t nextDueUs = 0;
                if (run.fire(instrument, nextDueUs)) {
                    next.emplace_back(instrument, nextDueUs);
                }
            }
            AcquireSRWLockExclusive(&run.lock);
            // If Stop came in during the callbacks, these times land in a Run whose loop is about
            // to end, so they have no effect.
            for (const auto& entry : next) {
                run.times.Schedule(entry.first, entry.second);
            }
            continue;
        }
        const uint64_t waitUs = earliest - now;
        if (waitUs > kYieldUs) {
            // For 5500 us to go this sleeps (5500 - 2000) / 1000 = 3 ms; for 2400 us the division
            // gives 0, which is raised to 1.
            uint64_t sleepMs = (waitUs - kYieldUs) / 1000;
            sleepMs = sleepMs == 0 ? 1 : (sleepMs > kLongestSleepMs ? kLongestSleepMs : sleepMs);
            SleepConditionVariableSRW(&run.wake, &run.lock, static_cast<DWORD>(sleepMs), 0);
            continue;
        }
        ReleaseSRWLockExclusive(&run.lock);
        SwitchToThread();
        AcquireSRWLockExclusive(&run.lock);
    }
    ReleaseSRWLockExclusive(&run.lock);
}

bool EventTimer::Schedule(SimInstrument* instrument, uint64_t dueUs) {
    AcquireSRWLockExclusive(&lock_);
    bool scheduled = false;
    try {
        if (run_ == nullptr) {
            auto run = std::make_shared<Run>();
            run->fire = fire_;
            run->now = now_;
            auto handedOver = std::make_unique<std::shared_ptr<Run>>(run);
            // The thread takes over the holder only if it started; otherwise the unique_ptr frees
            // it, run_ stays null and the next call tries again.
            if (StartLibraryThread(&EventTimer::Body, handedOver.get(), thread_, threadId_)) {
                handedOver.release();  // the thread's now
                run_ = run;
            }
        }
        if (run_ != nullptr) {
            Run& run = *run_;
            AcquireSRWLockExclusive(&run.lock);
            bool earlier = false;
            try {
                earlier = run.times.Schedule(instrument, dueUs);
                scheduled = true;
            } catch (...) {
            }
            ReleaseSRWLockExclusive(&run.lock);
            if (earlier) {
                WakeConditionVariable(&run.wake);
            }
        }
    } catch (...) {
    }
    ReleaseSRWLockExclusive(&lock_);
    return scheduled;
}

void EventTimer::Stop() {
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
    run->times.Clear();
    ReleaseSRWLockExclusive(&run->lock);
    WakeConditionVariable(&run->wake);
    // The wait comes after both locks are released, because the thread needs the Run's lock to see
    // stop. Called from a callback, it would wait for itself.
    if (threadId != GetCurrentThreadId()) {
        WaitForSingleObject(thread, INFINITE);
    }
    CloseHandle(thread);
}
