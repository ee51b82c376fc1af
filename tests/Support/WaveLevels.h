#pragma once
// A WAV file read back as float samples (16-bit PCM or 32-bit float, plain
// or extensible), and its levels in dBFS over stretches of time. The data
// chunk counts to the end of the file: a writer still writing, or stopped
// before it fixed the sizes, leaves them unfinished.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class WaveLevels
{
public:
    // Below any level a test asks about: the level of digital silence.
    static constexpr double kSilence = -200.0;

    bool Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_Samples.clear();
        if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
            return false;
        auto read16 = [&](size_t at) {
            uint16_t v;
            std::memcpy(&v, bytes.data() + at, 2);
            return v;
        };
        auto read32 = [&](size_t at) {
            uint32_t v;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        bool isFloat = false;
        int bits = 0;
        for (size_t at = 12; at + 8 <= bytes.size();)
        {
            const std::string id = bytes.substr(at, 4);
            const size_t size = read32(at + 4);
            const size_t body = at + 8;
            if (id == "fmt " && body + 16 <= bytes.size())
            {
                const uint16_t tag = read16(body);
                m_Channels = read16(body + 2);
                m_Rate = int(read32(body + 4));
                bits = read16(body + 14);
                // The extensible format names its kind by its subformat's first two bytes.
                const uint16_t kind = tag == 0xFFFE && body + 26 <= bytes.size() ? read16(body + 24) : tag;
                isFloat = kind == 3;
            }
            if (id == "data")
            {
                if (m_Channels <= 0 || m_Rate <= 0 || !(bits == 16 || (isFloat && bits == 32)))
                    return false;
                const size_t step = size_t(bits / 8);
                for (size_t i = body; i + step <= bytes.size(); i += step)
                {
                    if (isFloat)
                    {
                        float f;
                        std::memcpy(&f, bytes.data() + i, 4);
                        m_Samples.push_back(f);
                    }
                    else
                        m_Samples.push_back(float(int16_t(read16(i))) / 32768.0f);
                }
                return true;
            }
            at = body + size + (size & 1);
        }
        return false;
    }

    int Rate() const { return m_Rate; }
    int Channels() const { return m_Channels; }
    double Seconds() const { return m_Rate > 0 && m_Channels > 0 ? double(Frames()) / m_Rate : 0.0; }

    // Over every channel of the frames in [from, to) seconds.
    double PeakDbfs(double from, double to) const
    {
        const auto [first, last] = SampleRange(from, to);
        return last > first ? ToDbfs(std::fabs(m_Samples[LoudestSample(first, last)])) : kSilence;
    }
    // The moment of the loudest sample between from and to, in seconds.
    double LoudestAt(double from, double to) const
    {
        const auto [first, last] = SampleRange(from, to);
        return m_Rate > 0 && m_Channels > 0 ? double(LoudestSample(first, last) / size_t(m_Channels)) / m_Rate : 0.0;
    }
    double RmsDbfs(double from, double to) const
    {
        const auto [first, last] = SampleRange(from, to);
        double sum = 0.0;
        for (size_t i = first; i < last; ++i)
            sum += double(m_Samples[i]) * m_Samples[i];
        return last > first ? ToDbfs(std::sqrt(sum / double(last - first))) : kSilence;
    }

    // The first time in [from, from + within) seconds from which the next
    // `window` seconds have an RMS level above thresholdDbfs, stepping by
    // 10 ms; -1 when there is none.
    double FindOnset(double from, double within, double thresholdDbfs, double window = 0.2) const
    {
        for (double t = std::max(0.0, from); t < from + within && t + window <= Seconds(); t += 0.01)
            if (RmsDbfs(t, t + window) > thresholdDbfs)
                return t;
        return -1.0;
    }

    // The level of a tone of `hertz` over the frames in [from, to) seconds
    // (the channels averaged), in dBFS of a sine's amplitude: the Goertzel
    // filter's bin, which a full-scale sine filling the stretch brings to
    // 0 dBFS. Its band is about 1 / (to - from) wide.
    double ToneDbfs(double from, double to, double hertz) const
    {
        const auto [first, last] = SampleRange(from, to);
        const size_t channels = size_t(std::max(1, m_Channels));
        const size_t count = (last - first) / channels;
        if (count == 0 || m_Rate <= 0)
            return kSilence;
        const double coefficient = 2.0 * std::cos(2.0 * M_PI * hertz / m_Rate);
        double s1 = 0.0, s2 = 0.0;
        for (size_t frame = 0; frame < count; ++frame)
        {
            double sample = 0.0;
            for (size_t c = 0; c < channels; ++c)
                sample += m_Samples[first + frame * channels + c];
            const double s0 = sample / double(channels) + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        return ToDbfs(2.0 * std::sqrt(std::max(0.0, power)) / double(count));
    }

    // The first time in [from, from + within) seconds from which a window of
    // `window` seconds holds the tone above thresholdDbfs, stepping by half
    // a window; -1 when there is none.
    double FindTone(double from, double within, double hertz, double thresholdDbfs, double window = 0.1) const
    {
        for (double t = std::max(0.0, from); t < from + within && t + window <= Seconds(); t += window / 2.0)
            if (ToneDbfs(t, t + window, hertz) > thresholdDbfs)
                return t;
        return -1.0;
    }

private:
    size_t Frames() const { return m_Channels > 0 ? m_Samples.size() / size_t(m_Channels) : 0; }
    std::pair<size_t, size_t> SampleRange(double from, double to) const
    {
        const auto frame = [&](double t) {
            return std::min(Frames(), size_t(std::max(0.0, std::floor(t * m_Rate))));
        };
        return {frame(from) * size_t(m_Channels), frame(to) * size_t(m_Channels)};
    }
    // The index of the loudest sample among [first, last); last when that is empty.
    size_t LoudestSample(size_t first, size_t last) const
    {
        const auto begin = m_Samples.begin();
        const auto loudest = std::max_element(begin + std::ptrdiff_t(first), begin + std::ptrdiff_t(last),
                                              [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        return size_t(loudest - begin);
    }
    static double ToDbfs(double level) { return level > 0.0 ? std::max(kSilence, 20.0 * std::log10(level)) : kSilence; }

    int m_Rate = 0;
    int m_Channels = 0;
    std::vector<float> m_Samples;
};
