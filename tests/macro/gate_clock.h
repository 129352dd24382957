#pragma once
// A GetTickCount64 that the test moves, for the calls of one module (the
// test program with the gate linked in, or macroext.dll): the gate's kept
// inputs age only when the test says so, without sleeps.

#include <windows.h>

#include <atomic>

#include "tests/harness/import_patch.h"

class GateClock {
public:
    // Patches `module`'s import of GetTickCount64 and moves the clock on by
    // more than the gate keeps its inputs, so that a reading the module kept
    // before (on this clock or the real one) is stale.
    explicit GateClock(HMODULE module);
    GateClock(const GateClock&) = delete;
    GateClock& operator=(const GateClock&) = delete;

    bool installed() const { return patch_.installed(); }
    void Advance(ULONGLONG milliseconds);

private:
    static ULONGLONG WINAPI Ticks();
    // One clock for every patch of the process: it only moves forward.
    static std::atomic<ULONGLONG> now_;
    ImportPatch patch_;
};
