/*
 * Puts two hooks into the test program's import table; each passes its call on to the real
 * function, and the GPIB-32 ones are logged. Hooks and accessors share one global state, guarded
 * by its mutex, so only one recorder may exist at a time. The state must exist before the patches
 * go in and outlive them.
 */
#include "tests/gpib/library_load_recorder.h"

#include <map>
#include <mutex>

#include "tests/harness/import_patch.h"

namespace {

using LoadLibraryExAFunction = HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD);
using FreeLibraryFunction = BOOL(WINAPI*)(HMODULE);

struct RecorderState {
    std::mutex mutex;
    LoadLibraryExAFunction load = nullptr;
    FreeLibraryFunction free = nullptr;
    std::vector<LibraryCall> calls;
    // Windows returns the same handle when a loaded library is loaded again, so each load needs
    // its own entry: two loads and one free leave one held.
    std::multimap<HMODULE, std::string> held;
};

RecorderState* g_state = nullptr;

bool IsGpib32File(const std::string& file) {
    return _stricmp(file.c_str(), "gpib-32.dll") == 0 || _stricmp(file.c_str(), "gpib-32.orig.dll") == 0;
}

HMODULE WINAPI RecordLoadLibraryExA(LPCSTR file, HANDLE reserved, DWORD flags) {
    HMODULE module = g_state->load(file, reserved, flags);
    // Saved at once because the logging below may change the thread's last error, which the caller
    // expects from the load itself.
    const DWORD error = GetLastError();
    const std::string name = file == nullptr ? "" : file;
    if (IsGpib32File(name)) {
        std::lock_guard<std::mutex> lock(g_state->mutex);
        g_state->calls.push_back(LibraryCall{"LoadLibraryExA", name, module != nullptr, flags});
        if (module != nullptr) {
            g_state->held.emplace(module, name);
        }
    }
    SetLastError(error);
    return module;
}

BOOL WINAPI RecordFreeLibrary(HMODULE module) {
    {
        // The name is looked up before the real free, while the handle still belongs to this load.
        // The lock ends before that call, so code run by the unload can enter the hooks.
        std::lock_guard<std::mutex> lock(g_state->mutex);
        auto found = g_state->held.find(module);
        if (found != g_state->held.end()) {
            g_state->calls.push_back(LibraryCall{"FreeLibrary", found->second, true, 0});
            g_state->held.erase(found);
        }
    }
    return g_state->free(module);
}

}  // namespace

LibraryLoadRecorder::LibraryLoadRecorder() {
    g_state = new RecorderState;
    HMODULE program = GetModuleHandleA(nullptr);
    patches_.push_back(std::make_unique<ImportPatch>(program, "kernel32.dll", "LoadLibraryExA",
                                                     reinterpret_cast<void*>(RecordLoadLibraryExA)));
    patches_.push_back(std::make_unique<ImportPatch>(program, "kernel32.dll", "FreeLibrary",
                                                     reinterpret_cast<void*>(RecordFreeLibrary)));
    // Indexes follow the push order above: 0 is the load, 1 the free.
    g_state->load = reinterpret_cast<LoadLibraryExAFunction>(patches_[0]->original());
    g_state->free = reinterpret_cast<FreeLibraryFunction>(patches_[1]->original());
}

LibraryLoadRecorder::~LibraryLoadRecorder() {
    // Restores the import slots first, so that no new call reaches a hook once the state is
    // deleted.
    patches_.clear();
    delete g_state;
    g_state = nullptr;
}

bool LibraryLoadRecorder::installed() const {
    return patches_[0]->installed() && patches_[1]->installed();
}

std::vector<LibraryCall> LibraryLoadRecorder::calls() const {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    return g_state->calls;
}

size_t LibraryLoadRecorder::heldLoads() const {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    return g_state->held.size();
}

// Empties the log but not the held loads: a later free of an earlier load is still recorded under
// its name.
void LibraryLoadRecorder::Clear() {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    g_state->calls.clear();
}
