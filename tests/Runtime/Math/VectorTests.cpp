/*
 * Checks the scalar helpers and the vector operations built on them, with the stress on limits:
 * short or zero vectors, parallel and opposite pairs, and steps that would pass their target.
 * Several fallbacks rest on OrthoNormalVectorFast, so its sign convention is fixed first and the
 * expected values of OrthoNormalize, Slerp and RotateTowards follow from it. Changing that choice
 * of perpendicular would change those results as well.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

namespace
{
const float kTolerance = 1e-6f;

void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Accepts any unit perpendicular, for inputs where the exact direction is not what matters.
void ExpectUnitAndPerpendicular(const Vector3f& v, const Vector3f& to)
{
    EXPECT_NEAR(Magnitude(v), 1.0f, kTolerance);
    EXPECT_NEAR(Dot(v, to), 0.0f, kTolerance);
}
} // namespace

TEST(ScalarHelpers, DegreeConversionsUseSinglePrecisionPi)
{
    EXPECT_FLOAT_EQ(Deg2Rad(180.0f), 3.1415927f);
    EXPECT_NEAR(Deg2Rad(90.0f), 1.5707964f, kTolerance);
    EXPECT_NEAR(Deg2Rad(-45.0f), -0.78539819f, kTolerance);
    EXPECT_FLOAT_EQ(Rad2Deg(3.1415927f), 180.0f);
    EXPECT_NEAR(Rad2Deg(1.0f), 57.295780f, 1e-4f);
}

TEST(ScalarHelpers, SafeReciprocalIsZeroAtAndBelowThreshold)
{
    struct Case
    {
        float input;
        float expected;
    };
    // The cutoff applies to the magnitude and includes 1e-5 itself: -2e-5 still gives -50000, but
    // 1e-5 gives 0.
    const Case cases[] = {{4.0f, 0.25f}, {-2e-5f, -50000.0f}, {1e-5f, 0.0f}, {-1e-6f, 0.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SafeReciprocal(c.input), c.expected) << "input " << c.input;

    // Each component is guarded separately, so one tiny component does not affect the others.
    ExpectVectorNear(Vector3f::SafeInverse(Vector3f(0.0f, 2.0f, -1e-6f)), Vector3f(0.0f, 0.5f, 0.0f));
}

TEST(ScalarHelpers, MoveTowardsScalarNeverOvershoots)
{
    struct Case
    {
        float current, target, maxDelta, expected;
    };
    // The step is limited by the distance left and takes its sign from the direction: 5 towards -5
    // by 4 gives 1, while 5 towards 4 by 4 stops at 4.
    const Case cases[] = {
        {0.0f, 10.0f, 3.0f, 3.0f},  {0.0f, 2.0f, 3.0f, 2.0f},  {5.0f, -5.0f, 4.0f, 1.0f},
        {5.0f, 4.0f, 4.0f, 4.0f},   {1.0f, 1.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MoveTowardsScalar(c.current, c.target, c.maxDelta), c.expected)
            << c.current << " -> " << c.target;
}

TEST(Vector3, ConstantsHoldTheirValues)
{
    EXPECT_EQ(Vector3f::zero, Vector3f(0, 0, 0));
    EXPECT_EQ(Vector3f::one, Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f::zAxis, Vector3f(0, 0, 1));
    // isinf also accepts negative infinity, so the sign is checked separately.
    EXPECT_TRUE(std::isinf(Vector3f::infinity.y) && Vector3f::infinity.y > 0.0f);
    EXPECT_EQ(Vector2f::yAxis, Vector2f(0, 1));
    EXPECT_TRUE(std::isinf(Vector2f::infinity.x));
}

TEST(Vector3, NormalizeGuards)
{
    ExpectVectorNear(Vector3f::Normalize(Vector3f(3, 0, 4)), Vector3f(0.6f, 0.0f, 0.8f));
    // Normalize divides without a guard, so a zero vector yields components that are not finite.
    // NormalizeOrZero is the form for input that may be zero.
    EXPECT_FALSE(std::isfinite(Vector3f::Normalize(Vector3f::zero).x));

    ExpectVectorNear(Vector3f::NormalizeOrZero(Vector3f(0, -2, 0)), Vector3f(0, -1, 0));
    // Compared exactly: a vector this short must become true zero, not a small remainder.
    EXPECT_EQ(Vector3f::NormalizeOrZero(Vector3f(1e-6f, 0, 0)), Vector3f::zero);
    EXPECT_EQ(Vector3f::NormalizeOrZero(Vector3f::zero), Vector3f::zero);
}

TEST(Vector3, CrossFollowsTheRightHandRule)
{
    // The three cyclic products together fix the sign of every component of the cross product.
    EXPECT_EQ(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis);
    EXPECT_EQ(Cross(Vector3f::yAxis, Vector3f::zAxis), Vector3f::xAxis);
    EXPECT_EQ(Cross(Vector3f::zAxis, Vector3f::xAxis), Vector3f::yAxis);
}

TEST(Vector3, OrthoNormalVectorFastPicksTheLargerPlane)
{
    // |z| > sqrt(0.5): built from y and z; otherwise from x and y.
    ExpectVectorNear(OrthoNormalVectorFast(Vector3f(0, 0, 1)), Vector3f(0, -1, 0));
    // Here z = 0.8 exceeds 0.7071, so the result is (0, -z, y) divided by its length: (0, -0.8, 0)
    // / 0.8. In the other plane it is (-y, x, 0), which takes (1, 0, 0) to (0, 1, 0).
    ExpectVectorNear(OrthoNormalVectorFast(Vector3f(0.6f, 0, 0.8f)), Vector3f(0, -1, 0));
    ExpectVectorNear(OrthoNormalVectorFast(Vector3f(1, 0, 0)), Vector3f(0, 1, 0));
    ExpectVectorNear(OrthoNormalVectorFast(Vector3f(0, 1, 0)), Vector3f(-1, 0, 0));

    // Once normalised, the z parts are about 0.80, 0.31 and -1.0, so both planes are used and a
    // negative z shows that the magnitude is what counts.
    const Vector3f unitInputs[] = {Vector3f::Normalize(Vector3f(1, 2, 3)), Vector3f::Normalize(Vector3f(-3, 0.5f, 1)),
                                   Vector3f::Normalize(Vector3f(0.1f, -0.1f, -5))};
    for (const Vector3f& n : unitInputs)
        ExpectUnitAndPerpendicular(OrthoNormalVectorFast(n), n);
}

TEST(Vector3, OrthoNormalizeFallsBackToFixedAxes)
{
    struct Case
    {
        Vector3f a, b, expectedA, expectedB;
    };
    // In the first row a becomes (1, 0, 0). Removing the part of b along it takes (1, 2, 0) to (0,
    // 2, 0), which normalises to y.
    const Case cases[] = {
        {{2, 0, 0}, {1, 2, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 3, 0}, {1, 0, 0}, {0, 1, 0}},  // zero a becomes the x axis
        {{3, 0, 0}, {6, 0, 0}, {1, 0, 0}, {0, 1, 0}},  // parallel b: OrthoNormalVectorFast(a)
        {{0, 0, 5}, {0, 0, 0}, {0, 0, 1}, {0, -1, 0}}, // zero b: OrthoNormalVectorFast(a)
    };
    for (const Case& c : cases)
    {
        // The function overwrites its arguments, so it works on copies of the constant row.
        Vector3f a = c.a, b = c.b;
        Vector3f::OrthoNormalize(&a, &b);
        ExpectVectorNear(a, c.expectedA);
        ExpectVectorNear(b, c.expectedB);
    }
}

TEST(Vector3, OrthoNormalize3BuildsAnOrthonormalBasis)
{
    // Order sets priority: a keeps its direction, b loses its part along a, and c loses its parts
    // along both, leaving (0, 0, 1).
    Vector3f a(2, 0, 0), b(1, 1, 0), c(1, 1, 1);
    Vector3f::OrthoNormalize3(&a, &b, &c);
    ExpectVectorNear(a, Vector3f(1, 0, 0));
    ExpectVectorNear(b, Vector3f(0, 1, 0));
    ExpectVectorNear(c, Vector3f(0, 0, 1));

    // c in the plane of a and b: falls back to a x b.
    Vector3f d(0, 3, 0), e(1, 1, 0), f(-2, 5, 0);
    // d becomes y and e, without its y part, becomes x. Nothing of f is left outside their plane,
    // so it becomes y cross x = -z.
    Vector3f::OrthoNormalize3(&d, &e, &f);
    ExpectVectorNear(d, Vector3f(0, 1, 0));
    ExpectVectorNear(e, Vector3f(1, 0, 0));
    ExpectVectorNear(f, Vector3f(0, 0, -1));
}

TEST(Vector3, MoveTowardsStopsAtTarget)
{
    ExpectVectorNear(Vector3f::MoveTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 3.0f), Vector3f(3, 0, 0));
    // The offset (0, 3, 4) has length 5, so a step of 2.5 covers half of it and adds (0, 1.5, 2).
    ExpectVectorNear(Vector3f::MoveTowards(Vector3f(1, 1, 1), Vector3f(1, 4, 5), 2.5f), Vector3f(1, 2.5f, 3.0f));
    // A step equal to the distance lands on the target, and a longer one stops there too.
    ExpectVectorNear(Vector3f::MoveTowards(Vector3f(1, 1, 1), Vector3f(1, 4, 5), 5.0f), Vector3f(1, 4, 5));
    ExpectVectorNear(Vector3f::MoveTowards(Vector3f(1, 1, 1), Vector3f(1, 4, 5), 9.0f), Vector3f(1, 4, 5));
}

TEST(Vector3, LerpIsNotClamped)
{
    ExpectVectorNear(Vector3f::Lerp(Vector3f(0, 0, 0), Vector3f(2, 4, -2), 0.25f), Vector3f(0.5f, 1.0f, -0.5f));
    // t = 2 goes as far again beyond the end point, so callers that want to stay between the ends
    // must limit t themselves.
    ExpectVectorNear(Vector3f::Lerp(Vector3f(0, 0, 0), Vector3f(2, 4, -2), 2.0f), Vector3f(4, 8, -4));
}

TEST(Vector3, SlerpBlendsDirectionAndLength)
{
    // Quarter of the way round a right angle about z, length half way from 1 to 2.
    const float r = 1.5f * std::sqrt(0.5f);
    // t = 0.5 turns 45 of the 90 degrees and the length is 1.5, so both components are 1.5 *
    // 0.7071 = 1.0607.
    ExpectVectorNear(Vector3f::Slerp(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f), Vector3f(r, r, 0));

    // Opposite vectors turn about OrthoNormalVectorFast(x) = y: x goes to -z.
    ExpectVectorNear(Vector3f::Slerp(Vector3f(1, 0, 0), Vector3f(-3, 0, 0), 0.5f), Vector3f(0, 0, -2));

    // A zero-length input, or parallel vectors, give the plain linear blend.
    ExpectVectorNear(Vector3f::Slerp(Vector3f(0, 0, 0), Vector3f(2, 0, 0), 0.25f), Vector3f(0.5f, 0, 0));
    // A zero vector has no direction to turn from, so only the components are blended: half of (1,
    // 2, 3).
    ExpectVectorNear(Vector3f::Slerp(Vector3f(1, 2, 3), Vector3f::zero, 0.5f), Vector3f(0.5f, 1.0f, 1.5f));
    ExpectVectorNear(Vector3f::Slerp(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0));
}

// Angle and length have separate limits, and either can stop short while the other arrives. The
// right angle is about 1.571 rad, so a limit of 0.2 stops early and 5 arrives; a length limit of
// 10 covers the change from 1 to 3, while 0.5 stops at 1.5. For the opposite pair the length goes
// from 1 towards 2 by 0.25, giving 1.25.
TEST(Vector3, RotateTowardsLimitsAngleAndLength)
{
    // Angle limited to 0.2 rad about z, length free to reach 3.
    ExpectVectorNear(Vector3f::RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 3, 0), 0.2f, 10.0f),
                     Vector3f(3 * std::cos(0.2f), 3 * std::sin(0.2f), 0));
    // Enough angle to arrive, length limited to 1 + 0.5.
    ExpectVectorNear(Vector3f::RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 3, 0), 5.0f, 0.5f),
                     Vector3f(0, 1.5f, 0));

    // Opposite vectors turn by exactly maxRadiansDelta about OrthoNormalVectorFast(x) = y,
    // which carries x towards -z.
    ExpectVectorNear(Vector3f::RotateTowards(Vector3f(1, 0, 0), Vector3f(-2, 0, 0), 0.5f, 0.25f),
                     Vector3f(1.25f * std::cos(0.5f), 0, -1.25f * std::sin(0.5f)));

    // A zero vector moves in a straight line.
    ExpectVectorNear(Vector3f::RotateTowards(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 1.0f, 1.0f), Vector3f(0, 1, 0));
}
