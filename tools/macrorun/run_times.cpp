/*
 * Sorts each time into a log-spaced bucket, keeps the two extremes exactly, and reads the median
 * back from the counts. Add does the filing; Median picks the middle ranks, and TimeAtRank finds
 * their buckets by a running sum. Nothing is stored per run, so only the counts grow.
 */
#include "tools/macrorun/run_times.h"

#include <algorithm>
#include <cmath>

namespace {

const double kLogRatio = std::log(RunTimes::kBucketRatio);

}  // namespace

int RunTimes::BucketOf(double microseconds) const {
    // Written as a negation so that NaN lands in bucket 0 too, together with zero and negative
    // times.
    if (!(microseconds > kLowestUs)) {
        return 0;
    }
    const double index = std::floor(std::log(microseconds / kLowestUs) / kLogRatio);
    return index >= kBuckets ? kBuckets - 1 : static_cast<int>(index);
}

double RunTimes::MiddleOf(int bucket) const {
    return kLowestUs * std::exp((bucket + 0.5) * kLogRatio);
}

void RunTimes::Add(double microseconds) {
    if (count_ == 0 || microseconds < min_) {
        min_ = microseconds;
    }
    if (count_ == 0 || microseconds > max_) {
        max_ = microseconds;
    }
    ++count_;
    if (microseconds >= kHighestUs) {
        ++beyond_;
    } else {
        ++buckets_[BucketOf(microseconds)];
    }
}

double RunTimes::TimeAtRank(uint64_t rank) const {
    if (rank == 0) {
        return min_;
    }
    if (rank + 1 == count_) {
        return max_;
    }
    uint64_t below = 0;
    for (int bucket = 0; bucket < kBuckets; ++bucket) {
        below += buckets_[bucket];
        if (rank < below) {
            return std::min(std::max(MiddleOf(bucket), min_), max_);
        }
    }
    // Beyond the buckets nothing is known but that the time is there.
    return std::min(std::max(kHighestUs, min_), max_);
}

double RunTimes::Median() const {
    if (count_ == 0) {
        return 0;
    }
    if (count_ % 2 == 1) {
        return TimeAtRank(count_ / 2);
    }
    // With 4 runs this averages ranks 1 and 2.
    return (TimeAtRank(count_ / 2 - 1) + TimeAtRank(count_ / 2)) / 2;
}
