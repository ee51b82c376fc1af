// The camera-facing ribbon of lines and trails: half widths along the line,
// the side offset in view space, colours from the two end colours or the
// five gradient keys, and the bounds of the world points.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Filters/Misc/LineBuilder.h"

namespace
{
std::vector<EffectVertex> Build(LineParameters& parameters, const std::vector<Vector3f>& points,
                                MinMaxBox* box)
{
    std::vector<EffectVertex> out(points.size() * 2);
    parameters.output = out.data();
    parameters.bounds = box;
    BuildCameraFacingStrip(parameters, points.data(), points.size());
    EXPECT_EQ(parameters.output, out.data() + out.size());
    return out;
}
} // namespace

TEST(EvaluateGradient, PicksTheKeysByTheTopBitsOfT)
{
    Gradient g;
    for (int i = 0; i < 5; ++i)
        g.m_Color[i] = ColorRGBA32(uint8_t(i * 50), uint8_t(200 - i * 50), 0, 255);
    EXPECT_EQ(EvaluateGradient(g, 0.0f), g.m_Color[0]);
    // x = 131071: key 1, f = 255 -> 255/256 of the way from key 1 to key 2.
    EXPECT_EQ(EvaluateGradient(g, 0.5f), ColorRGBA32::Lerp(g.m_Color[1], g.m_Color[2], 255));
    EXPECT_EQ(EvaluateGradient(g, 0.5f), ColorRGBA32(99, 100, 0, 255));
    EXPECT_EQ(EvaluateGradient(g, 1.0f), ColorRGBA32::Lerp(g.m_Color[3], g.m_Color[4], 255));
    // Values outside 0..1 (a NaN too) stay on the five keys.
    EXPECT_EQ(EvaluateGradient(g, -3.0f), g.m_Color[0]);
    EXPECT_EQ(EvaluateGradient(g, 7.0f), EvaluateGradient(g, 1.0f));
    EXPECT_EQ(EvaluateGradient(g, std::nanf("")), g.m_Color[0]);
}

TEST(BuildCameraFacingStrip, WidthsRunFromStartToEndAcrossTheView)
{
    // A line along x in front of the identity view (looking down -z).
    LineParameters p;
    p.startWidth = 2.0f;
    p.endWidth = 0.0f;
    p.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    p.m_EndColor = ColorRGBA32(0, 0, 255, 255);
    MinMaxBox box = EmptyMinMaxBox();
    const std::vector<EffectVertex> v = Build(p, {{-1, 0, -5}, {0, 0, -5}, {1, 0, -5}}, &box);
    const float halfWidths[3] = {1.0f, 0.5f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        const float h = halfWidths[i];
        const EffectVertex& a = v[size_t(2 * i)];
        const EffectVertex& b = v[size_t(2 * i + 1)];
        EXPECT_NEAR(std::fabs(a.position.y - b.position.y), 2 * h, 1e-5f) << i;
        EXPECT_FLOAT_EQ(a.position.x, b.position.x) << i;
        EXPECT_FLOAT_EQ(a.position.z, -5.0f);
        EXPECT_FLOAT_EQ(a.uv.x, i * 0.5f);
        EXPECT_FLOAT_EQ(a.uv.y, 1.0f);
        EXPECT_FLOAT_EQ(b.uv.y, 0.0f);
        EXPECT_EQ(a.color, b.color);
    }
    // Colours blend in floats: the middle is (127.5 + 0.5) truncated.
    EXPECT_EQ(v[0].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(v[2].color, ColorRGBA32(128, 0, 128, 255));
    EXPECT_EQ(v[4].color, ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(box.m_Min, Vector3f(-1, 0, -5));
    EXPECT_EQ(box.m_Max, Vector3f(1, 0, -5));
}

TEST(BuildCameraFacingStrip, AnEndOnSegmentCollapsesToZeroWidth)
{
    // Both points on the view axis: the tangent is parallel to the point.
    LineParameters p;
    p.startWidth = p.endWidth = 3.0f;
    const std::vector<EffectVertex> v = Build(p, {{0, 0, -2}, {0, 0, -6}}, nullptr);
    for (const EffectVertex& s : v)
    {
        EXPECT_EQ(s.position.x, 0.0f);
        EXPECT_EQ(s.position.y, 0.0f);
    }
    EXPECT_EQ(CalcStripSideOffset(Vector3f(0, 0, -1), Vector3f(0, 0, 1), 5.0f).x, 0.0f);
}

TEST(BuildCameraFacingStrip, UsesTheViewMatrixAndTheGradientWhenGiven)
{
    LineParameters p;
    p.viewMatrix.MakeTranslation(Vector3f(0, 0, -10));
    Gradient g;
    for (int i = 0; i < 5; ++i)
        g.m_Color[i] = ColorRGBA32(uint8_t(60 * i), 0, 0, 255);
    p.gradient = &g;
    MinMaxBox box = EmptyMinMaxBox();
    const std::vector<EffectVertex> v = Build(p, {{0, 1, 0}, {0, -1, 0}}, &box);
    // A vertical line: offsets along x, the view depth moved by the matrix.
    EXPECT_FLOAT_EQ(v[0].position.z, -10.0f);
    EXPECT_NEAR(std::fabs(v[0].position.x - v[1].position.x), 1.0f, 1e-5f);
    EXPECT_EQ(v[0].color, g.m_Color[0]);
    EXPECT_EQ(v[2].color, ColorRGBA32::Lerp(g.m_Color[3], g.m_Color[4], 255));
    // The bounds are the world points, not the view-space ones.
    EXPECT_EQ(box.m_Min, Vector3f(0, -1, 0));
    EXPECT_EQ(box.m_Max, Vector3f(0, 1, 0));
}
