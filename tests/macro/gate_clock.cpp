#include "tests/macro/gate_clock.h"

#include "macro/driver_gate.h"

std::atomic<DWORD> GateClock::now_{0};

GateClock::GateClock(HMODULE module)
    : patch_(module, "kernel32.dll", "GetTickCount", reinterpret_cast<void*>(&GateClock::Ticks)) {
    // The real clock of a test machine is far from its wrap: ahead of it,
    // every reading kept on it is older than the kept time. (This program's
    // own GetTickCount may be patched already.)
    using TicksFunction = DWORD(WINAPI*)();
    const TicksFunction realTicks =
        patch_.installed() ? reinterpret_cast<TicksFunction>(patch_.original()) : &GetTickCount;
    const DWORD real = realTicks();
    if (now_.load() < real) {
        now_ = real;
    }
    Advance(kDriverGateInputsKeptMilliseconds);
}

void GateClock::Advance(DWORD milliseconds) {
    now_ += milliseconds;
}

DWORD WINAPI GateClock::Ticks() {
    return now_.load();
}
