/* A VISA program as MSVC's tools build it, against the package's VISA header
 * and the simulator's import library for MSVC (visa32.lib, visa64.lib):
 * compiled for the MSVC ABI and linked by lld-link, with /SAFESEH on x86. It
 * takes nothing from a C runtime; it is linked, not run. The calls are of
 * both conventions: __stdcall operations and a variable-argument one. */
#include <visa.h>

int _VI_FUNC start(void) {
    ViSession manager = VI_NULL;
    ViSession session = VI_NULL;
    ViUInt16 id = 0;
    if (viOpenDefaultRM(&manager) < VI_SUCCESS) {
        return 1;
    }
    viOpen(manager, "VXI0::1::INSTR", VI_NULL, VI_NULL, &session);
    viIn16(session, VI_A16_SPACE, 0, &id);
    viPrintf(session, "%d\n", 1);
    viClose(manager);
    return id;
}
