#pragma once
// Whether the process's loader knows the LOAD_LIBRARY_SEARCH_* flags of
// LoadLibraryEx and the folders a program adds with AddDllDirectory.

// True where kernel32 exports AddDllDirectory: Windows 8 and later, and
// Windows 7 or Vista with the 2011 loader update (KB2533623), which brought
// the flags and the function together. Decided once per process, on first
// use.
bool LoaderHasSearchFlags();
