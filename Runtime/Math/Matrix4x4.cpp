/*
 * Builds, inverts and multiplies column-stored 4x4 matrices and applies them to points and
 * directions. Vectors are columns, so in a product the right-hand factor acts first. Single
 * products go through MultiplyMatrices4x4, which sorts out an output that is also an operand, and
 * then to a fast routine picked at compile time: SSE where available, otherwise the scalar
 * reference. Many builders fill the whole matrix first and then overwrite single entries, so their
 * order of steps matters. A failed inversion returns false and leaves the destination all zeros.
 */
#include "Runtime/Math/Matrix4x4.h"

#include <cstring>
#include <utility>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
// Both settings provide the same two _VFP functions, so callers need not know which one was built.
#define NIVEX_MATRIX_SSE 1
#else
#define NIVEX_MATRIX_SSE 0
#endif

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& element : m_Data)
        element = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MultiplyInPlace(const Matrix4x4f& other)
{
    // The output is also the left operand here, and other may even be *this: the callee copies the
    // right operand when it is the output.
    MultiplyMatrices4x4(this, &other, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Index 1 is (row 1, column 0) and index 4 is (row 0, column 1). Six such pairs are swapped,
    // and the diagonal 0, 5, 10, 15 stays.
    std::swap(m_Data[1], m_Data[4]);
    std::swap(m_Data[2], m_Data[8]);
    std::swap(m_Data[3], m_Data[12]);
    std::swap(m_Data[6], m_Data[9]);
    std::swap(m_Data[7], m_Data[13]);
    std::swap(m_Data[11], m_Data[14]);
    return *this;
}

bool Matrix4x4f::InvertGeneral(const Matrix4x4f& source, Matrix4x4f& destination)
{
    // Augmented matrix [source | identity], one row per array entry; the
    // source is read completely before destination is written.
    float rows[4][8];
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            rows[row][column] = source.Get(row, column);
            rows[row][column + 4] = row == column ? 1.0f : 0.0f;
        }
    }

    // Gauss-Jordan elimination: each pass turns one column of the left half into an identity
    // column. After four passes the left half is the identity and the right half is the inverse.
    for (int column = 0; column < 4; ++column)
    {
        // Partial pivoting: the largest remaining element keeps the
        // elimination stable.
        int pivotRow = column;
        for (int row = column + 1; row < 4; ++row)
        {
            if (std::fabs(rows[row][column]) > std::fabs(rows[pivotRow][column]))
                pivotRow = row;
        }
        // Only an exact zero counts as singular, so a nearly singular matrix is still inverted and
        // may give very large elements.
        if (rows[pivotRow][column] == 0.0f)
        {
            destination.SetZero();
            return false;
        }
        if (pivotRow != column)
        {
            // All eight entries move, because the right half must undergo the same row operations
            // as the left.
            for (int k = 0; k < 8; ++k)
                std::swap(rows[pivotRow][k], rows[column][k]);
        }

        // Taken out before the loop, which overwrites this very element with 1 when k reaches
        // column.
        const float pivot = rows[column][column];
        for (int k = 0; k < 8; ++k)
            rows[column][k] /= pivot;

        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed.
        for (int row = 0; row < 4; ++row)
        {
            if (row == column)
                continue;
            const float factor = rows[row][column];
            if (factor == 0.0f)
                continue;
            for (int k = 0; k < 8; ++k)
                rows[row][k] -= factor * rows[column][k];
        }
    }

    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            destination.Get(row, column) = rows[row][column + 4];
    return true;
}

// Inverts the 3x3 part by cofactors and derives the translation from it. The bottom row of source
// is never read and is taken to be 0, 0, 0, 1, so projections need InvertGeneral. The result is
// built in a local matrix, so destination may be source.
bool Matrix4x4f::InvertAffine(const Matrix4x4f& source, Matrix4x4f& destination)
{
    const float m00 = source.Get(0, 0), m01 = source.Get(0, 1), m02 = source.Get(0, 2);
    const float m10 = source.Get(1, 0), m11 = source.Get(1, 1), m12 = source.Get(1, 2);
    const float m20 = source.Get(2, 0), m21 = source.Get(2, 1), m22 = source.Get(2, 2);
    const Vector3f translation = source.GetTranslation();

    // Positive and negative products summed apart, then combined once, to
    // lose less precision to cancellation.
    float positive = 0.0f;
    float negative = 0.0f;
    const float products[6] = {m00 * m11 * m22, m10 * m21 * m02, m20 * m01 * m12,
                               -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12};
    for (float product : products)
    {
        if (product >= 0.0f)
            positive += product;
        else
            negative += product;
    }
    const float det = positive + negative;

    // Squaring drops the sign, which makes the limit about 3e-13 on |det|. It depends on scale: a
    // uniform scale of 1e-4 has det 1e-12 and passes, while 1e-5 has det 1e-15 and is rejected.
    if ((double)det * (double)det < 1e-25)
    {
        destination.SetZero();
        return false;
    }

    Matrix4x4f inverse;
    // Transposed cofactors divided by the determinant.
    inverse.Get(0, 0) = (m11 * m22 - m21 * m12) / det;
    inverse.Get(0, 1) = -(m01 * m22 - m21 * m02) / det;
    inverse.Get(0, 2) = (m01 * m12 - m11 * m02) / det;
    inverse.Get(1, 0) = -(m10 * m22 - m20 * m12) / det;
    inverse.Get(1, 1) = (m00 * m22 - m20 * m02) / det;
    inverse.Get(1, 2) = -(m00 * m12 - m10 * m02) / det;
    inverse.Get(2, 0) = (m10 * m21 - m20 * m11) / det;
    inverse.Get(2, 1) = -(m00 * m21 - m20 * m01) / det;
    inverse.Get(2, 2) = (m00 * m11 - m10 * m01) / det;
    inverse.Get(3, 0) = 0.0f;
    inverse.Get(3, 1) = 0.0f;
    inverse.Get(3, 2) = 0.0f;
    inverse.Get(3, 3) = 1.0f;
    // Undoing p' = M * p + t gives p = M^-1 * p' - M^-1 * t, so the 3x3 part has to be filled in
    // before this. A scale of 2 with translation (6, 0, 0) inverts to a scale of 0.5 with
    // translation (-3, 0, 0).
    inverse.SetTranslation(-inverse.MultiplyVector3(translation));

    destination = inverse;
    return true;
}

bool Matrix4x4f::IsIdentity(const Matrix4x4f& m, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        // Negated so that a NaN element counts as different. The comparison is strict, so an
        // epsilon of 0 rejects even an exact identity.
        if (!(std::fabs(m.m_Data[i] - identity.m_Data[i]) < epsilon))
            return false;
    }
    return true;
}

// The tolerance is absolute and the same for all elements, so large translations are held to the
// same epsilon as rotation entries.
bool Matrix4x4f::ApproximatelyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < epsilon))
            return false;
    }
    return true;
}

Matrix4x4f& Matrix4x4f::MakeTranslation(const Vector3f& translation)
{
    SetIdentity();
    SetTranslation(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeRotationTranslation(const Vector3f& position, const Quaternionf& rotation)
{
    // Nothing else here sets the elements outside the translation, so this call has to come first
    // and supply them.
    QuaternionToMatrix4x4(rotation, *this);
    SetTranslation(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    QuaternionToMatrix4x4(rotation, *this);
    for (int row = 0; row < 3; ++row)
    {
        // Scaling the columns multiplies by the scale on the right: a point is scaled, then
        // rotated, then moved. A scale of (2, 1, 1) doubles only column 0, the image of the x
        // axis.
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    SetTranslation(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeInverseRotationTranslation(const Vector3f& position, const Quaternionf& rotation)
{
    // The inverse of "rotate, then move" is "move back, then rotate back". The conjugate equals
    // the inverse rotation only for a unit quaternion. The next line multiplies by the rotation
    // just written, so the two cannot be exchanged.
    QuaternionToMatrix4x4(Quaternionf::Conjugate(rotation), *this);
    SetTranslation(MultiplyVector3(-position));
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeFromAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    for (int column = 0; column < 3; ++column)
    {
        // The axes become rows, so multiplying a vector yields its dot product with each axis. For
        // orthonormal axes this is the inverse of the matrix that has them as columns.
        Get(0, column) = x[column];
        Get(1, column) = y[column];
        Get(2, column) = z[column];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetIdentity();
    const float width = right - left;
    const float height = top - bottom;
    const float depth = zFar - zNear;
    // Maps each range onto [-1, 1], with the view along -z: z = -zNear goes to -1 and z = -zFar to
    // 1. Left 0 and right 800 give a factor of 0.0025 and an offset of -1. Width, height and depth
    // must not be zero.
    Get(0, 0) = 2.0f / width;
    Get(0, 3) = -(right + left) / width;
    Get(1, 1) = 2.0f / height;
    Get(1, 3) = -(top + bottom) / height;
    Get(2, 2) = -2.0f / depth;
    Get(2, 3) = -(zFar + zNear) / depth;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakePerspective(float fovy, float aspect, float zNear, float zFar)
{
    // fovy is the full vertical angle in degrees; 90 gives a cotangent of 1.
    const float cotangent = 1.0f / std::tan(Deg2Rad(fovy * 0.5f));
    SetZero();
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zFar + zNear) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    // Makes w equal to -z, so dividing by w shrinks distant points. With zNear 1 and zFar 3 the
    // depth terms are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakePerspectiveFromFocal(float focal, float zNear, float zFar)
{
    SetZero();
    // The same factor on both axes means an aspect of 1; focal stands where MakePerspective uses
    // the cotangent of the half angle.
    Get(0, 0) = focal;
    Get(1, 1) = focal;
    Get(2, 2) = (zFar + zNear) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

bool Matrix4x4f::ProjectPoint(const Matrix4x4f& m, const Vector3f& p, Vector3f& out)
{
    const Vector3f projected = m.MultiplyPoint3(p);
    const float w = m.m_Data[3] * p.x + m.m_Data[7] * p.y + m.m_Data[11] * p.z + m.m_Data[15];
    // Rejects a w near zero and also NaN. A negative w passes, so a point behind the viewer of a
    // perspective matrix still returns true.
    if (!(std::fabs(w) > 1e-7f))
    {
        out = Vector3f::zero;
        return false;
    }
    out = projected / w;
    return true;
}

void Matrix4x4f::TransformPointArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    // Element i depends on in[i] alone, so in and out may be the same array, but an out shifted
    // forward into in would overwrite input still to be read. No division by w takes place.
    for (size_t i = 0; i < count; ++i)
        out[i] = m.MultiplyPoint3(in[i]);
}

void Matrix4x4f::TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    for (int row = 0; row < 4; ++row)
        Get(row, 3) += Get(row, 0) * v.x + Get(row, 1) * v.y + Get(row, 2) * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& v)
{
    // this = this * scale, so column 3, the translation, keeps its value.
    for (int row = 0; row < 4; ++row)
    {
        Get(row, 0) *= v.x;
        Get(row, 1) *= v.y;
        Get(row, 2) *= v.z;
    }
    return *this;
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    // The fast routine promises only that out may be a; copy b when it is the
    // output as well.
    if (out == b)
    {
        const Matrix4x4f right = *b;
        MultiplyMatrices4x4_VFP(a, &right, out);
        return;
    }
    MultiplyMatrices4x4_VFP(a, b, out);
}

// out[i] = base * a[i] * b[i], with b[i] acting first. base is read again for each element and so
// must not lie inside out.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f baseTimesA;
        MultiplyMatrices4x4_VFP(base, &a[i], &baseTimesA);
        MultiplyMatrices4x4_VFP(&baseTimesA, &b[i], &out[i]);
    }
}

void MultiplyMatrices4x4_Reference(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    // Built in a temporary so that out may alias either operand.
    float result[16];
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            // Row 1, column 2 is stored at index 9 and sums a[1] * b[8], a[5] * b[9], a[9] * b[10]
            // and a[13] * b[11].
            result[row + column * 4] = a->m_Data[row] * b->m_Data[column * 4] +
                                       a->m_Data[row + 4] * b->m_Data[column * 4 + 1] +
                                       a->m_Data[row + 8] * b->m_Data[column * 4 + 2] +
                                       a->m_Data[row + 12] * b->m_Data[column * 4 + 3];
        }
    }
    std::memcpy(out->m_Data, result, sizeof(result));
}

#if NIVEX_MATRIX_SSE

// Column c of the product is a's four columns weighted by the four elements
// of b's column c. Both matrices are loaded into registers before anything is
// stored, so the output may alias either operand without a temporary.
static inline void MultiplyMatrices4x4SSE(const float* a, const float* b, float* out)
{
    // Unaligned loads, so the matrices need no 16-byte alignment.
    const __m128 a0 = _mm_loadu_ps(a);
    const __m128 a1 = _mm_loadu_ps(a + 4);
    const __m128 a2 = _mm_loadu_ps(a + 8);
    const __m128 a3 = _mm_loadu_ps(a + 12);
    const __m128 b0 = _mm_loadu_ps(b);
    const __m128 b1 = _mm_loadu_ps(b + 4);
    const __m128 b2 = _mm_loadu_ps(b + 8);
    const __m128 b3 = _mm_loadu_ps(b + 12);

// Each shuffle copies one element of bc into all four lanes, to weight a whole column of a.
#define NIVEX_PRODUCT_COLUMN(bc)                                                                             \
    _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, _mm_shuffle_ps(bc, bc, _MM_SHUFFLE(0, 0, 0, 0))),       \
                                     _mm_mul_ps(a1, _mm_shuffle_ps(bc, bc, _MM_SHUFFLE(1, 1, 1, 1)))),      \
                          _mm_mul_ps(a2, _mm_shuffle_ps(bc, bc, _MM_SHUFFLE(2, 2, 2, 2)))),                 \
               _mm_mul_ps(a3, _mm_shuffle_ps(bc, bc, _MM_SHUFFLE(3, 3, 3, 3))))

    const __m128 r0 = NIVEX_PRODUCT_COLUMN(b0);
    const __m128 r1 = NIVEX_PRODUCT_COLUMN(b1);
    const __m128 r2 = NIVEX_PRODUCT_COLUMN(b2);
    const __m128 r3 = NIVEX_PRODUCT_COLUMN(b3);
#undef NIVEX_PRODUCT_COLUMN

    _mm_storeu_ps(out, r0);
    _mm_storeu_ps(out + 4, r1);
    _mm_storeu_ps(out + 8, r2);
    _mm_storeu_ps(out + 12, r3);
}

void MultiplyMatrices4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyMatrices4x4SSE(a->m_Data, b->m_Data, out->m_Data);
}

void MultiplyMatrixArray4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    // Each product loads its operands before storing, so out may be the same array as a or b; an
    // overlap at an offset would feed results into later products.
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4SSE(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

#else

void MultiplyMatrices4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    // The reference version builds its result in a temporary, so it also meets the rule that out
    // may be a.
    MultiplyMatrices4x4_Reference(a, b, out);
}

void MultiplyMatrixArray4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4_Reference(&a[i], &b[i], &out[i]);
}

#endif
