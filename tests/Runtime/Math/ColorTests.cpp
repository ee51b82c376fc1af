/*
 * Converts float colours to four bytes and back, pinning down clamping, rounding, NaN and channel
 * order, then sends all 256 byte values through both directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Math/Color.h"

TEST(Color, PackingClampsThenRoundsAndUnpackingDividesBy255)
{
    struct Case
    {
        float value;
        int packed;
    };
    // 0.5 * 255 = 127.5 goes up to 128, 0.003 gives 0.765 and so 1, and 0.998 gives 254.49 and so
    // 254. NaN ends as 0.
    const Case cases[] = {
        {0.0f, 0},   {1.0f, 255},  {0.5f, 128},  {2.0f, 255},   {-1.0f, 0},
        {0.001f, 0}, {0.003f, 1},  {0.998f, 254}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
    };
    for (const Case& c : cases)
    {
        uint8_t bytes[4] = {9, 9, 9, 9};
        // Fixed 0 and 1 in the middle channels would expose swapped bytes.
        ColorRGBAfToPackedColorRGBA(bytes, ColorRGBAf(c.value, 0.0f, 1.0f, c.value));
        EXPECT_EQ(c.packed, bytes[0]) << c.value;
        EXPECT_EQ(0, bytes[1]);
        EXPECT_EQ(255, bytes[2]);
        EXPECT_EQ(c.packed, bytes[3]) << c.value;
    }

    const ColorRGBAf unpacked = ColorRGBAf::FromColor32(ColorRGBA32(255, 128, 0, 51));
    EXPECT_EQ(1.0f, unpacked.r);
    EXPECT_EQ(128.0f / 255.0f, unpacked.g);
    EXPECT_FLOAT_EQ(0.501960814f, unpacked.g);
    EXPECT_EQ(0.0f, unpacked.b);
    EXPECT_EQ(0.2f, unpacked.a);

    // Every byte survives unpacking and packing again.
    for (int v = 0; v < 256; ++v)
    {
        uint8_t bytes[4];
        ColorRGBAfToPackedColorRGBA(bytes, ColorRGBAf::FromColor32(ColorRGBA32(uint8_t(v), 0, 0, 0)));
        EXPECT_EQ(v, bytes[0]);
    }
}
