/* A client in a folder of its own that loads macroext.dll by name, as a
   program of the suite does, and prints the path Windows found it at and
   the FileDescription of its version resource, which names the DLL's
   architecture. Exits 0 when the DLL loaded and exports viMacroExt. */
#include <windows.h>

#include <stdio.h>

int main(void) {
    char path[MAX_PATH];
    DWORD ignored = 0;
    DWORD size;
    void* data;
    char* description = NULL;
    UINT length = 0;
    HMODULE module = LoadLibraryA("macroext.dll");
    if (module == NULL) {
        printf("LoadLibrary(macroext.dll) failed: %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    if (GetProcAddress(module, "viMacroExt") == NULL) {
        printf("macroext.dll does not export viMacroExt\n");
        return 1;
    }
    GetModuleFileNameA(module, path, MAX_PATH);
    size = GetFileVersionInfoSizeA(path, &ignored);
    data = size != 0 ? HeapAlloc(GetProcessHeap(), 0, size) : NULL;
    if (data == NULL || !GetFileVersionInfoA(path, 0, size, data) ||
        !VerQueryValueA(data, "\\StringFileInfo\\040904B0\\FileDescription", (void**)&description, &length)) {
        printf("%s has no FileDescription\n", path);
        return 1;
    }
    printf("%s|%s\n", path, description);
    return 0;
}
