/*
 * Fixes the conventions of the quaternion code: multiplication order, column-major matrices, Euler
 * order and wrapping, and what degenerate input gives. Expected rotations come from the local
 * AxisAngle helper or from literals, so the conversions under test are mostly compared with
 * independent values. The results then go through the two component-wise helpers, either directly
 * or after turning a vector. Functions that write through an output argument are also checked for
 * what they leave there when they report failure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// Absolute tolerance per component. Just above 1 it spans about eight float steps, but near 2 pi
// only about two, so the tests of wrapped angles pass a wider one.
const float kTolerance = 1e-6f;
const float kHalfPi = 1.5707964f;
const float kSqrtHalf = 0.70710678f;

void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares signed components, so q and -q do not match here although they are the same rotation.
// Tests that use it therefore also fix the sign of the result.
void ExpectQuaternionNear(const Quaternionf& actual, const Quaternionf& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Rotation by angle about a unit axis, written out from the half-angle form.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    // A quarter turn about z gives s = sin(pi/4) = 0.7071, hence (0, 0, 0.7071, 0.7071). An axis
    // that is not unit length would scale the vector part and break the unit length of the result.
    float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}
} // namespace

TEST(Quaternion, MultiplyAppliesTheRightOperandFirst)
{
    const Quaternionf aboutX = AxisAngle(Vector3f::xAxis, kHalfPi);
    const Quaternionf aboutY = AxisAngle(Vector3f::yAxis, kHalfPi);

    // x about x stays x, then about y goes to -z.
    ExpectVectorNear(Quaternionf::RotateVector(aboutY * aboutX, Vector3f::xAxis), Vector3f(0, 0, -1));
    // x about y goes to -z, then about x goes to y.
    ExpectVectorNear(Quaternionf::RotateVector(aboutX * aboutY, Vector3f::xAxis), Vector3f(0, 1, 0));

    // Hamilton's i * j = k.
    ExpectQuaternionNear(Quaternionf::Multiply(Quaternionf(1, 0, 0, 0), Quaternionf(0, 1, 0, 0)),
                         Quaternionf(0, 0, 1, 0));
}

TEST(Quaternion, RotateVectorAndMatrixAgree)
{
    // The raw components have a squared length of 0.94, so they are normalised first; the vector
    // and matrix forms are compared as pure rotations without scale.
    const Quaternionf q = Quaternionf::Normalize(Quaternionf(0.2f, -0.5f, 0.4f, 0.7f));
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    const Vector3f v(0.3f, -1.2f, 2.0f);
    ExpectVectorNear(Quaternionf::RotateVector(q, v), m.MultiplyVector3(v));

    // A quarter turn about z: the matrix's columns are the turned axes.
    QuaternionToMatrix3x3(AxisAngle(Vector3f::zAxis, kHalfPi), m);
    // Read in threes, these are columns: x turns to y (0, 1, 0), y turns to -x (-1, 0, 0), and z
    // stays put. Swapping rows and columns would describe the opposite turn.
    const float expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], kTolerance) << "element " << i;

    Matrix4x4f m4;
    m4.SetZero();
    // Element 12 is the x translation in this column layout. The stray 7 shows that the conversion
    // writes the whole matrix, since 0 is expected there afterwards and 1 in element 15.
    m4[12] = 7.0f;
    QuaternionToMatrix4x4(AxisAngle(Vector3f::zAxis, kHalfPi), m4);
    const float expected4[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m4[i], expected4[i], kTolerance) << "element " << i;
}

TEST(Quaternion, ConjugateUndoesARotation)
{
    // The conjugate negates the vector part, which is the inverse only for a unit quaternion, so
    // the axis is normalised before use.
    const Quaternionf q = AxisAngle(Vector3f::Normalize(Vector3f(1, 2, -1)), 0.8f);
    const Vector3f v(1, -2, 3);
    ExpectVectorNear(Quaternionf::RotateVector(Quaternionf::Conjugate(q), Quaternionf::RotateVector(q, v)), v);
    ExpectQuaternionNear(q * Quaternionf::Conjugate(q), Quaternionf::identity);
}

TEST(Quaternion, NormalizeOrIdentityHandlesZero)
{
    struct Case
    {
        Quaternionf input, expected;
    };
    // An input as short as 1e-6 gives the identity, just like zero. Longer ones are only scaled:
    // (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8), and -5 keeps its sign.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
        {{1e-6f, 0, 0, 0}, {0, 0, 0, 1}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
        {{0, 0, -5, 0}, {0, 0, -1, 0}},
    };
    for (const Case& c : cases)
        ExpectQuaternionNear(Quaternionf::NormalizeOrIdentity(c.input), c.expected);

    // Plain Normalize has no such guard: dividing by a zero length leaves components that are not
    // finite, so callers must rule out zero themselves.
    const Quaternionf unguarded = Quaternionf::Normalize(Quaternionf(0, 0, 0, 0));
    EXPECT_FALSE(std::isfinite(unguarded.w));
    EXPECT_FLOAT_EQ(Quaternionf::Magnitude(Quaternionf(1, 2, 2, 4)), 5.0f);
}

TEST(Quaternion, EulerAnglesTurnAboutZThenXThenY)
{
    struct Case
    {
        Vector3f euler, input, expected;
    };
    // The first three rows each use two non-zero angles, so a different order gives a different
    // vector. In the first row, turning about x before z would leave x alone and then take it to
    // y, giving (0, 1, 0) instead of (0, 0, 1).
    const Case cases[] = {
        {{kHalfPi, 0, kHalfPi}, {1, 0, 0}, {0, 0, 1}},  // z: x -> y, then x: y -> z
        {{0, kHalfPi, kHalfPi}, {1, 0, 0}, {0, 1, 0}},  // z: x -> y, then y leaves y alone
        {{kHalfPi, kHalfPi, 0}, {0, 0, 1}, {0, -1, 0}}, // x: z -> -y, then y leaves -y alone
        {{0, kHalfPi, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases)
        ExpectVectorNear(Quaternionf::RotateVector(QuaternionFromEulerAngles(c.euler), c.input), c.expected);
}

TEST(Quaternion, EulerRoundTripsWrapNegativeAngles)
{
    const float twoPi = 6.2831855f;
    struct Case
    {
        Vector3f euler, expected;
    };
    // Away from the poles the angles come back, each negative one raised by 2 pi.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0.3f, 1.2f, -0.5f}, {0.3f, 1.2f, twoPi - 0.5f}},
        {{-0.4f, 2.5f, 0.7f}, {twoPi - 0.4f, 2.5f, 0.7f}},
        {{1.0f, -2.0f, 3.0f}, {1.0f, twoPi - 2.0f, 3.0f}},
        {{-1.2f, -3.0f, -0.1f}, {twoPi - 1.2f, twoPi - 3.0f, twoPi - 0.1f}},
    };
    for (const Case& c : cases)
    {
        // The x angles all lie strictly between -pi/2 and pi/2, where the decomposition is unique;
        // beyond that range another set of angles could describe the same rotation.
        const Vector3f result = EulerAnglesFromQuaternion(QuaternionFromEulerAngles(c.euler));
        // A failure inside the helper reports the helper's own line, so the trace is what names
        // the failing row.
        SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << ", " << c.euler.y << ", " << c.euler.z);
        // Raised angles reach about 6.18, where neighbouring floats are roughly 4.8e-7 apart, so
        // the default tolerance would allow only about two steps of rounding.
        ExpectVectorNear(result, c.expected, 2e-6f);
    }
}

TEST(Quaternion, EulerOfMinusTenDegreesAboutYIsPositive)
{
    // -10 degrees is -0.1745 rad, and adding 2 pi gives 6.1087 rad, which is 350 degrees.
    const Vector3f euler = EulerAnglesFromQuaternion(AxisAngle(Vector3f::yAxis, -0.17453292f));
    ExpectVectorNear(euler, Vector3f(0, 6.2831855f - 0.17453292f, 0));
    EXPECT_NEAR(euler.y, 6.1086526f, 1e-5f);
}

TEST(Quaternion, EulerAtThePolesFoldsZIntoY)
{
    // With x at a quarter turn either way, the y and z rotations share one axis and only their
    // combination can be recovered. Both pole inputs have z = 0, so y comes back as given.
    Matrix3x3f m;
    Vector3f euler;

    // m12 = -1: x = pi/2, y from m01 and m00, z = 0; not a unique answer.
    QuaternionToMatrix3x3(QuaternionFromEulerAngles(Vector3f(kHalfPi, 0, 0)), m);
    // False means that the angles are not unique, not that they are missing: euler is still filled
    // in and usable.
    EXPECT_FALSE(MatrixToEuler(m, euler));
    ExpectVectorNear(euler, Vector3f(kHalfPi, 0, 0));

    // m12 = +1: x = -pi/2 wrapped to 3 pi / 2.
    QuaternionToMatrix3x3(QuaternionFromEulerAngles(Vector3f(-kHalfPi, 0.3f, 0)), m);
    EXPECT_FALSE(MatrixToEuler(m, euler));
    ExpectVectorNear(euler, Vector3f(6.2831855f - kHalfPi, 0.3f, 0), 2e-6f);

    // Away from the poles the same call reports a unique answer.
    QuaternionToMatrix3x3(QuaternionFromEulerAngles(Vector3f(0.5f, 0.2f, 0.1f)), m);
    EXPECT_TRUE(MatrixToEuler(m, euler));
}

TEST(Quaternion, AxisAngleConversions)
{
    // The axis has length 2, so it must be normalised inside: half of pi/2 then gives sin and cos
    // of pi/4, both 0.7071.
    ExpectQuaternionNear(AxisAngleToQuaternion(Vector3f(0, 2, 0), kHalfPi), Quaternionf(0, kSqrtHalf, 0, kSqrtHalf));
    // An axis this short has no usable direction, so the angle is ignored and the exact identity
    // comes back.
    EXPECT_EQ(AxisAngleToQuaternion(Vector3f(1e-7f, 0, 0), 1.0f), Quaternionf::identity);

    Quaternionf q;
    q.SetAxisAngle(Vector3f::zAxis, kHalfPi);
    ExpectQuaternionNear(q, Quaternionf(0, 0, kSqrtHalf, kSqrtHalf));

    struct Case
    {
        Quaternionf q;
        Vector3f axis;
        float angle;
    };
    // The angle is twice the arc cosine of w: w = cos(0.6) gives 1.2. In the second row the
    // negative sine moves into the axis, so the angle stays positive at 2. Without a usable axis
    // the result is x.
    const Case cases[] = {
        {{0, std::sin(0.6f), 0, std::cos(0.6f)}, {0, 1, 0}, 1.2f},
        {{0, 0, -std::sin(1.0f), std::cos(1.0f)}, {0, 0, -1}, 2.0f},
        {{0, 0, 0, 1}, {1, 0, 0}, 0.0f},
        // Rounding past 1 must not produce NaN from acos.
        {{0, 0, 0, 1.0000001f}, {1, 0, 0}, 0.0f},
        // The negated identity is a whole turn: no axis, so the fixed one.
        {{0, 0, 0, -1}, {1, 0, 0}, 6.2831855f},
    };
    for (const Case& c : cases)
    {
        Vector3f axis;
        // An impossible starting value, so the rows that expect 0 pass only if the angle is really
        // written.
        float angle = -1.0f;
        QuaternionToAxisAngle(c.q, axis, angle);
        ExpectVectorNear(axis, c.axis);
        EXPECT_NEAR(angle, c.angle, kTolerance);
    }
}

TEST(Quaternion, FromRotationMatrixCoversEveryBranch)
{
    struct Case
    {
        // Stored column by column, in the same order as the matrix's own element index.
        float columns[9];
        Quaternionf expected;
    };
    // In the half-turn rows the trace is -1 and i is the index of the largest diagonal element.
    // The cyclic row turns 120 degrees about (1, 1, 1): w = cos(60) = 0.5, and each vector part is
    // 0.866 / 1.732 = 0.5.
    const Case cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0, 1}},             // positive trace
        {{1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 0, 0, 0}},           // half turn about x: i = 0
        {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 1, 0, 0}},           // i = 1
        {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 1, 0}},           // i = 2
        {{0, 1, 0, 0, 0, 1, 1, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}}, // x->y->z->x, trace 0
        {{0, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, kSqrtHalf, kSqrtHalf}},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        for (int i = 0; i < 9; ++i)
            m[i] = c.columns[i];
        ExpectQuaternionNear(QuaternionFromRotationMatrix(m), c.expected);
    }

    // The 4x4 form reads only the upper-left 3x3.
    Matrix4x4f m4;
    // The translation is non-zero so that any leak of it into the rotation would show in the
    // result.
    m4.MakeRotationTranslation(Vector3f(5, 6, 7), Quaternionf(0, kSqrtHalf, 0, kSqrtHalf));
    ExpectQuaternionNear(QuaternionFromMatrix4x4(m4), Quaternionf(0, kSqrtHalf, 0, kSqrtHalf));
}

TEST(Quaternion, FromToRotation)
{
    // Lengths 2 and 3 show that the inputs need not be unit vectors; only their directions matter.
    ExpectVectorNear(Quaternionf::RotateVector(FromToRotationQuaternion(Vector3f(2, 0, 0), Vector3f(0, 0, 3)),
                                               Vector3f::xAxis),
                     Vector3f::zAxis);
    // Opposite: the half turn about y that MakeFromToRotation builds.
    ExpectQuaternionNear(FromToRotationQuaternion(Vector3f(1, 0, 0), Vector3f(-1, 0, 0)), Quaternionf(0, 1, 0, 0));
    // If either vector is too short to have a direction, the result is exactly the identity.
    EXPECT_EQ(FromToRotationQuaternion(Vector3f(1e-6f, 0, 0), Vector3f(0, 1, 0)), Quaternionf::identity);
    EXPECT_EQ(FromToRotationQuaternion(Vector3f(0, 1, 0), Vector3f::zero), Quaternionf::identity);
}

TEST(Quaternion, LookDirection)
{
    Quaternionf q;
    // Looking along +z with y up is the neutral pose, and the length of 4 has no effect. ASSERT
    // stops the test on failure, because q would otherwise be read without having been set.
    ASSERT_TRUE(QuaternionFromLookDirection(Vector3f(0, 0, 4), Vector3f(0, 1, 0), q));
    ExpectQuaternionNear(q, Quaternionf::identity);
    // Looking along x with y up: a quarter turn about y.
    ASSERT_TRUE(QuaternionFromLookDirection(Vector3f(3, 0, 0), Vector3f(0, 1, 0), q));
    ExpectQuaternionNear(q, Quaternionf(0, kSqrtHalf, 0, kSqrtHalf));

    // Arbitrary values that the function would not produce by chance, so an exact comparison shows
    // whether a failed call wrote to its output.
    const Quaternionf untouched(0.1f, 0.2f, 0.3f, 0.4f);
    q = untouched;
    EXPECT_FALSE(QuaternionFromLookDirection(Vector3f::zero, Vector3f(0, 1, 0), q));
    EXPECT_EQ(q, untouched);
    // Forward and up are parallel here, so they span no plane and leave the sideways direction
    // undefined.
    EXPECT_FALSE(QuaternionFromLookDirection(Vector3f(0, 2, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(q, untouched);
}

TEST(Quaternion, SlerpTakesTheShorterArc)
{
    const Quaternionf quarterTurn = AxisAngle(Vector3f::zAxis, kHalfPi);
    // An eighth of a turn has a half angle of pi/8, with sine 0.3827 and cosine 0.9239.
    const Quaternionf eighthTurn(0, 0, 0.38268343f, 0.92387953f);

    ExpectQuaternionNear(Slerp(Quaternionf::identity, quarterTurn, 0.5f), eighthTurn);
    // The dot product with -quarterTurn is -0.7071, so one end must be negated first; otherwise
    // the blend would go the long way round.
    ExpectQuaternionNear(Slerp(Quaternionf::identity, -quarterTurn, 0.5f), eighthTurn);
    ExpectQuaternionNear(Slerp(Quaternionf::identity, quarterTurn, 0.0f), Quaternionf::identity);
    ExpectQuaternionNear(Slerp(Quaternionf::identity, quarterTurn, 1.0f), quarterTurn);

    // q and -q are one rotation: the result stays q all the way.
    const Quaternionf q = Quaternionf::Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.6f));
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f})
        ExpectQuaternionNear(Slerp(q, -q, t), q);
}

TEST(Quaternion, SlerpOfCloseRotationsIsTheNormalisedBlend)
{
    // Dot product 0.96: normalise(0.75 a + 0.25 b) rather than the true arc.
    const Quaternionf a = Quaternionf::identity;
    const Quaternionf b(0, 0, 0.28f, 0.96f);
    // The blend before normalising is z = 0.25 * 0.28 = 0.07 and w = 0.75 + 0.25 * 0.96 = 0.99.
    const float length = std::sqrt(0.07f * 0.07f + 0.99f * 0.99f);
    const Quaternionf blend(0, 0, 0.07f / length, 0.99f / length);
    // The true arc would give z = sin(0.2838 / 4) = 0.07089 against 0.07053 here. That gap is far
    // above the tolerance, so the check does tell the two methods apart.
    ExpectQuaternionNear(Slerp(a, b, 0.25f), blend);
    ExpectQuaternionNear(Lerp(a, b, 0.25f), blend);
    ExpectQuaternionNear(Slerp(a, -b, 0.25f), blend);
}

TEST(Quaternion, LerpFlipsANegativeDotAndIsNotClamped)
{
    const Quaternionf quarterTurn = AxisAngle(Vector3f::zAxis, kHalfPi);
    const Quaternionf eighthTurn(0, 0, 0.38268343f, 0.92387953f);
    ExpectQuaternionNear(Lerp(Quaternionf::identity, -quarterTurn, 0.5f), eighthTurn);

    // t = 2 extrapolates: identity + 2 (q - identity), normalised.
    const Quaternionf extrapolated = Quaternionf::Normalize(Quaternionf(0, 0, 2 * kSqrtHalf, 2 * kSqrtHalf - 1));
    // The sum (0, 0, 1.4142, 0.4142) has length 1.4736 and normalises to about (0, 0, 0.9597,
    // 0.2811). A clamped t would return quarterTurn.
    ExpectQuaternionNear(Lerp(Quaternionf::identity, quarterTurn, 2.0f), extrapolated);
}
