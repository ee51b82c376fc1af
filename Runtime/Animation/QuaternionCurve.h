#pragma once
// A rotation curve of an animation clip: the path of the transform it
// animates below the animated object, and its curve of quaternion keys.

#include <cstdint>
#include <string>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"

struct QuaternionCurve
{
    std::string path;
    AnimationCurveTpl<Quaternionf> curve;
    // Runtime only: the binder's hash of path and property, 0 until computed.
    int32_t m_BindingHash = 0;
};
