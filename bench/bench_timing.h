// What the benchmarks that time by hand share: a monotonic clock in
// milliseconds and the median of the times kept.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

inline double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
