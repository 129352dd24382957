#include "common/installed_library.h"

#include <cwchar>

#include "common/loader_search_flags.h"

// The flags came with Windows 8 and the Windows 7 loader update; an SDK that
// declares only what Windows 7 had lacks them.
#ifndef LOAD_LIBRARY_SEARCH_USER_DIRS
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400
#endif
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

// Capacity of a folder or library path, terminator included. The loader
// takes no longer path from a program that is not marked long-path aware.
constexpr DWORD kPathChars = MAX_PATH;

// A folder of the search: fills `folder` (kPathChars), without a trailing
// backslash; false when there is none or it does not fit.
using FolderFunction = bool (*)(wchar_t* folder);

bool ProgramFolder(wchar_t* folder) {
    const DWORD length = GetModuleFileNameW(nullptr, folder, kPathChars);
    if (length == 0 || length >= kPathChars) {
        return false;
    }
    wchar_t* lastSeparator = std::wcsrchr(folder, L'\\');
    if (lastSeparator == nullptr) {
        return false;
    }
    *lastSeparator = L'\0';
    return true;
}

bool SystemFolder(wchar_t* folder) {
    const UINT length = GetSystemDirectoryW(folder, kPathChars);
    return length != 0 && length < kPathChars;
}

// The folder of SetDllDirectory; none when the program set none (or set the
// empty text, which only takes the current folder out of the search).
bool ProgramSetFolder(wchar_t* folder) {
    const DWORD length = GetDllDirectoryW(kPathChars, folder);
    return length != 0 && length < kPathChars;
}

// `folder`, a backslash unless it ends in one, and `name` into `path`
// (kPathChars); false when it does not fit.
bool JoinPath(const wchar_t* folder, const wchar_t* name, wchar_t* path) {
    const size_t folderLength = std::wcslen(folder);
    const bool separated = folderLength > 0 && folder[folderLength - 1] == L'\\';
    const size_t length = folderLength + (separated ? 0 : 1) + std::wcslen(name);
    if (folderLength == 0 || length >= kPathChars) {
        return false;
    }
    std::wcscpy(path, folder);
    if (!separated) {
        std::wcscat(path, L"\\");
    }
    std::wcscat(path, name);
    return true;
}

bool IsFile(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The path of `name` in the first of the product's folders that holds a file
// of that name; false when none does.
bool FindInChosenFolders(const wchar_t* name, wchar_t* path) {
    const FolderFunction folders[] = {ProgramFolder, SystemFolder, ProgramSetFolder};
    for (FolderFunction folderOf : folders) {
        wchar_t folder[kPathChars] = {};
        if (folderOf(folder) && JoinPath(folder, name, path) && IsFile(path)) {
            return true;
        }
    }
    return false;
}

// A library of that name the process has loaded already, with one more
// reference taken on it; null when there is none.
HMODULE AlreadyLoaded(const wchar_t* name) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(0, name, &module) ? module : nullptr;
}

}  // namespace

HMODULE LoadInstalledLibrary(const char* fileName) {
    wchar_t name[kPathChars] = {};
    if (fileName == nullptr || MultiByteToWideChar(CP_ACP, 0, fileName, -1, name, kPathChars) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HMODULE library = AlreadyLoaded(name);
    if (library != nullptr) {
        return library;
    }
    wchar_t path[kPathChars] = {};
    if (FindInChosenFolders(name, path)) {
        return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    // Folders added with AddDllDirectory cannot be listed; only the loader
    // searches them, and only where it knows the flags (an older loader
    // refuses them, and has no such folders).
    if (LoaderHasSearchFlags()) {
        return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}
