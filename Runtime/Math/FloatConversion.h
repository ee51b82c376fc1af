#pragma once
// Scalar helpers and the thresholds shared by the vector, quaternion and
// matrix code. Everything is single precision; the evaluation orders below are
// fixed so that results match the data that was authored against them.

#include <cmath>
#include <limits>

const float kPI = 3.1415927f;
const float kTwoPI = 6.2831855f;
const float kInfinity = std::numeric_limits<float>::infinity();

// Below this length a vector or quaternion is treated as degenerate instead of
// being divided by its length.
const float kNormalizeEpsilon = 1e-5f;

// Scale components closer than this are considered equal (uniform scale, unit
// scale) by the transform hierarchy.
const float kScaleEpsilon = 1e-4f;

// d / 360 * 2 * pi, in this order, so that degree values convert exactly as
// the engine always did.
inline float Deg2Rad(float degrees)
{
    return degrees / 360.0f * 2.0f * kPI;
}

// r * 0.5 / pi * 360, in this order.
inline float Rad2Deg(float radians)
{
    return radians * 0.5f / kPI * 360.0f;
}

inline bool CompareApproximately(float a, float b, float epsilon)
{
    return std::fabs(a - b) < epsilon;
}

// 1/x, or 0 for values too small to invert meaningfully (zero scale axes).
inline float SafeReciprocal(float x)
{
    return std::fabs(x) > kNormalizeEpsilon ? 1.0f / x : 0.0f;
}

// Steps current towards target by at most maxDelta without overshooting.
inline float MoveTowardsScalar(float current, float target, float maxDelta)
{
    float delta = target - current;
    if (delta > 0.0f)
        return current + (maxDelta < delta ? maxDelta : delta);
    return current - (maxDelta < -delta ? maxDelta : -delta);
}
