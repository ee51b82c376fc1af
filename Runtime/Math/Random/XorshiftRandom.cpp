/*
 * Implements the xorshift generator and the ranges, directions and rotations derived from it.
 * Random draws all come from NextUInt32, which advances the four state words, so the number and
 * order of draws in each method determine what later calls return. Two parallel families exist,
 * one scaling by exactly 2^-23 and one by a slightly larger factor. The generator takes no lock.
 */
#include "Runtime/Math/Random/XorshiftRandom.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace
{
const uint32_t kSeedMultiplier = 1812433253u;
const float kTwoPi = 6.2831855f;
// 2^-23 exactly, so that the largest 23-bit draw stays below 1.
const float kFloat01Scale = 1.0f / 8388608.0f;
const float kOneThird = 0.33333334f;
const float kFractionScale = 1.1920930e-7f;
}

void XorshiftRandom::Reseed(uint32_t seed)
{
    // Arithmetic wraps modulo 2^32. Seed 0 still makes m_Y equal to 1, which avoids the all-zero
    // state that would produce zeros forever.
    m_X = seed;
    m_Y = kSeedMultiplier * m_X + 1u;
    m_Z = kSeedMultiplier * m_Y + 1u;
    m_W = kSeedMultiplier * m_Z + 1u;
}

uint32_t XorshiftRandom::NextUInt32()
{
    // Mixes the oldest word into the newest while the others move down one place, so t must be
    // taken before m_X is overwritten.
    uint32_t t = m_X ^ (m_X << 11);
    m_X = m_Y;
    m_Y = m_Z;
    m_Z = m_W;
    m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
    return m_W;
}

float XorshiftRandom::NextFloat01()
{
    return float(NextUInt32() & 0x7FFFFFu) * kFloat01Scale;
}

float XorshiftRandom::RangeFloat(float a, float b)
{
    // c weights a, not b: RangeFloat(0, 10) with c = 0.25 gives 7.5, and c = 0 gives b.
    float c = NextFloat01();
    float fromB = (1.0f - c) * b;
    float fromA = c * a;
    return fromB + fromA;
}

int XorshiftRandom::RangeInt(int min, int max)
{
    // Differences as unsigned words: the full int range fits without overflow.
    if (min < max)
    {
        // For (-2, 3) the span is 5, so the result is -2 to 2.
        uint32_t span = uint32_t(max) - uint32_t(min);
        return int(uint32_t(min) + NextUInt32() % span);
    }
    if (max < min)
    {
        // Counts down from min: (5, 2) has span 3 and gives 5, 4 or 3.
        uint32_t span = uint32_t(min) - uint32_t(max);
        return int(uint32_t(min) - NextUInt32() % span);
    }
    return min;
}

float XorshiftRandom::RandomFraction()
{
    return float(NextUInt32() & 0x7FFFFFu) * kFractionScale;
}

float XorshiftRandom::FractionRange(float a, float b)
{
    float c = RandomFraction();
    float fromA = c * a;
    float fromB = (1.0f - c) * b;
    return fromA + fromB;
}

Vector3f XorshiftRandom::FractionOnUnitSphere()
{
    float z = FractionRange(-1.0f, 1.0f);
    float angle = FractionRange(0.0f, kTwoPi);
    // Rounding could push 1 - z * z just below 0, where sqrt gives NaN.
    float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vector3f(ring * std::cos(angle), ring * std::sin(angle), z);
}

Vector3f XorshiftRandom::FractionInsideUnitSphere()
{
    Vector3f point = FractionOnUnitSphere();
    // Volume grows with the cube of the radius, so the cube root spreads points evenly; a fraction
    // of 0.125 gives radius 0.5.
    float radius = std::pow(RandomFraction(), kOneThird);
    return Vector3f(point.x * radius, point.y * radius, point.z * radius);
}

Quaternionf XorshiftRandom::RandomRotation()
{
    Quaternionf q;
    // Separate statements fix the draw order as x, y, z, w; constructor arguments in parentheses
    // would leave it to the compiler.
    q.x = RangeFloat(-1.0f, 1.0f);
    q.y = RangeFloat(-1.0f, 1.0f);
    q.z = RangeFloat(-1.0f, 1.0f);
    q.w = RangeFloat(-1.0f, 1.0f);
    q = Quaternionf::NormalizeOrIdentity(q);
    // One of the two equal rotations, the one with w >= 0.
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return q;
}

Vector2f XorshiftRandom::OnUnitCircle()
{
    float angle = RangeFloat(0.0f, kTwoPi);
    return Vector2f(std::cos(angle), std::sin(angle));
}

Vector2f XorshiftRandom::InsideUnitCircle()
{
    Vector2f point = OnUnitCircle();
    // Area grows with the square of the radius, so a draw of 0.25 becomes radius 0.5.
    float radius = std::pow(RangeFloat(0.0f, 1.0f), 0.5f);
    return Vector2f(point.x * radius, point.y * radius);
}

Vector3f XorshiftRandom::OnUnitSphere()
{
    // Equal steps in z cover equal areas of a sphere, so a uniform z and a uniform angle give an
    // even spread. z must be drawn first to keep the sequence.
    float z = RangeFloat(-1.0f, 1.0f);
    float angle = RangeFloat(0.0f, kTwoPi);
    float ring = std::sqrt(1.0f - z * z);
    return Vector3f(ring * std::cos(angle), ring * std::sin(angle), z);
}

Vector3f XorshiftRandom::InsideUnitSphere()
{
    Vector3f point = OnUnitSphere();
    float radius = std::pow(NextFloat01(), kOneThird);
    return Vector3f(point.x * radius, point.y * radius, point.z * radius);
}

void XorshiftRandom::GetState(uint32_t state[4]) const
{
    state[0] = m_X;
    state[1] = m_Y;
    state[2] = m_Z;
    state[3] = m_W;
}

XorshiftRandom& GetScriptRandom()
{
    // The time is read only when this static is constructed; later calls return the same generator
    // with its state intact.
    static XorshiftRandom scriptRandom(uint32_t(std::time(nullptr)));
    return scriptRandom;
}

namespace
{
// Seeds the script generator during static start-up rather than at its first
// use, so the seed is the time the program started.
struct ScriptRandomStartup
{
    ScriptRandomStartup() { GetScriptRandom(); }
} gScriptRandomStartup;
}
