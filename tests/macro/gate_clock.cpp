#include "tests/macro/gate_clock.h"

#include "macro/driver_gate.h"

// Decades ahead of any real tick count, so that a reading kept on the real
// clock is older than every tick of this one.
std::atomic<ULONGLONG> GateClock::now_{1ULL << 40};

GateClock::GateClock(HMODULE module)
    : patch_(module, "kernel32.dll", "GetTickCount64", reinterpret_cast<void*>(&GateClock::Ticks)) {
    Advance(kDriverGateInputsKeptMilliseconds);
}

void GateClock::Advance(ULONGLONG milliseconds) {
    now_ += milliseconds;
}

ULONGLONG WINAPI GateClock::Ticks() {
    return now_.load();
}
