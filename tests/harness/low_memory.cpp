#include "tests/harness/low_memory.h"

#include <windows.h>

LowMemory::LowMemory(size_t size) {
    // Try 64 KiB-aligned addresses from 256 MiB upwards until one is free.
    for (uintptr_t address = 0x10000000; address < 0xF0000000 && memory_ == nullptr; address += 0x10000) {
        memory_ = VirtualAlloc(reinterpret_cast<void*>(address), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }
}

LowMemory::~LowMemory() {
    if (memory_ != nullptr) {
        VirtualFree(memory_, 0, MEM_RELEASE);
    }
}

// Reserves [start, end), or as much of it as can be had: Wine reports parts
// of the address space that it keeps for itself as free, so a range that
// cannot be reserved whole is split in halves down to single granules.
void LowMemoryTaken::Take(uintptr_t start, uintptr_t end, uintptr_t granularity) {
    void* taken = VirtualAlloc(reinterpret_cast<void*>(start), end - start, MEM_RESERVE, PAGE_NOACCESS);
    if (taken != nullptr) {
        regions_.push_back(taken);
        return;
    }
    if (end - start <= granularity) {
        // Wine may hold part of a granule that it reports as free; its first
        // page can then still be had, and with it the granule's start, the
        // only place where an allocation of the granule can begin.
        taken = VirtualAlloc(reinterpret_cast<void*>(start), 4096, MEM_RESERVE, PAGE_NOACCESS);
        if (taken != nullptr) {
            regions_.push_back(taken);
        }
        return;
    }
    const uintptr_t middle = start + (end - start) / 2 / granularity * granularity;
    if (middle == start) {
        return;
    }
    Take(start, middle, granularity);
    Take(middle, end, granularity);
}

LowMemoryTaken::LowMemoryTaken() {
    // Memory that the process frees meanwhile (a temporary mapping, say)
    // would be missed by one walk: walk again until a walk finds nothing.
    for (int walk = 0; walk < 16 && TakeFreeRegions() > 0; ++walk) {
    }
}

size_t LowMemoryTaken::TakeFreeRegions() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uint64_t granularity = system.dwAllocationGranularity;
    // 4 GiB, or the end of a 32-bit process's address space when that lies
    // below it. Counted in 64 bits, where both fit.
    const uint64_t lastAddress = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress);
    const uint64_t limit = lastAddress < (uint64_t(1) << 32) ? lastAddress + 1 : uint64_t(1) << 32;
    const size_t before = regions_.size();
    uint64_t address = granularity;
    MEMORY_BASIC_INFORMATION region;
    while (address < limit &&
           VirtualQuery(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &region, sizeof region) != 0) {
        const uint64_t base = reinterpret_cast<uintptr_t>(region.BaseAddress);
        uint64_t end = base + region.RegionSize;
        if (end > limit) {
            end = limit;
        }
        const uint64_t start = (base + granularity - 1) / granularity * granularity;
        if (region.State == MEM_FREE && start < end) {
            Take(static_cast<uintptr_t>(start), static_cast<uintptr_t>(end), static_cast<uintptr_t>(granularity));
        }
        address = end > address ? end : address + granularity;
    }
    return regions_.size() - before;
}

LowMemoryTaken::~LowMemoryTaken() {
    for (void* region : regions_) {
        VirtualFree(region, 0, MEM_RELEASE);
    }
}
