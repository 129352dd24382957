#pragma once
// The times of a series of runs in a fixed amount of memory, however long
// the series: the shortest and the longest exactly, the median from a
// histogram of log-spaced buckets.

#include <cstdint>

class RunTimes {
public:
    // Each bucket is this much wider than the one below it; a time is
    // reported as the geometric middle of its bucket, so the median is
    // within kMedianPrecision of the true one (relative).
    static constexpr double kBucketRatio = 1.01;
    static constexpr double kMedianPrecision = 0.005;
    // Times below kLowestUs count in the first bucket; times from kHighestUs
    // on are counted apart, and a median among them is reported as
    // kHighestUs; the median is kept within [Min(), Max()].
    static constexpr double kLowestUs = 0.01;
    static constexpr double kHighestUs = 1e12;  // about 11.6 days
    static constexpr int kBuckets = 3240;       // log(kHighestUs / kLowestUs) / log(kBucketRatio), rounded up

    void Add(double microseconds);

    uint64_t Count() const { return count_; }
    double Min() const { return min_; }
    double Max() const { return max_; }
    double Median() const;  // 0 when empty

private:
    int BucketOf(double microseconds) const;
    double MiddleOf(int bucket) const;
    // The time of the run at `rank` (0-based) in ascending order, to the
    // precision of its bucket.
    double TimeAtRank(uint64_t rank) const;

    uint64_t count_ = 0;
    double min_ = 0;
    double max_ = 0;
    uint64_t beyond_ = 0;  // times from kHighestUs on
    uint32_t buckets_[kBuckets] = {};
};
