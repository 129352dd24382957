/* A client as MSVC's tools build it: compiled for the MSVC ABI and linked by
 * an MSVC-compatible linker (lld-link) against the package's macroext.lib,
 * with /SAFESEH on x86 as Visual Studio's Win32 projects link. It takes
 * nothing from a C runtime, so it links without one; it is linked, not run.
 * No Windows headers for this ABI are at hand here, so it builds without them. */
#define MACROEXT_NO_WINDOWS_H
#include <macroext.h>

static MacroOp ops[1]; /* zero, without a call to the runtime's memset */

int MACROEXT_CALL start(void) {
    ops[0].data = 0x51;
    return viMacroExt(0x51, ops, 1);
}
