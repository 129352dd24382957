#include "sim/memory_model.h"

#include <algorithm>
#include <cstring>

namespace {

bool HostIsLittleEndian() {
    const uint16_t probe = 1;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

uint16_t Swapped(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}
uint32_t Swapped(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}
uint64_t Swapped(uint64_t v) {
    return (static_cast<uint64_t>(Swapped(static_cast<uint32_t>(v))) << 32) | Swapped(static_cast<uint32_t>(v >> 32));
}
uint8_t Swapped(uint8_t v) {
    return v;
}

// Whether values in `order` must have their bytes turned round on this host.
bool NeedsSwap(ByteOrder order) {
    return (order == ByteOrder::Little) != HostIsLittleEndian();
}

// Turns round the bytes of every `Bytes`-wide element held in a 64-bit word:
// first the bytes of each 16-bit half-word, then (for 32 bits) the half-words
// of each word. Done on whole words, a long move's loop is one the compiler
// runs on vector registers of a 64-bit processor.
template <size_t Bytes>
uint64_t SwappedLanes(uint64_t w) {
    w = ((w & 0x00FF00FF00FF00FFull) << 8) | ((w >> 8) & 0x00FF00FF00FF00FFull);
    if (Bytes == 4) {
        w = ((w & 0x0000FFFF0000FFFFull) << 16) | ((w >> 16) & 0x0000FFFF0000FFFFull);
    }
    return w;
}

// Turns round the bytes of `count` elements of T from `from` to `to`, a
// 64-bit word at a time (for narrower elements, where a 64-bit word is a
// register); the elements that do not fill a word are left. Answers how
// many elements it did.
template <typename T>
size_t SwapWords(const uint8_t* from, size_t count, uint8_t* to) {
    if (sizeof(T) == 8 || sizeof(void*) != 8) {
        return 0;
    }
    const size_t words = count * sizeof(T) / 8;
    for (size_t w = 0; w < words; ++w) {
        uint64_t word;
        std::memcpy(&word, from + w * 8, 8);
        word = SwappedLanes<sizeof(T)>(word);
        std::memcpy(to + w * 8, &word, 8);
    }
    return words * 8 / sizeof(T);
}

template <typename T>
void CopyIn(const uint8_t* from, bool swap, size_t count, T* values) {
    if (!swap || sizeof(T) == 1) {
        std::memcpy(values, from, count * sizeof(T));
        return;
    }
    for (size_t i = SwapWords<T>(from, count, reinterpret_cast<uint8_t*>(values)); i < count; ++i) {
        T v;
        std::memcpy(&v, from + i * sizeof(T), sizeof(T));
        values[i] = Swapped(v);
    }
}

template <typename T>
void CopyOut(const T* values, bool swap, size_t count, uint8_t* to) {
    if (!swap || sizeof(T) == 1) {
        std::memcpy(to, values, count * sizeof(T));
        return;
    }
    for (size_t i = SwapWords<T>(reinterpret_cast<const uint8_t*>(values), count, to); i < count; ++i) {
        const T v = Swapped(values[i]);
        std::memcpy(to + i * sizeof(T), &v, sizeof(T));
    }
}

}  // namespace

MemoryModel::MemoryModel(const MemoryDefinition& definition) {
    blocks_.reserve(definition.blocks.size());
    for (const MemoryBlockDefinition& block : definition.blocks) {
        blocks_.push_back(Block_{&block, std::vector<uint8_t>(static_cast<size_t>(block.size), block.fill)});
    }
    std::sort(blocks_.begin(), blocks_.end(), [](const Block_& a, const Block_& b) {
        return a.definition->address < b.definition->address;
    });
}

int MemoryModel::BlockAt(uint64_t address) const {
    // The last block that starts at or below the address.
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), address,
                                        [](uint64_t wanted, const Block_& block) {
                                            return wanted < block.definition->address;
                                        });
    if (after == blocks_.begin()) {
        return -1;
    }
    const Block_& block = *(after - 1);
    if (address - block.definition->address >= block.definition->size) {
        return -1;
    }
    return static_cast<int>(after - 1 - blocks_.begin());
}

MemoryError MemoryModel::Run(int block, uint64_t address, int width, uint64_t count, uint64_t& held) const {
    held = 0;
    const uint64_t bytes = static_cast<uint64_t>(width / 8);
    if (address % bytes != 0) {
        return MemoryError::Misaligned;
    }
    const MemoryBlockDefinition& definition = *blocks_[static_cast<size_t>(block)].definition;
    const uint64_t left = definition.size - (address - definition.address);
    held = std::min(count, left / bytes);
    return held == 0 ? MemoryError::NoBlock : MemoryError::None;
}

MemoryError MemoryModel::Read(uint64_t address, int width, ByteOrder order, uint64_t& value) const {
    value = 0;
    const int block = BlockAt(address);
    if (block < 0) {
        return MemoryError::NoBlock;
    }
    uint64_t held = 0;
    const MemoryError error = Run(block, address, width, 1, held);
    if (error != MemoryError::None) {
        return error;
    }
    switch (width) {
    case 8: { uint8_t v; ReadRun(block, address, order, 1, &v); value = v; break; }
    case 16: { uint16_t v; ReadRun(block, address, order, 1, &v); value = v; break; }
    case 32: { uint32_t v; ReadRun(block, address, order, 1, &v); value = v; break; }
    default: ReadRun(block, address, order, 1, &value); break;
    }
    return MemoryError::None;
}

MemoryError MemoryModel::Write(uint64_t address, int width, ByteOrder order, uint64_t value) {
    const int block = BlockAt(address);
    if (block < 0) {
        return MemoryError::NoBlock;
    }
    uint64_t held = 0;
    const MemoryError error = Run(block, address, width, 1, held);
    if (error != MemoryError::None) {
        return error;
    }
    switch (width) {
    case 8: { const uint8_t v = static_cast<uint8_t>(value); return WriteRun(block, address, order, 1, &v); }
    case 16: { const uint16_t v = static_cast<uint16_t>(value); return WriteRun(block, address, order, 1, &v); }
    case 32: { const uint32_t v = static_cast<uint32_t>(value); return WriteRun(block, address, order, 1, &v); }
    default: return WriteRun(block, address, order, 1, &value);
    }
}

template <typename T>
void MemoryModel::ReadRun(int block, uint64_t address, ByteOrder order, size_t count, T* values) const {
    const Block_& b = blocks_[static_cast<size_t>(block)];
    CopyIn(b.bytes.data() + (address - b.definition->address), NeedsSwap(order), count, values);
}

template <typename T>
MemoryError MemoryModel::WriteRun(int block, uint64_t address, ByteOrder order, size_t count, const T* values) {
    Block_& b = blocks_[static_cast<size_t>(block)];
    if (b.definition->readOnly) {
        return MemoryError::ReadOnly;
    }
    CopyOut(values, NeedsSwap(order), count, b.bytes.data() + (address - b.definition->address));
    return MemoryError::None;
}

template void MemoryModel::ReadRun(int, uint64_t, ByteOrder, size_t, uint8_t*) const;
template void MemoryModel::ReadRun(int, uint64_t, ByteOrder, size_t, uint16_t*) const;
template void MemoryModel::ReadRun(int, uint64_t, ByteOrder, size_t, uint32_t*) const;
template void MemoryModel::ReadRun(int, uint64_t, ByteOrder, size_t, uint64_t*) const;
template MemoryError MemoryModel::WriteRun(int, uint64_t, ByteOrder, size_t, const uint8_t*);
template MemoryError MemoryModel::WriteRun(int, uint64_t, ByteOrder, size_t, const uint16_t*);
template MemoryError MemoryModel::WriteRun(int, uint64_t, ByteOrder, size_t, const uint32_t*);
template MemoryError MemoryModel::WriteRun(int, uint64_t, ByteOrder, size_t, const uint64_t*);
