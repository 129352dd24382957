#include "common/installed_library.h"

HMODULE LoadInstalledLibrary(const char* fileName) {
    HMODULE library = LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (library == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        library = LoadLibraryA(fileName);
    }
    return library;
}
