/*
 * macroext_low_memory.h - memory below 4 GiB for the destinations of a
 * register macro's reads (see macroext.h), for clients of macroext.dll.
 *
 * A read opcode stores its value at the 32-bit address held in its record's
 * `data`. In a 64-bit process a program's own variables usually lie above
 * 4 GiB; MacroExtAllocLow gives memory that does not:
 *
 *     #include <windows.h>
 *     #include <macroext.h>
 *     #include <macroext_low_memory.h>
 *
 *     uint16_t* value = (uint16_t*)MacroExtAllocLow(sizeof *value);
 *     ...
 *     MacroExtFreeLow(value);
 *
 * This header includes <windows.h> (for VirtualAlloc and VirtualQuery):
 * define NOMINMAX, WIN32_LEAN_AND_MEAN or the version macros before it, as
 * for any Windows header, or include <windows.h> first yourself. It needs
 * nothing of macroext.h and links nothing: both functions are inline. The C++
 * builder (macroext.hpp) includes it.
 */
#ifndef MACROEXT_LOW_MEMORY_H
#define MACROEXT_LOW_MEMORY_H

#include <windows.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define MACROEXT_LOW_MEMORY_INLINE static inline
#else
#define MACROEXT_LOW_MEMORY_INLINE static __inline
#endif

/*
 * Memory for the destinations of reads: `size` bytes of zeroed read-write
 * memory that lies wholly below 4 GiB, in whole pages (take one block for
 * all the reads of a list rather than one per read). NULL when there is none
 * or size is 0. Release it with MacroExtFreeLow.
 *
 * In a 64-bit process the free regions of the address space are visited from
 * the lowest usable address upwards and the first one large enough is taken
 * at its first aligned address. In a 32-bit process every address lies below
 * 4 GiB and this is a plain allocation.
 */
MACROEXT_LOW_MEMORY_INLINE void* MacroExtAllocLow(size_t size) {
#if defined(_WIN64)
    const ULONGLONG limit = (ULONGLONG)1 << 32;
    SYSTEM_INFO system;
    ULONGLONG granularity;
    ULONGLONG address;
    if (size == 0 || size > limit) {
        return NULL;
    }
    GetSystemInfo(&system);
    granularity = system.dwAllocationGranularity;
    address = ((ULONGLONG)(ULONG_PTR)system.lpMinimumApplicationAddress + granularity - 1) / granularity * granularity;
    while (address < limit && size <= limit - address) {
        MEMORY_BASIC_INFORMATION region;
        ULONGLONG regionEnd;
        if (VirtualQuery((void*)(ULONG_PTR)address, &region, sizeof region) == 0) {
            return NULL;
        }
        regionEnd = (ULONGLONG)(ULONG_PTR)region.BaseAddress + region.RegionSize;
        if (region.State == MEM_FREE && regionEnd - address >= size) {
            void* memory = VirtualAlloc((void*)(ULONG_PTR)address, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
            if (memory != NULL) {
                return memory;
            }
            /* Taken meanwhile by another thread, or not committable: go on. */
            address += granularity;
        } else {
            address = (regionEnd + granularity - 1) / granularity * granularity;
        }
    }
    return NULL;
#else
    return size == 0 ? NULL : VirtualAlloc(NULL, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#endif
}

/* Releases memory from MacroExtAllocLow; NULL is ignored. */
MACROEXT_LOW_MEMORY_INLINE void MacroExtFreeLow(void* memory) {
    if (memory != NULL) {
        VirtualFree(memory, 0, MEM_RELEASE);
    }
}

#undef MACROEXT_LOW_MEMORY_INLINE

#ifdef __cplusplus
}
#endif

#endif /* MACROEXT_LOW_MEMORY_H */
