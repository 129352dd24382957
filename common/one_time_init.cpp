/*
 * Checks the flag before and after taking the lock, so that a thread which waited out another's
 * successful fill does not repeat it.
 */
#include "common/one_time_init.h"

namespace {

class ExclusiveLock {
public:
    explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(&lock_); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    SRWLOCK& lock_;
};

}  // namespace

bool RunOnce(OneTimeInit& once, bool (*fill)(void* context), void* context) {
    if (IsDone(once)) {
        return true;
    }
    ExclusiveLock guard(once.lock);
    // Relaxed is enough here: the lock orders this load after the filler's writes.
    if (once.done.load(std::memory_order_relaxed)) {
        return true;
    }
    // The lock is not recursive, so a fill must not call RunOnce on the same once.
    if (!fill(context)) {
        return false;
    }
    once.done.store(true, std::memory_order_release);
    return true;
}
