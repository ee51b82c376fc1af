/*
 * Converts colours between floats and bytes, and blends packed colours in integer arithmetic.
 */
#include "Runtime/Math/Color.h"

namespace
{
uint8_t PackChannel(float value)
{
    // Written so that NaN fails both tests and packs as 0.
    if (!(value > 0.0f))
        return 0;
    if (!(value < 1.0f))
        return 255;
    // Adding a half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return uint8_t(0.5f + value * 255.0f);
}
} // namespace

ColorRGBAf ColorRGBAf::FromColor32(const ColorRGBA32& c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void ColorRGBAfToPackedColorRGBA(uint8_t* destination, const ColorRGBAf& colour)
{
    destination[0] = PackChannel(colour.r);
    destination[1] = PackChannel(colour.g);
    destination[2] = PackChannel(colour.b);
    destination[3] = PackChannel(colour.a);
}

ColorRGBA32 ColorRGBA32::Lerp(const ColorRGBA32& a, const ColorRGBA32& b, uint32_t w)
{
    const uint32_t kLanes = 0x00FF00FFu;
    uint32_t wa = a.GetPacked(), wb = b.GetPacked();
    uint32_t redBlueA = wa & kLanes, redBlueB = wb & kLanes;
    uint32_t greenAlphaA = (wa >> 8) & kLanes, greenAlphaB = (wb >> 8) & kLanes;
    // A falling red borrows from the blue lane; adding the start value pays that back, and the
    // mask drops the fraction bits. Red 200 to 100 at w = 128 adds -50 and gives 150.
    uint32_t redBlue = (redBlueA + (((redBlueB - redBlueA) * w) >> 8)) & kLanes;
    uint32_t greenAlpha = (greenAlphaA + (((greenAlphaB - greenAlphaA) * w) >> 8)) & kLanes;
    return FromPacked(redBlue | (greenAlpha << 8));
}
