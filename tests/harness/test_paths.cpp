/*
 * Builds each path from the running executable's own location, so the current folder has no
 * influence; a path that fills MAX_PATH is dropped as an empty string.
 */
#include "tests/harness/test_paths.h"

#include <windows.h>

std::string ProgramPath() {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length < MAX_PATH ? length : 0);
}

std::string ProgramFolder() {
    std::string path = ProgramPath();
    return path.substr(0, path.find_last_of("\\/"));
}

std::string VisaDoubleFolder(const char* variant) {
    return ProgramFolder() + "\\visa-doubles\\" + variant;
}

std::string MacroExtDllPath() {
    return ProgramFolder() + "\\macroext.dll";
}
