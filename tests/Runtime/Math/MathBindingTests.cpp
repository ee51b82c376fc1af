// The native bodies of the script-facing math calls, called directly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

extern "C" int32_t Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(const Matrix4x4f* source, Matrix4x4f* destination);
extern "C" void Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f* source, Matrix4x4f* result);
extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* upwards,
                                                             Quaternionf* result);

namespace
{
// Rows (1, 2, 0, 0), (2, 4, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1): singular (the
// first two rows are parallel) but far from zero, and the elimination meets
// an exactly zero pivot.
Matrix4x4f NonZeroSingular()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 1;
    m.Get(0, 1) = 2;
    m.Get(1, 0) = 2;
    m.Get(1, 1) = 4;
    return m;
}

Matrix4x4f Filled(float value)
{
    Matrix4x4f m;
    for (float& element : m.m_Data)
        element = value;
    return m;
}

bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}
} // namespace

// The native general inverse zeroes its destination; the script-facing calls
// keep what the caller had.
TEST(MathBindings, SingularMatrixInversion)
{
    const Matrix4x4f singular = NonZeroSingular();

    Matrix4x4f general = Filled(7.0f);
    EXPECT_FALSE(Matrix4x4f::InvertGeneral(singular, general));
    EXPECT_TRUE(SameBits(general, Filled(0.0f)));

    Matrix4x4f destination = Filled(7.0f);
    EXPECT_EQ(Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(&singular, &destination), 0);
    EXPECT_TRUE(SameBits(destination, Filled(7.0f)));

    Matrix4x4f inverse = Filled(7.0f);
    Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(&singular, &inverse);
    EXPECT_TRUE(SameBits(inverse, singular));

    // A regular matrix is inverted by both.
    Matrix4x4f regular;
    regular.MakeTRS(Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(2, 4, 8));
    EXPECT_EQ(Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(&regular, &destination), 1);
    Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(&regular, &inverse);
    EXPECT_TRUE(SameBits(destination, inverse));
    EXPECT_FLOAT_EQ(inverse.Get(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(inverse.Get(2, 3), -3.0f / 8.0f);
}

TEST(MathBindings, LookRotationFallbacks)
{
    LogCapture log;
    const Vector3f up(0, 1, 0);

    // Parallel to up: the turn of z onto forward, roll left free.
    const Vector3f straightUp(0, 5, 0);
    Quaternionf q(9, 9, 9, 9);
    Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(&straightUp, &up, &q);
    const Vector3f turnedZ = Quaternionf::RotateVector(q, Vector3f(0, 0, 1));
    EXPECT_NEAR(turnedZ.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turnedZ.y, 1.0f, 1e-6f);
    EXPECT_NEAR(turnedZ.z, 0.0f, 1e-6f);
    EXPECT_TRUE(log.Entries().empty());

    const Vector3f zero(0, 0, 0);
    Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(&zero, &up, &q);
    EXPECT_EQ(q, Quaternionf::identity);
    Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(&zero, &up, &q);
    ASSERT_EQ(log.Count("Look rotation viewing vector is zero"), 2u);  // once per call
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeLog);
}
