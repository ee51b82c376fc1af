/*
 * Checks packed arrays of integers, floats and quaternions by packing small inputs and reading
 * them back. Pack settles the item width and fills m_Data; Unpack rebuilds the values from the
 * stored width and count and, for floats, the start and range. The tests read those fields as well
 * as the round trip, so the byte layout is fixed too. Some cases alter the fields by hand to see
 * what Unpack does when the data is too short for them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Filters/Mesh/PackedBitVector.h"

TEST(PackedBitVector, IntegersPackAtTheWidthOfTheLargestValue)
{
    PackedBitVectorInt small;
    const uint32_t fourValues[] = {0, 1, 2, 3};
    // Items fill each byte from its lowest bits up: 0, 1, 2 and 3 at two bits each give 0 + 4 + 32
    // + 192 = 0xE4.
    small.Pack(fourValues, 4);
    EXPECT_EQ(small.m_BitSize, 2);
    ASSERT_EQ(small.m_Data.size(), 1u);
    EXPECT_EQ(small.m_Data[0], 0xE4);

    // 9-bit items straddle bytes: 0 then 256 is stream bit 17 set.
    PackedBitVectorInt wide;
    const uint16_t twoValues[] = {0, 256};
    wide.Pack(twoValues, 2);
    EXPECT_EQ(wide.m_BitSize, 9);
    EXPECT_EQ(wide.m_Data, (std::vector<uint8_t>{0x00, 0x00, 0x02}));
    uint16_t back[2] = {7, 7};
    wide.Unpack(back);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 256);

    PackedBitVectorInt zeros;
    const uint32_t allZero[] = {0, 0, 0};
    // The largest value is 0, so the width is 0 and no byte is stored; the 5s put in beforehand
    // show that Unpack still writes zeros.
    zeros.Pack(allZero, 3);
    EXPECT_EQ(zeros.m_BitSize, 0);
    EXPECT_TRUE(zeros.m_Data.empty());
    uint32_t zeroBack[3] = {5, 5, 5};
    zeros.Unpack(zeroBack);
    EXPECT_EQ(zeroBack[2], 0u);

    PackedBitVectorInt full;
    const uint32_t large[] = {0xFFFFFFFFu, 1, 0x80000000u};
    full.Pack(large, 3);
    EXPECT_EQ(full.m_BitSize, 32);
    uint32_t fullBack[3];
    full.Unpack(fullBack);
    EXPECT_EQ(fullBack[0], 0xFFFFFFFFu);
    EXPECT_EQ(fullBack[1], 1u);
    EXPECT_EQ(fullBack[2], 0x80000000u);
}

TEST(PackedBitVector, FloatsQuantiseOverTheirRange)
{
    // With equal values the range is 0, so the start alone has to give back 2.5 exactly at each
    // width, even 0.
    for (int width : {0, 1, 7, 20, 32})
    {
        PackedBitVectorFloat constant;
        const float same[] = {2.5f, 2.5f, 2.5f};
        constant.Pack(same, 3, width, false);
        float back[3] = {};
        constant.Unpack(back);
        for (float value : back)
            EXPECT_EQ(value, 2.5f) << "width " << width;
    }

    struct Case
    {
        float range;
        int width;
    };
    // With the last Pack argument true the width follows the range: 16 plus its base-2 logarithm
    // rounded up, so 0.5 gives 16 - 1, 3 gives 16 + 2 and 65536 gives 16 + 16.
    for (Case c : {Case{0.5f, 15}, Case{3.0f, 18}, Case{65536.0f, 32}})
    {
        PackedBitVectorFloat uv;
        const float values[] = {0.0f, c.range};
        uv.Pack(values, 2, 16, true);
        EXPECT_EQ(uv.m_BitSize, c.width) << "range " << c.range;
        float back[2] = {-1.0f, -1.0f};
        uv.Unpack(back);
        EXPECT_EQ(back[0], 0.0f);
        EXPECT_EQ(back[1], c.range);
    }

    // The documented order of operations: start + code / ((2^b - 1) / range).
    PackedBitVectorFloat coordinates;
    const float points[] = {-1.0f, 0.3f, 2.0f};
    coordinates.Pack(points, 3, 20, false);
    float middle = 0.0f;
    coordinates.Unpack(&middle, 1, 1);
    uint32_t code = uint32_t((0.3f - -1.0f) * (1.0f / 3.0f) * 1048575.0f);
    EXPECT_EQ(middle, float(code) / (1048575.0f * (1.0f / 3.0f)) + -1.0f);
    // The code is cut down to a whole number, not rounded, so the error may come close to one full
    // step of 3 / 1048575.
    EXPECT_NEAR(middle, 0.3f, 3.0f / 1048575.0f);

    PackedBitVectorFloat empty;
    // No value narrows the inverted starting range, so the infinities remain and the requested
    // width of 8 is left unadjusted.
    empty.Pack(nullptr, 0, 8, true);
    EXPECT_EQ(empty.m_Start, std::numeric_limits<float>::infinity());
    EXPECT_EQ(empty.m_Range, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(empty.m_BitSize, 8);
    EXPECT_TRUE(empty.m_Data.empty());
}

TEST(PackedBitVector, UnpackingStaysInsideItsData)
{
    PackedBitVectorFloat truncated;
    const float values[] = {0.0f, 1.0f, 2.0f, 3.0f};
    truncated.Pack(values, 4, 16, false);
    // Four 16-bit items need 8 bytes; the 4 left hold items 0 and 1 only.
    truncated.m_Data.resize(4);
    EXPECT_FALSE(truncated.IsConsistent());
    std::vector<float> out(4, -1.0f);
    truncated.Unpack(out.data(), 1, 10);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);   // its bytes are missing: code 0
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], -1.0f);  // past m_NumItems: not written

    PackedBitVectorInt wide;
    wide.m_NumItems = 2;
    wide.m_BitSize = 200;
    wide.m_Data = {0xFF};
    EXPECT_FALSE(wide.IsConsistent());
    uint32_t back[2];
    wide.Unpack(back);
    EXPECT_EQ(back[0], 0xFFu);
}

TEST(PackedBitVector, QuaternionsTakeThirtyTwoBitsEach)
{
    PackedBitVectorQuat identity;
    identity.Pack(&Quaternionf::identity, 1);
    ASSERT_EQ(identity.m_Data.size(), 4u);
    // The low two bits name the largest component, here w as 3, which is left out of the data.
    EXPECT_EQ(identity.m_Data[0] & 7, 3);
    Quaternionf back(9, 9, 9, 9);
    identity.Unpack(&back);
    // Zero lies between two codes and falls to the lower one: 255 of 511 maps to -1/511 in x, and
    // 511 of 1023 to -1/1023 in y and z.
    EXPECT_FLOAT_EQ(back.x, -1.0f / 511.0f);
    EXPECT_FLOAT_EQ(back.y, -1.0f / 1023.0f);
    EXPECT_FLOAT_EQ(back.z, -1.0f / 1023.0f);
    EXPECT_FLOAT_EQ(back.w, std::sqrt(1.0f - back.x * back.x - 2 * back.y * back.y));

    // A negative largest component sets the header's sign bit; ties keep the
    // earlier component.
    const Quaternionf rotations[] = {Quaternionf(0.1f, -0.9f, 0.3f, 0.3f), Quaternionf(0.5f, 0.5f, -0.5f, 0.5f)};
    PackedBitVectorQuat two;
    two.Pack(rotations, 2);
    EXPECT_EQ(two.m_Data[0] & 7, 1 + 4);
    EXPECT_EQ(two.m_Data[4] & 7, 0);
    Quaternionf out[2];
    two.Unpack(out);
    // The original signs must come back, not the negated quaternion for the same rotation. The
    // tolerance is just over one 9-bit step, 2 / 511.
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[i][c], rotations[i][c], 0.004f) << i << " " << c;
}
