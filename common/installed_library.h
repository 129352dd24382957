#pragma once
// Loading a library of another product (the VISA library, a GPIB-32 library)
// by its file name, from where libraries are installed.

#include <windows.h>

// Loads `fileName`, a bare file name in the ANSI code page, from the folders
// the product chooses, in this order:
//   1. the folder of the program (the process's .exe);
//   2. the system folder (for a 32-bit process under WoW64, SysWOW64);
//   3. the folder the program set with SetDllDirectory;
//   4. the folders the program added with AddDllDirectory, where the loader
//      has that function (Windows 8, Windows 7 with its 2011 loader update).
// Never from the current folder or a PATH folder, where whoever can write a
// document folder could plant a library of that name.
//
// The first of folders 1 to 3 that holds a file of that name decides: the
// library is loaded by its full path with LOAD_WITH_ALTERED_SEARCH_PATH, so
// that its own imports are looked for as the system looks for them from the
// library's folder (that folder first, then the system folders, then the
// standard search, PATH included), as its vendor installed them; when that
// load fails, no later folder is tried. A library found in folder 4 has its
// imports looked for in the folders the program added and the system folder.
//
// A library the process has already loaded under that name is used as it
// is, wherever it was loaded from. Every successful call takes one reference
// on the library (release it with FreeLibrary). Null when no such library
// loads; the thread's last error then tells why (ERROR_MOD_NOT_FOUND when
// no folder holds the file).
HMODULE LoadInstalledLibrary(const char* fileName);
