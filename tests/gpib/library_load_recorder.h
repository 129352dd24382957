#pragma once
// Records the library loads and frees of code linked into the test program
// (LoadLibraryA and FreeLibrary, patched in the program's own import address
// table with ImportPatch). The calls still take place. Only loads of the
// GPIB-32 file names, and frees of what they returned, are recorded.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct LibraryCall {
    std::string function;  // "LoadLibraryA" or "FreeLibrary"
    std::string file;      // the name asked for (a free: the name of its load)
    bool succeeded = false;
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
