#include "tests/gpib/library_load_recorder.h"

#include <map>
#include <mutex>

#include "tests/harness/import_patch.h"

namespace {

using LoadLibraryExWFunction = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);
using GetModuleHandleExWFunction = BOOL(WINAPI*)(DWORD, LPCWSTR, HMODULE*);
using FreeLibraryFunction = BOOL(WINAPI*)(HMODULE);

struct RecorderState {
    std::mutex mutex;
    LoadLibraryExWFunction load = nullptr;
    GetModuleHandleExWFunction handle = nullptr;
    FreeLibraryFunction free = nullptr;
    std::vector<LibraryCall> calls;
    // Windows returns the same handle when a loaded library is loaded again, so each load needs
    // its own entry: two loads and one free leave one held.
    std::multimap<HMODULE, std::string> held;
};

RecorderState* g_state = nullptr;

// The file name at the end of `path`, narrowed (the names asked for are
// ASCII).
std::string FileNameOf(const wchar_t* path) {
    std::string name;
    for (const wchar_t* c = path; c != nullptr && *c != L'\0'; ++c) {
        name = *c == L'\\' ? std::string() : name + static_cast<char>(*c);
    }
    return name;
}

bool IsFullPath(const wchar_t* path) {
    return path != nullptr && path[0] != L'\0' && path[1] == L':' && path[2] == L'\\';
}

bool IsGpib32File(const std::string& file) {
    return _stricmp(file.c_str(), "gpib-32.dll") == 0 || _stricmp(file.c_str(), "gpib-32.orig.dll") == 0;
}

void Record(const char* function, const wchar_t* asked, HMODULE module, DWORD flags) {
    const std::string name = FileNameOf(asked);
    if (!IsGpib32File(name)) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_state->mutex);
    g_state->calls.push_back(LibraryCall{function, name, IsFullPath(asked), module != nullptr, flags});
    if (module != nullptr) {
        g_state->held.emplace(module, name);
    }
}

HMODULE WINAPI RecordLoadLibraryExW(LPCWSTR file, HANDLE reserved, DWORD flags) {
    HMODULE module = g_state->load(file, reserved, flags);
    const DWORD error = GetLastError();
    Record("LoadLibraryExW", file, module, flags);
    SetLastError(error);
    return module;
}

// Only a call that takes a reference is a load.
BOOL WINAPI RecordGetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
    const BOOL found = g_state->handle(flags, name, module);
    const DWORD error = GetLastError();
    if (found && flags == 0) {
        Record("GetModuleHandleExW", name, *module, 0);
    }
    SetLastError(error);
    return found;
}

BOOL WINAPI RecordFreeLibrary(HMODULE module) {
    {
        std::lock_guard<std::mutex> lock(g_state->mutex);
        auto found = g_state->held.find(module);
        if (found != g_state->held.end()) {
            g_state->calls.push_back(LibraryCall{"FreeLibrary", found->second, false, true, 0});
            g_state->held.erase(found);
        }
    }
    return g_state->free(module);
}

}  // namespace

LibraryLoadRecorder::LibraryLoadRecorder() {
    g_state = new RecorderState;
    HMODULE program = GetModuleHandleA(nullptr);
    patches_.push_back(std::make_unique<ImportPatch>(program, "kernel32.dll", "LoadLibraryExW",
                                                     reinterpret_cast<void*>(RecordLoadLibraryExW)));
    patches_.push_back(std::make_unique<ImportPatch>(program, "kernel32.dll", "GetModuleHandleExW",
                                                     reinterpret_cast<void*>(RecordGetModuleHandleExW)));
    patches_.push_back(std::make_unique<ImportPatch>(program, "kernel32.dll", "FreeLibrary",
                                                     reinterpret_cast<void*>(RecordFreeLibrary)));
    g_state->load = reinterpret_cast<LoadLibraryExWFunction>(patches_[0]->original());
    g_state->handle = reinterpret_cast<GetModuleHandleExWFunction>(patches_[1]->original());
    g_state->free = reinterpret_cast<FreeLibraryFunction>(patches_[2]->original());
}

LibraryLoadRecorder::~LibraryLoadRecorder() {
    // Restores the import slots first, so that no new call reaches a hook once the state is
    // deleted.
    patches_.clear();
    delete g_state;
    g_state = nullptr;
}

bool LibraryLoadRecorder::installed() const {
    for (const auto& patch : patches_) {
        if (!patch->installed()) {
            return false;
        }
    }
    return true;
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
