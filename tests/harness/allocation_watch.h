#pragma once
// Counts the memory allocations that one module makes through its imports
// (VirtualAlloc, HeapAlloc, LocalAlloc, GlobalAlloc, malloc, calloc,
// realloc) while the watch lives.
// One watch at a time in a process.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/harness/import_patch.h"

class AllocationWatch {
public:
    explicit AllocationWatch(HMODULE module);
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // False when the module imports none of the functions watched.
    bool watching() const { return !watched_.empty(); }
    // The functions watched, e.g. "VirtualAlloc, malloc".
    std::string watched() const;
    long count() const;

private:
    std::vector<std::unique_ptr<ImportPatch>> patches_;
    std::vector<std::string> watched_;
};
