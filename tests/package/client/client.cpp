#include <macroext.h>
#include <platform/windows_version.h>
#include <config/suite_registry.h>
#include <config/suite_settings.h>

extern "C" int SettingsLinkFromC(void);

int main() {
    MacroOp header = {};
    // Linking both proves the import library and the support library resolve.
    return viMacroExt(0, &header, 0) == VI_ERROR_LIBRARY_NFOUND && GetWindowsVersionCode() != WV_UNKNOWN &&
                   View64Access(KEY_READ) == (KEY_READ | KEY_WOW64_64KEY) && SettingsLinkFromC() == 1
               ? 0
               : 1;
}
