#include "platform/module_bitness.h"
#include "platform/object_naming.h"

#include <atomic>

namespace {

constexpr int kWow64Unknown = -1;

// kWow64Unknown until the system has been asked. The answer is the only thing
// published, so relaxed loads and stores suffice: a thread that still sees
// kWow64Unknown asks again and stores the same answer.
std::atomic<int> g_underWow64{kWow64Unknown};

// A process whose question fails counts as not under WoW64: it then uses the
// folders and the registry view it sees, which is all there is on 32-bit
// Windows.
int AskUnderWow64() {
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64)) {
        return 0;
    }
    return wow64 != FALSE ? 1 : 0;
}

}  // namespace

bool RunsUnderWow64() {
    if (kModuleIs64Bit) {
        return false;
    }
    int answer = g_underWow64.load(std::memory_order_relaxed);
    if (answer == kWow64Unknown) {
        answer = AskUnderWow64();
        g_underWow64.store(answer, std::memory_order_relaxed);
    }
    return answer != 0;
}

// A 64-bit module runs only on a 64-bit system. A 32-bit module runs on a
// 64-bit system exactly when its process runs under WoW64.
extern "C" int IsWindows64Bit(void) {
    return Windows64BitFrom(kModuleIs64Bit, RunsUnderWow64()) ? 1 : 0;
}
