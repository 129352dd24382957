#pragma once
// The table of a VISA library's open objects (resource managers, sessions,
// find lists, event contexts), by the number the caller holds.
//
// A number is the slot's index in its low 12 bits and the slot's generation
// in the 20 above it. Each close moves the slot to its next generation and to
// the back of the free list, so that a number comes back only after the slot
// was taken and closed 2^20 times, and the slots are used in turn; a slot
// whose generations are spent is retired, never taken again. A number the
// process still holds after its close therefore never reaches another
// object: every call on it finds nothing. No number is 0 (the generation
// starts at 1).
//
// Safe from many threads at once. Each slot has its own lock, so that finding
// one session does not wait for another's; the free list has one lock of its
// own. An object is held by shared pointer: one a thread found stays valid
// while that thread uses it, even if another thread closes it meanwhile.
// Each slot also keeps a tag given with the object, which TagOf reads without
// a lock, for the one look-up that every register access makes.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/srw_lock.h"

template <typename T>
class SessionTable {
public:
    static constexpr uint32_t kIndexBits = 12;
    static constexpr uint32_t kSlots = 1u << kIndexBits;
    static constexpr uint32_t kLastGeneration = (1u << (32 - kIndexBits)) - 1;

    SessionTable() : slots_(kSlots), free_(kSlots) {
        for (uint32_t i = 0; i < kSlots; ++i) {
            free_[i] = i;
        }
        freeCount_ = kSlots;
    }
    SessionTable(const SessionTable&) = delete;
    SessionTable& operator=(const SessionTable&) = delete;

    // Takes a slot for `object`, with `tag` (see TagOf); 0 when every slot
    // is taken (or retired).
    uint32_t Add(std::shared_ptr<T> object, const void* tag = nullptr) {
        ExclusiveLock freeLock(freeLock_);
        if (freeCount_ == 0) {
            return 0;
        }
        const uint32_t index = free_[freeHead_];
        freeHead_ = (freeHead_ + 1) % kSlots;
        --freeCount_;
        Slot& slot = slots_[index];
        ExclusiveLock slotLock(slot.lock);
        const uint32_t number = (slot.generation << kIndexBits) | index;
        slot.object = std::move(object);
        slot.tag.store(tag, std::memory_order_release);
        slot.number.store(number, std::memory_order_release);
        return number;
    }

    // The tag the object of an open number was added with; null for any
    // other number. Without a lock: the tag is read between two reads of the
    // slot's number, and a slot that was closed (and perhaps taken again)
    // meanwhile shows another number the second time. A tag must therefore
    // stay valid after its object closes (an instrument, which lives as long
    // as the process).
    const void* TagOf(uint32_t number) const {
        const Slot* slot = SlotOf(number);
        if (slot == nullptr || slot->number.load(std::memory_order_acquire) != number) {
            return nullptr;
        }
        const void* tag = slot->tag.load(std::memory_order_acquire);
        return slot->number.load(std::memory_order_acquire) == number ? tag : nullptr;
    }

    // The object of an open number; null for any other number.
    std::shared_ptr<T> Find(uint32_t number) const {
        const Slot* slot = SlotOf(number);
        if (slot == nullptr) {
            return nullptr;
        }
        SharedLock slotLock(slot->lock);
        return slot->number.load(std::memory_order_relaxed) == number ? slot->object : nullptr;
    }

    // Calls `read(object)` under the slot's lock when the number is open, and
    // answers whether it was: for a quick look at a field without taking a
    // reference. `read` must not call the table.
    template <typename Reader>
    bool Read(uint32_t number, Reader read) const {
        const Slot* slot = SlotOf(number);
        if (slot == nullptr) {
            return false;
        }
        SharedLock slotLock(slot->lock);
        if (slot->number.load(std::memory_order_relaxed) != number) {
            return false;
        }
        read(static_cast<const T&>(*slot->object));
        return true;
    }

    // Closes the number; its object, or null when it was not open. Allocates
    // nothing.
    std::shared_ptr<T> Remove(uint32_t number) {
        Slot* slot = SlotOf(number);
        if (slot == nullptr) {
            return nullptr;
        }
        ExclusiveLock freeLock(freeLock_);
        std::shared_ptr<T> object;
        {
            ExclusiveLock slotLock(slot->lock);
            if (slot->number.load(std::memory_order_relaxed) != number) {
                return nullptr;
            }
            object = std::move(slot->object);
            slot->object.reset();
            // The number goes first: a TagOf that then reads a later
            // occupant's tag reads the number again after it.
            slot->number.store(0, std::memory_order_release);
            slot->tag.store(nullptr, std::memory_order_release);
            ++slot->generation;
        }
        if (slot->generation <= kLastGeneration) {
            free_[(freeHead_ + freeCount_) % kSlots] = number & (kSlots - 1);
            ++freeCount_;
        }
        return object;
    }

    // Calls `act(number)` for each open object for which `match(object)`
    // holds, in the order of the slots. `match` runs under the slot's lock and
    // must not call the table; `act` runs after it and may. Allocates nothing,
    // so that closing cannot fail half way.
    template <typename Match, typename Act>
    void ForEachWhere(Match match, Act act) const {
        for (const Slot& slot : slots_) {
            uint32_t number = 0;
            {
                SharedLock slotLock(slot.lock);
                const uint32_t open = slot.number.load(std::memory_order_relaxed);
                if (open != 0 && match(static_cast<const T&>(*slot.object))) {
                    number = open;
                }
            }
            if (number != 0) {
                act(number);
            }
        }
    }

    // For the tests: lets a slot's generations run out sooner.
    void SetGenerationForTest(uint32_t index, uint32_t generation) {
        ExclusiveLock slotLock(slots_[index].lock);
        slots_[index].generation = generation;
    }

private:
    struct Slot {
        mutable SRWLOCK lock = SRWLOCK_INIT;
        std::atomic<uint32_t> number{0};  // 0 while free; changed under the lock
        std::atomic<const void*> tag{nullptr};
        uint32_t generation = 1;
        std::shared_ptr<T> object;
    };

    const Slot* SlotOf(uint32_t number) const {
        if ((number >> kIndexBits) == 0) {
            return nullptr;
        }
        return &slots_[number & (kSlots - 1)];
    }
    Slot* SlotOf(uint32_t number) {
        return const_cast<Slot*>(static_cast<const SessionTable&>(*this).SlotOf(number));
    }

    std::vector<Slot> slots_;
    // The free slots in the order they were freed: a ring of every index,
    // so that freeing one allocates nothing.
    mutable SRWLOCK freeLock_ = SRWLOCK_INIT;
    std::vector<uint32_t> free_;
    uint32_t freeHead_ = 0;
    uint32_t freeCount_ = 0;
};
