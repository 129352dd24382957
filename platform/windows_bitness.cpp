#include "common/one_time_init.h"
#include "platform/module_bitness.h"
#include "platform/object_naming.h"

namespace {

// Asked once per process: a process never changes it.
bool g_underWow64 = false;
OneTimeInit g_underWow64Once = ONE_TIME_INIT_STATIC;

// A process whose question fails counts as not under WoW64: it then uses the
// folders and the registry view it sees, which is all there is on 32-bit
// Windows. The answer is kept either way.
bool AskUnderWow64(void*) {
    BOOL wow64 = FALSE;
    g_underWow64 = IsWow64Process(GetCurrentProcess(), &wow64) && wow64 != FALSE;
    return true;
}

}  // namespace

bool RunsUnderWow64() {
    if (kModuleIs64Bit) {
        return false;
    }
    RunOnce(g_underWow64Once, AskUnderWow64, nullptr);
    return g_underWow64;
}

// A 64-bit module runs only on a 64-bit system. A 32-bit module runs on a
// 64-bit system exactly when its process runs under WoW64.
extern "C" int IsWindows64Bit(void) {
    return Windows64BitFrom(kModuleIs64Bit, RunsUnderWow64()) ? 1 : 0;
}
