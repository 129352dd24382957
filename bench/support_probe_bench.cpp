// support_probe_bench: what the event log, the wait for I/O ready and the
// GPIB-32 probe cost.
//
//   (a) ReportEventLogF with the event-log calls answered by stand-ins, in
//       nanoseconds, and the heap allocations that the support library's
//       code asks for (target: none), counted at this program's imports of
//       the heap and C runtime allocators;
//   (b) ReportEventLogF through the system's event log, in microseconds;
//   (c) GetWaitForIOReadyTimeout (one key open, one read), in microseconds;
//   (d) WaitForIOReady once the process's attempt is over, in nanoseconds;
//   (e) one GPIB-32 query (a load and a free of the library, and the
//       "Gpib32Status" read) with the GPIB-32 double, in microseconds, and
//       the same while the process keeps its own load of the library.
//
// Prints figures, checks nothing.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "diag/event_log.h"
#include "diag/io_ready.h"
#include "gpib/gpib32_probe.h"
#include "tests/harness/import_patch.h"
#include "tests/harness/test_paths.h"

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

// Best of five timings of `calls` runs of `body`, per call, in seconds.
template <typename Body>
double PerCall(int calls, Body body) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const double start = Now();
        for (int i = 0; i < calls; ++i) {
            body(i);
        }
        best = std::min(best, Now() - start);
    }
    return best / calls;
}

// ---- Event-log stand-ins -------------------------------------------------

HANDLE WINAPI StandInRegister(LPCSTR, LPCSTR) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x4E104));
}
BOOL WINAPI StandInReport(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCSTR*, LPVOID) {
    return TRUE;
}
BOOL WINAPI StandInDeregister(HANDLE) {
    return TRUE;
}

// ---- Allocation counting -------------------------------------------------
//
// The counters sit in this program's own imports, which the code they count
// shares, so they pass each request on to the original they replaced.

std::atomic<long> g_allocations{0};
using HeapAllocFunction = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using MallocFunction = void*(__cdecl*)(size_t);
using CallocFunction = void*(__cdecl*)(size_t, size_t);
using ReallocFunction = void*(__cdecl*)(void*, size_t);
HeapAllocFunction g_heapAlloc = nullptr;
MallocFunction g_malloc = nullptr;
CallocFunction g_calloc = nullptr;
ReallocFunction g_realloc = nullptr;

LPVOID WINAPI CountHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    ++g_allocations;
    return g_heapAlloc(heap, flags, size);
}
void* __cdecl CountMalloc(size_t size) {
    ++g_allocations;
    return g_malloc(size);
}
void* __cdecl CountCalloc(size_t count, size_t size) {
    ++g_allocations;
    return g_calloc(count, size);
}
void* __cdecl CountRealloc(void* block, size_t size) {
    ++g_allocations;
    return g_realloc(block, size);
}

template <typename Function>
Function Resolve(const char* dll, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(dll), name)));
}

}  // namespace

int main() {
    HMODULE program = GetModuleHandleA(nullptr);

    // (a) and its allocations.
    {
        ImportPatch registerSource(program, "advapi32.dll", "RegisterEventSourceA",
                                   reinterpret_cast<void*>(StandInRegister));
        ImportPatch report(program, "advapi32.dll", "ReportEventA", reinterpret_cast<void*>(StandInReport));
        ImportPatch deregister(program, "advapi32.dll", "DeregisterEventSource",
                               reinterpret_cast<void*>(StandInDeregister));
        const double formatted = PerCall(100000, [](int i) {
            ReportEventLogF("Bench", EVENT_SEVERITY_ERROR, "WaitForIOReady() timed out after %d milliseconds.", i);
        });
        std::printf("(a) ReportEventLogF, event log stood in for: %.0f ns per call\n", formatted * 1e9);

        g_heapAlloc = Resolve<HeapAllocFunction>("kernel32.dll", "HeapAlloc");
        g_malloc = Resolve<MallocFunction>("msvcrt.dll", "malloc");
        g_calloc = Resolve<CallocFunction>("msvcrt.dll", "calloc");
        g_realloc = Resolve<ReallocFunction>("msvcrt.dll", "realloc");
        std::vector<ImportPatch*> counters;
        counters.reserve(4);
        counters.push_back(new ImportPatch(program, "kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(CountHeapAlloc)));
        counters.push_back(new ImportPatch(program, "msvcrt.dll", "malloc", reinterpret_cast<void*>(CountMalloc)));
        counters.push_back(new ImportPatch(program, "msvcrt.dll", "calloc", reinterpret_cast<void*>(CountCalloc)));
        counters.push_back(new ImportPatch(program, "msvcrt.dll", "realloc", reinterpret_cast<void*>(CountRealloc)));
        std::string watched;
        for (size_t i = 0; i < counters.size(); ++i) {
            static const char* const kNames[] = {"HeapAlloc", "malloc", "calloc", "realloc"};
            if (counters[i]->installed()) {
                watched += std::string(watched.empty() ? "" : ", ") + kNames[i];
            }
        }
        const std::string longText(6000, 'x');
        g_allocations = 0;
        for (int i = 0; i < 1000; ++i) {
            ReportEventLogF("Bench", EVENT_SEVERITY_WARNING, "%s %d %u %x %5.2f", "text", i, 7u, 0xABCu, 3.25);
            ReportEventLogInfoF("Bench", "%s", longText.c_str());
            ReportEventLog("Bench", EVENT_SEVERITY_ERROR, "plain");
        }
        const long allocations = g_allocations.load();
        for (ImportPatch* counter : counters) {
            delete counter;
        }
        std::printf("(a) heap allocations in 3000 reports: %ld (target 0; watched: %s)\n", allocations,
                    watched.empty() ? "none" : watched.c_str());
    }

    // (b) through the system's own event log.
    const double system = PerCall(2000, [](int i) { ReportEventLogInfoF("Bench", "message %d", i); });
    std::printf("(b) ReportEventLogInfoF, system event log: %.1f us per call\n", system * 1e6);

    // (c) the time-out setting.
    const double timeout = PerCall(5000, [](int) { GetWaitForIOReadyTimeout(); });
    std::printf("(c) GetWaitForIOReadyTimeout: %.1f us per call\n", timeout * 1e6);

    // (d) later calls of the wait, after an attempt that found the event set.
    HANDLE ready = CreateEventA(nullptr, TRUE, TRUE, IO_READY_EVENT_NAME);
    const int outcome = WaitForIOReady();
    const double later = PerCall(1000000, [](int) { WaitForIOReady(); });
    std::printf("(d) WaitForIOReady after the attempt (outcome %d): %.1f ns per call\n", outcome, later * 1e9);
    if (ready != nullptr) {
        CloseHandle(ready);
    }

    // (e) GPIB-32 queries with the double.
    const std::string folder = ProgramFolder() + "\\gpib-doubles\\complete";
    SetDllDirectoryA(folder.c_str());
    const double query = PerCall(500, [](int i) { IsGpib32BoardPresent(i % 4); });
    const double copyright = PerCall(500, [](int) { GetGpib32CopyrightText(); });
    HMODULE held = LoadLibraryA((folder + "\\gpib-32.dll").c_str());
    const double heldQuery = PerCall(5000, [](int i) { IsGpib32BoardPresent(i % 4); });
    if (held != nullptr) {
        FreeLibrary(held);
    }
    SetDllDirectoryA(nullptr);
    std::printf("(e) IsGpib32BoardPresent: %.1f us per query (%.1f us while the process keeps the library loaded)\n",
                query * 1e6, heldQuery * 1e6);
    std::printf("(e) GetGpib32CopyrightText: %.1f us per query\n", copyright * 1e6);
    return 0;
}
