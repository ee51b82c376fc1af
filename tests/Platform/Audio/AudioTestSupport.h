#pragma once
// Shared by the audio tests: the wave-driver configuration of this test
// process, fixtures written with libsndfile, and readers of the wave file
// and of rendered frames.

#include <string>
#include <vector>

#include "Runtime/Audio/AudioKit.h"

// The WAV file OpenAL's wave driver writes in this process. The
// configuration is in place before the first OpenAL call (a static
// initializer of this file's source).
const std::string& WaveOutputPath();

// A sine tone (or, with frequency 0, a constant 0.5) as a file of a format
// libsndfile writes ("wav", "aiff", "ogg", "mp3"), returned as its bytes.
std::vector<unsigned char> MakeToneFile(const std::string& kind, double frequency, double seconds, int rate,
                                        int channels = 1, double amplitude = 0.5);
// A one-pattern four-channel MOD playing one square-wave sample.
std::vector<unsigned char> MakeTinyMod();

struct StereoClip
{
    int rate = 0;
    std::vector<float> left, right;
};
// Reads the wave driver's file back (after its kit was closed).
bool ReadWaveOutput(StereoClip& clip);

// Frames above the level threshold, first and last (-1 when silent).
struct Onset
{
    long first = -1, last = -1;
};
Onset FindOnset(const std::vector<float>& samples, float threshold = 0.02f);
double Rms(const std::vector<float>& samples, long from, long to);
// Frequency from the rising zero crossings in [from, to).
double MeasureFrequency(const std::vector<float>& samples, long from, long to, int rate);

// A created, initialised system on an output (a device, or render-by-call).
AudioKit::System* MakeSystem(int output);
