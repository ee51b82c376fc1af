/*
 * Checks a 4x4 float matrix that moves, turns, scales and projects points, and the order in which
 * the math value types hand out their fields. Matrices are stored by column and multiply column
 * vectors, so the right factor acts first. The product routines form a chain: the fast one is
 * compared with a float reference, and that with a double precision product; later tests take
 * their expected values from the reference. Random inputs come from fixed seeds, so a failure can
 * be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

namespace
{
const float kTolerance = 1e-6f;

// Element i belongs to row i % 4 and column i / 4, which puts the translation in elements 12 to
// 14.
Matrix4x4f FromColumnMajor(const float (&elements)[16])
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = elements[i];
    return m;
}

// Within tolerance relative to the expected magnitude, absolute below 1.
void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance = kTolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        // An expected 12 allows an error of 1.2e-5, while an expected 0 still allows 1e-6 instead
        // of demanding an exact match.
        float scale = std::fabs(expected[i]) > 1.0f ? std::fabs(expected[i]) : 1.0f;
        EXPECT_NEAR(actual[i], expected[i], tolerance * scale) << "element " << i;
    }
}

void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The generator is passed by reference so that its state moves on; with a copy, two calls in a row
// would return the same matrix.
Matrix4x4f RandomMatrix(std::mt19937& random)
{
    // The range keeps any product of two elements within 100, and the error bound in the
    // comparison with the exact product rests on that.
    std::uniform_real_distribution<float> element(-10.0f, 10.0f);
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = element(random);
    return m;
}

// The product written out from its definition, in double precision, as the
// yardstick for both float routines.
Matrix4x4f ProductFromDefinition(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // Two 24-bit float mantissas multiply exactly in a double, so rounding enters only in
            // the sum and in the final narrowing.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += (double)a.Get(row, k) * (double)b.Get(k, column);
            result.Get(row, column) = (float)sum;
        }
    }
    return result;
}

// This is both the sine and the cosine of 45 degrees; as z and w of a quaternion it makes a
// quarter turn about z.
const float kSqrtHalf = 0.70710678f;
} // namespace

TEST(Matrix4x4, ProductOfTranslationAndScaleFollowsColumnVectors)
{
    // The product routines take the left factor, the right factor and then the output.
    Matrix4x4f translation, scale, product;
    translation.MakeTranslation(Vector3f(1, 2, 3));
    scale.MakeScale(Vector3f(2, 3, 4));

    // T * S scales first: the translation is untouched.
    MultiplyMatrices4x4_VFP(&translation, &scale, &product);
    ExpectMatrixNear(product, FromColumnMajor({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}));
    // S * T translates first: the translation is scaled.
    MultiplyMatrices4x4_VFP(&scale, &translation, &product);
    ExpectMatrixNear(product, FromColumnMajor({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1}));
}

TEST(Matrix4x4, VectorProductMatchesScalarReference)
{
    std::mt19937 random(12345);
    for (int i = 0; i < 200; ++i)
    {
        const Matrix4x4f a = RandomMatrix(random);
        const Matrix4x4f b = RandomMatrix(random);
        Matrix4x4f fast, reference;
        MultiplyMatrices4x4_VFP(&a, &b, &fast);
        MultiplyMatrices4x4_Reference(&a, &b, &reference);
        // The largest sum is 4 x 100 = 400, so the bound used against this product is 400 * 4e-7 =
        // 1.6e-4.
        const Matrix4x4f exact = ProductFromDefinition(a, b);
        for (int e = 0; e < 16; ++e)
        {
            float scale = std::fabs(reference[e]) > 1.0f ? std::fabs(reference[e]) : 1.0f;
            // ASSERT ends the test at the first mismatch, which keeps one broken routine from
            // reporting thousands of elements.
            ASSERT_NEAR(fast[e], reference[e], 1e-6f * scale) << "matrix " << i << " element " << e;
            // Sums of four products of up to 100 may cancel: compare with the
            // error bound of the float sum, not with the result's size.
            ASSERT_NEAR(reference[e], exact[e], 400.0f * 4e-7f) << "matrix " << i << " element " << e;
        }
    }
}

TEST(Matrix4x4, ProductMayWriteOverItsLeftOperand)
{
    std::mt19937 random(7);
    const Matrix4x4f a = RandomMatrix(random);
    const Matrix4x4f b = RandomMatrix(random);
    Matrix4x4f expected;
    MultiplyMatrices4x4_Reference(&a, &b, &expected);

    Matrix4x4f inPlace = a;
    // Output and left factor share storage here, so storing a result before the old element has
    // been used for the last time would spoil later sums.
    MultiplyMatrices4x4_VFP(&inPlace, &b, &inPlace);
    ExpectMatrixNear(inPlace, expected);

    inPlace = a;
    MultiplyMatrices4x4_Reference(&inPlace, &b, &inPlace);
    ExpectMatrixNear(inPlace, expected);

    inPlace = a;
    inPlace.MultiplyInPlace(b);
    ExpectMatrixNear(inPlace, expected);

    // The general product also accepts its right operand as the output.
    Matrix4x4f right = b;
    MultiplyMatrices4x4(&a, &right, &right);
    ExpectMatrixNear(right, expected);

    Matrix4x4f squared = a, expectedSquare;
    MultiplyMatrices4x4_Reference(&a, &a, &expectedSquare);
    // Now both factors and the output are the same object; the expected square was written to a
    // separate matrix.
    squared.MultiplyInPlace(squared);
    ExpectMatrixNear(squared, expectedSquare);
}

TEST(Matrix4x4, ArrayProducts)
{
    std::mt19937 random(99);
    Matrix4x4f a[3], b[3], out[3], expected[3];
    for (int i = 0; i < 3; ++i)
    {
        a[i] = RandomMatrix(random);
        b[i] = RandomMatrix(random);
        MultiplyMatrices4x4_Reference(&a[i], &b[i], &expected[i]);
    }
    // The factors are paired by index: out[i] = a[i] * b[i].
    MultiplyMatrixArray4x4_VFP(a, b, out, 3);
    for (int i = 0; i < 3; ++i)
        ExpectMatrixNear(out[i], expected[i]);

    // An empty range writes nothing (the output may be a zero-length buffer).
    Matrix4x4f guard = Matrix4x4f::identity;
    MultiplyMatrixArray4x4_VFP(a, b, &guard, 0);
    // Zero tolerance makes even a slight change to the guard count.
    ExpectMatrixNear(guard, Matrix4x4f::identity, 0.0f);

    Matrix4x4f base;
    base.MakeTRS(Vector3f(1, -2, 3), Quaternionf(0, 0, kSqrtHalf, kSqrtHalf), Vector3f(2, 2, 2));
    MultiplyMatrixArrayWithBase4x4(&base, a, b, out, 3);
    for (int i = 0; i < 3; ++i)
    {
        // The expected value is grouped as (base * a[i]) * b[i]. Other groupings are equal in
        // mathematics but round differently in float.
        Matrix4x4f baseTimesA, expectedWithBase;
        MultiplyMatrices4x4_Reference(&base, &a[i], &baseTimesA);
        MultiplyMatrices4x4_Reference(&baseTimesA, &b[i], &expectedWithBase);
        ExpectMatrixNear(out[i], expectedWithBase);
    }
}

TEST(Matrix4x4, InvertGeneral)
{
    // A zero first pivot that only row exchanges can get past.
    const Matrix4x4f swapAndScale = FromColumnMajor({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 3, 0, 0, 1});
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(swapAndScale, inverse));
    // The source takes (x, y, z) to (y + 3, x, 2z), so the inverse takes it to (y, x - 3, z / 2).
    // That is why -3 lands in the y translation.
    ExpectMatrixNear(inverse, FromColumnMajor({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 0, 0, -3, 0, 1}));

    // Source and destination may be the same matrix.
    Matrix4x4f m;
    m.MakeTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, kSqrtHalf, kSqrtHalf), Vector3f(2, 4, 0.5f));
    Matrix4x4f scaleInverse, rotationTranslationInverse, expected;
    scaleInverse.MakeScale(Vector3f(0.5f, 0.25f, 2.0f));
    rotationTranslationInverse.MakeInverseRotationTranslation(Vector3f(1, 2, 3), Quaternionf(0, 0, kSqrtHalf, kSqrtHalf));
    // Undoing a product reverses its order: the inverse of (T * R) * S is the inverse scale times
    // the inverse of T * R.
    MultiplyMatrices4x4_Reference(&scaleInverse, &rotationTranslationInverse, &expected);
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(m, m));
    ExpectMatrixNear(m, expected);
}

TEST(Matrix4x4, InvertGeneralOfSingularMatrixReturnsFalseAndZeros)
{
    const Matrix4x4f singular[] = {
        FromColumnMajor({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        FromColumnMajor({1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15, 0}),   // zero last row
        FromColumnMajor({1, 2, 0, 0, 2, 4, 1, 0, 3, 6, 0, 1, 4, 8, 0, 0}),        // row 1 = 2 x row 0
    };
    for (const Matrix4x4f& source : singular)
    {
        Matrix4x4f destination;
        // The 42s prove that a failed inversion writes zeros itself; zeros already in place would
        // hide a missing write.
        for (float& e : destination.m_Data)
            e = 42.0f;
        EXPECT_FALSE(Matrix4x4f::InvertGeneral(source, destination));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(destination[i], 0.0f) << "element " << i;
    }
}

TEST(Matrix4x4, InvertAffine)
{
    Matrix4x4f m, inverse, general;
    // The given components are not of unit length (their squares add up to 0.79), so they are
    // normalised before being used as a rotation.
    m.MakeTRS(Vector3f(-4, 0.5f, 2), Quaternionf::Normalize(Quaternionf(0.1f, 0.7f, -0.2f, 0.5f)), Vector3f(3, 1, 0.25f));
    ASSERT_TRUE(Matrix4x4f::InvertAffine(m, inverse));
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(m, general));
    // The two routines take different paths and round differently, hence the wider tolerance.
    ExpectMatrixNear(inverse, general, 4e-6f);
    // The last row is compared exactly, because the inverse of an affine matrix is affine again.
    EXPECT_EQ(inverse.Get(3, 0), 0.0f);
    EXPECT_EQ(inverse.Get(3, 3), 1.0f);

    // In place.
    ASSERT_TRUE(Matrix4x4f::InvertAffine(m, m));
    ExpectMatrixNear(m, inverse, 0.0f);

    // det^2 against 1e-25: det 1e-12 passes, det 1e-13 does not.
    Matrix4x4f tiny;
    tiny.MakeScale(Vector3f(1e-12f, 1, 1));
    tiny.SetTranslation(Vector3f(5, 6, 7));
    EXPECT_TRUE(Matrix4x4f::InvertAffine(tiny, inverse));
    // The tolerance is one millionth of the value; floats near 1e12 are already 65536 apart.
    EXPECT_NEAR(inverse.Get(0, 0), 1e12f, 1e6f);

    tiny.MakeScale(Vector3f(1e-13f, 1, 1));
    for (float& e : inverse.m_Data)
        e = 42.0f;
    // 1e-13 squared is 1e-26, below the limit, and the old contents must give way to zeros.
    EXPECT_FALSE(Matrix4x4f::InvertAffine(tiny, inverse));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inverse[i], 0.0f) << "element " << i;
}

TEST(Matrix4x4, PerspectiveSixtyDegrees)
{
    // c = cot(30 deg) = sqrt(3); m22 = 1000.3 / -999.7; m23 = 600 / -999.7.
    Matrix4x4f m;
    // Filling the matrix first shows whether the builder also writes the elements that should be
    // 0.
    for (float& e : m.m_Data)
        e = 42.0f;
    // The angle is vertical and in degrees. Element 0 is the vertical factor over the aspect
    // ratio, 1.7320508 / 1.5 = 1.1547005.
    m.MakePerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    const float expected[16] = {1.1547005f, 0, 0, 0, 0, 1.7320508f, 0, 0, 0, 0, -1.0006002f, -1, 0, 0, -0.60018005f, 0};
    ExpectMatrixNear(m, FromColumnMajor(expected));
    // This -1 makes w equal to -z, so projection divides by the distance along the negative z
    // axis.
    EXPECT_EQ(m.Get(3, 2), -1.0f);

    // A point on the near plane lands on clip z = -1, one on the far plane on +1.
    Vector3f projected;
    // At z = -0.3 the clip z is 0.30018 - 0.60018 = -0.3 and w is 0.3, which gives -1.
    ASSERT_TRUE(Matrix4x4f::ProjectPoint(m, Vector3f(0, 0, -0.3f), projected));
    EXPECT_NEAR(projected.z, -1.0f, 1e-5f);
    ASSERT_TRUE(Matrix4x4f::ProjectPoint(m, Vector3f(0, 0, -1000.0f), projected));
    EXPECT_NEAR(projected.z, 1.0f, 1e-5f);

    m.MakePerspectiveFromFocal(2.5f, 1.0f, 3.0f);
    // Without an aspect ratio, x and y share the factor 2.5. The depth terms are (1 + 3) / (1 - 3)
    // = -2 and 2 * 1 * 3 / (1 - 3) = -3.
    ExpectMatrixNear(m, FromColumnMajor({2.5f, 0, 0, 0, 0, 2.5f, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}));
}

TEST(Matrix4x4, Ortho)
{
    Matrix4x4f m;
    m.MakeOrtho(-2, 6, -1, 3, 0.5f, 10.5f);
    // The scales are 2 / 8, 2 / 4 and -2 / 10. The offsets are -(6 - 2) / 8, -(3 - 1) / 4 and
    // -(10.5 + 0.5) / 10.
    ExpectMatrixNear(m, FromColumnMajor({0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.2f, 0, -0.5f, -0.5f, -1.1f, 1}));
    // The right, top, far corner has to land on (1, 1, 1): in z, 2.1 - 1.1 = 1.
    ExpectVectorNear(m.MultiplyPoint3(Vector3f(6, 3, -10.5f)), Vector3f(1, 1, 1));
}

TEST(Matrix4x4, ProjectPointRefusesZeroW)
{
    // The last row yields w = -z, so a point at z = 0 has nothing to divide by, while z = -2
    // divides by 2.
    const Matrix4x4f m = FromColumnMajor({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0});
    // The 9s show that a refused projection sets the output to zero.
    Vector3f projected(9, 9, 9);
    EXPECT_FALSE(Matrix4x4f::ProjectPoint(m, Vector3f(1, 2, 0), projected));
    EXPECT_EQ(projected, Vector3f::zero);
    EXPECT_TRUE(Matrix4x4f::ProjectPoint(m, Vector3f(1, 2, -2), projected));
    ExpectVectorNear(projected, Vector3f(0.5f, 1, -1));
}

TEST(Matrix4x4, PoseBuilders)
{
    const Vector3f position(1, 2, 3);
    const Quaternionf rotation(0, 0, kSqrtHalf, kSqrtHalf); // quarter turn about z
    Matrix4x4f m;

    m.MakeTRS(position, rotation, Vector3f(2, 3, 4));
    // x scaled by 2, turned onto y, then moved.
    ExpectVectorNear(m.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(1, 4, 3));
    ExpectVectorNear(m.MultiplyPoint3(Vector3f(0, 1, 0)), Vector3f(-2, 2, 3));
    // Directions skip the translation: z is scaled by 4 but not moved by 3.
    ExpectVectorNear(m.MultiplyVector3(Vector3f(0, 0, 1)), Vector3f(0, 0, 4));

    Matrix4x4f forward, backward, roundTrip;
    forward.MakeRotationTranslation(position, rotation);
    backward.MakeInverseRotationTranslation(position, rotation);
    // The inverse pose stands on the left, so it undoes the forward pose after that has acted.
    MultiplyMatrices4x4_VFP(&backward, &forward, &roundTrip);
    EXPECT_TRUE(Matrix4x4f::IsIdentity(roundTrip, 1e-6f));

    m.MakeFromAxes(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    // The three vectors become rows: the first stored column 1, 4, 7 is made of their x parts.
    ExpectMatrixNear(m, FromColumnMajor({1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 1}));
}

TEST(Matrix4x4, TranslateAndScaleActOnTheRight)
{
    Matrix4x4f m, step, expected;
    m.MakeTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, kSqrtHalf, kSqrtHalf), Vector3f(2, 2, 2));

    Matrix4x4f translated = m;
    // The offset is applied before the matrix, in its own space: (1, 0, 0) is doubled and turned
    // onto y, moving the origin from (1, 2, 3) to (1, 4, 3).
    translated.Translate(Vector3f(1, 0, 0));
    step.MakeTranslation(Vector3f(1, 0, 0));
    MultiplyMatrices4x4_Reference(&m, &step, &expected);
    ExpectMatrixNear(translated, expected);

    Matrix4x4f scaled = m;
    // Scaling on the right stretches the first three columns and leaves the translation alone.
    scaled.Scale(Vector3f(1, 3, 0.5f));
    step.MakeScale(Vector3f(1, 3, 0.5f));
    MultiplyMatrices4x4_Reference(&m, &step, &expected);
    ExpectMatrixNear(scaled, expected);
}

TEST(Matrix4x4, PointAndDirectionArraysMayWorkInPlace)
{
    Matrix4x4f m;
    m.MakeTRS(Vector3f(10, 0, 0), Quaternionf(0, 0, kSqrtHalf, kSqrtHalf), Vector3f(1, 1, 1));
    Vector3f points[2] = {Vector3f(1, 0, 0), Vector3f(0, 0, 5)};
    // Input and output are one array, so all three components of a point must be read before its
    // result is stored.
    Matrix4x4f::TransformPointArray(m, points, points, 2);
    ExpectVectorNear(points[0], Vector3f(10, 1, 0));
    ExpectVectorNear(points[1], Vector3f(10, 0, 5));

    Vector3f directions[2] = {Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
    // Directions are turned but not moved by 10.
    Matrix4x4f::TransformDirectionArray(m, directions, directions, 2);
    ExpectVectorNear(directions[0], Vector3f(0, 1, 0));
    ExpectVectorNear(directions[1], Vector3f(-2, 0, 0));
}

TEST(Matrix4x4, ComparisonsAreStrict)
{
    Matrix4x4f m = Matrix4x4f::identity;
    EXPECT_TRUE(Matrix4x4f::IsIdentity(m, 1e-5f));
    m[0] = 1.25f;
    EXPECT_TRUE(Matrix4x4f::IsIdentity(m, 0.5f));
    // 1.5 is off by exactly 0.5, which float holds without rounding; a difference equal to the
    // threshold is already too much.
    m[0] = 1.5f;
    EXPECT_FALSE(Matrix4x4f::IsIdentity(m, 0.5f));
    m[0] = 1.0f;
    // Element 14 is compared with 0, and its negative sign shows that the size of the difference
    // is what counts.
    m[14] = -0.5f;
    EXPECT_FALSE(Matrix4x4f::IsIdentity(m, 0.5f));

    Matrix4x4f other = m;
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(m, other, 1e-6f));
    other[7] += 0.25f;
    EXPECT_FALSE(Matrix4x4f::ApproximatelyEqual(m, other, 0.25f));
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(m, other, 0.5f));
}

TEST(Matrix4x4, TransposeSwapsRowsAndColumns)
{
    Matrix4x4f m = FromColumnMajor({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    m.Transpose();
    // Transposing just moves values around, so the comparison is exact.
    ExpectMatrixNear(m, FromColumnMajor({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}), 0.0f);
}

namespace
{
// Records the order and names in which a value type hands out its fields.
struct RecordingTransfer
{
    // Both lists grow by one entry per call, so an index refers to the same field in each.
    std::vector<std::string> names;
    // These pointers lead into the object being visited and are valid only while it lives.
    std::vector<const float*> fields;
    int version = 1;

    // The field has to arrive by reference; the address of a copy would say nothing about where it
    // is stored.
    void Transfer(float& field, const char* name)
    {
        names.push_back(name);
        fields.push_back(&field);
    }
    // Not every type calls this; without a call the version stays 1.
    void SetVersion(int v) { version = v; }
};
} // namespace

TEST(MathSerialization, FieldsInStoredOrder)
{
    Matrix4x4f m;
    RecordingTransfer matrixTransfer;
    m.Transfer(matrixTransfer);
    ASSERT_EQ(matrixTransfer.names.size(), 16u);
    // Row by row, "e<row><column>", while storage is by column.
    EXPECT_EQ(matrixTransfer.names[0], "e00");
    EXPECT_EQ(matrixTransfer.names[1], "e01");
    EXPECT_EQ(matrixTransfer.fields[1], &m.m_Data[4]);
    EXPECT_EQ(matrixTransfer.names[4], "e10");
    EXPECT_EQ(matrixTransfer.fields[4], &m.m_Data[1]);
    EXPECT_EQ(matrixTransfer.names[11], "e23");
    // Row 2, column 3 is stored at 3 * 4 + 2 = 14.
    EXPECT_EQ(matrixTransfer.fields[11], &m.m_Data[14]);
    EXPECT_EQ(matrixTransfer.names[15], "e33");

    Quaternionf q;
    RecordingTransfer quaternionTransfer;
    q.Transfer(quaternionTransfer);
    EXPECT_EQ(quaternionTransfer.names, (std::vector<std::string>{"x", "y", "z", "w"}));
    EXPECT_EQ(quaternionTransfer.fields[3], &q.w);

    Vector3f v;
    RecordingTransfer vectorTransfer;
    v.Transfer(vectorTransfer);
    EXPECT_EQ(vectorTransfer.names, (std::vector<std::string>{"x", "y", "z"}));

    Rectf r;
    // A default rectangle is all zeros, not uninitialised.
    EXPECT_EQ(r, Rectf(0, 0, 0, 0));
    RecordingTransfer rectTransfer;
    r.Transfer(rectTransfer);
    EXPECT_EQ(rectTransfer.names, (std::vector<std::string>{"x", "y", "width", "height"}));
    // The rectangle announces version 2 itself, replacing the recorder's initial 1.
    EXPECT_EQ(rectTransfer.version, 2);
}
