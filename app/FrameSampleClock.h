#pragma once
// How many samples of sound the run has made by the end of a frame. At a
// fixed frame time N frames make N x the frame time x the rate samples,
// rounded to the nearest, from the frame time's exact binary value: a frame
// time that is no whole number of samples (0.025 s is 1102.5 at 44100 Hz)
// spreads its fraction over the frames, and no run, however long, drifts
// from N x the frame time. Following real time, the samples are those of the
// nanoseconds measured since the clock started.

#include <cstdint>

class FrameSampleClock
{
public:
    // fixedFrameTime: the seconds each frame advances the game's clock by,
    // or 0 when frames follow real time.
    FrameSampleClock(double fixedFrameTime, int rate);

    bool IsFixed() const { return m_Fixed; }
    // At a fixed frame time: the samples of the first `frames` frames.
    int64_t SamplesOfFrames(int64_t frames) const;
    // Following real time: the samples of this many nanoseconds.
    int64_t SamplesOfNanoseconds(int64_t nanoseconds) const;

private:
    bool m_Fixed = false;
    int m_Rate;
    // The frame time x the rate is m_Numerator / 2^m_Shift exactly.
    unsigned __int128 m_Numerator = 0;
    int m_Shift = 0;
};
