/*
 * Checks the raw output of the generator, the edges of its integer and float ranges, and how many
 * draws each geometric helper consumes. Many tests run two generators from one seed side by side:
 * if both took the same number of steps, their next outputs agree. Draw counts matter because one
 * extra draw would shift every later value of a seeded sequence.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "Runtime/Math/Random/XorshiftRandom.h"

namespace
{
// Copies out all four words and returns one of them; word must be 0 to 3.
uint32_t State(const XorshiftRandom& random, int word)
{
    uint32_t state[4];
    random.GetState(state);
    return state[word];
}

// Steps a copy until the low 23 bits of a draw equal `low`; the number of
// draws before that one.
int DrawsBeforeLowBits(uint32_t seed, uint32_t low)
{
    // A given 23-bit pattern turns up about once in 2^23 draws, so the limit of 2^27 allows
    // sixteen times the expected wait. A result of -1 means it was not found.
    XorshiftRandom search(seed);
    for (int i = 0; i < (1 << 27); ++i)
    {
        if ((search.NextUInt32() & 0x7FFFFFu) == low)
            return i;
    }
    return -1;
}
}

TEST(XorshiftRandom, ReseedAndStepMatchTheReferenceWords)
{
    // Each word is the previous one times 1812433253 plus 1, modulo 2^32, so seed 0 gives 0, 1,
    // 1812433254 and so on.
    XorshiftRandom random(0);
    EXPECT_EQ(0u, State(random, 0));
    EXPECT_EQ(1u, State(random, 1));
    EXPECT_EQ(1812433254u, State(random, 2));
    EXPECT_EQ(1900727103u, State(random, 3));

    // Worked out separately with arbitrary-precision integers masked to 32 bits.
    random.Reseed(1);
    EXPECT_EQ(3690981084u, State(random, 3));
    // For seed 1, t = 1 ^ 2048 = 2049, and the first output is 3690981084 ^ 7039 ^ 2049 ^ 8 =
    // 3690984874, where 7039 is the last word shifted right by 19.
    const uint32_t fromOne[] = {3690984874u, 2346916618u, 2899782266u, 2285563962u, 2890667570u};
    for (uint32_t expected : fromOne)
        EXPECT_EQ(expected, random.NextUInt32());
    random.Reseed(12345);
    EXPECT_EQ(692788716u, random.NextUInt32());
    EXPECT_EQ(3673367756u, random.NextUInt32());
    EXPECT_EQ(558115199u, random.NextUInt32());
}

TEST(XorshiftRandom, SeedIsTheFirstWordAndMovesWithEveryDraw)
{
    XorshiftRandom random(77);
    EXPECT_EQ(77u, random.GetSeed());
    // A step moves every word down one place, so the second word is what GetSeed reports after one
    // draw. It returns the original seed only until then.
    uint32_t y = State(random, 1);
    random.NextUInt32();
    EXPECT_EQ(y, random.GetSeed());
}

TEST(XorshiftRandom, IntegerRanges)
{
    struct Case
    {
        int min, max;
    };
    // Swapped bounds are allowed and still include min and exclude max: (3, 0) yields 1 to 3. The
    // span from INT_MIN to INT_MAX is 2^32 - 1, which does not fit in an int.
    const Case cases[] = {{0, 1}, {0, 10}, {3, 0}, {-5, 5}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {-1, INT_MIN}};
    XorshiftRandom random(9);
    for (const Case& c : cases)
    {
        for (int i = 0; i < 500; ++i)
        {
            int value = random.RangeInt(c.min, c.max);
            if (c.min < c.max)
            {
                EXPECT_GE(value, c.min);
                EXPECT_LT(value, c.max);
            }
            else
            {
                EXPECT_LE(value, c.min);
                EXPECT_GT(value, c.max);
            }
        }
    }

    // Equal bounds give min without drawing.
    XorshiftRandom a(5);
    XorshiftRandom b(5);
    EXPECT_EQ(5, a.RangeInt(5, 5));
    EXPECT_EQ(a.NextUInt32(), b.NextUInt32());

    // The modulo is unsigned: a draw above INT_MAX still lands in range.
    XorshiftRandom model(3);
    XorshiftRandom real(3);
    uint32_t draw = model.NextUInt32();
    // The span is 3 - (-7) = 10. A remainder of 4 added to uint32_t(-7) = 4294967289 gives
    // 4294967293, which reads as -3 when converted to int.
    EXPECT_EQ(int(uint32_t(-7) + draw % 10u), real.RangeInt(-7, 3));
}

TEST(XorshiftRandom, FloatEndsAreHalfOpenAsDocumented)
{
    const uint32_t seed = 2024;

    // The largest 23-bit draw stays below 1.
    int before = DrawsBeforeLowBits(seed, 0x7FFFFFu);
    // Stops on -1, since the replay loop would then run zero times and test an unrelated draw.
    ASSERT_GE(before, 0);
    // Replays the same seed up to, but not including, the draw that was found, so the next call
    // consumes exactly that one.
    XorshiftRandom top(seed);
    for (int i = 0; i < before; ++i)
        top.NextUInt32();
    EXPECT_EQ(1.0f - std::ldexp(1.0f, -23), top.NextFloat01());

    // A zero draw gives b exactly from RangeFloat(a, b), never a.
    before = DrawsBeforeLowBits(seed, 0u);
    ASSERT_GE(before, 0);
    XorshiftRandom bottom(seed);
    for (int i = 0; i < before; ++i)
        bottom.NextUInt32();
    // Copied before drawing, so both calls below see the same zero draw.
    XorshiftRandom copy = bottom;
    EXPECT_EQ(1.0f, bottom.RangeFloat(0.0f, 1.0f));
    EXPECT_EQ(0.0f, copy.NextFloat01());
}

TEST(XorshiftRandom, PointsAndRotationsAreUnitAndDrawAFixedCount)
{
    XorshiftRandom random(31);
    for (int i = 0; i < 1000; ++i)
    {
        Quaternionf q = random.RandomRotation();
        EXPECT_NEAR(1.0f, std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1e-5f);
        // q and -q are the same rotation, and the generator returns the one whose w is not
        // negative.
        EXPECT_GE(q.w, 0.0f);
        Vector3f on = random.OnUnitSphere();
        EXPECT_NEAR(1.0f, std::sqrt(on.x * on.x + on.y * on.y + on.z * on.z), 1e-5f);
        Vector3f in = random.InsideUnitSphere();
        EXPECT_LE(std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z), 1.0f + 1e-6f);
        Vector2f disc = random.InsideUnitCircle();
        EXPECT_LE(std::sqrt(disc.x * disc.x + disc.y * disc.y), 1.0f + 1e-6f);
    }

    // Draw counts: rotation 4, sphere 2, inside sphere 3, circle 1, inside circle 2.
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*operation)(XorshiftRandom&);
        int draws;
    };
    const Case cases[] = {
        {"rotation", [](XorshiftRandom& r) { r.RandomRotation(); }, 4},
        {"on sphere", [](XorshiftRandom& r) { r.OnUnitSphere(); }, 2},
        {"inside sphere", [](XorshiftRandom& r) { r.InsideUnitSphere(); }, 3},
        {"on circle", [](XorshiftRandom& r) { r.OnUnitCircle(); }, 1},
        {"inside circle", [](XorshiftRandom& r) { r.InsideUnitCircle(); }, 2},
    };
    for (const Case& c : cases)
    {
        XorshiftRandom used(8);
        XorshiftRandom counted(8);
        c.operation(used);
        for (int i = 0; i < c.draws; ++i)
            counted.NextUInt32();
        // After one, two or three draws GetSeed is the original second, third or fourth word, and
        // after four it is the first output, so a wrong count shows up here.
        EXPECT_EQ(counted.GetSeed(), used.GetSeed()) << c.name;
        EXPECT_EQ(counted.NextUInt32(), used.NextUInt32()) << c.name;
    }
}
