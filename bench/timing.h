// What the benchmarks time with and how they sum up their rounds.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace fendrel::bench {

// Keeps the results of the timed work from being optimised away.
inline volatile double checksum = 0;

inline double Thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double Wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median of the ratios within each round, which a busy machine skews less than a ratio
// of the medians.
inline double Median_ratio(const std::vector<double>& numerator, const std::vector<double>& denominator) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < numerator.size(); ++round)
        ratios.push_back(numerator[round] / denominator[round]);
    return Median(ratios);
}

}  // namespace fendrel::bench
