// The gate's inputs kept for a short time, so that the delegated path reads
// the registry and the driver file about ten times a second at most, however
// often it is called.

#include "macro/driver_gate.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

using KeptReading = KeptDriverGateReading;

// The kept reading, published whole. A writer (one at a time, under
// g_writerLock) makes the sequence odd, writes the record's words and makes
// the sequence even again. A reader copies the words between two loads of
// the sequence and keeps the copy only when both found it even and equal:
// otherwise a writer was at work, and the reader waits for it on the lock
// and copies again. So a reader never keeps the words of two readings, and
// the common case (the reading is young) takes no lock at all: the delegated
// path runs from many threads, thousands of times a second.
constexpr size_t kReadingWords = sizeof(KeptReading) / sizeof(uint32_t);
static_assert(sizeof(KeptReading) % sizeof(uint32_t) == 0, "the record is copied in whole words");

SRWLOCK g_writerLock = SRWLOCK_INIT;
std::atomic<uint32_t> g_sequence;
std::atomic<uint32_t> g_readingWords[kReadingWords];

KeptReading LoadReading() {
    for (;;) {
        const uint32_t before = g_sequence.load(std::memory_order_acquire);
        uint32_t words[kReadingWords];
        for (size_t i = 0; i < kReadingWords; ++i) {
            words[i] = g_readingWords[i].load(std::memory_order_relaxed);
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) == 0 && g_sequence.load(std::memory_order_relaxed) == before) {
            KeptReading reading;
            std::memcpy(&reading, words, sizeof reading);
            return reading;
        }
        AcquireSRWLockShared(&g_writerLock);
        ReleaseSRWLockShared(&g_writerLock);
    }
}

// Called with g_writerLock held exclusively.
void PublishReading(const KeptReading& reading) {
    uint32_t words[kReadingWords];
    std::memcpy(words, &reading, sizeof reading);
    const uint32_t sequence = g_sequence.load(std::memory_order_relaxed);
    g_sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (size_t i = 0; i < kReadingWords; ++i) {
        g_readingWords[i].store(words[i], std::memory_order_relaxed);
    }
    g_sequence.store(sequence + 2, std::memory_order_release);
}

// Whether tick `a` is not before tick `b`, for ticks less than 24.8 days
// apart (the two readings of threads that read at the same time).
bool NotBefore(DWORD a, DWORD b) {
    return static_cast<LONG>(a - b) >= 0;
}

}  // namespace

DWORD DriverGateClockMilliseconds() {
#ifdef _MSC_VER
#pragma warning(suppress : 28159)  // wraps by design: ages are taken modulo 2^32
#endif
    return GetTickCount();
}

bool KeptReadingIsCurrent(DWORD readAt, DWORD now) {
    return static_cast<DWORD>(now - readAt) < kDriverGateInputsKeptMilliseconds;
}

KeptDriverGateReading LoadKeptDriverGateReading() {
    return LoadReading();
}

void KeepDriverGateReading(DWORD readAt, const DriverGateInputs& inputs) {
    AcquireSRWLockExclusive(&g_writerLock);
    const KeptReading kept = LoadReading();
    if (!kept.held || NotBefore(readAt, kept.readAt)) {
        PublishReading(KeptReading{true, readAt, inputs});
    }
    ReleaseSRWLockExclusive(&g_writerLock);
}

DriverGateInputs KeptDriverGateInputs() {
    const DWORD now = DriverGateClockMilliseconds();
    const KeptReading kept = LoadReading();
    if (kept.held && KeptReadingIsCurrent(kept.readAt, now)) {
        return kept.inputs;
    }
    const DriverGateInputs inputs = ReadDriverGateInputs();
    KeepDriverGateReading(now, inputs);
    return inputs;
}

int CheckKept1394DriverGate() {
    return DecideDriverGate(KeptDriverGateInputs());
}
