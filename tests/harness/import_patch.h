#pragma once
// Replaces one entry of a module's import address table for the lifetime of
// the object: the module's calls of `dll!function` then reach `replacement`.
// The standard way to observe what a module asks of the Windows API.

#include <windows.h>

class ImportPatch {
public:
    ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    // False when the module does not import the function.
    bool installed() const { return slot_ != nullptr; }
    // The function the module called before the patch.
    void* original() const { return original_; }

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};
