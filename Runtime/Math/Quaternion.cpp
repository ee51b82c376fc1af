/*
 * Converts rotations between quaternions, axis and angle, Euler angles and matrices, and
 * interpolates between two quaternions. The 3x3 matrix is the common middle form: the 4x4
 * conversions, Euler extraction, from-to and look rotations all pass through it, and
 * QuaternionFromRotationMatrix turns it back into a normalised quaternion. The functions keep no
 * state and take unit quaternions as given without checking.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix4x4.h"

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    float length = Magnitude(axis);
    // Written as a negated comparison so that a NaN length also returns the identity.
    if (!(length > 1e-6f))
        return Quaternionf::identity;

    float halfAngle = angle * 0.5f;
    // Dividing by the length here normalises the axis and applies the sine in one step.
    Vector3f v = axis * (std::sin(halfAngle) / length);
    return Quaternionf(v.x, v.y, v.z, std::cos(halfAngle));
}

void QuaternionToAxisAngle(const Quaternionf& q, Vector3f& axis, float& angle)
{
    // Rounding can push w of a normalised quaternion just past 1, where acos
    // is not defined; clamp so the identity yields angle 0, not NaN.
    float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
    // The result lies in [0, 2 pi]; a negative w gives more than half a turn, so w = -0.5 yields
    // about 4.19 radians.
    angle = 2.0f * std::acos(w);

    // The negated identity (w = -1) is a full turn with no axis either.
    float sinHalfAngle = std::sqrt(1.0f - w * w);
    if (std::fabs(angle) < 1e-6f || sinHalfAngle < 1e-6f)
    {
        axis = Vector3f::xAxis;
        return;
    }
    axis = Vector3f(q.x, q.y, q.z) / sinHalfAngle;
}

// Expands the unit quaternion into matrix elements using doubled products. A q that is not of unit
// length gives a matrix that is not a pure rotation.
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(q, rotation);
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) = rotation.Get(row, column);
        // Clears the bottom row and the translation column in the same pass; the corner element is
        // set after the loop.
        m.Get(3, column) = 0.0f;
        m.Get(column, 3) = 0.0f;
    }
    m.Get(3, 3) = 1.0f;
}

Quaternionf QuaternionFromEulerAngles(const Vector3f& euler)
{
    Quaternionf qx(std::sin(euler.x * 0.5f), 0.0f, 0.0f, std::cos(euler.x * 0.5f));
    Quaternionf qy(0.0f, std::sin(euler.y * 0.5f), 0.0f, std::cos(euler.y * 0.5f));
    Quaternionf qz(0.0f, 0.0f, std::sin(euler.z * 0.5f), std::cos(euler.z * 0.5f));
    // qz acts first on a vector, qy last.
    return Quaternionf::Multiply(Quaternionf::Multiply(qy, qx), qz);
}

Vector3f EulerAnglesFromQuaternion(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

// Uses the diagonal to find one component by square root, then gets the others from sums or
// differences of mirrored off-diagonal elements, which avoids ambiguous signs.
Quaternionf QuaternionFromRotationMatrix(const Matrix3x3f& m)
{
    Quaternionf q;
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a rotation the trace is 4w^2 - 1, so s is 2w. A quarter turn about z has trace 1: s
        // = 1.414, w = 0.707, and z = (1 - -1) * 0.354 = 0.707.
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Start from the largest diagonal element so that s stays well away
        // from zero.
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // i, j, k run in cyclic order, which the sign of the w difference below relies on.
        int j = (i + 1) % 3;
        int k = (j + 1) % 3;

        // Here s is twice component i. A half turn about x has diagonal (1, -1, -1), so s = 2, x =
        // 1 and w = 0.
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        float v[3];
        v[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        v[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        v[k] = (m.Get(k, i) + m.Get(i, k)) * s;
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
    }
    // Removes the length error left by rounding or by a slightly non-orthogonal matrix.
    return Quaternionf::Normalize(q);
}

Quaternionf QuaternionFromMatrix4x4(const Matrix4x4f& m)
{
    return QuaternionFromRotationMatrix(Matrix3x3f::FromMatrix4x4f(m));
}

Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    // Checked before the divisions below, which would otherwise blow up on a zero vector.
    if (fromLength < kNormalizeEpsilon || toLength < kNormalizeEpsilon)
        return Quaternionf::identity;

    Matrix3x3f m;
    m.MakeFromToRotation(from / fromLength, to / toLength);
    return QuaternionFromRotationMatrix(m);
}

bool QuaternionFromLookDirection(const Vector3f& forward, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    q = QuaternionFromRotationMatrix(m);
    return true;
}

// Weights both ends by sines of their share of the angle between them. Nearby inputs go to Lerp
// with the original b, since Lerp makes the sign choice itself.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    // q and -q are the same rotation: turn the shorter way.
    float d = Dot(a, b);
    Quaternionf target = b;
    if (d < 0.0f)
    {
        target = -b;
        d = -d;
    }

    // Close quaternions: sin(theta) is too small to divide by.
    if (d >= 0.95f)
        return Lerp(a, b, t);

    // d is now in [0, 0.95) for unit inputs, so acos is defined and sinTheta stays above about
    // 0.31.
    float theta = std::acos(d);
    float sinTheta = std::sin(theta);
    float weightA = std::sin((1.0f - t) * theta);
    float weightB = std::sin(t * theta);
    return Quaternionf::Divide(weightA * a + weightB * target, sinTheta);
}

Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf result;
    if (Dot(a, b) < 0.0f)
        result = a + (-b - a) * t;
    else
        result = a + (b - a) * t;
    // A straight blend cuts inside the unit sphere; for perpendicular inputs at t = 0.5 its length
    // is only 0.707.
    return Quaternionf::Normalize(result);
}
