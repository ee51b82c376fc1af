/*
 * Builds, transposes, multiplies and inverts column-stored 3x3 matrices, turns an axis and angle,
 * a pair of vectors or a view direction into a rotation, and reads Euler angles back out of one.
 * Inversion takes a detour through the general 4x4 routine. Builders that work in place return
 * *this for chaining, while steps that can fail return a bool. Angles are in radians.
 */
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"

#include <utility>

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    m_Data[0] = 1.0f; m_Data[3] = 0.0f; m_Data[6] = 0.0f;
    m_Data[1] = 0.0f; m_Data[4] = 1.0f; m_Data[7] = 0.0f;
    m_Data[2] = 0.0f; m_Data[5] = 0.0f; m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& element : m_Data)
        element = 0.0f;
    return *this;
}

Matrix3x3f Matrix3x3f::Identity()
{
    Matrix3x3f m;
    m.SetIdentity();
    return m;
}

Matrix3x3f Matrix3x3f::FromMatrix4x4f(const Matrix4x4f& m)
{
    Matrix3x3f result;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            result.Get(row, column) = m.Get(row, column);
    return result;
}

Matrix3x3f Matrix3x3f::FromColumns(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    Matrix3x3f m;
    m.m_Data[0] = x.x; m.m_Data[1] = x.y; m.m_Data[2] = x.z;
    m.m_Data[3] = y.x; m.m_Data[4] = y.y; m.m_Data[5] = y.z;
    m.m_Data[6] = z.x; m.m_Data[7] = z.y; m.m_Data[8] = z.z;
    return m;
}

Matrix3x3f Matrix3x3f::FromThreeVectors(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Each vector lands in a row, so for orthonormal a, b and c this is the inverse of FromColumns
    // with the same arguments.
    Matrix3x3f m;
    m.m_Data[0] = a.x; m.m_Data[1] = b.x; m.m_Data[2] = c.x;
    m.m_Data[3] = a.y; m.m_Data[4] = b.y; m.m_Data[5] = c.y;
    m.m_Data[6] = a.z; m.m_Data[7] = b.z; m.m_Data[8] = c.z;
    return m;
}

Matrix3x3f Matrix3x3f::Diagonal(const Vector3f& v)
{
    Matrix3x3f m;
    m.SetZero();
    m.m_Data[0] = v.x;
    m.m_Data[4] = v.y;
    m.m_Data[8] = v.z;
    return m;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(m_Data[1], m_Data[3]);
    std::swap(m_Data[2], m_Data[6]);
    std::swap(m_Data[5], m_Data[7]);
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    // Copies of both operands keep m *= m correct.
    const Matrix3x3f a = *this;
    const Matrix3x3f b = other;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) +
                               a.Get(row, 2) * b.Get(2, column);
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m;
    // The identity supplies the fourth row and column, so the inverse of the enlarged matrix holds
    // the wanted 3x3 inverse in its upper-left corner.
    m.SetIdentity();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) = Get(row, column);

    // InvertGeneral accepts one matrix as both source and destination. On failure it leaves zeros,
    // which the copy below passes on without a test.
    bool success = Matrix4x4f::InvertGeneral(m, m);
    *this = FromMatrix4x4f(m);
    return success;
}

bool Matrix3x3f::MakeNormalMatrix()
{
    // diag(2, 1, 1) becomes diag(0.5, 1, 1), so a normal carried through the result can change
    // length.
    bool success = Invert();
    Transpose();
    return success;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    float s = std::sin(angle);
    float c = std::cos(angle);
    float g = 1.0f - c;

    float xy = axis.x * axis.y;
    float yz = axis.y * axis.z;
    float zx = axis.z * axis.x;
    float xs = axis.x * s;
    float ys = axis.y * s;
    float zs = axis.z * s;

    // c * I + g * axis * axis^T plus s times the cross-product matrix of the axis, which must be
    // unit length. A quarter turn about z has c = 0, s = 1, g = 1, so (1, 0) is 1 and (0, 1) is
    // -1: x turns onto y.
    Get(0, 0) = c + g * axis.x * axis.x;
    Get(1, 1) = c + g * axis.y * axis.y;
    Get(2, 2) = c + g * axis.z * axis.z;
    Get(0, 1) = g * xy - zs;
    Get(1, 0) = g * xy + zs;
    Get(0, 2) = g * zx + ys;
    Get(2, 0) = g * zx - ys;
    Get(1, 2) = g * yz - xs;
    Get(2, 1) = g * yz + xs;
    return *this;
}

// Möller and Hughes, "Efficiently Building a Matrix to Rotate One Vector to
// Another" (1999): no trigonometry, and well conditioned for nearly opposite
// vectors, which a cross-product axis is not.
Matrix3x3f& Matrix3x3f::MakeFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const double e = Dot(from, to);
    // Closer than about 0.08 degrees, v below would be almost zero and h would approach 0 / 0.
    if (e > 0.999999)
    {
        SetIdentity();
        return *this;
    }

    if (e < -0.999999)
    {
        // Any half turn about an axis perpendicular to from will do; build
        // the axis from the two components that are not both near zero.
        Vector3f left(0.0f, from.z, -from.y);
        if ((double)(left.y * left.y + left.z * left.z) < 1e-6)
            left = Vector3f(-from.z, 0.0f, from.x);
        // For from = (1, 0, 0) the first choice vanishes, left becomes (0, 0, 1) and the result is
        // diag(-1, 1, -1).
        left = Vector3f::Normalize(left);
        Vector3f up = Cross(left, from);

        // up * up^T - from * from^T - left * left^T
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                Get(row, column) = up[row] * up[column] - from[row] * from[column] - left[row] * left[column];
        return *this;
    }

    Vector3f v = Cross(from, to);
    // For unit vectors Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e). Turning x onto y gives e =
    // 0, v = (0, 0, 1) and h = 1.
    float h = (1.0f - (float)e) / Dot(v, v);
    float hvx = h * v.x;
    float hvz = h * v.z;
    float hvxy = hvx * v.y;
    float hvxz = hvx * v.z;
    float hvyz = hvz * v.y;

    float ef = (float)e;
    Get(0, 0) = ef + hvx * v.x;
    Get(0, 1) = hvxy - v.z;
    Get(0, 2) = hvxz + v.y;
    Get(1, 0) = hvxy + v.z;
    Get(1, 1) = ef + h * v.y * v.y;
    Get(1, 2) = hvyz - v.x;
    Get(2, 0) = hvxz - v.y;
    Get(2, 1) = hvyz + v.x;
    Get(2, 2) = ef + hvz * v.z;
    return *this;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out)
{
    float viewLength = Magnitude(view);
    if (viewLength < kNormalizeEpsilon)
        return false;
    Vector3f z = view / viewLength;

    Vector3f x = Cross(up, z);
    // This length is |up| times the sine of the angle between up and z, so a zero up fails here as
    // well.
    float xLength = Magnitude(x);
    if (xLength < kNormalizeEpsilon)
        return false;
    x /= xLength;

    Vector3f y = Cross(z, x);
    // z and x are unit and perpendicular, so y must be unit too; anything else
    // means the inputs were not finite.
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) < 1e-6f))
        return false;

    out = Matrix3x3f::FromColumns(x, y, z);
    return true;
}

// One turn is enough because asin and atan2 stay within [-pi, pi]. Values down to -0.0001 are
// kept, so rounding noise around zero does not jump to nearly 2 pi.
static float WrapEulerAngle(float angle)
{
    if (angle < -0.0001f)
        return angle + kTwoPI;
    if (angle > 6.2830853f)
        return angle - kTwoPI;
    return angle;
}

bool MatrixToEuler(const Matrix3x3f& matrix, Vector3f& euler)
{
    const float m12 = matrix.Get(1, 2);
    bool unique;
    if (m12 < 0.999f && m12 > -0.999f)
    {
        euler.x = std::asin(-m12);
        // Both arguments carry the factor cos(x), positive in this branch, so it cancels; z works
        // the same way.
        euler.y = std::atan2(matrix.Get(0, 2), matrix.Get(2, 2));
        euler.z = std::atan2(matrix.Get(1, 0), matrix.Get(1, 1));
        unique = true;
    }
    else if (m12 >= 0.999f)
    {
        // Gimbal lock: only y + z is defined, all of it goes to y.
        euler.x = -kPI * 0.5f;
        euler.y = std::atan2(-matrix.Get(0, 1), matrix.Get(0, 0));
        euler.z = 0.0f;
        unique = false;
    }
    else
    {
        euler.x = kPI * 0.5f;
        // At this pole only y - z is defined, and y takes all of it.
        euler.y = std::atan2(matrix.Get(0, 1), matrix.Get(0, 0));
        euler.z = 0.0f;
        unique = false;
    }

    euler.x = WrapEulerAngle(euler.x);
    euler.y = WrapEulerAngle(euler.y);
    euler.z = WrapEulerAngle(euler.z);
    return unique;
}
