// The gate's inputs kept for a short time, so that the delegated path reads
// the registry and the driver file about ten times a second at most, however
// often it is called.

#include "macro/driver_gate.h"

namespace {

struct KeptReading {
    bool held;
    ULONGLONG readAt;  // GetTickCount64 when the reading began
    DriverGateInputs inputs;
};

// Read and written only under g_readingLock, so that a reader copies the
// whole record as one writer left it.
SRWLOCK g_readingLock = SRWLOCK_INIT;
KeptReading g_reading = {};

KeptReading LoadReading() {
    AcquireSRWLockShared(&g_readingLock);
    const KeptReading reading = g_reading;
    ReleaseSRWLockShared(&g_readingLock);
    return reading;
}

// Keeps `inputs` unless a reading that began later is kept already: of two
// threads that read at the same time, the slower must not put back the
// older reading.
void StoreReading(ULONGLONG readAt, const DriverGateInputs& inputs) {
    AcquireSRWLockExclusive(&g_readingLock);
    if (!g_reading.held || readAt >= g_reading.readAt) {
        g_reading.held = true;
        g_reading.readAt = readAt;
        g_reading.inputs = inputs;
    }
    ReleaseSRWLockExclusive(&g_readingLock);
}

}  // namespace

bool KeptReadingIsCurrent(ULONGLONG readAt, ULONGLONG now) {
    return now >= readAt && now - readAt < kDriverGateInputsKeptMilliseconds;
}

DriverGateInputs KeptDriverGateInputs() {
    const ULONGLONG now = GetTickCount64();
    const KeptReading kept = LoadReading();
    if (kept.held && KeptReadingIsCurrent(kept.readAt, now)) {
        return kept.inputs;
    }
    const DriverGateInputs inputs = ReadDriverGateInputs();
    StoreReading(now, inputs);
    return inputs;
}

int CheckKept1394DriverGate() {
    return DecideDriverGate(KeptDriverGateInputs());
}
