/* A C client of the simulator: with the package's sim/visa32.dll and its
   instruments.json beside it, it opens an instrument through the standard
   VISA functions, maps a window, and runs a register macro through
   macroext.dll on the session. Exits 0 when all of it is as expected. */
#include <windows.h>

#include <stdio.h>

#include <macroext.h>

#include "low_page.h"

#if defined(_WIN32) && !defined(_WIN64)
/* The calling convention is part of each function pointer type below. On 32-bit Windows a stdcall
   function pops its own arguments, so calling it through a pointer of another convention would
   unbalance the stack. 64-bit Windows needs no keyword. */
#define VISA_CALL __stdcall
#else
#define VISA_CALL
#endif

/* These signatures are written by hand because the functions are looked up at run time. The
   compiler cannot check them against the DLL. */
typedef int32_t(VISA_CALL* OpenDefaultRMFunction)(uint32_t* manager);
typedef int32_t(VISA_CALL* OpenFunction)(uint32_t manager, const char* name, uint32_t mode, uint32_t timeout,
                                         uint32_t* session);
typedef int32_t(VISA_CALL* CloseFunction)(uint32_t object);
typedef int32_t(VISA_CALL* MapAddressFunction)(uint32_t session, uint16_t space, uintptr_t offset, uintptr_t size,
                                               uint16_t access, void* suggested, void** address);
typedef int32_t(VISA_CALL* UnmapAddressFunction)(uint32_t session);

#define VI_A16_SPACE 1

int main(void) {
    HMODULE visa = LoadLibraryA("visa32.dll");
    OpenDefaultRMFunction openDefaultRM;
    OpenFunction open;
    CloseFunction close;
    MapAddressFunction mapAddress;
    UnmapAddressFunction unmapAddress;
    uint32_t manager = 0;
    uint32_t session = 0;
    void* window = (void*)1;
    uintptr_t base;
    uint16_t* values = TakeLowMemory();
    MacroOp ops[5];
    int32_t result;
    if (visa == NULL || values == NULL) {
        printf("sim client: no visa32.dll beside it, or no memory below 4 GiB\n");
        return 1;
    }
    openDefaultRM = (OpenDefaultRMFunction)(void*)GetProcAddress(visa, "viOpenDefaultRM");
    open = (OpenFunction)(void*)GetProcAddress(visa, "viOpen");
    close = (CloseFunction)(void*)GetProcAddress(visa, "viClose");
    mapAddress = (MapAddressFunction)(void*)GetProcAddress(visa, "viMapAddress");
    unmapAddress = (UnmapAddressFunction)(void*)GetProcAddress(visa, "viUnmapAddress");
    if (openDefaultRM == NULL || open == NULL || close == NULL || mapAddress == NULL || unmapAddress == NULL ||
        openDefaultRM(&manager) != 0 || open(manager, "VXI0::1::INSTR", 0, 0, &session) != 0 ||
        mapAddress(session, VI_A16_SPACE, 0, 0x20, 0, NULL, &window) != 0) {
        printf("sim client: cannot open VXI0::1::INSTR and map its window\n");
        return 1;
    }
    base = (uintptr_t)window;

    /* Enable the instrument, wait for ready, read its identification and level. */
    ZeroMemory(ops, sizeof ops);
    ops[0].data = session;
    SetRecord(&ops[1], MACRO_OP_POKE16, base + 0x04, 0x0100, 0);
    SetRecord(&ops[2], MACRO_OP_WAIT16, base + 0x06, 0x8000, 0x8000);
    SetRecord(&ops[3], MACRO_OP_PEEK16, base + 0x00, (uint32_t)(uintptr_t)&values[0], 0);
    SetRecord(&ops[4], MACRO_OP_PEEK16, base + 0x06, (uint32_t)(uintptr_t)&values[1], 0);
    result = viMacroExt(session, ops, 5);
    printf("sim client: window at %p, viMacroExt 0x%08lX, id 0x%04X, status 0x%04X\n", window,
           (unsigned long)(uint32_t)result, values[0], values[1]);
    unmapAddress(session);
    close(manager);
    /* A window is never at NULL: its address is the simulator's own. */
    return base != 0 && result == VI_SUCCESS_SYNC && values[0] == 0x5A17 && values[1] == 0x8042 ? 0 : 1;
}
