#pragma once
// Small builders shared by the curve tests.

#include "Runtime/Animation/AnimationCurve.h"

inline Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}
