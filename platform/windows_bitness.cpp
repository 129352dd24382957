#include "platform/object_naming.h"

// A 64-bit module loads only into a 64-bit process, and a 64-bit process runs
// only on a 64-bit system, so there is nothing to ask the system.
static_assert(sizeof(void*) == 8, "this library is built only as a 64-bit module");

extern "C" int IsWindows64Bit(void) {
    return 1;
}
