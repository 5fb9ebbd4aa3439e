#pragma once

// The benches' clock: the seconds a call takes, and the median of rounds,
// which a noisy shared machine disturbs less than the mean.

#include <algorithm>
#include <chrono>
#include <vector>

template <class Function>
double seconds_of(Function function)
{
    const auto start = std::chrono::steady_clock::now();
    function();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
