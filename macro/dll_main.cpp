#include <windows.h>

// Loading and unloading do no work: everything is set up by the first call
// that needs it, and the VISA library, once bound, stays loaded.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
