#pragma once
// Records the library loads and frees of code linked into the test program
// (LoadLibraryExA and FreeLibrary, patched in the program's own import address
// table with ImportPatch). The calls still take place. Only loads of the
// GPIB-32 file names, and frees of what they returned, are recorded.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct LibraryCall {
    std::string function;  // "LoadLibraryExA" or "FreeLibrary"
    std::string file;      // the name asked for (a free: the name of its load)
    bool succeeded = false;
    DWORD searchFlags = 0;  // of a load: where it asked the loader to look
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
