#include <gtest/gtest.h>

#include <vector>

#include "app/FrameTimings.h"

namespace
{
// The median and the nearest-rank 95th percentile, whatever order the
// frames came in.
TEST(FrameTimingsTest, MedianAndP95ComeFromTheSortedTimes)
{
    const struct
    {
        std::vector<double> times;
        double median;
        double p95;
    } cases[] = {
        {{}, 0.0, 0.0},
        {{7.0}, 7.0, 7.0},
        {{3.0, 1.0, 2.0}, 2.0, 3.0},
        {{4.0, 1.0, 3.0, 2.0}, 2.5, 4.0},
        // 20 frames: the 19th of them, not the slowest.
        {{20, 1, 19, 2, 18, 3, 17, 4, 16, 5, 15, 6, 14, 7, 13, 8, 12, 9, 11, 10}, 10.5, 19.0},
        // 21 frames: rank 20.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 100}, 11.0, 20.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.times.size());
        EXPECT_DOUBLE_EQ(FrameTimings::Median(c.times), c.median);
        EXPECT_DOUBLE_EQ(FrameTimings::Percentile95(c.times), c.p95);
    }
}

TEST(FrameTimingsTest, TheLineNamesTheRunAndItsFrames)
{
    EXPECT_EQ(FrameTimings::Describe("crowd", {16.666, 20.0, 15.0}),
              "frames crowd: 3 frames, median 16.67 ms, p95 20.00 ms");
}
} // namespace
