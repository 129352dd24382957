/* A C client: runs a register macro through the DLL's import library, with
   viMacroExt as macroext.h declares it (__stdcall on x86), against the
   simulated instrument in its folder, and calls the support library's C
   operations. Prints what it saw; exits 0 when all of it is as expected. */
#include <windows.h>

#include <stdio.h>

#include <macroext.h>
#include <config/suite_settings.h>
#include <platform/windows_version.h>

#include "low_page.h"

#define SESSION 0x51u

int main(void) {
    uint16_t* values = TakeLowMemory();
    MacroOp ops[5];
    int32_t result;
    const char* version;
    if (values == NULL) {
        printf("c client: no memory below 4 GiB\n");
        return 1;
    }
    ZeroMemory(ops, sizeof ops);
    ops[0].data = SESSION;
    SetRecord(&ops[1], MACRO_OP_POKE16, 0x04, 0xBEEF, 0);
    SetRecord(&ops[2], MACRO_OP_PEEK16, 0x04, (uint32_t)(uintptr_t)&values[0], 0);
    SetRecord(&ops[3], MACRO_OP_MODIFY16, 0x04, 0x00FF, 0x1200);
    SetRecord(&ops[4], MACRO_OP_PEEK16, 0x04, (uint32_t)(uintptr_t)&values[1], 0);
    result = viMacroExt(SESSION, ops, 5);

    /* Reads only (the version key, for reading): the registry stays as it was. */
    version = GetSuiteVersionText();
    printf("c client: viMacroExt 0x%08lX, read 0x%04X then 0x%04X; Windows version code %d; suite version \"%s\"\n",
           (unsigned long)(uint32_t)result, values[0], values[1], (int)GetWindowsVersionCode(),
           version != NULL ? version : "(null)");
    return result == VI_SUCCESS_SYNC && values[0] == 0xBEEF && values[1] == 0x12EF &&
                   GetWindowsVersionCode() != WV_UNKNOWN && version != NULL
               ? 0
               : 1;
}
