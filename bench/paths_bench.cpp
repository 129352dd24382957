// paths_bench: what the installation-path lookups and the interface table
// cost.
//
//   (a) one held lookup (GetVxipnpPath, GetSuiteBaseDir) after its first
//       call, in nanoseconds, with the registry calls made meanwhile counted
//       through the program's own import table (target: a few nanoseconds,
//       no registry call);
//   (b) FindFreeInterfaceKey with INTF0 to INTF296 present, so that it opens
//       298 keys and answers INTF300;
//   (c) GetUsedBoardNumbers, which reads the 300 interface keys.
//
// The bench creates the keys it needs and removes them again.

#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "config/suite_paths.h"
#include "config/suite_registry.h"
#include "config/suite_tables.h"
#include "tests/harness/registry_call_recorder.h"
#include "tests/harness/test_registry.h"

namespace {

const char kVxipnpKey[] = "SOFTWARE\\VXIPNP_Alliance\\VXIPNP\\CurrentVersion";
const char kVxipnpRoot[] = "SOFTWARE\\VXIPNP_Alliance";
const int kPresentInterfaces = 297;

std::string InterfacePath(int number) {
    return std::string(GetSuiteConfigKeyPath()) + "\\INTF" + std::to_string(number);
}

void HeldLookup(const char* name, const char* (*lookup)(void)) {
    const char* first = lookup();
    const int kCalls = 10000000;
    volatile const char* sink = nullptr;
    RegistryCallRecorder recorder;
    const double seconds = BestOf(5, [&] {
        for (int i = 0; i < kCalls; ++i) {
            sink = lookup();
        }
    });
    (void)sink;
    printf("paths (a) %-22s held answer \"%s\": %.2f ns per call, %zu registry calls in %d calls%s\n", name, first,
           seconds * 1e9 / kCalls, recorder.calls().size(), 5 * kCalls,
           recorder.installed() ? "" : " (recorder not installed)");
}

void FreeInterfaceKey() {
    for (int n = 0; n < kPresentInterfaces; ++n) {
        if (!testreg::SetString(RegistryView::k64, InterfacePath(n), "Zantrel488BoardNumber", std::to_string(n % 32))) {
            printf("paths (b) cannot create %s\n", InterfacePath(n).c_str());
            return;
        }
    }
    char name[SUITE_INTERFACE_NAME_CHARS];
    int result = 0;
    const int kCalls = 20;
    size_t opens = 0;
    {
        RegistryCallRecorder recorder;
        result = FindFreeInterfaceKey(name);
        opens = recorder.calls().size();
    }
    const double seconds = BestOf(3, [&] {
        for (int i = 0; i < kCalls; ++i) {
            result = FindFreeInterfaceKey(name);
        }
    });
    printf("paths (b) FindFreeInterfaceKey, %d interface keys present: %.1f us per call (result %d, \"%s\", %zu registry "
           "opens)\n",
           kPresentInterfaces, seconds * 1e6 / kCalls, result, name, opens);

    int used[32];
    const double boardSeconds = BestOf(3, [&] {
        for (int i = 0; i < kCalls; ++i) {
            GetUsedBoardNumbers(used, 32);
        }
    });
    printf("paths (c) GetUsedBoardNumbers over 300 interface keys (%d present): %.1f us per call\n", kPresentInterfaces,
           boardSeconds * 1e6 / kCalls);

    for (int n = 0; n < kPresentInterfaces; ++n) {
        DeleteSuiteSubkey(("INTF" + std::to_string(n)).c_str());
    }
}

}  // namespace

int main() {
    const bool vxipnpExisted = testreg::KeyExists(RegistryView::k64, kVxipnpRoot);
    if (!vxipnpExisted) {
        testreg::SetString(RegistryView::k64, kVxipnpKey, "VXIPNPPATH", "C:\\Program Files\\IVI Foundation\\VISA");
    }
    HeldLookup("GetVxipnpPath", GetVxipnpPath);
    HeldLookup("GetSuiteBaseDir", GetSuiteBaseDir);
    FreeInterfaceKey();
    if (!vxipnpExisted) {
        testreg::DeleteTree(RegistryView::k64, kVxipnpRoot);
    }
    return 0;
}
