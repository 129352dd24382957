#include "sim/session_access.h"

void SessionAccess::Reset(SessionSettings& settings, ByteOrder busOrder) {
    const uint16_t order = busOrder == ByteOrder::Little ? VI_LITTLE_ENDIAN : VI_BIG_ENDIAN;
    settings.srcByteOrder.store(order, std::memory_order_relaxed);
    settings.destByteOrder.store(order, std::memory_order_relaxed);
    settings.winByteOrder.store(order, std::memory_order_relaxed);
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

WindowView SessionAccess::View() const {
    const SessionWindow window = Window();
    WindowView view;
    if (window.mapped) {
        view.access = VI_USE_OPERS;
        view.base = window.base;
        view.size = window.size;
    }
    return view;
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
