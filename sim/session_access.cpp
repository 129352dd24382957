#include "sim/session_access.h"

void SessionAccess::Reset(ByteOrder busOrder) {
    SetSourceOrder(busOrder);
    SetDestinationOrder(busOrder);
    SetWindowOrder(busOrder);
    SetSourceIncrement(true);
    SetDestinationIncrement(true);
    AcquireSRWLockExclusive(&windowLock_);
    window_ = SessionWindow();
    ReleaseSRWLockExclusive(&windowLock_);
}

SessionWindow SessionAccess::Window() const {
    AcquireSRWLockShared(&windowLock_);
    const SessionWindow window = window_;
    ReleaseSRWLockShared(&windowLock_);
    return window;
}

bool SessionAccess::Map(uint16_t space, uint64_t base, uint64_t size) {
    AcquireSRWLockExclusive(&windowLock_);
    const bool free = !window_.mapped;
    if (free) {
        window_ = SessionWindow{true, space, base, size};
    }
    ReleaseSRWLockExclusive(&windowLock_);
    return free;
}

bool SessionAccess::Unmap() {
    AcquireSRWLockExclusive(&windowLock_);
    const bool mapped = window_.mapped;
    window_ = SessionWindow();
    ReleaseSRWLockExclusive(&windowLock_);
    return mapped;
}
