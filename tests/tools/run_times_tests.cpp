// The times of a series in bounded memory: exact extremes, a median within
// the stated precision, whatever the spread of the times.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/macrorun/run_times.h"

namespace {

// How near the reported median must be to the true one.
enum class MedianBound {
    kPrecision,       // within kMedianPrecision of it, relative
    kLowestBucket,    // below the range: within the first bucket's width, absolute
    kHighestBucket,   // beyond the range: reported as beyond it, within the extremes
};

struct SeriesCase {
    const char* name;
    std::vector<double> times;  // added in this order
    double median;              // the exact median of the series
    MedianBound bound = MedianBound::kPrecision;
};

void PrintTo(const SeriesCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<double> Ramp(double first, double step, int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        times.push_back(first + step * i);
    }
    return times;
}

std::vector<SeriesCase> SeriesCases() {
    return {
        {"OneRun", {2046.2}, 2046.2},
        {"TwoRuns", {10.0, 30.0}, 20.0},
        {"OddCountDescending", {900, 700, 500, 300, 100}, 500},
        {"RampOfAThousandAndOne", Ramp(1, 1, 1001), 501},
        {"EvenCountAcrossDecades", {0.2, 3, 40, 500, 6000, 70000}, 270},
        {"OneSlowOutlier", {100, 101, 102, 103, 5e9}, 102},
        {"BelowTheLowestBucket", {0.0, 0.001, 0.002}, 0.001, MedianBound::kLowestBucket},
        {"BelowTheLowestBucketWithASlowRun", {0.0, 0.001, 5e9}, 0.001, MedianBound::kLowestBucket},
        {"AboveTheHighestBucket", {2e12, 3e12, 4e12}, 3e12, MedianBound::kHighestBucket},
        {"AboveTheHighestBucketWithAFastRun", {5, 3e12, 4e12}, 3e12, MedianBound::kHighestBucket},
    };
}

class RunTimesTest : public testing::TestWithParam<SeriesCase> {};

TEST_P(RunTimesTest, ExactExtremesAndAMedianWithinThePrecision) {
    const SeriesCase& c = GetParam();
    RunTimes times;
    for (double time : c.times) {
        times.Add(time);
    }
    EXPECT_EQ(times.Count(), c.times.size());
    double min = c.times[0], max = c.times[0];
    for (double time : c.times) {
        min = std::min(min, time);
        max = std::max(max, time);
    }
    EXPECT_EQ(times.Min(), min);
    EXPECT_EQ(times.Max(), max);
    EXPECT_GE(times.Median(), times.Min());
    EXPECT_LE(times.Median(), times.Max());
    switch (c.bound) {
    case MedianBound::kPrecision:
        EXPECT_NEAR(times.Median(), c.median, c.median * RunTimes::kMedianPrecision);
        break;
    case MedianBound::kLowestBucket:
        EXPECT_NEAR(times.Median(), c.median, RunTimes::kLowestUs * RunTimes::kBucketRatio);
        break;
    case MedianBound::kHighestBucket:
        EXPECT_GE(times.Median(), RunTimes::kHighestUs);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Series, RunTimesTest, testing::ValuesIn(SeriesCases()),
                         [](const testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.name); });

TEST(RunTimes, EmptySeriesReportsZero) {
    const RunTimes times;
    EXPECT_EQ(times.Count(), 0u);
    EXPECT_EQ(times.Median(), 0.0);
}

// Near both ends of the range the buckets still keep the precision: a
// median there is not taken for one outside the range.
TEST(RunTimes, TheEdgesOfTheRangeKeepThePrecision) {
    for (double time : {RunTimes::kLowestUs * 1.05, RunTimes::kHighestUs / 1.05}) {
        RunTimes times;
        for (double factor : {0.5, 0.999, 1.0, 1.001, 2.0}) {
            times.Add(time * factor);
        }
        EXPECT_NEAR(times.Median(), time, time * RunTimes::kMedianPrecision) << time;
    }
}

TEST(RunTimes, AMillionRunsKeepTheirMedian) {
    RunTimes times;
    for (uint32_t i = 0; i < 1000000; ++i) {
        times.Add(1000.0 + (i * 7919u) % 1000);  // 1000 to 1999 us, in a scattered order
    }
    EXPECT_EQ(times.Count(), 1000000u);
    EXPECT_EQ(times.Min(), 1000.0);
    EXPECT_EQ(times.Max(), 1999.0);
    EXPECT_NEAR(times.Median(), 1499.5, 1499.5 * RunTimes::kMedianPrecision);
}

}  // namespace
