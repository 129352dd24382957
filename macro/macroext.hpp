// macroext.hpp - C++17 builder of register macros for macroext.dll.
//
// A MacroList is a register macro for one VISA session. It writes the 24-byte
// records itself and owns the memory that its reads deliver into, taken below
// 4 GiB where a record's 32-bit destination field can name it (in a 64-bit
// process by a search of the address space; in a 32-bit one every address
// lies there, and plain allocation serves):
//
//     macroext::MacroList list(session);
//     list.Poke16(0x04, 0x0001);
//     list.Delay(1500);                                  // microseconds
//     list.Modify16(0x04, 0x00FF, 0x0100);               // keep the low byte, set bit 8
//     list.Wait16(0x06, 0x8000, 0x8000);                 // until bit 15 is set
//     macroext::MacroRead<uint16_t> status = list.Peek16(0x06);
//     int32_t result = list.Run();
//     if (result >= 0) {
//         uint16_t value = list.Value(status);
//     }
//     list.Clear();                                      // build the next list in the same memory
//
// Nothing here throws. A record that cannot be added (no memory, or none
// below 4 GiB for a read) puts the list in a failed state: later additions are
// ignored, status() and Run() report VI_ERROR_ALLOC without running anything,
// and error() says why. Clear() starts afresh.
//
// The list calls viMacroExt through the DLL's import library, or through a
// function pointer that the client gives (a client that loads macroext.dll
// itself defines MACROEXT_NO_PROTOTYPES and passes GetProcAddress's result).
//
// A MacroList is not safe for concurrent use; distinct lists are independent.

#ifndef MACROEXT_HPP
#define MACROEXT_HPP

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "macroext.h"
#include "macroext_low_memory.h"

#ifndef VI_SUCCESS
#define VI_SUCCESS (0L)
#endif

namespace macroext {

// Why a list failed.
enum class MacroListError {
    kNone,
    kNoMemory,     // the records could not be stored
    kNoLowMemory,  // no memory below 4 GiB could be had for the reads
    kTooLong,      // more records than a list can count
};

inline const char* MacroListErrorText(MacroListError error) {
    switch (error) {
    case MacroListError::kNone: return "no error";
    case MacroListError::kNoMemory: return "out of memory for the records";
    case MacroListError::kNoLowMemory: return "no memory below 4 GiB for the values read";
    case MacroListError::kTooLong: return "too many records for one list";
    }
    return "unknown error";
}

// The handle of one read of a list; T is the read's width (uint8_t, uint16_t
// or uint32_t). A default-constructed handle, or one from a failed addition,
// is not valid.
template <typename T>
class MacroRead {
public:
    MacroRead() = default;
    bool valid() const { return slot_ != 0; }

private:
    friend class MacroList;
    MacroRead(uint32_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}
    uint32_t slot_ = 0;  // 1-based index into the result area; 0: none
    uint32_t generation_ = 0;
};

namespace detail {

constexpr size_t kPageBytes = 4096;
constexpr size_t kSlotBytes = 4;  // every read gets a 4-byte slot; narrower reads fill its start

inline void* AllocatePages(size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

inline void FreePages(void* memory) {
    if (memory != nullptr) {
        VirtualFree(memory, 0, MEM_RELEASE);
    }
}

// Memory that lies wholly below 4 GiB (a plain allocation in a 32-bit
// process); null when there is none. Released by FreePages.
inline void* AllocatePagesBelow4GiB(size_t bytes) {
    return MacroExtAllocLow(bytes);
}

// Capacity after growing `capacity` to hold at least `needed` items of
// `itemBytes`, in whole pages; 0 when that many cannot be counted.
inline size_t GrownCapacity(size_t capacity, size_t needed, size_t itemBytes) {
    size_t grown = capacity == 0 ? kPageBytes / itemBytes : capacity;
    while (grown < needed) {
        if (grown > SIZE_MAX / 2 / itemBytes) {
            return 0;
        }
        grown *= 2;
    }
    return (grown * itemBytes + kPageBytes - 1) / kPageBytes * kPageBytes / itemBytes;
}

}  // namespace detail

class MacroList {
public:
#ifndef MACROEXT_NO_PROTOTYPES
    // A list that runs through the DLL's import library.
    explicit MacroList(uint32_t session) : MacroList(session, &viMacroExt) {}
#endif
    // A list that runs through `entry`, the DLL's viMacroExt as the client
    // found it. A null entry makes Run() report VI_ERROR_LIBRARY_NFOUND.
    MacroList(uint32_t session, ViMacroExtFunction entry) : session_(session), entry_(entry) {}

    ~MacroList() {
        detail::FreePages(records_);
        detail::FreePages(results_);
    }

    MacroList(const MacroList&) = delete;
    MacroList& operator=(const MacroList&) = delete;
    MacroList(MacroList&& other) noexcept { Swap(other); }
    MacroList& operator=(MacroList&& other) noexcept {
        if (this != &other) {
            MacroList emptied(other.session_, other.entry_);
            Swap(other);
            other.Swap(emptied);
        }
        return *this;
    }

    // Takes the memory for `records` records and `reads` reads now, so that
    // building such a list later allocates nothing. False (and the list
    // failed) when the memory cannot be had.
    bool Reserve(uint32_t records, uint32_t reads) {
        return Fits(size_t(records) + 1, reads);
    }

    void Poke8(uint64_t address, uint8_t value) { Add(MACRO_OP_POKE8, address, value, 0); }
    void Poke16(uint64_t address, uint16_t value) { Add(MACRO_OP_POKE16, address, value, 0); }
    void Poke32(uint64_t address, uint32_t value) { Add(MACRO_OP_POKE32, address, value, 0); }

    MacroRead<uint8_t> Peek8(uint64_t address) { return AddRead<uint8_t>(MACRO_OP_PEEK8, address); }
    MacroRead<uint16_t> Peek16(uint64_t address) { return AddRead<uint16_t>(MACRO_OP_PEEK16, address); }
    MacroRead<uint32_t> Peek32(uint64_t address) { return AddRead<uint32_t>(MACRO_OP_PEEK32, address); }

    // Reads the register and writes back ((value & andMask) | orBits).
    void Modify16(uint64_t address, uint16_t andMask, uint16_t orBits) {
        Add(MACRO_OP_MODIFY16, address, andMask, orBits);
    }
    // Reads the register until (value & mask) == pattern, within the
    // session's time-out (the run then reports VI_ERROR_TMO).
    void Wait16(uint64_t address, uint16_t mask, uint16_t pattern) { Add(MACRO_OP_WAIT16, address, mask, pattern); }
    // Pauses the thread; the DLL sleeps whole milliseconds (microseconds / 1000).
    void Delay(uint32_t microseconds) { Add(MACRO_OP_DELAY, 0, microseconds, 0); }

    // Runs the list with viMacroExt and returns its status, or VI_ERROR_ALLOC
    // without running anything when the list failed. Values read are
    // complete after a status that is not negative.
    int32_t Run() {
        if (error_ != MacroListError::kNone) {
            return VI_ERROR_ALLOC;
        }
        if (entry_ == nullptr) {
            return VI_ERROR_LIBRARY_NFOUND;
        }
        if (records_ == nullptr) {
            MacroOp header = {};
            header.data = session_;
            return entry_(session_, &header, 1);
        }
        return entry_(session_, records_, count_);
    }

    // The value that `read` delivered in the last run; 0 for a handle that is
    // not valid or that belongs to the list before its last Clear().
    template <typename T>
    T Value(MacroRead<T> read) const {
        if (read.slot_ == 0 || read.slot_ > reads_ || read.generation_ != generation_) {
            return 0;
        }
        T value;
        std::memcpy(&value, results_ + (read.slot_ - 1) * detail::kSlotBytes, sizeof value);
        return value;
    }

    // Empties the list and clears its failure; the memory is kept, so a list
    // of the same size is built again without allocating. Handles of the
    // emptied list are no longer valid.
    void Clear() {
        if (count_ > 1) {
            std::memset(records_ + 1, 0, (count_ - 1) * sizeof(MacroOp));
            count_ = 1;
        }
        if (reads_ > 0) {
            std::memset(results_, 0, reads_ * detail::kSlotBytes);
            reads_ = 0;
        }
        error_ = MacroListError::kNone;
        ++generation_;
    }

    // VI_SUCCESS, or VI_ERROR_ALLOC once a record could not be added.
    int32_t status() const { return error_ == MacroListError::kNone ? VI_SUCCESS : VI_ERROR_ALLOC; }
    MacroListError error() const { return error_; }

    uint32_t session() const { return session_; }
    // The records as handed to viMacroExt, the header included; null before
    // the first record is added.
    const MacroOp* records() const { return records_; }
    // Number of records, the header included (1 for an empty list).
    uint32_t count() const { return records_ == nullptr ? 1 : count_; }
    uint32_t reads() const { return reads_; }

private:
    void Swap(MacroList& other) noexcept {
        using std::swap;
        swap(session_, other.session_);
        swap(entry_, other.entry_);
        swap(records_, other.records_);
        swap(recordCapacity_, other.recordCapacity_);
        swap(count_, other.count_);
        swap(results_, other.results_);
        swap(resultCapacity_, other.resultCapacity_);
        swap(reads_, other.reads_);
        swap(generation_, other.generation_);
        swap(error_, other.error_);
    }

    void Fail(MacroListError error) {
        if (error_ == MacroListError::kNone) {
            error_ = error;
        }
    }

    // Makes room for `records` records (the header included) and `reads`
    // result slots.
    bool Fits(size_t records, size_t reads) {
        if (error_ != MacroListError::kNone) {
            return false;
        }
        if (records > UINT32_MAX || reads > UINT32_MAX) {
            Fail(MacroListError::kTooLong);
            return false;
        }
        if (records > recordCapacity_ && !GrowRecords(records)) {
            Fail(MacroListError::kNoMemory);
            return false;
        }
        if (reads > resultCapacity_ && !GrowResults(reads)) {
            Fail(MacroListError::kNoLowMemory);
            return false;
        }
        return true;
    }

    bool GrowRecords(size_t needed) {
        const size_t capacity = detail::GrownCapacity(recordCapacity_, needed, sizeof(MacroOp));
        auto* grown = capacity == 0 ? nullptr : static_cast<MacroOp*>(detail::AllocatePages(capacity * sizeof(MacroOp)));
        if (grown == nullptr) {
            return false;
        }
        if (records_ != nullptr) {
            std::memcpy(grown, records_, count_ * sizeof(MacroOp));
            detail::FreePages(records_);
        } else {
            grown[0].data = session_;  // the header
            count_ = 1;
        }
        records_ = grown;
        recordCapacity_ = capacity;
        return true;
    }

    // Moves the values to a larger low area and points the reads there.
    bool GrowResults(size_t needed) {
        const size_t capacity = detail::GrownCapacity(resultCapacity_, needed, detail::kSlotBytes);
        auto* grown =
            capacity == 0 ? nullptr : static_cast<unsigned char*>(detail::AllocatePagesBelow4GiB(capacity * detail::kSlotBytes));
        if (grown == nullptr) {
            return false;
        }
        if (results_ != nullptr) {
            std::memcpy(grown, results_, reads_ * detail::kSlotBytes);
            for (uint32_t i = 1; i < count_; ++i) {
                if (IsRead(records_[i].opcode)) {
                    records_[i].data = records_[i].data - LowAddress(results_) + LowAddress(grown);
                }
            }
            detail::FreePages(results_);
        }
        results_ = grown;
        resultCapacity_ = capacity;
        return true;
    }

    static bool IsRead(uint16_t opcode) {
        return opcode == MACRO_OP_PEEK8 || opcode == MACRO_OP_PEEK16 || opcode == MACRO_OP_PEEK32;
    }

    static uint32_t LowAddress(const void* memory) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory));
    }

    void Add(uint16_t opcode, uint64_t address, uint32_t data, uint32_t data2) {
        if (!Fits(size_t(count()) + 1, reads_)) {
            return;
        }
        MacroOp& op = records_[count_++];
        op.opcode = opcode;
        op.address = address;
        op.data = data;
        op.data2 = data2;
    }

    template <typename T>
    MacroRead<T> AddRead(uint16_t opcode, uint64_t address) {
        if (!Fits(size_t(count()) + 1, size_t(reads_) + 1)) {
            return MacroRead<T>();
        }
        const uint32_t slot = ++reads_;
        Add(opcode, address, LowAddress(results_ + (slot - 1) * detail::kSlotBytes), 0);
        return MacroRead<T>(slot, generation_);
    }

    uint32_t session_ = 0;
    ViMacroExtFunction entry_ = nullptr;
    MacroOp* records_ = nullptr;  // records_[0] is the header
    size_t recordCapacity_ = 0;
    uint32_t count_ = 0;  // records in use, the header included; 0 before the first allocation
    unsigned char* results_ = nullptr;  // below 4 GiB
    size_t resultCapacity_ = 0;  // in slots
    uint32_t reads_ = 0;
    uint32_t generation_ = 0;
    MacroListError error_ = MacroListError::kNone;
};

}  // namespace macroext

#endif  // MACROEXT_HPP
