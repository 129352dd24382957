#pragma once
// One-time initialisation of process-wide state.
//
// The fast path is one acquire load of the published flag. The slow path runs
// the fill function under a lock; only when it succeeds is the flag published,
// with release semantics, after everything the fill function wrote. A failed
// fill publishes nothing, so the next caller tries again.

#include <windows.h>

#include <atomic>

struct OneTimeInit {
    std::atomic<bool> done;
    SRWLOCK lock;
};

// Constant initialiser for a static OneTimeInit: zero, so no constructor runs.
#define ONE_TIME_INIT_STATIC {{false}, SRWLOCK_INIT}

// Returns true once `fill(context)` has succeeded in this process, by this
// call or an earlier one. `fill` runs at most once at a time and never again
// after it succeeded.
bool RunOnce(OneTimeInit& once, bool (*fill)(void* context), void* context);

inline bool IsDone(const OneTimeInit& once) {
    return once.done.load(std::memory_order_acquire);
}
