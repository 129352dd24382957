#include "platform/object_naming.h"

#include <windows.h>

// A 64-bit module runs only on a 64-bit system. A 32-bit module runs on a
// 64-bit system exactly when its process runs under WoW64.
extern "C" int IsWindows64Bit(void) {
#if defined(_WIN64)
    return 1;
#else
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? 1 : 0;
#endif
}
