// The simulator's attach and detach notifications. Attaching does nothing:
// the state is made by the first viOpenDefaultRM. Detaching cuts the trace
// file at its last line and, when the library is unloaded while the process
// goes on (lpReserved is null), frees the process-wide state, so that a
// program that loads and unloads the simulator again and again leaks
// nothing and can delete its trace afterwards.

#include <windows.h>

#include "sim/simulator.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH) {
        SimDetach(reserved != nullptr);
    }
    return TRUE;
}
