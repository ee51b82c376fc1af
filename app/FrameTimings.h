#pragma once
// What a timed run of frames says about its wall time: the line time-frames
// prints, "frames NAME: N frames, median M ms, p95 P ms".

#include <string>
#include <vector>

struct FrameTimings
{
    // The middle value (the mean of the two middle ones for an even count)
    // and the 95th percentile by nearest rank: the smallest time that at
    // least 95 % of the frames do not exceed. 0 for no frames.
    static double Median(std::vector<double> milliseconds);
    static double Percentile95(std::vector<double> milliseconds);
    // Times printed with two decimals.
    static std::string Describe(const std::string& name, const std::vector<double>& milliseconds);
};
