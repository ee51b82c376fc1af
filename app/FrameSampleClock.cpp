#include "app/FrameSampleClock.h"

#include <cmath>

FrameSampleClock::FrameSampleClock(double fixedFrameTime, int rate) : m_Rate(rate)
{
    if (!(fixedFrameTime > 0.0) || !std::isfinite(fixedFrameTime))
        return;
    m_Fixed = true;
    // A double is a 53-bit whole number times a power of two.
    int exponent = 0;
    const double fraction = std::frexp(fixedFrameTime, &exponent);
    uint64_t mantissa = uint64_t(std::ldexp(fraction, 53));
    m_Shift = 53 - exponent;
    while (m_Shift > 0 && (mantissa & 1) == 0)
    {
        mantissa >>= 1;
        --m_Shift;
    }
    m_Numerator = (unsigned __int128)mantissa * unsigned(rate);
    // A frame time of a whole number of seconds or more (the options allow
    // at most 1 s) is a whole number of samples.
    if (m_Shift < 0)
    {
        m_Numerator <<= -m_Shift;
        m_Shift = 0;
    }
}

int64_t FrameSampleClock::SamplesOfFrames(int64_t frames) const
{
    if (!m_Fixed || frames <= 0)
        return 0;
    // The numerator holds at most 53 + 16 bits: frames below 2^57 cannot
    // overflow the product.
    const unsigned __int128 product = m_Numerator * (unsigned __int128)uint64_t(frames);
    if (m_Shift == 0)
        return int64_t(product);
    // Below half a sample for any frame count that fits.
    if (m_Shift > 126)
        return 0;
    const unsigned __int128 half = (unsigned __int128)1 << (m_Shift - 1);
    return int64_t((product + half) >> m_Shift);
}

int64_t FrameSampleClock::SamplesOfNanoseconds(int64_t nanoseconds) const
{
    if (nanoseconds <= 0)
        return 0;
    return int64_t(__int128(nanoseconds) * m_Rate / 1000000000);
}
