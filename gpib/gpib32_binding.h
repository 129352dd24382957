#pragma once
// The process-wide binding of the GPIB-32 library, internal to the probe.
// It is empty between queries; a query fills it with LoadGpib32Library and
// empties it again with UnloadGpib32Library, holding the probe's query lock
// from the one to the other (gpib32_probe.cpp), so no two queries share it.

#include <windows.h>

#include "platform/module_bitness.h"

// The library's entry points, as the probe calls them (__stdcall on x86).
using Gpib32FindFunction = int(STDCALL_ON_X86*)(const char* name);
using Gpib32OnlineFunction = int(STDCALL_ON_X86*)(int descriptor, int value);
using Gpib32AskFunction = int(STDCALL_ON_X86*)(int descriptor, int option, int* result);

struct Gpib32Binding {
    HMODULE library;               // null when no library is loaded
    Gpib32FindFunction ibfindA;    // with ibonl and ibask: all set while loaded
    Gpib32OnlineFunction ibonl;
    Gpib32AskFunction ibask;
    const char* text;              // "" while empty; the library's CopyrightString
                                   // (null when it has none) while loaded
};

// The library file for a "Gpib32Status" value.
const char* Gpib32LibraryFile(int status);

// Loads the file chosen by GetGpib32Status() from where libraries are
// installed (LoadInstalledLibrary) unless the binding holds a library
// already, and resolves its names; a library without ibfindA, ibonl or ibask
// is freed again at once and the binding stays empty.
void LoadGpib32Library();
// Frees the library when one is loaded and empties the binding, also when
// nothing was loaded.
void UnloadGpib32Library();

const Gpib32Binding& GetGpib32Binding();
