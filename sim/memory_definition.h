#pragma once
// An instrument's memory: blocks of bytes on its bus (a sample memory, a
// table), and the order in which its bus lays out the bytes of a wider value.

#include <cstdint>
#include <string>
#include <vector>

enum class ByteOrder { Big, Little };

// The largest block, and the most memory one file may declare in all.
constexpr uint64_t kMaxBlockBytes = 64ull * 1024 * 1024;
constexpr uint64_t kMaxMemoryBytes = 256ull * 1024 * 1024;

struct MemoryBlockDefinition {
    std::string name;
    uint64_t address = 0;  // of its first byte in the instrument's space
    uint64_t size = 0;     // in bytes, 1 to kMaxBlockBytes
    uint8_t fill = 0;      // every byte's value when the instrument is first opened
    bool readOnly = false; // a write is a bus error and changes nothing
};

struct MemoryDefinition {
    ByteOrder byteOrder = ByteOrder::Big;      // the bus's: big-endian unless the instrument says otherwise
    std::vector<MemoryBlockDefinition> blocks;  // sorted by address, none overlapping
};
