#pragma once
// Records the library loads and frees of code linked into the test program
// (LoadLibraryExW, GetModuleHandleExW and FreeLibrary, patched in the
// program's own import address table with ImportPatch). The calls still take
// place. Only loads of the GPIB-32 file names, and frees of what they
// returned, are recorded.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct LibraryCall {
    // "LoadLibraryExW"; "GetModuleHandleExW" for a reference taken on a
    // library that was loaded already (recorded only when it succeeded); or
    // "FreeLibrary".
    std::string function;
    std::string file;       // the file name asked for (a free: the name of its load)
    bool fullPath = false;  // of a load: the name asked for was a full path
    bool succeeded = false;
    DWORD searchFlags = 0;  // of a LoadLibraryExW: where it asked the loader to look
};

class ImportPatch;

class LibraryLoadRecorder {
public:
    LibraryLoadRecorder();
    ~LibraryLoadRecorder();
    LibraryLoadRecorder(const LibraryLoadRecorder&) = delete;
    LibraryLoadRecorder& operator=(const LibraryLoadRecorder&) = delete;

    bool installed() const;
    std::vector<LibraryCall> calls() const;
    // Loads that succeeded and were not freed yet.
    size_t heldLoads() const;
    void Clear();

private:
    std::vector<std::unique_ptr<ImportPatch>> patches_;
};
