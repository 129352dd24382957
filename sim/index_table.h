#pragma once
// A hash set of positions in a caller's list, for finding an earlier element
// with the same key (a register name, an address, a resource) in constant
// time while a file is read. It holds a 32-bit position and hash per
// element, in one array sized for the count it will hold: the keys stay in
// the caller's list, and the caller says how to hash and compare them. So a
// file of hundreds of thousands of registers costs 16 bytes a register
// here, where a map of names to entries costs several times that.

#include <cstdint>
#include <vector>

class IndexTable {
public:
    // Room for `count` positions before the table grows.
    explicit IndexTable(size_t count = 0) { Reset(count); }

    // Empties the table, with room for `count` positions.
    void Reset(size_t count) {
        size_t slots = 16;
        while (slots < count * 2) {
            slots *= 2;
        }
        slots_.assign(slots, Slot{kEmpty, 0});
        held_ = 0;
    }

    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // The position held whose key `same(position)` says is the one hashed as
    // `hash`; kNone when there is none.
    template <typename Same>
    uint32_t Find(uint32_t hash, Same&& same) const {
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.position == kEmpty || (slot.hash == hash && same(slot.position))) {
                return slot.position;
            }
        }
    }

    // Adds `position`, whose key is hashed as `hash` and which Find did not find.
    void Add(uint32_t hash, uint32_t position) {
        if ((held_ + 1) * 2 > slots_.size()) {
            Grow();
        }
        Place(Slot{position, hash});
        ++held_;
    }

private:
    static constexpr uint32_t kEmpty = kNone;

    struct Slot {
        uint32_t position;
        uint32_t hash;
    };

    void Place(const Slot& slot) {
        const size_t mask = slots_.size() - 1;
        size_t at = slot.hash & mask;
        while (slots_[at].position != kEmpty) {
            at = (at + 1) & mask;
        }
        slots_[at] = slot;
    }

    void Grow() {
        std::vector<Slot> old(slots_.size() * 2, Slot{kEmpty, 0});
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.position != kEmpty) {
                Place(slot);
            }
        }
    }

    std::vector<Slot> slots_;
    size_t held_ = 0;
};

// Hashes: FNV-1a over bytes (folded to upper case for the ASCII letters
// when asked), and a mix of an integer's bits.
inline uint32_t HashBytes(const char* bytes, size_t length, bool foldCase) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i) {
        char c = bytes[i];
        if (foldCase && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

inline uint32_t HashNumber(uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    value ^= value >> 33;
    return static_cast<uint32_t>(value);
}
