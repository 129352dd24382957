// Locking an instrument between the sessions of this process: viLock waits
// for a lock up to its time-out, viUnlock takes one back, and every
// operation that a lock keeps out asks SimCheckAccess first.

#include "sim/visa_locks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "visa/visa.h"
#include "sim/srw_lock.h"

namespace {

// The standard's access keys travel in 256-byte buffers, terminator included.
constexpr size_t kKeyBytes = 256;

// Publishes whether any lock is held, and wakes the sessions waiting: the
// table changed. Under the locks' lock.
void Changed(ResourceLocks& locks) {
    // The release store pairs with the acquire loads in SimCheckAccess, SimReleaseLocks and
    // SimLockState, which skip the table altogether while this is false. It must follow each
    // change of the table before the lock is let go.
    locks.anyHeld.store(!locks.table.Empty(), std::memory_order_release);
    // All are woken, not one: the waiters may want different kinds or keys, and each must try its
    // own request again.
    WakeAllConditionVariable(&locks.changed);
}

// Tries the lock until it is granted or `timeoutMs` has passed. Under the locks' lock.
LockOutcome LockWaiting(ResourceLocks& locks, ViSession vi, LockKind kind, const std::string* requested,
                        std::string& accessKey, ViUInt32 timeoutMs) {
    // Taken once, before the loop, so that being woken in vain does not start the time-out afresh.
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        // The table is asked before the time is looked at, so even a time-out of 0 gets one try,
        // and a wait that ran out gets a last one.
        const LockOutcome outcome = locks.table.Lock(vi, kind, requested, accessKey);
        if (outcome != LockOutcome::Busy || timeoutMs == VI_TMO_IMMEDIATE) {
            return outcome;
        }
        DWORD wait = INFINITE;
        if (timeoutMs != VI_TMO_INFINITE) {
            const ULONGLONG spent = GetTickCount64() - start;
            if (spent >= timeoutMs) {
                return outcome;
            }
            // Only what is left: with a time-out of 1000 ms, a session woken in vain after 300
            // waits 700 more. The difference is above 0 and no larger than the 32-bit time-out, so
            // the cast loses nothing.
            wait = static_cast<DWORD>(timeoutMs - spent);
        }
        // Sleeping gives up the lock, without which no other session could unlock, and takes it
        // again exclusively before returning. Its result is not needed: woken or timed out, the
        // loop tries again and then measures the time itself.
        SleepConditionVariableSRW(&locks.changed, &locks.lock, wait, 0);
    }
}

// Turns the table's outcome into viLock's status, and points `result` at the literal that the
// trace line shows.
ViStatus LockStatus(LockOutcome outcome, LockKind kind, ViUInt32 timeoutMs, const char*& result) {
    switch (outcome) {
    case LockOutcome::Granted:
        result = "granted";
        return VI_SUCCESS;
    case LockOutcome::Nested:
        result = "nested";
        return kind == LockKind::Exclusive ? VI_SUCCESS_NESTED_EXCLUSIVE : VI_SUCCESS_NESTED_SHARED;
    case LockOutcome::Busy:
        break;
    }
    // Without a wait the lock is refused as held; after one, as timed out.
    result = timeoutMs == VI_TMO_IMMEDIATE ? "refused: locked" : "refused: timed out";
    return timeoutMs == VI_TMO_IMMEDIATE ? VI_ERROR_RSRC_LOCKED : VI_ERROR_TMO;
}

}  // namespace

ViStatus SimCheckLockedAccess(ViSession vi, SimInstrument& instrument, const char* op) {
    ResourceLocks& locks = instrument.locks;
    // A shared hold is enough to read, so accesses of several threads do not keep each other out.
    // The table decides here, even if the last lock went after the caller saw `anyHeld` set.
    AcquireSRWLockShared(&locks.lock);
    const bool may = locks.table.MayAccess(vi);
    ReleaseSRWLockShared(&locks.lock);
    if (may) {
        return VI_SUCCESS;
    }
    SimTraceRefusal(instrument, op, "locked by another session");
    return VI_ERROR_RSRC_LOCKED;
}

void SimReleaseLocks(ViSession vi, SimInstrument& instrument) {
    ResourceLocks& locks = instrument.locks;
    if (!locks.anyHeld.load(std::memory_order_acquire)) {
        return;
    }
    bool released = false;
    {
        ExclusiveLock guard(locks.lock);
        // False when only other sessions hold locks here; then nothing changed, and nobody is
        // woken or traced.
        released = locks.table.ReleaseAll(vi);
        if (released) {
            Changed(locks);
        }
    }
    if (released) {
        SimTraceLock(instrument, "viClose", vi, nullptr, "released all");
    }
}

ViUInt16 SimLockState(SimInstrument& instrument) {
    ResourceLocks& locks = instrument.locks;
    if (!locks.anyHeld.load(std::memory_order_acquire)) {
        return VI_NO_LOCK;
    }
    AcquireSRWLockShared(&locks.lock);
    const LockState state = locks.table.State();
    ReleaseSRWLockShared(&locks.lock);
    return state == LockState::Exclusive ? VI_EXCLUSIVE_LOCK : state == LockState::Shared ? VI_SHARED_LOCK : VI_NO_LOCK;
}

ViStatus SimLockAtOpen(ViSession& vi, ViAccessMode mode, ViUInt32 timeoutMs) {
    // Picks one lock type out of the mode's bits, as viLock takes exact values only. Exclusive
    // wins when both are set: mode 3 (1 | 2) asks for an exclusive lock, and mode 4 for none.
    const ViAccessMode lockType = (mode & VI_EXCLUSIVE_LOCK) != 0 ? VI_EXCLUSIVE_LOCK
                                  : (mode & VI_SHARED_LOCK) != 0  ? VI_SHARED_LOCK
                                                                   : VI_NO_LOCK;
    if (lockType == VI_NO_LOCK) {
        return VI_SUCCESS;
    }
    const ViStatus locked = viLock(vi, lockType, timeoutMs, VI_NULL, VI_NULL);
    // Errors are negative and the nested successes positive, so the sign alone tells whether the
    // lock was got.
    if (locked < VI_SUCCESS) {
        SimClose(vi);
        vi = VI_NULL;
    }
    return locked < VI_SUCCESS ? locked : VI_SUCCESS;
}

extern "C" {

ViStatus _VI_FUNC viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, ViConstKeyId requestedKey,
                         ViChar _VI_FAR accessKey[]) {
    try {
        SimInstrument* instrument = SimInstrumentOf(vi);
        if (instrument == nullptr) {
            return SimNotSimulated(vi, "viLock");  // a manager or find list is not locked; a closed one is no object
        }
        if (lockType != VI_EXCLUSIVE_LOCK && lockType != VI_SHARED_LOCK) {
            return VI_ERROR_INV_LOCK_TYPE;
        }
        const LockKind kind = lockType == VI_EXCLUSIVE_LOCK ? LockKind::Exclusive : LockKind::Shared;
        std::string requested;
        if (kind == LockKind::Shared && requestedKey != nullptr) {
            // Looks at 256 bytes at most, so a key without a terminator is not read beyond them:
            // 255 characters pass, 256 are refused.
            const size_t length = strnlen(requestedKey, kKeyBytes);
            if (length >= kKeyBytes) {
                return VI_ERROR_INV_ACCESS_KEY;
            }
            requested.assign(requestedKey, length);
        }
        ResourceLocks& locks = instrument->locks;
        std::string key;
        LockOutcome outcome = LockOutcome::Busy;
        bool closedMeanwhile = false;
        {
            ExclusiveLock guard(locks.lock);
            outcome = LockWaiting(locks, vi, kind, requestedKey != nullptr ? &requested : nullptr, key, timeout);
            // A session closed while it waited must not keep what it got.
            if (outcome != LockOutcome::Busy && SimInstrumentOf(vi) != instrument) {
                // The closing may have released the session's locks before this one was granted,
                // and then nothing else would ever take it back.
                locks.table.ReleaseAll(vi);
                closedMeanwhile = true;
            }
            // Still under the lock, and after a possible ReleaseAll, so that `anyHeld` tells the
            // table's final state.
            Changed(locks);
        }
        if (closedMeanwhile) {
            return VI_ERROR_INV_OBJECT;
        }
        const char* result = "";
        const ViStatus status = LockStatus(outcome, kind, timeout, result);
        SimTraceLock(*instrument, "viLock", vi, kind == LockKind::Exclusive ? "exclusive" : "shared", result);
        // Nested shared locks hand out the key too. The caller's buffer must hold 256 bytes; it is
        // left untouched for an exclusive lock or a failure.
        if (status >= VI_SUCCESS && kind == LockKind::Shared && accessKey != nullptr) {
            std::snprintf(accessKey, kKeyBytes, "%s", key.c_str());
        }
        return status;
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
}

// Takes back one lock per call: after two exclusive locks, the first call answers
// VI_SUCCESS_NESTED_EXCLUSIVE and the second VI_SUCCESS.
ViStatus _VI_FUNC viUnlock(ViSession vi) {
    SimInstrument* instrument = SimInstrumentOf(vi);
    if (instrument == nullptr) {
        return SimNotSimulated(vi, "viUnlock");
    }
    ResourceLocks& locks = instrument->locks;
    UnlockOutcome outcome = UnlockOutcome::NotLocked;
    {
        ExclusiveLock guard(locks.lock);
        outcome = locks.table.Unlock(vi);
        // A nested unlock counts as a change too: going from exclusive to shared may let a waiting
        // sharer in.
        if (outcome != UnlockOutcome::NotLocked) {
            Changed(locks);
        }
    }
    // Traced after the lock is let go, so that writing the line holds up no other session.
    switch (outcome) {
    case UnlockOutcome::Released:
        SimTraceLock(*instrument, "viUnlock", vi, nullptr, "released");
        return VI_SUCCESS;
    case UnlockOutcome::StillExclusive:
        SimTraceLock(*instrument, "viUnlock", vi, nullptr, "nested: still exclusive");
        return VI_SUCCESS_NESTED_EXCLUSIVE;
    case UnlockOutcome::StillShared:
        SimTraceLock(*instrument, "viUnlock", vi, nullptr, "nested: still shared");
        return VI_SUCCESS_NESTED_SHARED;
    case UnlockOutcome::NotLocked:
        break;
    }
    SimTraceLock(*instrument, "viUnlock", vi, nullptr, "refused: not locked");
    return VI_ERROR_SESN_NLOCKED;
}

}  // extern "C"
