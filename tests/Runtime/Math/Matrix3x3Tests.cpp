/*
 * Checks a 3x3 float matrix: column storage, products, rotations built in several ways, inversion
 * and the normal matrix. Vectors are columns, so the right factor of a product acts first.
 * Expected values are worked by hand or reached by a second route, such as the quaternion
 * conversion. The failure rules differ: a failed inversion zeroes the matrix, while a failed look
 * rotation leaves it untouched, and both return false.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
const float kTolerance = 1e-6f;

// The list runs down the columns: element i belongs to row i % 3 and column i / 3.
Matrix3x3f FromColumnMajor(const float (&elements)[9])
{
    Matrix3x3f m;
    for (int i = 0; i < 9; ++i)
        m[i] = elements[i];
    return m;
}

void ExpectMatrixNear(const Matrix3x3f& actual, const Matrix3x3f& expected, float tolerance = kTolerance)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST(Matrix3x3, StorageIsByColumn)
{
    const Matrix3x3f m = Matrix3x3f::FromColumns(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(m.Get(1, 0), 2.0f);
    // Get takes the row first, so (0, 1) is the x of the second column. By plain index, 5 is
    // column 1, row 2, which holds 6.
    EXPECT_EQ(m.Get(0, 1), 4.0f);
    EXPECT_EQ(m[5], 6.0f);
    ExpectVectorNear(m.MultiplyVector3(Vector3f(1, 0, 0)), Vector3f(1, 2, 3));
    // A vector of ones adds up the columns: 1 + 4 + 7 = 12, 2 + 5 + 8 = 15, 3 + 6 + 9 = 18.
    ExpectVectorNear(m.MultiplyVector3(Vector3f(1, 1, 1)), Vector3f(12, 15, 18));

    // Rows: the stored elements are a.x, b.x, c.x, a.y, ...
    const Matrix3x3f rows = Matrix3x3f::FromThreeVectors(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    ExpectMatrixNear(rows, FromColumnMajor({1, 4, 7, 2, 5, 8, 3, 6, 9}));

    Matrix3x3f transposed = m;
    transposed.Transpose();
    ExpectMatrixNear(transposed, rows);
}

TEST(Matrix3x3, ProductAppliesTheRightOperandFirst)
{
    Matrix3x3f turn;
    // The angle is in radians; this is a quarter turn.
    turn.SetAxisAngle(Vector3f::zAxis, 1.5707964f);
    const Matrix3x3f scale = Matrix3x3f::Diagonal(Vector3f(2, 3, 4));

    // Scale x by 2, then turn it onto y.
    ExpectVectorNear((turn * scale).MultiplyVector3(Vector3f::xAxis), Vector3f(0, 2, 0));
    // Turn x onto y, then scale y by 3.
    ExpectVectorNear((scale * turn).MultiplyVector3(Vector3f::xAxis), Vector3f(0, 3, 0));

    Matrix3x3f squared = scale;
    // Both factors and the result are one object, so an element must not be overwritten while its
    // old value is still needed.
    squared *= squared;
    ExpectMatrixNear(squared, Matrix3x3f::Diagonal(Vector3f(4, 9, 16)));
}

TEST(Matrix3x3, SetAxisAngleMatchesTheQuaternionRotation)
{
    const Vector3f axis = Vector3f::Normalize(Vector3f(1, -2, 0.5f));
    const float angle = 0.9f;
    Matrix3x3f fromAxisAngle;
    fromAxisAngle.SetAxisAngle(axis, angle);

    // A quaternion carries half the angle: the axis times sin(angle / 2), and cos(angle / 2) as w.
    // It has unit length only if the axis does, hence the normalised axis.
    const float s = std::sin(angle * 0.5f);
    Matrix3x3f fromQuaternion;
    QuaternionToMatrix3x3(Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)), fromQuaternion);
    ExpectMatrixNear(fromAxisAngle, fromQuaternion);

    Matrix3x3f quarter;
    quarter.SetAxisAngle(Vector3f::xAxis, 1.5707964f);
    // This fixes the sense of the turn: a positive angle about x takes y to z.
    ExpectVectorNear(quarter.MultiplyVector3(Vector3f::yAxis), Vector3f::zAxis);
}

TEST(Matrix3x3, FromToRotation)
{
    Matrix3x3f m;
    // Equal vectors have a zero cross product and so give no turning axis; the result has to be
    // the identity.
    m.MakeFromToRotation(Vector3f(0, 1, 0), Vector3f(0, 1, 0));
    ExpectMatrixNear(m, Matrix3x3f::Identity());

    // x onto y: v = z, e = 0, h = 1.
    m.MakeFromToRotation(Vector3f::xAxis, Vector3f::yAxis);
    // Read by column, x goes to y, y goes to -x, and z stays.
    ExpectMatrixNear(m, FromColumnMajor({0, 1, 0, -1, 0, 0, 0, 0, 1}));

    // Opposite vectors: a half turn about a perpendicular axis.
    m.MakeFromToRotation(Vector3f::xAxis, Vector3f(-1, 0, 0));
    // Many axes would serve for a half turn. The expected values fix y for an x input and, below,
    // x for a z input.
    ExpectMatrixNear(m, Matrix3x3f::Diagonal(Vector3f(-1, 1, -1)));
    m.MakeFromToRotation(Vector3f::zAxis, Vector3f(0, 0, -1));
    ExpectMatrixNear(m, Matrix3x3f::Diagonal(Vector3f(1, -1, -1)));

    // The second pair is almost opposite and the third exactly opposite, off the coordinate axes;
    // there the cross product is tiny or zero.
    const Vector3f pairs[][2] = {
        {Vector3f::Normalize(Vector3f(1, 2, 3)), Vector3f::Normalize(Vector3f(-2, 0.5f, 1))},
        {Vector3f::Normalize(Vector3f(0.3f, -1, 0.2f)), Vector3f::Normalize(Vector3f(-0.3f, 1, -0.19f))},
        {Vector3f::Normalize(Vector3f(0, 1, 1)), Vector3f::Normalize(Vector3f(0, -1, -1))},
    };
    for (const auto& pair : pairs)
    {
        m.MakeFromToRotation(pair[0], pair[1]);
        ExpectVectorNear(m.MultiplyVector3(pair[0]), pair[1], 2e-6f);
        // Mapping one vector correctly does not prove a rotation, since a shear could do it too.
        // The transpose times the matrix must also be the identity.
        Matrix3x3f orthogonality = m;
        orthogonality.Transpose();
        orthogonality *= m;
        ExpectMatrixNear(orthogonality, Matrix3x3f::Identity(), 2e-6f);
    }
}

TEST(Matrix3x3, InvertOfSingularMatrixIsAllZeros)
{
    // The second column is twice the first, so the determinant is 0.
    Matrix3x3f m = FromColumnMajor({1, 2, 3, 2, 4, 6, 0, 1, 5});
    EXPECT_FALSE(m.Invert());
    ExpectMatrixNear(m, FromColumnMajor({0, 0, 0, 0, 0, 0, 0, 0, 0}), 0.0f);

    Matrix3x3f diagonal = Matrix3x3f::Diagonal(Vector3f(2, 4, -8));
    EXPECT_TRUE(diagonal.Invert());
    ExpectMatrixNear(diagonal, Matrix3x3f::Diagonal(Vector3f(0.5f, 0.25f, -0.125f)));
}

TEST(Matrix3x3, NormalMatrixUndoesNonUniformScale)
{
    Matrix3x3f rotation;
    rotation.SetAxisAngle(Vector3f::Normalize(Vector3f(1, 1, 0)), 0.7f);
    Matrix3x3f normalMatrix = rotation * Matrix3x3f::Diagonal(Vector3f(2, 4, 8));
    EXPECT_TRUE(normalMatrix.MakeNormalMatrix());
    // (R S)^-T = R S^-1 for a rotation R and a diagonal S.
    ExpectMatrixNear(normalMatrix, rotation * Matrix3x3f::Diagonal(Vector3f(0.5f, 0.25f, 0.125f)));
}

TEST(Matrix3x3, LookRotation)
{
    Matrix3x3f m = Matrix3x3f::Identity();
    // Neither input needs unit length. The x column is up cross forward, (0, 1, 0) x (1, 0, 0) =
    // (0, 0, -1).
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 5, 0), m));
    ExpectMatrixNear(m, Matrix3x3f::FromColumns(Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)));

    // Up is only a hint: y is made perpendicular to the view.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 2), Vector3f(0, 1, 1), m));
    ExpectMatrixNear(m, Matrix3x3f::Identity());

    const Matrix3x3f untouched = Matrix3x3f::Diagonal(Vector3f(7, 7, 7));
    m = untouched;
    // The refusals cover a view that is too short, a view opposite to up, and a zero up. In the
    // last two cases up cross view is zero, so no x axis can be formed.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 1e-6f), Vector3f(0, 1, 0), m));
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, -3, 0), Vector3f(0, 1, 0), m));
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 1), Vector3f::zero, m));
    ExpectMatrixNear(m, untouched, 0.0f);
}
