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
