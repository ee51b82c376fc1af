#pragma once
// The camera-facing ribbon of the line and trail renderers: each world point
// becomes two vertices in the drawing camera's view space, pushed apart
// sideways by half the width there, with colour and texture coordinates
// running along the line.

#include <cstddef>

#include "Runtime/Camera/EffectVertex.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// The five colour keys of a trail.
struct Gradient
{
    ColorRGBA32 m_Color[5];

    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]",
                                              "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(m_Color[i], kNames[i], 0x800);
    }
};

// An empty box (min +inf, max -inf) for growing point by point.
inline MinMaxBox EmptyMinMaxBox()
{
    return MinMaxBox(Vector3f::infinity, -Vector3f::infinity);
}

struct LineParameters
{
    EffectVertex* output = nullptr;
    MinMaxBox* bounds = nullptr;
    const Gradient* gradient = nullptr;
    ColorRGBA32 m_StartColor = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 m_EndColor = ColorRGBA32(255, 255, 255, 255);
    Matrix4x4f viewMatrix = Matrix4x4f::identity;
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    // The serialized part: widths and the two colours.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", 0x800);
        transfer.Transfer(endWidth, "endWidth", 0x800);
        transfer.Transfer(m_StartColor, "m_StartColor", 0x800);
        transfer.Transfer(m_EndColor, "m_EndColor", 0x800);
    }
};

// The sideways offset of a view-space point p with tangent t: the x and y of
// p x t normalized in 2D and scaled by the half width; zero stays zero.
Vector2f CalcStripSideOffset(const Vector3f& p, const Vector3f& t, float halfWidth);

// The colour at t in 0..1 of the five keys, in 1/256 steps between them.
ColorRGBA32 EvaluateGradient(const Gradient& gradient, float t);

// Writes 2n vertices into parameters.output (n >= 2) and grows the bounds by
// the world points.
void BuildCameraFacingStrip(LineParameters& parameters, const Vector3f* points, size_t n);
