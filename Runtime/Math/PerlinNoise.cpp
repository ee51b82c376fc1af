/*
 * Computes two-dimensional gradient noise and a version rescaled to roughly [0, 1]. PerlinNoise2D
 * splits the absolute value of each coordinate into a lattice cell and a fraction, hashes the four
 * cell corners through a permutation table, and blends the corner gradients with smoothed weights.
 * PerlinNoise01 only shifts and scales that result. The table is the one piece of shared state and
 * is not changed once built.
 */
#include "Runtime/Math/PerlinNoise.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// The reference permutation of improved noise, stored twice in a row so that
// p[X + 1] and p[A + 1] never need wrapping.
const int kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

struct DoubledPermutation
{
    int p[512];
    DoubledPermutation()
    {
        for (int i = 0; i < 512; ++i)
            p[i] = kPermutation[i & 255];
    }
};

const DoubledPermutation& GetPermutation()
{
    // Built on the first call and reused afterwards; C++ makes this initialisation happen once
    // even when threads race to it.
    static const DoubledPermutation permutation;
    return permutation;
}

inline float Fade(float t)
{
    // 6t^5 - 15t^4 + 10t^3: 0 at t = 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends so
    // neighbouring cells join smoothly.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// The three-dimensional gradient selection with z = 0: the gradients that
// would use z contribute nothing.
inline float Gradient(int hash, float x, float y)
{
    // The low four bits choose one of sixteen cases. Hash 5 gives a = x and b = 0 with bit 0 set,
    // so -x; hash 12 gives y + x.
    const int h = hash & 15;
    const float a = h < 8 ? x : y;
    const float b = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0f);
    return ((h & 1) != 0 ? -a : a) + ((h & 2) != 0 ? -b : b);
}

// Integer cell (modulo 256) and fraction of a non-negative coordinate. Values
// the unsigned truncation cannot hold are integers already (fraction 0);
// infinities and NaN give a NaN fraction instead of an undefined conversion.
void SplitCoordinate(float value, int& cell, float& fraction)
{
    if (value < 4294967296.0f)
    {
        // For 258.25 whole is 258, so the cell is 2 and the fraction 0.25.
        const uint32_t whole = uint32_t(value);
        fraction = value - float(whole);
        cell = int(whole & 255u);
    }
    else if (std::isfinite(value))
    {
        cell = int(uint32_t(std::fmod(double(value), 256.0)));
        fraction = 0.0f;
    }
    else
    {
        // Cell 0 keeps the table lookups in range while the NaN fraction carries through to the
        // result.
        cell = 0;
        fraction = std::numeric_limits<float>::quiet_NaN();
    }
}
} // namespace

float PerlinNoise2D(float x, float y)
{
    const int* p = GetPermutation().p;
    int X, Y;
    float xf, yf;
    SplitCoordinate(std::fabs(x), X, xf);
    SplitCoordinate(std::fabs(y), Y, yf);

    const float u = Fade(xf);
    const float v = Fade(yf);
    // Table entries and Y are at most 255, so A + 1 and B + 1 reach at most 511, the last index of
    // the doubled table.
    const int A = p[X] + Y;
    const int B = p[X + 1] + Y;

    // Blends along x on the two y edges, then along y. Each gradient gets the offset from its own
    // corner, hence the - 1.0f terms.
    return Lerp(v, Lerp(u, Gradient(p[p[A]], xf, yf), Gradient(p[p[B]], xf - 1.0f, yf)),
                Lerp(u, Gradient(p[p[A + 1]], xf, yf - 1.0f), Gradient(p[p[B + 1]], xf - 1.0f, yf - 1.0f)));
}

float PerlinNoise01(float x, float y)
{
    // Not clamped, so callers needing a strict [0, 1] must clamp. Integer coordinates give 0.69 /
    // 1.483, about 0.465.
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}
