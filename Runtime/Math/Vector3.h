#pragma once
// Three-component float vector: positions, directions, scales and Euler angles.

#include "Runtime/Math/FloatConversion.h"

struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    // Divides x, y and z by s; used to normalise once the length is known.
    void DivideInPlace(float s) { x /= s; y /= s; z /= s; }
    static Vector3f DivideByScalar(const Vector3f& v, float s) { return Vector3f(v.x / s, v.y / s, v.z / s); }

    // v / |v| with no guard: a zero vector gives non-finite components.
    static Vector3f Normalize(const Vector3f& v);
    // v / |v|, or the zero vector when |v| <= 1e-5.
    static Vector3f NormalizeOrZero(const Vector3f& v);
    // SafeReciprocal of each component (zero scale axes invert to 0).
    static Vector3f SafeInverse(const Vector3f& v);

    static Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t);
    static Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance);
    static Vector3f Slerp(const Vector3f& from, const Vector3f& to, float t);
    static Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                                  float maxMagnitudeDelta);

    // Makes a unit length and b a unit vector perpendicular to it, falling back
    // to a fixed axis when an input is too short to give a direction.
    static void OrthoNormalize(Vector3f* a, Vector3f* b);
    static void OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c);

    // Serialized as float children "x", "y", "z".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    static const Vector3f infinity;
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

inline const Vector3f Vector3f::infinity(kInfinity, kInfinity, kInfinity);
inline const Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
inline const Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
inline const Vector3f Vector3f::xAxis(1.0f, 0.0f, 0.0f);
inline const Vector3f Vector3f::yAxis(0.0f, 1.0f, 0.0f);
inline const Vector3f Vector3f::zAxis(0.0f, 0.0f, 1.0f);

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator-(const Vector3f& v) { return Vector3f(-v.x, -v.y, -v.z); }
inline Vector3f operator*(const Vector3f& v, float s) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator*(float s, const Vector3f& v) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator/(const Vector3f& v, float s) { return Vector3f(v.x / s, v.y / s, v.z / s); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }

inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Component-wise product (applying a scale to a point).
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }

inline Vector3f Vector3f::Normalize(const Vector3f& v) { return v / Magnitude(v); }

inline Vector3f Vector3f::NormalizeOrZero(const Vector3f& v)
{
    float length = Magnitude(v);
    return length > kNormalizeEpsilon ? v / length : Vector3f::zero;
}

// v times the inverse square root of v . v; the zero vector stays zero (the
// particle code and the mesh's normals; no epsilon, unlike NormalizeOrZero).
inline Vector3f NormalizeSafe(const Vector3f& v)
{
    const float sqrLength = Dot(v, v);
    return sqrLength != 0.0f ? v * (1.0f / std::sqrt(sqrLength)) : Vector3f::zero;
}

inline Vector3f Vector3f::SafeInverse(const Vector3f& v)
{
    return Vector3f(SafeReciprocal(v.x), SafeReciprocal(v.y), SafeReciprocal(v.z));
}

inline Vector3f Vector3f::Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return (1.0f - t) * a + t * b;
}

// A unit vector perpendicular to the unit vector n. The larger of the two
// candidate planes is used so the result never degenerates for a unit input.
Vector3f OrthoNormalVectorFast(const Vector3f& n);
