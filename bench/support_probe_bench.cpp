// support_probe_bench: what the event log, the wait for I/O ready and the
// GPIB-32 probe cost.
//
//   (a) ReportEventLogF with the event-log calls answered by stand-ins, in
//       nanoseconds, and the heap allocations that the support library's
//       code asks for (target: none), counted at this program's imports of
//       the Windows and C runtime allocators;
//   (b) ReportEventLogF through the system's event log, in microseconds;
//   (c) GetWaitForIOReadyTimeout (one key open, one read), in microseconds;
//   (d) WaitForIOReady once the process's attempt is over, in nanoseconds;
//   (e) one GPIB-32 query (a load and a free of the library, and the
//       "Gpib32Status" read) with the GPIB-32 double, in microseconds, and
//       the same while the process keeps its own load of the library.
//
// Prints figures, checks nothing.

#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "diag/event_log.h"
#include "diag/io_ready.h"
#include "gpib/gpib32_probe.h"
#include "tests/harness/allocation_watch.h"
#include "tests/harness/import_patch.h"
#include "tests/harness/test_paths.h"

namespace {

// Best of five timings of `calls` runs of `body`, per call, in seconds.
template <typename Body>
double PerCall(int calls, Body body) {
    const double best = BestOf(5, [&] {
        for (int i = 0; i < calls; ++i) {
            body(i);
        }
    });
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
        std::printf("probes (a) ReportEventLogF, event log stood in for: %.0f ns per call\n", formatted * 1e9);

        const std::string longText(6000, 'x');
        long allocations = 0;
        std::string watched;
        {
            AllocationWatch watch(program);
            for (int i = 0; i < 1000; ++i) {
                ReportEventLogF("Bench", EVENT_SEVERITY_WARNING, "%s %d %u %x %5.2f", "text", i, 7u, 0xABCu, 3.25);
                ReportEventLogInfoF("Bench", "%s", longText.c_str());
                ReportEventLog("Bench", EVENT_SEVERITY_ERROR, "plain");
            }
            allocations = watch.count();
            watched = watch.watched();  // after the count: the text is allocated here
        }
        std::printf("probes (a) heap allocations in 3000 reports: %ld (target 0; watched: %s)\n", allocations,
                    watched.empty() ? "none" : watched.c_str());
    }

    // (b) through the system's own event log.
    const double system = PerCall(2000, [](int i) { ReportEventLogInfoF("Bench", "message %d", i); });
    std::printf("probes (b) ReportEventLogInfoF, system event log: %.1f us per call\n", system * 1e6);

    // (c) the time-out setting.
    const double timeout = PerCall(5000, [](int) { GetWaitForIOReadyTimeout(); });
    std::printf("probes (c) GetWaitForIOReadyTimeout: %.1f us per call\n", timeout * 1e6);

    // (d) later calls of the wait, after an attempt that found the event set.
    HANDLE ready = CreateEventA(nullptr, TRUE, TRUE, IO_READY_EVENT_NAME);
    const int outcome = WaitForIOReady();
    const double later = PerCall(1000000, [](int) { WaitForIOReady(); });
    std::printf("probes (d) WaitForIOReady after the attempt (outcome %d): %.1f ns per call\n", outcome, later * 1e9);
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
    std::printf("probes (e) IsGpib32BoardPresent: %.1f us per query (%.1f us while the process keeps the library loaded)\n",
                query * 1e6, heldQuery * 1e6);
    std::printf("probes (e) GetGpib32CopyrightText: %.1f us per query\n", copyright * 1e6);
    return 0;
}
