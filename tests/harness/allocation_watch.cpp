/*
 * Redirects a module's allocation imports to counters that add one to a shared total and then call
 * the previous function. The constructor goes through a table of routes, keeps the patches whose
 * import was found and then zeroes the total. The total and the saved function pointers are
 * globals, which is why two watches cannot overlap.
 */
#include "tests/harness/allocation_watch.h"

#include <atomic>
#include <cstdlib>

namespace {

// Atomic because threads of the watched module may allocate at the same time.
std::atomic<long> g_allocations{0};

// The functions that the patched imports reached before; the counters call
// them, since the module's own import slots now lead to the counters.
decltype(&VirtualAlloc) g_virtualAlloc = &VirtualAlloc;
decltype(&HeapAlloc) g_heapAlloc = &HeapAlloc;
void* (__cdecl* g_malloc)(size_t) = &malloc;
void* (__cdecl* g_calloc)(size_t, size_t) = &calloc;
void* (__cdecl* g_realloc)(void*, size_t) = &realloc;
decltype(&LocalAlloc) g_localAlloc = &LocalAlloc;
decltype(&GlobalAlloc) g_globalAlloc = &GlobalAlloc;

LPVOID WINAPI CountVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
    // Counted before the call, so an attempt that fails counts too.
    ++g_allocations;
    return g_virtualAlloc(address, size, type, protect);
}
LPVOID WINAPI CountHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    ++g_allocations;
    return g_heapAlloc(heap, flags, size);
}
void* __cdecl CountMalloc(size_t size) {
    ++g_allocations;
    return g_malloc(size);
}
void* __cdecl CountCalloc(size_t count, size_t size) {
    ++g_allocations;
    return g_calloc(count, size);
}
// Each call counts as one allocation, even when the block is resized in place.
void* __cdecl CountRealloc(void* memory, size_t size) {
    ++g_allocations;
    return g_realloc(memory, size);
}

HLOCAL WINAPI CountLocalAlloc(UINT flags, SIZE_T size) {
    ++g_allocations;
    return g_localAlloc(flags, size);
}
HGLOBAL WINAPI CountGlobalAlloc(UINT flags, SIZE_T size) {
    ++g_allocations;
    return g_globalAlloc(flags, size);
}

// Ties an import to its counter and to the pointer through which that counter calls on; `original`
// must point to the pointer used by the same counter.
struct Route {
    const char* dll;
    const char* function;
    void* counter;
    void** original;
};

// ImportPatch ignores case in the DLL name but not in the function name. A module that takes
// malloc from another C runtime DLL gets no malloc patch here.
const Route kRoutes[] = {
    {"KERNEL32.dll", "VirtualAlloc", reinterpret_cast<void*>(&CountVirtualAlloc), reinterpret_cast<void**>(&g_virtualAlloc)},
    {"KERNEL32.dll", "HeapAlloc", reinterpret_cast<void*>(&CountHeapAlloc), reinterpret_cast<void**>(&g_heapAlloc)},
    {"KERNEL32.dll", "LocalAlloc", reinterpret_cast<void*>(&CountLocalAlloc), reinterpret_cast<void**>(&g_localAlloc)},
    {"KERNEL32.dll", "GlobalAlloc", reinterpret_cast<void*>(&CountGlobalAlloc), reinterpret_cast<void**>(&g_globalAlloc)},
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(&CountMalloc), reinterpret_cast<void**>(&g_malloc)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(&CountCalloc), reinterpret_cast<void**>(&g_calloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(&CountRealloc), reinterpret_cast<void**>(&g_realloc)},
};

}  // namespace

// A null module installs no patch, so watching() is false and the count starts at zero.
AllocationWatch::AllocationWatch(HMODULE module) {
    for (const Route& route : kRoutes) {
        std::unique_ptr<ImportPatch> patch(new ImportPatch(module, route.dll, route.function, route.counter));
        // A patch that found no import is dropped at the end of the pass, and its destructor then
        // writes nothing.
        if (patch->installed()) {
            *route.original = patch->original();
            watched_.push_back(route.function);
            patches_.push_back(std::move(patch));
        }
    }
    // Reset last, so that allocations made while the patches went in are left out.
    g_allocations = 0;
}

AllocationWatch::~AllocationWatch() {
    patches_.clear();
}

std::string AllocationWatch::watched() const {
    std::string list;
    for (const std::string& name : watched_) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

long AllocationWatch::count() const {
    return g_allocations.load();
}
