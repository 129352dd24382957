#pragma once
// macroext.dll loaded as a client loads it, bound against one VISA double,
// for the benchmark programs that call viMacroExt.

#include <windows.h>

#include <cstdio>
#include <string>

#include "macro/macroext.h"
#include "tests/doubles/visa/visa_double_client.h"
#include "tests/harness/test_paths.h"

// Loads macroext.dll with the double `variant` on the DLL search path and
// binds it with one empty list on `session`; then attaches to the double,
// its call log switched off. Null, with a line printed, when it cannot.
inline ViMacroExtFunction LoadBoundMacroExt(const char* variant, uint32_t session, VisaDoubleClient* device) {
    const std::string folder = VisaDoubleFolder(variant);
    SetDllDirectoryA(folder.c_str());
    HMODULE macroext = LoadLibraryA("macroext.dll");
    auto viMacroExt = macroext == nullptr ? nullptr
                                          : reinterpret_cast<ViMacroExtFunction>(
                                                reinterpret_cast<void*>(GetProcAddress(macroext, "viMacroExt")));
    if (viMacroExt == nullptr || viMacroExt(session, nullptr, 0) != VI_SUCCESS_SYNC) {
        std::printf("cannot load and bind macroext.dll against %s\n", folder.c_str());
        return nullptr;
    }
    *device = VisaDoubleClient::Attach("ztvisa32.dll");
    device->SetLogging(false);
    return viMacroExt;
}
