#pragma once
// The clock and the timer that the benchmark programs share: seconds on the
// performance counter, one timing of a piece of work, and the best of a few
// rounds of it (the best round is the one least disturbed by the rest of the
// machine).

#include <windows.h>

#include <algorithm>

// Seconds on the performance counter since an arbitrary start.
inline double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency;
}

// Seconds that one run of `body` takes.
template <typename Body>
double Time(Body&& body) {
    const double start = Now();
    body();
    return Now() - start;
}

// Best of `rounds` timings of `body`, in seconds.
template <typename Body>
double BestOf(int rounds, Body&& body) {
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        best = std::min(best, Time(body));
    }
    return best;
}
