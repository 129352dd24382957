#include "sim/library_thread.h"

#include <new>

namespace {

struct ThreadStart {
    void (*body)(void*);
    void* context;
    HMODULE module;
};

DWORD WINAPI RunLibraryThread(void* parameter) {
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.body(start.context);
    FreeLibraryAndExitThread(start.module, 0);
}

}  // namespace

bool StartLibraryThread(void (*body)(void*), void* context, HANDLE& thread, DWORD& threadId) {
    thread = nullptr;
    threadId = 0;
    HMODULE module = nullptr;
    // Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT: the thread's own reference.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&RunLibraryThread),
                            &module)) {
        return false;
    }
    ThreadStart* start = new (std::nothrow) ThreadStart{body, context, module};
    if (start == nullptr) {
        FreeLibrary(module);
        return false;
    }
    thread = CreateThread(nullptr, 0, RunLibraryThread, start, 0, &threadId);
    if (thread == nullptr) {
        delete start;
        FreeLibrary(module);
        return false;
    }
    return true;
}
