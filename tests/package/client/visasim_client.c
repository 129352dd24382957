/* A lab's VISA program, linked against the package's simulator with one
   line (macroext::visasim): the standard header, the simulator's import
   library, and the DLL copied beside it. With the package's sample
   instruments beside it, it reads the identification register of one of
   them. Exits 0 when that is as expected. */
#include <stdio.h>

#include <visa.h>

int main(void) {
    ViSession manager = VI_NULL;
    ViSession session = VI_NULL;
    ViUInt16 id = 0;
    ViStatus status = viOpenDefaultRM(&manager);
    if (status < VI_SUCCESS) {
        printf("visasim client: viOpenDefaultRM gave 0x%08lX\n", (unsigned long)status);
        return 1;
    }
    status = viOpen(manager, "VXI0::1::INSTR", VI_NULL, VI_NULL, &session);
    if (status == VI_SUCCESS) {
        status = viIn16(session, VI_A16_SPACE, 0x00, &id);
    }
    viClose(manager);
    if (status != VI_SUCCESS || id != 0x5A17) {
        printf("visasim client: status 0x%08lX, id 0x%04X\n", (unsigned long)status, (unsigned)id);
        return 1;
    }
    return 0;
}
