/*
 * Turns a run of world points into a triangle strip that faces the camera. BuildCameraFacingStrip
 * moves the points into view space, asks CalcStripSideOffset how far to push the two edge vertices
 * apart, and colours the pair through EvaluateGradient or a plain two-colour blend. It leaves the
 * caller's output pointer just past the last vertex written.
 */
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <algorithm>
#include <cmath>

Vector2f CalcStripSideOffset(const Vector3f& p, const Vector3f& t, float halfWidth)
{
    // In view space the eye is the origin, so p x t is perpendicular to the line of sight. With p
    // = (0, 0, -10), t = (1, 0, 0) and half width 0.5, the product is (0, -10) and the offset (0,
    // -0.5).
    const float x = p.y * t.z - p.z * t.y;
    const float y = p.z * t.x - p.x * t.z;
    const float length = std::sqrt(x * x + y * y);
    // Written as a negation so that a NaN length also ends here, before the division.
    if (!(length > 0.0f))
        return Vector2f(0.0f, 0.0f);
    const float k = halfWidth / length;
    return Vector2f(x * k, y * k);
}

ColorRGBA32 EvaluateGradient(const Gradient& gradient, float t)
{
    // Clamped first: a NaN or out-of-range t from a damaged width table must
    // not pick a key outside the five.
    const float clamped = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    // Bits 16 and up pick the key and the next eight the blend: t = 0.5 gives 131071, so key 1
    // with f = 255, almost at key 2.
    const uint32_t x = uint32_t(clamped * 262143.0f);
    const uint32_t k = std::min(x >> 16, 3u);
    const uint32_t f = (x >> 8) & 255u;
    return ColorRGBA32::Lerp(gradient.m_Color[k], gradient.m_Color[k + 1], f);
}

namespace
{
ColorRGBA32 LerpColorFloat(const ColorRGBA32& a, const ColorRGBA32& b, float t)
{
    const float s = 1.0f / 255.0f;
    const ColorRGBAf c((1 - t) * a.r * s + t * b.r * s, (1 - t) * a.g * s + t * b.g * s,
                       (1 - t) * a.b * s + t * b.b * s, (1 - t) * a.a * s + t * b.a * s);
    ColorRGBA32 out;
    ColorRGBAfToPackedColorRGBA(&out.r, c);
    return out;
}
} // namespace

void BuildCameraFacingStrip(LineParameters& parameters, const Vector3f* points, size_t n)
{
    const Matrix4x4f& view = parameters.viewMatrix;
    EffectVertex* out = parameters.output;
    Vector3f q = view.MultiplyPoint3(points[0]);
    Vector3f tangent = Vector3f::zero;
    const float last = float(n - 1);
    for (size_t i = 0; i < n; ++i)
    {
        Vector3f next = q;
        if (i + 1 < n)
        {
            next = view.MultiplyPoint3(points[i + 1]);
            // The last point has no successor and keeps the previous segment's tangent.
            tangent = q - next;
        }
        // Needs n >= 2; a single point would divide zero by zero.
        const float t = float(i) / last;
        const float halfWidth = ((1 - t) * parameters.startWidth + t * parameters.endWidth) * 0.5f;
        const Vector2f o = CalcStripSideOffset(q, tangent, halfWidth);
        const ColorRGBA32 color = parameters.gradient != nullptr
                                      ? EvaluateGradient(*parameters.gradient, t)
                                      : LerpColorFloat(parameters.m_StartColor, parameters.m_EndColor, t);
        out[0].position = Vector3f(q.x - o.x, q.y - o.y, q.z);
        out[0].color = color;
        out[0].uv = Vector2f(t, 1.0f);
        out[1].position = Vector3f(q.x + o.x, q.y + o.y, q.z);
        out[1].color = color;
        out[1].uv = Vector2f(t, 0.0f);
        out += 2;
        if (parameters.bounds != nullptr)
            parameters.bounds->ExtendByPoint(points[i]);
        q = next;
    }
    if (parameters.bounds != nullptr)
        parameters.bounds->ExtendByPoint(points[n - 1]);
    parameters.output = out;
}
