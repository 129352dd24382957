#pragma once
// Loading a library of another product (the VISA library, a GPIB-32 library)
// by its file name, from where libraries are installed.

#include <windows.h>

// Loads `fileName`, a bare file name, from the folder of the program, the
// system folder and the folders the program added with AddDllDirectory or
// SetDllDirectory; never from the current folder or a PATH folder, where
// whoever can write a document folder could plant a library of that name.
// A library the process has already loaded under that name is used as it
// is. A loader that does not know this search (Windows 7 without its 2011
// loader update, and older) refuses it as an invalid parameter; there the
// system's standard search is used. Null when no such library loads.
HMODULE LoadInstalledLibrary(const char* fileName);
