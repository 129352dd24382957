// What macrorun's record of a --repeat series costs: the time that each run
// adds to the series, for a short and for a long series (it must not grow
// with the series or the histogram), the one median at the end, and the
// memory, which is the same for any length.

#include <cstdio>

#include "bench/bench_clock.h"
#include "tools/macrorun/run_times.h"

namespace {

// Times that cover several decades, as a series with slow outliers does.
double TimeOfRun(uint32_t run) {
    return 1.0 + static_cast<double>((run * 2654435761u) % 1000000u);
}

// Nanoseconds per Add() over a series of `runs`.
double NanosecondsPerRun(uint32_t runs, RunTimes* times) {
    const double seconds = BestOf(3, [&] {
        *times = RunTimes();
        for (uint32_t run = 0; run < runs; ++run) {
            times->Add(TimeOfRun(run));
        }
    });
    return seconds * 1e9 / runs;
}

}  // namespace

int main() {
    static RunTimes times;  // 13 KB: kept off the stack
    const double shortSeries = NanosecondsPerRun(1000, &times);
    const double longSeries = NanosecondsPerRun(10000000, &times);
    double median = 0;
    const double medianSeconds = BestOf(3, [&] { median = times.Median(); });
    std::printf("tools (b) macrorun --repeat, each run added to the times: %.1f ns over 1000 runs, %.1f ns over "
                "10000000 runs; median at the end %.1f us (%.0f); %zu bytes for any length\n",
                shortSeries, longSeries, medianSeconds * 1e6, median, sizeof(RunTimes));
    return 0;
}
