#pragma once
// What one session's register accesses follow: the byte order of each kind of
// access and whether a move walks its source and its destination, as the
// session's attributes set them, and the session's mapped window. Each
// access reads it without the session table's lock: the settings are atomic,
// the window is kept under a lock of its own.

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "sim/memory_definition.h"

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

    // A session starts seeing the bus in the bus's own order, with both
    // increments at 1 and no window.
    void Reset(ByteOrder busOrder);

    // Reads and moves in (VI_ATTR_SRC_BYTE_ORDER), writes and moves out
    // (VI_ATTR_DEST_BYTE_ORDER), peeks and pokes (VI_ATTR_WIN_BYTE_ORDER).
    ByteOrder sourceOrder() const { return Load(sourceOrder_); }
    ByteOrder destinationOrder() const { return Load(destinationOrder_); }
    ByteOrder windowOrder() const { return Load(windowOrder_); }
    void SetSourceOrder(ByteOrder order) { Store(sourceOrder_, order); }
    void SetDestinationOrder(ByteOrder order) { Store(destinationOrder_, order); }
    void SetWindowOrder(ByteOrder order) { Store(windowOrder_, order); }

    // VI_ATTR_SRC_INCREMENT and VI_ATTR_DEST_INCREMENT: true for 1 (walk
    // consecutive elements), false for 0 (one address again and again).
    bool sourceIncrement() const { return sourceIncrement_.load(std::memory_order_relaxed); }
    bool destinationIncrement() const { return destinationIncrement_.load(std::memory_order_relaxed); }
    void SetSourceIncrement(bool walk) { sourceIncrement_.store(walk, std::memory_order_relaxed); }
    void SetDestinationIncrement(bool walk) { destinationIncrement_.store(walk, std::memory_order_relaxed); }

    SessionWindow Window() const;
    // False when a window is mapped already.
    bool Map(uint16_t space, uint64_t base, uint64_t size);
    // False when no window is mapped.
    bool Unmap();

private:
    static ByteOrder Load(const std::atomic<int>& order) {
        return order.load(std::memory_order_relaxed) == 0 ? ByteOrder::Big : ByteOrder::Little;
    }
    static void Store(std::atomic<int>& order, ByteOrder value) {
        order.store(value == ByteOrder::Big ? 0 : 1, std::memory_order_relaxed);
    }

    std::atomic<int> sourceOrder_{0};
    std::atomic<int> destinationOrder_{0};
    std::atomic<int> windowOrder_{0};
    std::atomic<bool> sourceIncrement_{true};
    std::atomic<bool> destinationIncrement_{true};
    mutable SRWLOCK windowLock_;
    SessionWindow window_;
};
