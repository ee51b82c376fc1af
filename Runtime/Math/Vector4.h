/*
 * Plain four-float arithmetic in which w is treated exactly like x, y and z: nothing here divides
 * by w or keeps it at 1.
 */
#pragma once
// Four-component float vector (homogeneous points, planes, packed parameters).

#include "Runtime/Math/FloatConversion.h"

struct Vector4f
{
    // Keep these four adjacent and in this order: operator[] counts from x, so index 2 is z.
    float x, y, z, w;

    constexpr Vector4f() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    // The index is not checked; it must be 0 to 3.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector4f& operator+=(const Vector4f& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    Vector4f& operator-=(const Vector4f& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    Vector4f& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }

    // Exact comparison without tolerance: 0 equals -0, and a vector holding a NaN is unequal even
    // to itself.
    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }

    // Serialized as float children "x", "y", "z", "w".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

inline Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
// Flips w too, so (1, 2, 3, 1) becomes (-1, -2, -3, -1).
inline Vector4f operator-(const Vector4f& v) { return Vector4f(-v.x, -v.y, -v.z, -v.w); }
inline Vector4f operator*(const Vector4f& v, float s) { return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s); }
inline Vector4f operator*(float s, const Vector4f& v) { return v * s; }

// For plane (0, 1, 0, -2) and point (5, 3, 7, 1) this gives 3 - 2 = 1, the height above y = 2.
inline float Dot(const Vector4f& a, const Vector4f& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
