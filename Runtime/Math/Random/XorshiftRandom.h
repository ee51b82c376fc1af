#pragma once
// The engine's xorshift generator: 128 bits of state in four 32-bit words.
// Scripts see its exact sequence through Random.seed, so every derivation
// below draws its numbers in a fixed order and rounds as written; changing
// any of them changes what games that replay a seed get.

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class XorshiftRandom
{
public:
    XorshiftRandom() { Reseed(0); }
    explicit XorshiftRandom(uint32_t seed) { Reseed(seed); }

    // x = seed, and each further word is 1812433253 * previous + 1.
    void Reseed(uint32_t seed);
    // The first state word: what scripts read as the seed. It changes with
    // every draw.
    uint32_t GetSeed() const { return m_X; }

    uint32_t NextUInt32();
    // The low 23 bits times 2^-23: in [0, 1), never 1.
    float NextFloat01();
    // (1 - c) * b + c * a with c = NextFloat01: in (a, b] for a < b.
    float RangeFloat(float a, float b);
    // [min, max) for min < max, (max, min] for max < min; min without a
    // draw when they are equal.
    int RangeInt(int min, int max);

    // The particle code's fraction: the low 23 bits times 1.1920930e-7 (the
    // float one step above 2^-23), so the largest draw gives exactly 1.
    float RandomFraction();
    // c * a + (1 - c) * b with c = RandomFraction.
    float FractionRange(float a, float b);
    // z = FractionRange(-1, 1), angle = FractionRange(0, 2 pi).
    Vector3f FractionOnUnitSphere();
    // The unit vector times the cube root of RandomFraction.
    Vector3f FractionInsideUnitSphere();

    Quaternionf RandomRotation();
    Vector2f OnUnitCircle();
    Vector2f InsideUnitCircle();
    Vector3f OnUnitSphere();
    Vector3f InsideUnitSphere();

    // The four state words x, y, z, w, for tests and for saving a sequence.
    void GetState(uint32_t state[4]) const;

private:
    uint32_t m_X;
    uint32_t m_Y;
    uint32_t m_Z;
    uint32_t m_W;
};

// The generator behind the scripts' Random class; seeded once during static
// start-up from the calendar time in seconds. Level loads do not reseed it.
XorshiftRandom& GetScriptRandom();
