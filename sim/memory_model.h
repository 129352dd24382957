#pragma once
// The memory blocks of one instrument: bytes in the bus's order, read and
// written 8, 16, 32 or 64 bits at a time at offsets aligned to the access's
// width. The order an access asks for says how the bytes make a value: big
// (the first byte the most significant) or little. It knows nothing of
// files, sessions or VISA.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/memory_definition.h"

enum class MemoryError {
    None,
    NoBlock,     // no block holds every byte of the access
    Misaligned,  // the address is not a multiple of the access's width
    ReadOnly,    // a write to a read-only block
};

class MemoryModel {
public:
    // Every block starts filled with its fill byte. Throws std::bad_alloc
    // when the memory cannot be had. `definition` must outlive the model.
    explicit MemoryModel(const MemoryDefinition& definition);

    bool empty() const { return blocks_.empty(); }

    // The block that holds the byte at `address`, -1 when none.
    int BlockAt(uint64_t address) const;
    const MemoryBlockDefinition& Block(int block) const { return *blocks_[static_cast<size_t>(block)].definition; }

    // Checks an access of `count` consecutive elements of `width` bits from
    // `address` in block `block` (BlockAt's answer): how many of them the
    // block holds whole, and MemoryError::Misaligned for an address off the
    // width's grid (then 0).
    MemoryError Run(int block, uint64_t address, int width, uint64_t count, uint64_t& held) const;

    MemoryError Read(uint64_t address, int width, ByteOrder order, uint64_t& value) const;
    MemoryError Write(uint64_t address, int width, ByteOrder order, uint64_t value);

    // `count` consecutive elements from `address` in `block`, all of which
    // Run found held. T is uint8_t, uint16_t, uint32_t or uint64_t.
    template <typename T>
    void ReadRun(int block, uint64_t address, ByteOrder order, size_t count, T* values) const;
    // MemoryError::ReadOnly, writing nothing, for a read-only block.
    template <typename T>
    MemoryError WriteRun(int block, uint64_t address, ByteOrder order, size_t count, const T* values);

private:
    struct Block_ {
        const MemoryBlockDefinition* definition;
        std::vector<uint8_t> bytes;
    };

    std::vector<Block_> blocks_;  // by address
};
