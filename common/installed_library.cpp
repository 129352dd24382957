#include "common/installed_library.h"

// The flag came with Windows 8 and the Windows 7 loader update; an SDK that
// declares only what Windows 7 had lacks it.
#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

HMODULE LoadInstalledLibrary(const char* fileName) {
    HMODULE library = LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (library == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        library = LoadLibraryA(fileName);
    }
    return library;
}
