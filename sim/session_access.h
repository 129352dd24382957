#pragma once
// A session's mapped window, which its peeks and pokes go through, read by
// every such access without the session table's lock: the window is kept
// under a lock of its own. The byte orders and increments that its accesses
// follow are its settable attributes (SessionSettings).

#include <windows.h>

#include <cstdint>

#include "sim/memory_definition.h"
#include "sim/session_attributes.h"

struct SessionWindow {
    bool mapped = false;
    uint16_t space = 0;  // the VISA space number
    uint64_t base = 0;   // its first address in the space
    uint64_t size = 0;   // in bytes, at least 1 while mapped
};

class SessionAccess {
public:
    SessionAccess() { InitializeSRWLock(&windowLock_); }
    SessionAccess(const SessionAccess&) = delete;
    SessionAccess& operator=(const SessionAccess&) = delete;

    // A session starts with no window, and sees the bus in the bus's own
    // order: the byte orders of `settings` are set to `busOrder`.
    void Reset(SessionSettings& settings, ByteOrder busOrder);

    SessionWindow Window() const;
    // What VI_ATTR_WIN_ACCESS, WIN_BASE_ADDR and WIN_SIZE report.
    WindowView View() const;
    // False when a window is mapped already.
    bool Map(uint16_t space, uint64_t base, uint64_t size);
    // False when no window is mapped.
    bool Unmap();

private:
    mutable SRWLOCK windowLock_;
    SessionWindow window_;
};

// The byte order of a byte-order attribute's value (VI_BIG_ENDIAN or VI_LITTLE_ENDIAN).
inline ByteOrder OrderOf(uint16_t attributeValue) {
    return attributeValue == VI_LITTLE_ENDIAN ? ByteOrder::Little : ByteOrder::Big;
}
