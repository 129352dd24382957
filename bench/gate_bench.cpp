// gate_bench: what one evaluation of the 1394 driver gate costs with a
// minimum stored, on a system where the gate applies (Windows 7 SP1, Wine's
// default).
//
//   gate (a) Check1394DriverGate against its own registry read (open the
//       suite configuration key for full access in the 64-bit view, read
//       "1394VersionCheck", close) plus one attribute query of the driver
//       file, made directly (ratio; target 1.5 or less);
//   gate (b) for comparison, one read of the driver's version resource
//       (GetOhci1394DriverVersion), which the gate no longer makes while the
//       file stays the same;
//   gate (c) one evaluation by the inputs the delegated path keeps
//       (CheckKept1394DriverGate), a new reading every 100 ms included
//       (target: under 50 ns).
//
// The driver fixture is placed in the system's own driver folder and the
// minimum in the suite configuration key; both are removed at the end.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "config/suite_registry.h"
#include "macro/driver_gate.h"
#include "platform/windows_version.h"
#include "tests/macro/driver_file.h"

namespace {

constexpr DWORD kMinimumBytes = 256;

// What the gate reads, made directly: the minimum and the driver's identity.
bool ReadDirectly(const char* keyPath, const char* driverPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        return false;
    }
    char text[kMinimumBytes + 1];
    DWORD size = kMinimumBytes;
    const LONG status =
        RegQueryValueExA(key, "1394VersionCheck", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    WIN32_FILE_ATTRIBUTE_DATA data;
    return status == ERROR_SUCCESS && GetFileAttributesExA(driverPath, GetFileExInfoStandard, &data) != FALSE;
}

}  // namespace

int main() {
    std::printf("gate_bench: %d-bit process\n", static_cast<int>(sizeof(void*) * 8));
    if (GetWindowsVersionCode() != WV_7) {
        std::printf("gate skipped: needs a system on which the gate applies (Windows 7 SP1)\n");
        return 0;
    }
    const char* keyPath = GetSuiteConfigKeyPath();
    InstalledDriver driver("5.1.2600.2180");
    HKEY suite = nullptr;
    if (!driver.installed() ||
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &suite,
                        nullptr) != ERROR_SUCCESS) {
        std::printf("cannot place the driver at %s or create HKLM\\%s (run with write rights)\n",
                    driver.path().c_str(), keyPath);
        return 1;
    }
    const char minimum[] = "5.1.2600.1106";
    RegSetValueExA(suite, "1394VersionCheck", 0, REG_SZ, reinterpret_cast<const BYTE*>(minimum), sizeof minimum);
    char driverPath[kDriverPathChars] = {};
    const bool ready =
        Ohci1394DriverPath(driverPath) && ReadDirectly(keyPath, driverPath) && Check1394DriverGate() == 1;

    if (ready) {
        // Interleaved round by round so that both see the same state of the
        // machine; many short rounds, best of each, so that a round disturbed
        // by the wineserver is one of many and not the best.
        const int kCalls = 50;
        const int kRounds = 200;
        int allowed = 0;
        double gate = 1e30;
        double direct = 1e30;
        for (int round = 0; round < kRounds; ++round) {
            gate = std::min(gate, Time([&] {
                                for (int i = 0; i < kCalls; ++i) {
                                    allowed += Check1394DriverGate();
                                }
                            }));
            direct = std::min(direct, Time([&] {
                                  for (int i = 0; i < kCalls; ++i) {
                                      ReadDirectly(keyPath, driverPath);
                                  }
                              }));
        }
        std::printf("gate (a) Check1394DriverGate %.2f us, registry read plus attribute query %.2f us, ratio %.3f"
                    " (target 1.5 or less; %s)\n",
                    gate * 1e6 / kCalls, direct * 1e6 / kCalls, gate / direct,
                    allowed == kCalls * kRounds ? "allowed" : "refused");

        DWORD ms = 0;
        DWORD ls = 0;
        const double versionRead = BestOf(20, [&] {
            for (int i = 0; i < kCalls; ++i) {
                GetOhci1394DriverVersion(&ms, &ls);
            }
        });
        std::printf("gate (b) one read of the driver's version resource: %.1f us\n", versionRead * 1e6 / kCalls);

        // Long enough that the new readings (one per 100 ms) are in the figure.
        const int kKeptCalls = 2000000;
        int keptAllowed = 0;
        const double kept = BestOf(3, [&] {
            for (int i = 0; i < kKeptCalls; ++i) {
                keptAllowed += CheckKept1394DriverGate();
            }
        });
        std::printf("gate (c) CheckKept1394DriverGate by its kept inputs: %.1f ns (target under 50; %s)\n",
                    kept * 1e9 / kKeptCalls, keptAllowed == 3 * kKeptCalls ? "allowed" : "refused");
    } else {
        std::printf("gate skipped: the gate's inputs cannot be read\n");
    }
    RegDeleteValueA(suite, "1394VersionCheck");
    RegCloseKey(suite);
    return ready ? 0 : 1;
}
