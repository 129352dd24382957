#pragma once
// The gate's clock (GetTickCount, which nothing else of the product reads)
// moved by the test, for the calls of one module (the test program with the
// gate linked in, or macroext.dll): the gate's kept inputs age only when the
// test says so, without sleeps, while every other clock of the module (the
// interpreter's waits, the test's own deadlines) runs on.

#include <windows.h>

#include <atomic>

#include "tests/harness/import_patch.h"

class GateClock {
public:
    // Patches `module`'s import of GetTickCount and moves the clock on by
    // more than the gate keeps its inputs, past the real clock too, so that a
    // reading the module kept before (on this clock or the real one) is
    // stale.
    explicit GateClock(HMODULE module);
    GateClock(const GateClock&) = delete;
    GateClock& operator=(const GateClock&) = delete;

    bool installed() const { return patch_.installed(); }
    void Advance(DWORD milliseconds);

private:
    static DWORD WINAPI Ticks();
    // One clock for every patch of the process: it only moves forward.
    static std::atomic<DWORD> now_;
    ImportPatch patch_;
};
