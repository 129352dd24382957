/* What the package's C clients share: a page below 4 GiB, where a register
   macro's read can store its value, and filling one record. */
#ifndef LOW_PAGE_H
#define LOW_PAGE_H

#include <windows.h>

#include <macroext.h>

static uint16_t* TakeLowMemory(void) {
    SYSTEM_INFO system;
    uintptr_t address;
    GetSystemInfo(&system);
    for (address = 0x10000000u; address < 0x80000000u; address += system.dwAllocationGranularity) {
        void* memory = VirtualAlloc((void*)address, system.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (memory != NULL) {
            return (uint16_t*)memory;
        }
    }
    return NULL;
}

static void SetRecord(MacroOp* op, uint16_t opcode, uint64_t address, uint32_t data, uint32_t data2) {
    op->opcode = opcode;
    op->address = address;
    op->data = data;
    op->data2 = data2;
}

#endif
