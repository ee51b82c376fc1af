#pragma once
// 4x4 float matrix, stored by column: element (row r, column c) is
// m_Data[r + 4c], the translation is in elements 12, 13 and 14. Vectors are
// columns, so M * v transforms v and A * B applies B first.

#include <cstddef>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct Matrix4x4f
{
    // Left uninitialised by default so arrays of matrices cost nothing to make;
    // call SetIdentity or one of the builders before use.
    float m_Data[16];

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    Vector3f GetTranslation() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetTranslation(const Vector3f& t) { m_Data[12] = t.x; m_Data[13] = t.y; m_Data[14] = t.z; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();

    // this = this * other
    Matrix4x4f& MultiplyInPlace(const Matrix4x4f& other);
    Matrix4x4f& Transpose();

    // General inverse by Gauss-Jordan elimination with partial pivoting. An
    // exactly zero pivot (singular matrix) makes destination all zeros and
    // returns false. source and destination may be the same matrix.
    static bool InvertGeneral(const Matrix4x4f& source, Matrix4x4f& destination);
    // Inverse of a matrix whose last row is (0, 0, 0, 1). A determinant whose
    // square is below 1e-25 makes destination all zeros and returns false.
    // source and destination may be the same matrix.
    static bool InvertAffine(const Matrix4x4f& source, Matrix4x4f& destination);

    // Every element within epsilon (strictly) of the identity's.
    static bool IsIdentity(const Matrix4x4f& m, float epsilon);
    static bool ApproximatelyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

    Matrix4x4f& MakeTranslation(const Vector3f& translation);
    Matrix4x4f& MakeScale(const Vector3f& scale);
    Matrix4x4f& MakeRotationTranslation(const Vector3f& position, const Quaternionf& rotation);
    // Translation * Rotation * Scale.
    Matrix4x4f& MakeTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // The inverse of MakeRotationTranslation, built directly.
    Matrix4x4f& MakeInverseRotationTranslation(const Vector3f& position, const Quaternionf& rotation);
    // Rows 0, 1 and 2 are x, y and z; no translation.
    Matrix4x4f& MakeFromAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Projections for a right-handed view space looking down -z, into
    // clip space with z in [-1, 1].
    Matrix4x4f& MakeOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // fovy is the full vertical field of view in degrees.
    Matrix4x4f& MakePerspective(float fovy, float aspect, float zNear, float zFar);
    Matrix4x4f& MakePerspectiveFromFocal(float focal, float zNear, float zFar);

    // M * (p, 1) without the projective divide.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // Upper-left 3x3 * v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    // M * (p, 1) divided by its w. When |w| <= 1e-7 out is the zero vector
    // and false is returned.
    static bool ProjectPoint(const Matrix4x4f& m, const Vector3f& p, Vector3f& out);

    // out[i] = M * (in[i], 1) and the upper-left 3x3 * in[i]; in and out may
    // be the same array.
    static void TransformPointArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
    static void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);

    // this = this * Translation(v)
    Matrix4x4f& Translate(const Vector3f& v);
    // this = this * Scale(v)
    Matrix4x4f& Scale(const Vector3f& v);

    // Serialized as sixteen floats "e<row><column>", row by row.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kFieldNames[4][4] = {{"e00", "e01", "e02", "e03"},
                                                      {"e10", "e11", "e12", "e13"},
                                                      {"e20", "e21", "e22", "e23"},
                                                      {"e30", "e31", "e32", "e33"}};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kFieldNames[row][column]);
    }

    static const Matrix4x4f identity;
};

inline const Matrix4x4f Matrix4x4f::identity = {
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

inline void CopyMatrix4x4f(const Matrix4x4f& source, Matrix4x4f& destination)
{
    destination = source;
}

// out = a * b. Any of the three may be the same matrix.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);

// out[i] = (base * a[i]) * b[i], for skinning with a common root matrix.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count);

// The engine's 4x4 product, out = a * b; every matrix product goes through it.
// Contract for callers: out may be the same matrix as a but must not overlap b.
// (This implementation reads both operands completely before writing, so an
// overlap with b still gives the right product, but callers must not rely on it.)
void MultiplyMatrices4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);

// out[i] = a[i] * b[i] for count consecutive matrices; count 0 writes nothing.
void MultiplyMatrixArray4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);

// Plain scalar form of the product, with the same summation order as the
// vector routine; kept as the reference that tests and benchmarks compare
// MultiplyMatrices4x4_VFP against. Same aliasing guarantees.
void MultiplyMatrices4x4_Reference(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
