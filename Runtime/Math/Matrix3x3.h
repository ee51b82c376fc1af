#pragma once
// 3x3 float matrix, stored by column: element (row r, column c) is m_Data[r + 3c].
// Vectors are columns, so M * v transforms v. Not serialized.

#include "Runtime/Math/Vector3.h"

struct Matrix4x4f;

struct Matrix3x3f
{
    // Left uninitialised by default so arrays of matrices cost nothing to make;
    // call SetIdentity or one of the builders before use.
    float m_Data[9];

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();

    static Matrix3x3f Identity();
    // The upper-left 3x3 of a 4x4 matrix.
    static Matrix3x3f FromMatrix4x4f(const Matrix4x4f& m);
    // Matrix whose columns are x, y and z.
    static Matrix3x3f FromColumns(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Matrix whose rows are a, b and c (stored elements a.x, b.x, c.x, a.y, ...).
    static Matrix3x3f FromThreeVectors(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    static Matrix3x3f Diagonal(const Vector3f& v);

    Vector3f GetColumn(int column) const
    {
        return Vector3f(m_Data[column * 3], m_Data[column * 3 + 1], m_Data[column * 3 + 2]);
    }

    Matrix3x3f& Transpose();
    // this = this * other
    Matrix3x3f& operator*=(const Matrix3x3f& other);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }

    // Inverts through the general 4x4 inverse. A singular matrix becomes all
    // zeros and false is returned.
    bool Invert();
    // The inverse transpose, for carrying normals through a non-uniform scale.
    bool MakeNormalMatrix();

    // Rotation by angle radians about the unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // The rotation that turns the unit vector from onto the unit vector to.
    Matrix3x3f& MakeFromToRotation(const Vector3f& from, const Vector3f& to);
};

inline Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result = a;
    result *= b;
    return result;
}

// Rotation whose z axis looks along view with y as close to up as possible.
// Returns false, leaving out untouched, when view is too short or parallel to up.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out);

// Euler angles (radians, each wrapped into [0, 2 pi)) of a rotation that turns
// about z, then x, then y. Returns false near the poles (|m12| >= 0.999), where
// the z angle is folded into y and set to 0.
bool MatrixToEuler(const Matrix3x3f& matrix, Vector3f& euler);
