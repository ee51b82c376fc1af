#pragma once
// The kit's own sample processing: the linear DSP units (biquad low- and
// high-pass, echo, distortion, three-tap chorus) run on a channel's
// interleaved float samples in the feeder, and the spectrum of a block of
// samples. Each unit keeps its state per channel it processes, so one unit on
// a group processes each of the group's channels on its own.

#include <vector>

namespace AudioDSPUnit
{
const int kParameterCount = 16;

// The parameters of a new unit of the type, and its accepted ranges.
void DefaultParameters(int type, float* parameters);
bool IsKnownType(int type);
int ParameterCount(int type);
// Clamps a value to the parameter's range (the value itself for an unknown index).
float ClampParameter(int type, int index, float value);

// Frames a state can be taken back (see Checkpoint): the delay lines keep
// this many frames beyond their longest delay, so that after a rewind the
// frames they read are still there.
const long kRewindFrames = 24 * 1024;

// What a unit remembers of one channel between blocks.
struct State
{
    int type = 0;
    int channels = 0;
    float rate = 0;
    // Biquad: coefficients for the parameters they were made from, and two
    // delays per sample channel.
    float madeFrom[3] = {-1, -1, -1};
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    std::vector<double> z;
    // Echo and chorus: a circular delay line of interleaved frames, the
    // delay it was made for (the echo's, or the chorus's longest tap) and
    // kRewindFrames more.
    std::vector<float> line;
    long delayFrames = 0;
    long lineFrames = 0;
    long writeFrame = 0;
    double phase = 0; // chorus LFO, in cycles
};

// The part of a state that moves as it runs, taken before a block so that the
// block can be processed again, with other parameters, from the same point.
// The delay lines themselves are not copied: frames written after the
// checkpoint are simply written again.
struct Checkpoint
{
    int type = 0;
    int channels = 0;
    float rate = 0;
    long lineFrames = 0;
    long writeFrame = 0;
    double phase = 0;
    std::vector<double> z;
};
Checkpoint Save(const State& state);
// Takes the state back to the checkpoint, at most kRewindFrames processed
// frames ago. A state made anew since (another type, layout, rate or delay)
// starts empty, as a new one would.
void Restore(State& state, const Checkpoint& checkpoint);

// Processes frames of interleaved samples in place at the rate (Hz).
void Process(int type, const float* parameters, State& state, float* samples, long frames, int channels,
             float rate);
} // namespace AudioDSPUnit

namespace AudioSpectrum
{
// A power of two from 64 to 8192.
bool IsValidCount(int count);
bool IsValidWindow(int window);
// Writes count magnitudes (0 Hz to half the rate) of the 2 x count samples
// given, after the window; a full-scale sine peaks near 1.
void Compute(const float* samples, int count, int window, float* out);
} // namespace AudioSpectrum
