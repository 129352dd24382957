#pragma once
// Memory in the lowest 4 GiB of the process, where the 32-bit destination
// field of a register macro's read can point.

#include <cstddef>
#include <cstdint>
#include <vector>

class LowMemory {
public:
    explicit LowMemory(size_t size);
    ~LowMemory();
    LowMemory(const LowMemory&) = delete;
    LowMemory& operator=(const LowMemory&) = delete;

    void* get() const { return memory_; }
    template <typename T>
    T* as() const { return static_cast<T*>(memory_); }
    // The address as a macro record's 32-bit `data` field holds it.
    uint32_t address() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory_)); }

private:
    void* memory_ = nullptr;
};

// Reserves every free part of the lowest 4 GiB for the lifetime of the
// object, so that nothing more can be had there; released again at the end.
class LowMemoryTaken {
public:
    LowMemoryTaken();
    ~LowMemoryTaken();
    LowMemoryTaken(const LowMemoryTaken&) = delete;
    LowMemoryTaken& operator=(const LowMemoryTaken&) = delete;

    // Number of regions reserved.
    size_t regions() const { return regions_.size(); }

private:
    size_t TakeFreeRegions();
    void Take(uintptr_t start, uintptr_t end, uintptr_t granularity);
    std::vector<void*> regions_;
};
