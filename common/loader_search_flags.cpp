#include "common/loader_search_flags.h"

#include <windows.h>

#include "common/one_time_init.h"

namespace {

OneTimeInit g_decideOnce = ONE_TIME_INIT_STATIC;
bool g_hasSearchFlags = false;

// Always succeeds: the function's absence is as much a decision as its
// presence. kernel32 is in every process and is never unloaded.
bool Decide(void*) {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    g_hasSearchFlags = kernel32 != nullptr && GetProcAddress(kernel32, "AddDllDirectory") != nullptr;
    return true;
}

}  // namespace

bool LoaderHasSearchFlags() {
    RunOnce(g_decideOnce, Decide, nullptr);
    return g_hasSearchFlags;
}
