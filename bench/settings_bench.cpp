// settings_bench: what the typed and named settings cost.
//
//   settings (a) ReadSuiteInt of a stored value against the same open, query
//       and close made directly with the registry API (ratio; target 1.05 or
//       less);
//   settings (b) heap allocations made by each reader and writer (target:
//       none).
//
// The suite configuration key of the default identity is used; the values
// the benchmark stores are removed again at the end.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "config/suite_registry.h"
#include "config/suite_settings.h"
#include "tests/harness/allocation_watch.h"

namespace {

char g_text[64];
wchar_t g_wideText[64];
const BYTE kBytes[] = {1, 2, 3, 4};

struct Operation {
    const char* name;
    void (*run)();
};

// Every reader and writer, each on a value that exists where it can.
const Operation kOperations[] = {
    {"ReadSuiteInt", [] { ReadSuiteInt("BenchInt", 0); }},
    {"ReadSuiteNumber", [] { ReadSuiteNumber("BenchInt", 0); }},
    {"ReadSuiteSubkeyInt", [] { ReadSuiteSubkeyInt("BenchSub", "BenchInt", 0); }},
    {"ReadSuiteSubkeyIntW", [] { ReadSuiteSubkeyIntW(L"BenchSub", L"BenchInt", 0); }},
    {"ReadSuiteString", [] { ReadSuiteString("BenchText", "", g_text, sizeof(g_text)); }},
    {"ReadSuiteSubkeyString", [] { ReadSuiteSubkeyString("BenchSub", "BenchText", "", g_text, sizeof(g_text)); }},
    {"ReadSuiteSubkeyStringW", [] { ReadSuiteSubkeyStringW(L"BenchSub", L"BenchText", L"", g_wideText, 64); }},
    {"WriteSuiteString", [] { WriteSuiteString("BenchText", "benchmark text"); }},
    {"WriteSuiteInt", [] { WriteSuiteInt("BenchInt", -12345); }},
    {"WriteSuiteBool", [] { WriteSuiteBool("BenchBool", 1); }},
    {"WriteSuiteValue", [] { WriteSuiteValue("BenchRaw", REG_BINARY, kBytes, sizeof(kBytes)); }},
    {"WriteSuiteSubkeyString", [] { WriteSuiteSubkeyString("BenchSub", "BenchText", "benchmark text"); }},
    {"WriteSuiteSubkeyValue", [] { WriteSuiteSubkeyValue("BenchSub", "BenchRaw", REG_BINARY, kBytes, 4); }},
    {"GetGpib32Status", [] { GetGpib32Status(); }},
    {"GetTessalineVisaPresent", [] { GetTessalineVisaPresent(); }},
    {"GetVisaLogging", [] { GetVisaLogging(); }},
    {"GetAutoStartIOServer", [] { GetAutoStartIOServer(); }},
    {"GetIoControlStartupTimeout", [] { GetIoControlStartupTimeout(3000); }},
    {"GetSuiteVersionText", [] { GetSuiteVersionText(); }},
};

}  // namespace

int main() {
    const char* path = GetSuiteConfigKeyPath();
    HKEY suite = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &suite,
                        nullptr) != ERROR_SUCCESS) {
        std::printf("cannot create HKLM\\%s (run with write rights)\n", path);
        return 1;
    }
    WriteSuiteString("BenchInt", "12345");
    WriteSuiteSubkeyString("BenchSub", "BenchInt", "12345");
    if (ReadSuiteInt("BenchInt", 0) != 12345) {
        std::printf("cannot store the benchmark's values\n");
        return 1;
    }

    // (a) ReadSuiteInt against the direct calls, interleaved round by round so
    // that both see the same state of the machine; best round of each.
    // Short rounds, many of them: a round that meets the wineserver writing
    // its registry to disk is then one of many, and not the best.
    const int kCalls = 100;
    const int kRounds = 200;
    volatile int sink = 0;
    double readerBest = 1e30;
    double directBest = 1e30;
    // The first round warms the registry and the wineserver and is not counted.
    for (int round = -1; round < kRounds; ++round) {
        if (round == 0) {
            readerBest = 1e30;
            directBest = 1e30;
        }
        directBest = std::min(directBest, Time([&] {
            for (int i = 0; i < kCalls; ++i) {
                HKEY key = nullptr;
                if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) ==
                    ERROR_SUCCESS) {
                    char buffer[16] = {};
                    DWORD type = 0;
                    DWORD bytes = sizeof(buffer);
                    RegQueryValueExA(key, "BenchInt", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
                    RegCloseKey(key);
                    sink = sink + buffer[0];
                }
            }
        }));
        readerBest = std::min(readerBest, Time([&] {
            for (int i = 0; i < kCalls; ++i) {
                sink = sink + ReadSuiteInt("BenchInt", 0);
            }
        }));
    }
    std::printf("settings (a) ReadSuiteInt %.2f us, direct open/query/close %.2f us, ratio %.3f (target <= 1.05)\n",
                readerBest / kCalls * 1e6, directBest / kCalls * 1e6, readerBest / directBest);

    // (b) heap allocations of each operation, 100 calls each. The support
    // library is linked into this program, so the program's own imports are
    // watched.
    long counts[sizeof(kOperations) / sizeof(kOperations[0])] = {};
    long total = 0;
    std::string watched;
    {
        AllocationWatch watch(GetModuleHandleW(nullptr));
        for (size_t i = 0; i < sizeof(kOperations) / sizeof(kOperations[0]); ++i) {
            const long before = watch.count();
            for (int call = 0; call < 100; ++call) {
                kOperations[i].run();
            }
            counts[i] = watch.count() - before;
            total += counts[i];
        }
        watched = watch.watched();  // after the counts: the text is allocated here
    }
    std::printf("settings (b) heap allocations in 100 calls of each reader and writer: %ld in all (target 0; watched: %s)\n",
                total, watched.empty() ? "none imported" : watched.c_str());
    for (size_t i = 0; i < sizeof(kOperations) / sizeof(kOperations[0]); ++i) {
        if (counts[i] != 0) {
            std::printf("    %s: %ld\n", kOperations[i].name, counts[i]);
        }
    }

    for (const char* name : {"BenchInt", "BenchText", "BenchBool", "BenchRaw", "TessalineVisaPresent"}) {
        RegDeleteValueA(suite, name);
    }
    RegDeleteKeyExA(suite, "BenchSub", KEY_WOW64_64KEY, 0);
    RegCloseKey(suite);
    return 0;
}
