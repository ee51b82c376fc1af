/*
 * Turns a run's frame times in milliseconds into one printed line: Describe hands its list to
 * Median and Percentile95, which each sort a copy of their own, so the caller's order is kept.
 */
#include "app/FrameTimings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double FrameTimings::Median(std::vector<double> milliseconds)
{
    if (milliseconds.empty())
        return 0.0;
    std::sort(milliseconds.begin(), milliseconds.end());
    const size_t half = milliseconds.size() / 2;
    if (milliseconds.size() % 2 == 1)
        return milliseconds[half];
    return (milliseconds[half - 1] + milliseconds[half]) / 2.0;
}

double FrameTimings::Percentile95(std::vector<double> milliseconds)
{
    if (milliseconds.empty())
        return 0.0;
    std::sort(milliseconds.begin(), milliseconds.end());
    // Rank ceil(0.95 n), counted in whole hundredths so that 0.95 * 20 is 19
    // exactly, not a hair above it.
    const size_t rank = (milliseconds.size() * 95 + 99) / 100;
    // Ranks count from 1, hence the minus one: 20 frames give (1900 + 99) / 100 = 19, so index 18,
    // the second largest time.
    return milliseconds[std::max<size_t>(rank, 1) - 1];
}

std::string FrameTimings::Describe(const std::string& name, const std::vector<double>& milliseconds)
{
    char numbers[128];
    std::snprintf(numbers, sizeof(numbers), "%zu frames, median %.2f ms, p95 %.2f ms", milliseconds.size(),
                  Median(milliseconds), Percentile95(milliseconds));
    return "frames " + name + ": " + numbers;
}
