#pragma once
// Rotation quaternion (x, y, z, w): vector part x, y, z. Rotations are unit
// quaternions; the identity is (0, 0, 0, 1).

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"

struct Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    Quaternionf& operator+=(const Quaternionf& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    Quaternionf& operator-=(const Quaternionf& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    Quaternionf& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }

    // Hamilton product a * b: rotating by the result rotates by b first, then a.
    static Quaternionf Multiply(const Quaternionf& a, const Quaternionf& b);
    // (-x, -y, -z, w): the inverse of a unit quaternion.
    static Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
    static float Magnitude(const Quaternionf& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }
    static Quaternionf Divide(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }
    void DivideInPlace(float s) { x /= s; y /= s; z /= s; w /= s; }
    // q / |q| with no guard: a zero quaternion gives non-finite components.
    static Quaternionf Normalize(const Quaternionf& q) { return Divide(q, Magnitude(q)); }
    // q / |q|, or the identity when |q| < 1e-5.
    static Quaternionf NormalizeOrIdentity(const Quaternionf& q);
    // Rot(q) * v through the matrix form.
    static Vector3f RotateVector(const Quaternionf& q, const Vector3f& v);

    // Rotation by angle radians about a unit axis.
    void SetAxisAngle(const Vector3f& axis, float angle);

    // Serialized as float children "x", "y", "z", "w".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    static const Quaternionf identity;
};

inline const Quaternionf Quaternionf::identity(0.0f, 0.0f, 0.0f, 1.0f);

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator-(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, -q.w); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return q * s; }
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b) { return Quaternionf::Multiply(a, b); }

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline Quaternionf Quaternionf::Multiply(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline Quaternionf Quaternionf::NormalizeOrIdentity(const Quaternionf& q)
{
    float magnitude = Magnitude(q);
    if (magnitude < kNormalizeEpsilon)
        return Quaternionf::identity;
    return Divide(q, magnitude);
}

inline Vector3f Quaternionf::RotateVector(const Quaternionf& q, const Vector3f& v)
{
    // The columns of Rot(q) applied directly, without building a matrix.
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

inline void Quaternionf::SetAxisAngle(const Vector3f& axis, float angle)
{
    float halfAngle = angle * 0.5f;
    float s = std::sin(halfAngle);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(halfAngle);
}

// Rotation by angle radians about any non-zero axis; an axis shorter than
// 1e-6 gives the identity.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);
// Axis and angle (radians) of a unit quaternion; an angle too small to carry
// a direction gives the x axis.
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f& axis, float& angle);

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m);

// Euler angles in radians; the rotation turns about z, then x, then y.
Quaternionf QuaternionFromEulerAngles(const Vector3f& euler);
Vector3f EulerAnglesFromQuaternion(const Quaternionf& q);

Quaternionf QuaternionFromRotationMatrix(const Matrix3x3f& m);
Quaternionf QuaternionFromMatrix4x4(const Matrix4x4f& m);

// The rotation that turns from onto to; the identity when either is shorter than 1e-5.
Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to);
// Rotation looking along forward with up as the approximate y axis. Returns
// false and leaves q untouched when no basis can be built.
bool QuaternionFromLookDirection(const Vector3f& forward, const Vector3f& up, Quaternionf& q);

// Shortest-arc spherical interpolation; t is not clamped and the result is
// not renormalised.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
// Shortest-arc linear blend, normalised; t is not clamped.
Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t);
