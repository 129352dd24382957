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
#include <cstring>
#include <string>

#include "bench/bench_clock.h"
#include "config/suite_paths.h"
#include "config/suite_registry.h"
#include "config/suite_tables.h"
#include "tests/harness/registry_call_recorder.h"

namespace {

const char kVxipnpKey[] = "SOFTWARE\\VXIPNP_Alliance\\VXIPNP\\CurrentVersion";
const char kVxipnpRoot[] = "SOFTWARE\\VXIPNP_Alliance";
const int kPresentInterfaces = 297;

bool SetText(const char* path, const char* name, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                       static_cast<DWORD>(strlen(text) + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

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
        if (!SetText(InterfacePath(n).c_str(), "Zantrel488BoardNumber", std::to_string(n % 32).c_str())) {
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
    HKEY existing = nullptr;
    const bool vxipnpExisted =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVxipnpRoot, 0, KEY_READ | KEY_WOW64_64KEY, &existing) == ERROR_SUCCESS;
    if (existing != nullptr) {
        RegCloseKey(existing);
    }
    if (!vxipnpExisted) {
        SetText(kVxipnpKey, "VXIPNPPATH", "C:\\Program Files\\IVI Foundation\\VISA");
    }
    HeldLookup("GetVxipnpPath", GetVxipnpPath);
    HeldLookup("GetSuiteBaseDir", GetSuiteBaseDir);
    FreeInterfaceKey();
    if (!vxipnpExisted) {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kVxipnpRoot);
    }
    return 0;
}
