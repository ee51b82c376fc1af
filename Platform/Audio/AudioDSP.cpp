/*
 * Runs the sound effects in place on interleaved float samples and computes magnitude spectra.
 * Process picks the effect by type and keeps its memory between blocks in a State, which it starts
 * afresh when type, channel count or rate changes. Parameters are plain float arrays whose order,
 * limits and defaults come from one set of tables, and Process does not clamp them, so
 * ClampParameter has to be applied beforehand. Save and Restore let a caller step a State back a
 * short way and process the same frames again. The spectrum code is separate and keeps no state.
 */
#include "Platform/Audio/AudioDSP.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "Runtime/Audio/AudioKit.h"

using namespace AudioKit;

namespace AudioDSPUnit
{
namespace
{
const double kPi = 3.14159265358979323846;

// Table initialisers follow this order: lowest, highest, default.
struct Range
{
    float low, high, value;
};

// Ranges and defaults by type, in parameter order.
const Range kLowPass[] = {{10, 22000, 5000}, {1, 10, 1}};
const Range kEcho[] = {{10, 5000, 500}, {0, 1, 0.5f}, {0, 16, 0}, {0, 1, 1}, {0, 1, 1}};
const Range kDistortion[] = {{0, 1, 0.5f}};
const Range kChorus[] = {{0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f},
                         {0.1f, 100, 40}, {0, 20, 0.8f}, {0, 1, 0.03f}, {0, 1, 0}};
const Range kReverb[] = {{-10000, 0, 0},        {-10000, 0, -10000}, {-10000, 0, 0},   {0, 10, 0},
                         {0.1f, 20, 1},         {0.1f, 2, 0.5f},     {-10000, 1000, -10000},
                         {0, 0.3f, 0.02f},      {-10000, 2000, 0},   {0, 0.1f, 0.04f}, {0, 100, 100},
                         {0, 100, 100},         {20, 20000, 5000},   {-10000, 0, 0},   {20, 1000, 250}};

// The one place that ties a type to its parameters; an unknown type gives null and a count of 0,
// which the public functions below rely on.
const Range* Ranges(int type, int* count)
{
    switch (type)
    {
    case kDSPTypeLowPass:
    case kDSPTypeHighPass: *count = 2; return kLowPass;
    case kDSPTypeEcho: *count = 5; return kEcho;
    case kDSPTypeDistortion: *count = 1; return kDistortion;
    case kDSPTypeChorus: *count = 8; return kChorus;
    case kDSPTypeSFXReverb: *count = 15; return kReverb;
    default: *count = 0; return nullptr;
    }
}

// Second-order low or high pass. Coefficients are worked out again only when cutoff, resonance or
// rate differs from what they were made from, while the filter memory carries on, so a parameter
// change does not restart the sound.
void Biquad(int type, const float* p, State& s, float* samples, long frames, int channels, float rate)
{
    if (s.madeFrom[0] != p[0] || s.madeFrom[1] != p[1] || s.madeFrom[2] != rate)
    {
        // The cutoff has to stay below half the rate, or the sine below turns negative and the
        // filter unstable. At 22050 Hz a cutoff of 22000 becomes 10804.5.
        double f = std::min<double>(p[0], rate * 0.49);
        double w0 = 2 * kPi * f / rate;
        double alpha = std::sin(w0) / (2 * std::max(0.01f, p[1]));
        double c = std::cos(w0);
        double a0 = 1 + alpha;
        if (type == kDSPTypeLowPass)
        {
            // All coefficients are divided by a0, so the loop needs no division. For the low pass
            // the b terms sum to 2(1 - c) / a0, as does 1 + a1 + a2, which gives a constant signal
            // a gain of 1.
            s.b0 = (1 - c) / 2 / a0;
            s.b1 = (1 - c) / a0;
        }
        else
        {
            s.b0 = (1 + c) / 2 / a0;
            s.b1 = -(1 + c) / a0;
        }
        s.b2 = s.b0;
        s.a1 = -2 * c / a0;
        s.a2 = (1 - alpha) / a0;
        s.madeFrom[0] = p[0];
        s.madeFrom[1] = p[1];
        s.madeFrom[2] = rate;
    }
    // Two memory values per channel, kept in double so that low cutoffs do not suffer from
    // rounding.
    if (s.z.size() != size_t(channels) * 2)
        s.z.assign(size_t(channels) * 2, 0.0);
    for (long i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            double x = samples[i * channels + ch];
            double& z1 = s.z[size_t(ch) * 2];
            double& z2 = s.z[size_t(ch) * 2 + 1];
            double y = s.b0 * x + z1;
            // z1 takes the old z2, so it must be updated before z2 is.
            z1 = s.b1 * x - s.a1 * y + z2;
            z2 = s.b2 * x - s.a2 * y;
            samples[i * channels + ch] = float(y);
        }
}

// Feedback delay on a ring of frames. With decay 0.5 and wet 1, an impulse of 1 comes back as 1,
// 0.5, 0.25 and so on, one delay apart.
void Echo(const float* p, State& s, float* samples, long frames, int channels, float rate)
{
    // 500 ms at 48000 Hz is 24000 frames; at least one frame is needed so that the read lies
    // behind the write.
    long delay = std::max(1L, long(std::lround(double(p[0]) * rate / 1000.0)));
    if (delay != s.delayFrames)
    {
        s.delayFrames = delay;
        // The extra frames keep older history in the ring, so that after Restore moves writeFrame
        // back by up to kRewindFrames the delayed samples are still there. A new delay empties the
        // ring and drops the tail.
        s.lineFrames = delay + kRewindFrames;
        s.line.assign(size_t(s.lineFrames) * size_t(channels), 0.0f);
        s.writeFrame = 0;
    }
    const float decay = p[1], dry = p[3], wet = p[4];
    for (long i = 0; i < frames; ++i)
    {
        long readFrame = s.writeFrame - delay;
        if (readFrame < 0)
            readFrame += s.lineFrames;
        const float* delayedFrame = &s.line[size_t(readFrame) * size_t(channels)];
        float* line = &s.line[size_t(s.writeFrame) * size_t(channels)];
        for (int ch = 0; ch < channels; ++ch)
        {
            float x = samples[i * channels + ch];
            float delayed = delayedFrame[ch];
            samples[i * channels + ch] = dry * x + wet * delayed;
            // The line stores the input plus the decayed echo, not the mixed output, so dry and
            // wet do not affect how the echoes fade.
            line[ch] = x + decay * delayed;
        }
        if (++s.writeFrame == s.lineFrames)
            s.writeFrame = 0;
    }
}

void Distortion(const float* p, float* samples, long frames, int channels)
{
    // The cap keeps the divisor below from reaching zero at level 1.
    const float level = std::min(p[0], 0.999f);
    const float k = 2 * level / (1 - level);
    for (long i = 0; i < frames * channels; ++i)
    {
        float x = samples[i];
        // Soft curve that maps -1, 0 and 1 to themselves and lifts what lies between. Level 0.5
        // gives k = 2, so 0.5 becomes 1.5 / 2 = 0.75.
        samples[i] = (1 + k) * x / (1 + k * std::fabs(x));
    }
}

// Mixes three taps of one delay line, each swept by the same sine a quarter cycle apart, and feeds
// their average back into the line.
void Chorus(const float* p, State& s, float* samples, long frames, int channels, float rate)
{
    // Long enough for the deepest modulation of the longest delay.
    long length = long(rate * 0.25f) + 4;
    if (length != s.delayFrames)
    {
        s.delayFrames = length;
        s.lineFrames = length + kRewindFrames;
        s.line.assign(size_t(s.lineFrames) * size_t(channels), 0.0f);
        s.writeFrame = 0;
    }
    const float dry = p[0], depth = p[6], feedback = p[7];
    const double delayFrames = double(p[4]) * rate / 1000.0;
    const double step = double(p[5]) / rate;
    for (long i = 0; i < frames; ++i)
    {
        double taps[3];
        for (int t = 0; t < 3; ++t)
        {
            double d = delayFrames * (1.0 + depth * std::sin(2 * kPi * (s.phase + t * 0.25)));
            // A tap of at least 1 frame never needs the frame still to be written: at exactly 1
            // that frame is the second neighbour, with weight 0. The deepest sweep, 100 ms
            // doubled, is 9600 frames at 48000 Hz, within the line's 12004.
            taps[t] = std::max(1.0, std::min(double(length - 2), d));
        }
        for (int ch = 0; ch < channels; ++ch)
        {
            float x = samples[i * channels + ch];
            float sum = 0, mix = 0;
            for (int t = 0; t < 3; ++t)
            {
                double position = double(s.writeFrame) - taps[t];
                while (position < 0)
                    position += double(s.lineFrames);
                long a = long(position);
                double frac = position - double(a);
                // The tap falls between two frames and is interpolated linearly; the second one
                // may lie past the ring's end and wraps to 0.
                long b = (a + 1) % s.lineFrames;
                float value = float(s.line[size_t(a) * size_t(channels) + size_t(ch)] * (1 - frac) +
                                    s.line[size_t(b) * size_t(channels) + size_t(ch)] * frac);
                sum += value;
                mix += p[1 + t] * value;
            }
            samples[i * channels + ch] = dry * x + mix;
            s.line[size_t(s.writeFrame) * size_t(channels) + size_t(ch)] = x + feedback * sum / 3.0f;
        }
        if (++s.writeFrame == s.lineFrames)
            s.writeFrame = 0;
        s.phase += step;
        // Keeping the phase below 1 preserves its precision over long playback.
        if (s.phase >= 1)
            s.phase -= 1;
    }
}
} // namespace

bool IsKnownType(int type)
{
    int count = 0;
    return Ranges(type, &count) != nullptr;
}

int ParameterCount(int type)
{
    int count = 0;
    Ranges(type, &count);
    return count;
}

void DefaultParameters(int type, float* parameters)
{
    std::fill(parameters, parameters + kParameterCount, 0.0f);
    int count = 0;
    const Range* ranges = Ranges(type, &count);
    for (int i = 0; i < count; ++i)
        parameters[i] = ranges[i].value;
}

// An index the type does not have returns the value unchanged. A low-pass cutoff of 5 becomes 10,
// and a NaN comes out as the upper limit.
float ClampParameter(int type, int index, float value)
{
    int count = 0;
    const Range* ranges = Ranges(type, &count);
    if (index < 0 || index >= count)
        return value;
    return std::max(ranges[index].low, std::min(ranges[index].high, value));
}

void Process(int type, const float* parameters, State& state, float* samples, long frames, int channels, float rate)
{
    // Written as a negation so that a NaN rate is turned away too.
    if (frames <= 0 || channels <= 0 || !(rate > 0))
        return;
    if (state.type != type || state.channels != channels || state.rate != rate)
    {
        state = State();
        state.type = type;
        state.channels = channels;
        state.rate = rate;
    }
    switch (type)
    {
    case kDSPTypeLowPass:
    case kDSPTypeHighPass: Biquad(type, parameters, state, samples, frames, channels, rate); break;
    case kDSPTypeEcho: Echo(parameters, state, samples, frames, channels, rate); break;
    case kDSPTypeDistortion: Distortion(parameters, samples, frames, channels); break;
    case kDSPTypeChorus: Chorus(parameters, state, samples, frames, channels, rate); break;
    default: break; // the reverb is OpenAL's, on a send
    }
}

// Copies positions and filter memory but not the delay line, which keeps a checkpoint small;
// Restore relies on the ring still holding the older frames.
Checkpoint Save(const State& state)
{
    Checkpoint checkpoint;
    checkpoint.type = state.type;
    checkpoint.channels = state.channels;
    checkpoint.rate = state.rate;
    checkpoint.lineFrames = state.lineFrames;
    checkpoint.writeFrame = state.writeFrame;
    checkpoint.phase = state.phase;
    checkpoint.z = state.z;
    return checkpoint;
}

void Restore(State& state, const Checkpoint& checkpoint)
{
    // A checkpoint fits only a ring of the same size and layout. Otherwise the state is cleared
    // and the effect starts again from silence.
    if (state.type != checkpoint.type || state.channels != checkpoint.channels || state.rate != checkpoint.rate ||
        state.lineFrames != checkpoint.lineFrames)
    {
        state = State();
        return;
    }
    state.writeFrame = checkpoint.writeFrame;
    state.phase = checkpoint.phase;
    // Filter coefficients are not restored, since Biquad derives them again whenever the
    // parameters differ.
    state.z = checkpoint.z;
}
} // namespace AudioDSPUnit

namespace AudioSpectrum
{
bool IsValidCount(int count)
{
    // The transform halves its input repeatedly, so the size must be a power of two, which has a
    // single bit set: 64 & 63 is 0, 96 & 95 is 64.
    return count >= 64 && count <= 8192 && (count & (count - 1)) == 0;
}

bool IsValidWindow(int window)
{
    return window >= kWindowRectangle && window <= kWindowBlackmanHarris;
}

// Reads count * 2 samples of one channel and writes count magnitudes. Bin k stands for k * rate /
// (count * 2) Hz, so 1024 bins at 48000 Hz are about 23.4 Hz apart.
void Compute(const float* samples, int count, int window, float* out)
{
    const double kPi = 3.14159265358979323846;
    const int n = count * 2;
    std::vector<std::complex<double>> x(size_t(n), 0.0);
    double windowSum = 0;
    for (int i = 0; i < n; ++i)
    {
        double t = double(i) / double(n - 1);
        double w = 1.0;
        switch (window)
        {
        case kWindowTriangle: w = 1.0 - std::fabs(2.0 * t - 1.0); break;
        case kWindowHamming: w = 0.54 - 0.46 * std::cos(2 * kPi * t); break;
        case kWindowHanning: w = 0.5 - 0.5 * std::cos(2 * kPi * t); break;
        case kWindowBlackman: w = 0.42 - 0.5 * std::cos(2 * kPi * t) + 0.08 * std::cos(4 * kPi * t); break;
        case kWindowBlackmanHarris:
            w = 0.35875 - 0.48829 * std::cos(2 * kPi * t) + 0.14128 * std::cos(4 * kPi * t) -
                0.01168 * std::cos(6 * kPi * t);
            break;
        default: break;
        }
        // The sum is kept to undo the level the window takes away.
        windowSum += w;
        x[size_t(i)] = samples[i] * w;
    }
    // Iterative radix-2 transform.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[size_t(i)], x[size_t(j)]);
    }
    // Each pass joins neighbouring transforms of half the length into one, in place, until one
    // covers all n samples.
    for (int length = 2; length <= n; length <<= 1)
    {
        std::complex<double> step = std::polar(1.0, -2 * kPi / length);
        for (int start = 0; start < n; start += length)
        {
            std::complex<double> w = 1.0;
            for (int k = 0; k < length / 2; ++k)
            {
                std::complex<double> a = x[size_t(start + k)];
                std::complex<double> b = x[size_t(start + k + length / 2)] * w;
                x[size_t(start + k)] = a + b;
                x[size_t(start + k + length / 2)] = a - b;
                w *= step;
            }
        }
    }
    // A real sine splits its energy between a bin and its mirror in the upper half, hence the 2: a
    // sine of amplitude 1 centred on a bin reads about 1 with any of these windows.
    const double scale = windowSum > 0 ? 2.0 / windowSum : 0.0;
    for (int k = 0; k < count; ++k)
        out[k] = float(std::abs(x[size_t(k)]) * scale);
}
} // namespace AudioSpectrum
