#pragma once
// The locks on one instrument as its sessions share them: the lock table
// under a lock of its own, a condition that wakes the sessions waiting for
// a lock, and a count of the sessions holding one, read without the lock so
// that an access to an unlocked instrument costs one load.

#include <windows.h>

#include <atomic>

#include "sim/lock_table.h"

struct ResourceLocks {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    LockTable table;                 // under `lock`
    std::atomic<bool> anyHeld{false};  // written under `lock`: !table.Empty()
};
