#pragma once
// The process-wide binding to the VISA library, loaded on first use and kept
// until the process ends.

#include <windows.h>

#include "macro/visa_functions.h"

struct VisaBinding {
    HMODULE library;  // null while unbound
    ViPeek8Function viPeek8;
    ViPeek16Function viPeek16;
    ViPeek32Function viPeek32;
    ViPoke8Function viPoke8;
    ViPoke16Function viPoke16;
    ViPoke32Function viPoke32;
    ViGetAttributeFunction viGetAttribute;
    VendorMacroFunction vendorMacro;  // optional: null when the library has none
};

// Loads "ztvisa32.dll", else "visa32.dll", from where libraries are installed
// (LoadInstalledLibrary: never the current folder or PATH; a library the
// process already loaded is used), and resolves its entry points.
// Returns true when bound (already or now). A failed attempt leaves nothing
// loaded and is repeated in full by the next call.
bool BindVisaLibrary();

// The binding. Its fields are valid only after BindVisaLibrary() returned true.
const VisaBinding& GetVisaBinding();
