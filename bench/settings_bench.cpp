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
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/suite_registry.h"
#include "config/suite_settings.h"
#include "tests/harness/import_patch.h"

namespace {

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename Body>
double Time(Body body) {
    const double start = Now();
    body();
    return Now() - start;
}

// ---- Allocation counting ---------------------------------------------------

std::atomic<long> g_allocations{0};

// The support library is linked into this program, so its own import table
// is patched; the counters call the functions found before the patch.
using Malloc = void*(__cdecl*)(size_t);
using Calloc = void*(__cdecl*)(size_t, size_t);
using Realloc = void*(__cdecl*)(void*, size_t);
using HeapAllocFunction = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using LocalAllocFunction = HLOCAL(WINAPI*)(UINT, SIZE_T);
using GlobalAllocFunction = HGLOBAL(WINAPI*)(UINT, SIZE_T);
using VirtualAllocFunction = LPVOID(WINAPI*)(LPVOID, SIZE_T, DWORD, DWORD);

enum RouteId { kMalloc, kCalloc, kRealloc, kHeapAlloc, kLocalAlloc, kGlobalAlloc, kVirtualAlloc, kRouteCount };
void* g_originals[kRouteCount];

template <typename Function>
Function Original(RouteId id) {
    return reinterpret_cast<Function>(g_originals[id]);
}

void* __cdecl CountMalloc(size_t size) { ++g_allocations; return Original<Malloc>(kMalloc)(size); }
void* __cdecl CountCalloc(size_t count, size_t size) { ++g_allocations; return Original<Calloc>(kCalloc)(count, size); }
void* __cdecl CountRealloc(void* p, size_t size) { ++g_allocations; return Original<Realloc>(kRealloc)(p, size); }
LPVOID WINAPI CountHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    ++g_allocations;
    return Original<HeapAllocFunction>(kHeapAlloc)(heap, flags, size);
}
HLOCAL WINAPI CountLocalAlloc(UINT flags, SIZE_T size) {
    ++g_allocations;
    return Original<LocalAllocFunction>(kLocalAlloc)(flags, size);
}
HGLOBAL WINAPI CountGlobalAlloc(UINT flags, SIZE_T size) {
    ++g_allocations;
    return Original<GlobalAllocFunction>(kGlobalAlloc)(flags, size);
}
LPVOID WINAPI CountVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
    ++g_allocations;
    return Original<VirtualAllocFunction>(kVirtualAlloc)(address, size, type, protect);
}

struct AllocationRoute {
    RouteId id;
    const char* dll;
    const char* function;
    void* counter;
};

const AllocationRoute kRoutes[] = {
    {kMalloc, "msvcrt.dll", "malloc", reinterpret_cast<void*>(&CountMalloc)},
    {kCalloc, "msvcrt.dll", "calloc", reinterpret_cast<void*>(&CountCalloc)},
    {kRealloc, "msvcrt.dll", "realloc", reinterpret_cast<void*>(&CountRealloc)},
    {kHeapAlloc, "KERNEL32.dll", "HeapAlloc", reinterpret_cast<void*>(&CountHeapAlloc)},
    {kLocalAlloc, "KERNEL32.dll", "LocalAlloc", reinterpret_cast<void*>(&CountLocalAlloc)},
    {kGlobalAlloc, "KERNEL32.dll", "GlobalAlloc", reinterpret_cast<void*>(&CountGlobalAlloc)},
    {kVirtualAlloc, "KERNEL32.dll", "VirtualAlloc", reinterpret_cast<void*>(&CountVirtualAlloc)},
};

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
    const int kCalls = 1000;
    const int kRounds = 20;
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

    // (b) heap allocations of each operation, 100 calls each.
    std::vector<ImportPatch*> patches;
    std::string watched;
    for (const AllocationRoute& route : kRoutes) {
        g_originals[route.id] = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(route.dll), route.function));
        auto* patch = new ImportPatch(GetModuleHandleW(nullptr), route.dll, route.function, route.counter);
        if (patch->installed()) {
            watched += std::string(watched.empty() ? "" : ", ") + route.function;
        }
        patches.push_back(patch);
    }
    long counts[sizeof(kOperations) / sizeof(kOperations[0])] = {};
    long total = 0;
    for (size_t i = 0; i < sizeof(kOperations) / sizeof(kOperations[0]); ++i) {
        g_allocations = 0;
        for (int call = 0; call < 100; ++call) {
            kOperations[i].run();
        }
        counts[i] = g_allocations.load();
        total += counts[i];
    }
    for (ImportPatch* patch : patches) {
        delete patch;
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
