/*
 * Checks 2D gradient noise and the 32-bit power-of-two helpers against fixed inputs with known
 * answers. The expected values tie the two noise functions together: PerlinNoise01 is
 * (PerlinNoise2D + 0.69) / 1.483. Calls that must agree bit for bit are compared exactly, while
 * the stored reference values are matched to within a few float steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/PowerOfTwo.h"

TEST(PerlinNoise, IsZeroAtIntegerCoordinates)
{
    // Zero noise maps to (0 + 0.69) / 1.483. The same mapping turns -0.25 into 0.44 / 1.483 =
    // 0.2967 in the reference cases.
    const float atLattice = 0.69f / 1.483f;
    const float points[][2] = {{0, 0}, {1, 0}, {3, 7}, {-12, 5}, {255, 256}, {1000, -3}};
    for (const auto& p : points)
    {
        EXPECT_EQ(PerlinNoise2D(p[0], p[1]), 0.0f) << p[0] << ", " << p[1];
        EXPECT_EQ(PerlinNoise01(p[0], p[1]), atLattice);
    }
    EXPECT_NEAR(atLattice, 0.4653, 1e-4);
}

TEST(PerlinNoise, IsMirroredAboutBothAxes)
{
    // No point has two integer coordinates, because there the noise is zero on both sides and
    // mirroring would prove nothing.
    const float points[][2] = {{3.7f, 2.2f}, {0.25f, 9.5f}, {123.456f, 0.001f}};
    for (const auto& p : points)
    {
        const float value = PerlinNoise01(p[0], p[1]);
        EXPECT_EQ(PerlinNoise01(-p[0], p[1]), value);
        EXPECT_EQ(PerlinNoise01(p[0], -p[1]), value);
        EXPECT_EQ(PerlinNoise01(-p[0], -p[1]), value);
    }
}

// Expected values from a separate model of the gradient noise that rounds to
// single precision after every operation.
TEST(PerlinNoise, MatchesTheReferenceModel)
{
    struct Case
    {
        float x, y;
        float noise;
        float noise01;
    };
    const Case cases[] = {
        {3.7f, 2.2f, 0.24925002455711365f, 0.6333445310592651f},
        {0.5f, 0.5f, -0.25f, 0.29669588804244995f},
        {10.25f, 7.75f, -0.031236648559570312f, 0.4442099332809448f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(PerlinNoise2D(c.x, c.y), c.noise) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(PerlinNoise01(c.x, c.y), c.noise01) << c.x << ", " << c.y;
    }
    // The lattice repeats every 256 cells.
    EXPECT_EQ(PerlinNoise2D(3.5f + 256.0f, 2.25f), PerlinNoise2D(3.5f, 2.25f));
}

TEST(PerlinNoise, UnrepresentableCoordinatesGiveDefinedResults)
{
    // A NaN or infinite coordinate has to surface as NaN, not as an ordinary noise value.
    EXPECT_TRUE(std::isnan(PerlinNoise2D(NAN, 1.5f)));
    EXPECT_TRUE(std::isnan(PerlinNoise2D(1.5f, INFINITY)));
    // Beyond the unsigned range every float is an integer: lattice value 0.
    EXPECT_EQ(PerlinNoise2D(1e20f, 3.0f), 0.0f);
}

TEST(PowerOfTwo, NextClosestAndTest)
{
    struct Case
    {
        uint32_t value;
        uint32_t next;
        uint32_t closest;
        bool isPower;
    };
    // Zero counts as a power and maps to itself. A tie for closest goes up: 6 is 2 away from both
    // 4 and 8 and gives 8, while 5 gives 4. 95 and 96 straddle the midpoint of 64 and 128.
    const Case cases[] = {
        {0, 0, 0, true},     {1, 1, 1, true},        {2, 2, 2, true},       {3, 4, 4, false},
        {5, 8, 4, false},    {6, 8, 8, false},       {12, 16, 16, false},   {17, 32, 16, false},
        {95, 128, 64, false}, {96, 128, 128, false}, {97, 128, 128, false}, {1024, 1024, 1024, true},
        {0x80000000u, 0x80000000u, 0x80000000u, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NextPowerOfTwo(c.value), c.next) << c.value;
        EXPECT_EQ(ClosestPowerOfTwo(c.value), c.closest) << c.value;
        EXPECT_EQ(IsPowerOfTwo(c.value), c.isPower) << c.value;
    }
    // No larger power fits in 32 bits.
    EXPECT_EQ(NextPowerOfTwo(0x80000001u), 0u);
}
