// macro_bench: what the register macro extension costs.
//
//   (a) a 1000-record list of pokes and peeks through viMacroExt, against the
//       same 1000 calls made directly to the VISA library (ratio; target 1.05
//       or less);
//   (b) one viMacroExt call on a 2-record list once bound, in nanoseconds;
//   (c) heap allocations made by macroext.dll on the interpreter path
//       (target: none);
//   (d) a delegated 1000-record list against a direct call of the VISA
//       library's native macro function (ratio; target 1.01 or less), and a
//       delegated 2-record list against the attribute query plus the native
//       call made directly (target: at most 300 ns more), with a minimum
//       stored and the driver placed, the 1394 driver gate allowing.
//
// gate_bench measures the gate itself.
//
// The VISA library is the simulated instrument with its call log switched
// off, so the figures are those of the extension and the calls it makes.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_macroext.h"
#include "macro/driver_gate.h"
#include "macro/macroext.h"
#include "macro/visa_functions.h"
#include "platform/windows_version.h"
#include "tests/doubles/visa/macro_record.h"
#include "tests/doubles/visa/visa_double_client.h"
#include "tests/harness/low_memory.h"
#include "tests/harness/test_paths.h"
#include "tests/harness/allocation_watch.h"

namespace {

constexpr uint32_t kSession = 0x51;
constexpr int kRecords = 1000;

constexpr uint32_t kVendorMacroAttr = 0x0FFF0016;
constexpr const char* kConfigKey = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";

// The VISA functions as the library declares them (__stdcall on x86).
using Poke16 = ViPoke16Function;
using VendorMacro = VendorMacroFunction;
using Peek16 = ViPeek16Function;
using GetAttribute = ViGetAttributeFunction;

}  // namespace

int main() {
    // The instrument has a native macro function; its session says whether
    // to use it (VENDOR_MACRO_ATTR), so one process measures both paths.
    VisaDoubleClient device;
    const ViMacroExtFunction viMacroExt = LoadBoundMacroExt("zt_both", kSession, &device);
    if (viMacroExt == nullptr) {
        return 1;
    }
    const HMODULE macroext = GetModuleHandleA("macroext.dll");
    auto poke16 = reinterpret_cast<Poke16>(reinterpret_cast<void*>(GetProcAddress(device.module(), "viPoke16")));
    auto peek16 = reinterpret_cast<Peek16>(reinterpret_cast<void*>(GetProcAddress(device.module(), "viPeek16")));
    auto getAttribute =
        reinterpret_cast<GetAttribute>(reinterpret_cast<void*>(GetProcAddress(device.module(), "viGetAttribute")));
    auto vendorMacro =
        reinterpret_cast<VendorMacro>(reinterpret_cast<void*>(GetProcAddress(device.module(), "viZTMacro")));
    device.SetAttribute(kVendorMacroAttr, 0, 0);  // software path first

    LowMemory lowMemory(1 << 20);
    auto* low = lowMemory.as<char>();
    if (low == nullptr) {
        std::printf("no memory below 4 GiB\n");
        return 1;
    }
    auto* readBack = reinterpret_cast<uint16_t*>(low);
    auto* ops = reinterpret_cast<MacroOp*>(low + 4096);
    ops[0] = Op(0, 0, kSession);
    for (int i = 1; i <= kRecords; ++i) {
        ops[i] = (i % 2) ? Op(MACRO_OP_POKE16, 0x20, static_cast<uint32_t>(i))
                         : Op(MACRO_OP_PEEK16, 0x20, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(readBack)));
    }

    // (a) the list against the same calls made directly.
    const int rounds = 300;
    const double direct = BestOf(rounds, [&] {
        for (int i = 1; i <= kRecords; ++i) {
            if (i % 2) {
                poke16(kSession, reinterpret_cast<void*>(static_cast<uintptr_t>(ops[i].address)),
                       static_cast<uint16_t>(ops[i].data));
            } else {
                peek16(kSession, reinterpret_cast<void*>(static_cast<uintptr_t>(ops[i].address)), readBack);
            }
        }
    });
    const double macro = BestOf(rounds, [&] { viMacroExt(kSession, ops, kRecords + 1); });
    std::printf("(a) 1000-record list: viMacroExt %.1f us, direct calls %.1f us, ratio %.3f (target <= 1.05)\n",
                macro * 1e6, direct * 1e6, macro / direct);

    // (b) one short call once bound.
    const int calls = 200000;
    const double shortCalls = BestOf(5, [&] {
        for (int i = 0; i < calls; ++i) {
            viMacroExt(kSession, ops, 2);
        }
    });
    std::printf("(b) viMacroExt on a 2-record list: %.1f ns per call\n", shortCalls * 1e9 / calls);

    // (c) heap allocations on the interpreter path, every opcode included.
    MacroOp* every = ops + kRecords + 8;
    every[0] = Op(0, 0, kSession);
    every[1] = Op(MACRO_OP_DELAY, 0, 10);
    every[2] = Op(MACRO_OP_POKE8, 0x30, 1);
    every[3] = Op(MACRO_OP_POKE16, 0x30, 2);
    every[4] = Op(MACRO_OP_POKE32, 0x30, 0x8003);
    every[5] = Op(MACRO_OP_MODIFY16, 0x30, 0xFFFF, 0x8000);
    every[6] = Op(MACRO_OP_WAIT16, 0x30, 0x8000, 0x8000);
    every[7] = Op(MACRO_OP_PEEK8, 0x30, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(readBack)));
    every[8] = Op(MACRO_OP_PEEK16, 0x30, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(readBack)));
    every[9] = Op(MACRO_OP_PEEK32, 0x30, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(low + 8)));
    every[10] = Op(0x7777, 0x30, 0);
    long allocations = 0;
    std::string watched;
    {
        AllocationWatch watch(macroext);
        watched = watch.watched();
        for (int i = 0; i < 1000; ++i) {
            viMacroExt(kSession, every, 11);
            viMacroExt(kSession, ops, kRecords + 1);
        }
        allocations = watch.count();
    }
    std::printf("(c) heap allocations in 2000 interpreted lists: %ld (target 0; watched: %s)\n",
                allocations, watched.empty() ? "none imported" : watched.c_str());

    // (d) the delegated path against the native function called directly,
    // with the gate's inputs as on a lab machine where the gate applies
    // (Windows 7 SP1, Wine's default): a minimum stored and the driver placed
    // where the gate reads it (a 32-bit process under WoW64 reaches the
    // system's driver folder through Sysnative). The gate allows and keeps
    // its reading, so the delegated path pays one reading per 100 ms.
    char driverPath[kDriverPathChars] = {};
    Ohci1394DriverPath(driverPath);
    const std::string driver = driverPath;
    const std::string fixture = ProgramFolder() + "\\driver-fixtures\\5.1.2600.2180\\ohci1394.sys";
    HKEY key = nullptr;
    const bool gateSet =
        GetWindowsVersionCode() == WV_7 && CopyFileA(fixture.c_str(), driver.c_str(), FALSE) &&
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kConfigKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                        &key, nullptr) == ERROR_SUCCESS;
    if (gateSet) {
        const char minimum[] = "5.1.2600.1106";
        RegSetValueExA(key, "1394VersionCheck", 0, REG_SZ, reinterpret_cast<const BYTE*>(minimum), sizeof minimum);
    }
    device.SetAttribute(kVendorMacroAttr, 0, 1);
    const bool delegates = viMacroExt(kSession, ops, 2) == 0;  // the native function's status, not VI_SUCCESS_SYNC
    // Each figure against its baseline round by round, so that both meet
    // the same state of the machine; the best round of each.
    double delegated = 1e30;
    double native = 1e30;
    for (int round = 0; round < rounds; ++round) {
        delegated = std::min(delegated, Time([&] { viMacroExt(kSession, ops, kRecords + 1); }));
        native = std::min(native, Time([&] { vendorMacro(kSession, ops, kRecords + 1); }));
    }
    std::printf("(d) delegated 1000-record list: viMacroExt %.2f us, native function %.2f us, ratio %.4f"
                " (target <= 1.01)\n",
                delegated * 1e6, native * 1e6, delegated / native);
    const int shortCount = 20000;
    double shortDelegated = 1e30;
    double shortQueryAndNative = 1e30;
    double shortNative = 1e30;
    for (int round = 0; round < 20; ++round) {
        shortDelegated = std::min(shortDelegated, Time([&] {
                                      for (int i = 0; i < shortCount; ++i) {
                                          viMacroExt(kSession, ops, 2);
                                      }
                                  }));
        shortQueryAndNative = std::min(shortQueryAndNative, Time([&] {
                                           for (int i = 0; i < shortCount; ++i) {
                                               uint32_t supported = 0;
                                               getAttribute(kSession, kVendorMacroAttr, &supported);
                                               vendorMacro(kSession, ops, 2);
                                           }
                                       }));
        shortNative = std::min(shortNative, Time([&] {
                                   for (int i = 0; i < shortCount; ++i) {
                                       vendorMacro(kSession, ops, 2);
                                   }
                               }));
    }
    const double perDelegated = shortDelegated * 1e9 / shortCount;
    const double perQueryAndNative = shortQueryAndNative * 1e9 / shortCount;
    std::printf("    delegated 2-record list: %.0f ns per call, attribute query plus native function %.0f ns,"
                " over by %.0f ns (target <= 300); native function alone %.0f ns\n",
                perDelegated, perQueryAndNative, perDelegated - perQueryAndNative, shortNative * 1e9 / shortCount);
    std::printf("    (%s; %s)\n",
                gateSet ? "gate applies: minimum 5.1.2600.1106 stored, driver 5.1.2600.2180 placed"
                        : "gate inputs not set: needs Windows 7 SP1 and rights to place the driver file",
                delegates ? "delegated" : "NOT delegated");
    if (key != nullptr) {
        RegDeleteValueA(key, "1394VersionCheck");
        RegCloseKey(key);
    }
    DeleteFileA(driver.c_str());
    return delegates ? 0 : 1;
}
