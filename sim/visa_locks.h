#pragma once
// The locks that sessions hold on their instruments, as the other
// operations meet them.

#include "sim/simulator.h"

// VI_SUCCESS when session `vi` may reach `instrument` now; otherwise
// VI_ERROR_RSRC_LOCKED (another session holds it exclusively, or shares it
// without `vi`), traced as a refusal of `op`. Every operation that a lock
// keeps out (accesses, moves, maps, setting attributes, ...) asks this first.
// An instrument that no session locked costs one load here, inline, as
// every single access asks.
ViStatus SimCheckLockedAccess(ViSession vi, SimInstrument& instrument, const char* op);
inline ViStatus SimCheckAccess(ViSession vi, SimInstrument& instrument, const char* op) {
    return instrument.locks.anyHeld.load(std::memory_order_acquire) ? SimCheckLockedAccess(vi, instrument, op)
                                                                     : VI_SUCCESS;
}

// Releases every lock that session `vi` holds on `instrument`: it is closing.
void SimReleaseLocks(ViSession vi, SimInstrument& instrument);

// VI_NO_LOCK, VI_EXCLUSIVE_LOCK or VI_SHARED_LOCK: the instrument's state.
ViUInt16 SimLockState(SimInstrument& instrument);

// viOpen's access mode: with VI_EXCLUSIVE_LOCK or VI_SHARED_LOCK the new
// session `vi` locks its instrument within `timeoutMs`; when it cannot, it is
// closed again and 0 stored in `vi`, with the lock's status. Other bits
// (VI_LOAD_CONFIG) change nothing here.
ViStatus SimLockAtOpen(ViSession& vi, ViAccessMode mode, ViUInt32 timeoutMs);
