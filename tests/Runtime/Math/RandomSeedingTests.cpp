/*
 * Compares the generator word by word with a small independent model, both right after seeding and
 * over a run of steps. It then uses that model to check that a level-load reseed returns the
 * shared particle generators to their fixed seeds. State is read without drawing, so looking at it
 * does not disturb the sequence.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Math/Random/ParticleRandomGenerators.h"
#include "Runtime/Math/Random/XorshiftRandom.h"

namespace
{
// A separate model of the generator: the seeding recurrence and one step.
struct ModelState
{
    uint32_t x, y, z, w;

    explicit ModelState(uint32_t seed)
    {
        // Each word is computed from the one before, so the order matters. The product is formed
        // in 64 bits and cut back to its low 32.
        x = seed;
        y = uint32_t(uint64_t(x) * 1812433253u + 1u);
        z = uint32_t(uint64_t(y) * 1812433253u + 1u);
        w = uint32_t(uint64_t(z) * 1812433253u + 1u);
    }

    uint32_t Next()
    {
        // Must be taken from the old x, before the shift below overwrites it.
        const uint32_t t = x ^ uint32_t(x << 11);
        x = y;
        y = z;
        z = w;
        // On the right w is still the old value, just copied to z. For seed 0, t is 0 and the
        // first output is 1900727103 ^ 3625 = 1900725526.
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

void ExpectState(const XorshiftRandom& random, uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    uint32_t state[4];
    random.GetState(state);
    EXPECT_EQ(state[0], x);
    EXPECT_EQ(state[1], y);
    EXPECT_EQ(state[2], z);
    EXPECT_EQ(state[3], w);
}
} // namespace

TEST(XorshiftSeeding, ReseedZeroAndTheFirstOutputs)
{
    XorshiftRandom random;
    random.Reseed(0);
    ExpectState(random, 0u, 1u, 1812433254u, 1900727103u);

    // Worked out by hand from the recurrence (and the model below agrees).
    const uint32_t firstOutputs[] = {1900725526u, 1900725046u, 559298752u, 107093222u};
    for (uint32_t expected : firstOutputs)
        EXPECT_EQ(random.NextUInt32(), expected);

    for (uint32_t seed : {1u, 2u, 12345u, 0xFFFFFFFFu})
    {
        ModelState model(seed);
        random.Reseed(seed);
        // Comparing the state before stepping separates a seeding error from an error in the step.
        ExpectState(random, model.x, model.y, model.z, model.w);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(random.NextUInt32(), model.Next()) << "seed " << seed << " step " << i;
    }
}

TEST(XorshiftSeeding, EqualRangeBoundsDoNotStepTheGenerator)
{
    XorshiftRandom random(7);
    uint32_t before[4];
    random.GetState(before);
    EXPECT_EQ(random.RangeInt(5, 5), 5);
    EXPECT_EQ(random.RangeInt(-3, -3), -3);
    ExpectState(random, before[0], before[1], before[2], before[3]);

    // A real range does step it.
    random.RangeInt(0, 10);
    uint32_t after[4];
    random.GetState(after);
    EXPECT_NE(after[3], before[3]);
}

TEST(XorshiftSeeding, ParticleGeneratorsReturnToTheirSeeds)
{
    // Paired by position with the seeds below; reordering one list means reordering the other.
    XorshiftRandom* generators[] = {&GetParticleAnimatorRandom(), &GetEllipsoidParticleEmitterRandom(),
                                    &GetMeshParticleEmitterRandom(), &GetParticleEmitterRandom()};
    const uint32_t seeds[] = {2, 3, 4, 5};
    // Moves each generator off its seeded state first, so the reseed cannot pass by doing nothing.
    for (XorshiftRandom* generator : generators)
        generator->NextUInt32();

    // The first word changes with a draw, so an equal value afterwards shows that the script
    // sequence was left alone.
    const uint32_t scriptSeedBefore = GetScriptRandom().GetSeed();
    ReseedParticleRandomGenerators();
    for (int i = 0; i < 4; ++i)
    {
        const ModelState model(seeds[i]);
        ExpectState(*generators[i], model.x, model.y, model.z, model.w);
    }
    // The scripts' generator is not part of the level-load reseed.
    EXPECT_EQ(GetScriptRandom().GetSeed(), scriptSeedBefore);
}
