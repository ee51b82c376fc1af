#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "app/FrameSampleClock.h"

// The sound file's samples at the end of each frame on a fixed frame time:
// the frame time x 44100 of each frame, rounded only once for the whole run,
// so that a frame time of a fractional sample count spreads its fraction and
// a long run neither drifts nor loses a sample. Each row's expected count is
// exact arithmetic on the frame time as a decimal fraction.
TEST(FrameSampleClockTest, FixedFramesMakeTheirExactShareOfSamples)
{
    struct Row
    {
        double frameTime;
        // The samples of k frames, in whole numbers.
        std::function<int64_t(int64_t)> expected;
    };
    const Row rows[] = {
        // 1470 a frame; the double lies just below 1/30.
        {1.0 / 30.0, [](int64_t k) { return 1470 * k; }},
        // 1102.5 a frame: 1103 and 1102 in turn (the double lies just above
        // 0.025, so a half rounds up).
        {0.025, [](int64_t k) { return (2205 * k + 1) / 2; }},
        // 1469.99853 a frame: one frame in about 680 is a sample short.
        {0.0333333, [](int64_t k) { return (146999853 * k + 50000) / 100000; }},
        // 882 a frame; 0.02 is no binary fraction.
        {0.02, [](int64_t k) { return 882 * k; }},
        // The longest frame the options allow.
        {1.0, [](int64_t k) { return 44100 * k; }},
    };
    for (const Row& row : rows)
    {
        FrameSampleClock clock(row.frameTime, 44100);
        ASSERT_TRUE(clock.IsFixed());
        EXPECT_EQ(clock.SamplesOfFrames(0), 0);
        int64_t previous = 0;
        for (int64_t k = 1; k <= 200000; ++k)
        {
            const int64_t samples = clock.SamplesOfFrames(k);
            // The 0.0333333 row has exact halves at some frame counts, which
            // the double's own last bits decide.
            if (row.frameTime == 0.0333333 && (146999853 * k) % 100000 == 50000)
                continue;
            ASSERT_EQ(samples, row.expected(k)) << row.frameTime << " s, frame " << k;
            ASSERT_GE(samples, previous);
            previous = samples;
        }
        // Ten hours of frames at once, where a float sum of shares would
        // have drifted by many samples.
        const int64_t tenHours = int64_t(36000.0 / row.frameTime + 0.5);
        EXPECT_NEAR(double(clock.SamplesOfFrames(tenHours)),
                    double((long double)tenHours * (long double)row.frameTime * 44100.0L), 1.0)
            << row.frameTime;
    }
}

// Following real time the frames' own nanoseconds count, rounded down to
// whole samples; and no frame count means anything then.
TEST(FrameSampleClockTest, RealTimeCountsMeasuredNanoseconds)
{
    FrameSampleClock clock(0.0, 44100);
    EXPECT_FALSE(clock.IsFixed());
    EXPECT_EQ(clock.SamplesOfFrames(100), 0);
    EXPECT_EQ(clock.SamplesOfNanoseconds(0), 0);
    EXPECT_EQ(clock.SamplesOfNanoseconds(-5), 0);
    // A sample is 22675.7 ns.
    EXPECT_EQ(clock.SamplesOfNanoseconds(22675), 0);
    EXPECT_EQ(clock.SamplesOfNanoseconds(22676), 1);
    EXPECT_EQ(clock.SamplesOfNanoseconds(1000000000), 44100);
    // A day, beyond what 64 bits hold of nanoseconds x the rate.
    EXPECT_EQ(clock.SamplesOfNanoseconds(int64_t(86400) * 1000000000), int64_t(86400) * 44100);
}
