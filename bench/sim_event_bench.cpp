#include "bench/sim_event_bench.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_clock.h"

namespace {

constexpr const char* kDigitizer = "VXI0::24::INSTR";
constexpr double kDueAfter = 1000e-6;  // the arm's interrupt, as the sample file says
constexpr int kRounds = 300;

template <typename Function>
Function Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

struct Functions {
    decltype(&viOpen) open;
    decltype(&viClose) close;
    decltype(&viOut16) out16;
    decltype(&viEnableEvent) enable;
    decltype(&viWaitOnEvent) wait;
    decltype(&viInstallHandler) install;
};

// What the handler saw: the time it was called, and a wake-up for the bench.
struct HandlerCall {
    volatile double at = 0;
    HANDLE called = nullptr;
};

ViStatus _VI_FUNCH OnInterrupt(ViSession, ViEventType, ViEvent, ViAddr user) {
    HandlerCall& call = *static_cast<HandlerCall*>(user);
    call.at = Now();
    SetEvent(call.called);
    return VI_SUCCESS;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// The arm's write is timed just before the call: the simulator reads its
// clock inside it, so the event is due no earlier than `armed` + 1 ms and
// each figure is, if anything, a little larger than the true lateness.
bool QueueLatencies(const Functions& f, ViSession session, std::vector<double>& late) {
    if (f.enable(session, VI_EVENT_VXI_VME_INTR, VI_QUEUE, VI_NULL) != VI_SUCCESS) {
        return false;
    }
    for (int round = 0; round < kRounds; ++round) {
        const double armed = Now();
        f.out16(session, VI_A32_SPACE, 0x04, 0x0001);
        ViEvent context = VI_NULL;
        ViEventType type = 0;
        if (f.wait(session, VI_EVENT_VXI_VME_INTR, 2000, &type, &context) < VI_SUCCESS) {
            return false;
        }
        late.push_back(Now() - armed - kDueAfter);
        f.close(context);
    }
    return true;
}

bool HandlerLatencies(const Functions& f, ViSession session, std::vector<double>& late) {
    HandlerCall call;
    call.called = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    bool ok = call.called != nullptr && f.install(session, VI_EVENT_VXI_VME_INTR, OnInterrupt, &call) == VI_SUCCESS &&
              f.enable(session, VI_EVENT_VXI_VME_INTR, VI_HNDLR, VI_NULL) == VI_SUCCESS;
    for (int round = 0; ok && round < kRounds; ++round) {
        const double armed = Now();
        f.out16(session, VI_A32_SPACE, 0x04, 0x0001);
        ok = WaitForSingleObject(call.called, 2000) == WAIT_OBJECT_0;
        late.push_back(call.at - armed - kDueAfter);
    }
    if (call.called != nullptr) {
        f.close(session);  // waits for a handler still running, before the event goes
        CloseHandle(call.called);
    }
    return ok;
}

}  // namespace

bool PrintEventLatencies(HMODULE sim, ViSession manager) {
    Functions f;
    f.open = Resolve<decltype(&viOpen)>(sim, "viOpen");
    f.close = Resolve<decltype(&viClose)>(sim, "viClose");
    f.out16 = Resolve<decltype(&viOut16)>(sim, "viOut16");
    f.enable = Resolve<decltype(&viEnableEvent)>(sim, "viEnableEvent");
    f.wait = Resolve<decltype(&viWaitOnEvent)>(sim, "viWaitOnEvent");
    f.install = Resolve<decltype(&viInstallHandler)>(sim, "viInstallHandler");
    ViSession queued = 0;
    ViSession handled = 0;
    if (f.open(manager, kDigitizer, 0, 0, &queued) < VI_SUCCESS || f.open(manager, kDigitizer, 0, 0, &handled) < VI_SUCCESS) {
        std::printf("sim_bench: cannot open %s on the simulator\n", kDigitizer);
        return false;
    }
    std::vector<double> toWait;
    std::vector<double> toHandler;
    const bool ok = QueueLatencies(f, queued, toWait) && (f.close(queued), HandlerLatencies(f, handled, toHandler));
    if (!ok) {
        std::printf("sim_bench: an event due 1 ms after the arm did not come\n");
        return false;
    }
    std::printf("sim (g) an event due at T, to the viWaitOnEvent that returns it (target: median under 200 us): "
                "median %.1f us after T, 90%% within %.1f us, worst %.1f us (%d events)\n",
                Median(toWait) * 1e6, Percentile(toWait, 0.9) * 1e6, Percentile(toWait, 1.0) * 1e6, kRounds);
    std::printf("sim (h) the same event, to a handler (target: median under 200 us): "
                "median %.1f us after T, 90%% within %.1f us, worst %.1f us (%d events)\n",
                Median(toHandler) * 1e6, Percentile(toHandler, 0.9) * 1e6, Percentile(toHandler, 1.0) * 1e6, kRounds);
    return true;
}
