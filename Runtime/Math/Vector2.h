/*
 * Value type for 2D float arithmetic: the compound operators change a vector in place, the free
 * ones return a new vector, and both lengths are built on Dot.
 */
#pragma once
// Two-component float vector (texture coordinates, screen positions).

#include "Runtime/Math/FloatConversion.h"

struct Vector2f
{
    // Keep y directly after x: operator[] counts floats from the address of x, so 0 gives x, 1
    // gives y, and i must be one of these.
    float x, y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }

    // Exact comparison without tolerance: 0 equals -0, and a vector holding a NaN differs even
    // from itself.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    // Serialized as float children "x", "y".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }

    static const Vector2f infinity;
    static const Vector2f zero;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

// Defined out here because Vector2f is still incomplete inside its own body; inline lets every
// including source share one definition.
inline const Vector2f Vector2f::infinity(kInfinity, kInfinity);
inline const Vector2f Vector2f::zero(0.0f, 0.0f);
inline const Vector2f Vector2f::xAxis(1.0f, 0.0f);
inline const Vector2f Vector2f::yAxis(0.0f, 1.0f);

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator-(const Vector2f& v) { return Vector2f(-v.x, -v.y); }
inline Vector2f operator*(const Vector2f& v, float s) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator*(float s, const Vector2f& v) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator/(const Vector2f& v, float s) { return Vector2f(v.x / s, v.y / s); }

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
// (3, 4) gives sqrt(9 + 16) = 5; to compare lengths, SqrMagnitude (25) avoids the root.
inline float Magnitude(const Vector2f& v) { return std::sqrt(Dot(v, v)); }
