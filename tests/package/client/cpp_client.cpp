// A C++ client: builds a register macro with macroext.hpp, runs it through
// the DLL's import library against the simulated instrument in its folder,
// and uses the support library. Prints what it saw; exits 0 when all of it is
// as expected.
#include <cstdio>

#include <macroext.hpp>
#include <config/suite_registry.h>
#include <platform/windows_version.h>

int main() {
    macroext::MacroList list(0x51);
    list.Poke16(0x04, 0xBEEF);
    macroext::MacroRead<uint16_t> written = list.Peek16(0x04);
    list.Modify16(0x04, 0x00FF, 0x1200);
    macroext::MacroRead<uint16_t> modified = list.Peek16(0x04);
    const int32_t result = list.Run();

    std::printf("c++ client: %u records, Run 0x%08lX, read 0x%04X then 0x%04X\n", static_cast<unsigned>(list.count()),
                static_cast<unsigned long>(static_cast<uint32_t>(result)), list.Value(written), list.Value(modified));
    return result == VI_SUCCESS_SYNC && list.Value(written) == 0xBEEF && list.Value(modified) == 0x12EF &&
                   View64Access(KEY_READ) == (KEY_READ | KEY_WOW64_64KEY) && GetWindowsVersionCode() != WV_UNKNOWN
               ? 0
               : 1;
}
