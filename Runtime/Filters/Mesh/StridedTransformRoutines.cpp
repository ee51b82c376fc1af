/*
 * Runs interleaved vertices through one matrix in a single loop template and stamps out eighteen
 * named functions from it. The normal and tangent flags and the word count are template arguments,
 * so their branches are settled at compile time. The vertex, copy and tangent cursors step by the
 * same stride, while the write cursor moves by what was just written, which packs the output. The
 * table at the end must keep the order that GetStridedTransformRoutine computes: family times six
 * plus word count.
 */
#include "Runtime/Filters/Mesh/StridedTransformRoutines.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The matrix's columns, loaded once per call.
struct Columns
{
#if defined(__SSE2__)
    // Unaligned loads, so the matrix needs no 16-byte alignment. Column k starts at float 4k.
    explicit Columns(const float* m)
        : c0(_mm_loadu_ps(m)), c1(_mm_loadu_ps(m + 4)), c2(_mm_loadu_ps(m + 8)), c3(_mm_loadu_ps(m + 12))
    {
    }
    // ((c0 x + c1 y) + c2 z) [+ c3]: the channel loop's order, so that both
    // give the same bits.
    template <bool kPoint>
    void Multiply(const uint8_t* in, uint8_t* out) const
    {
        // Exactly twelve bytes are read, through memcpy: the source may have any alignment, and a
        // fourth float could lie past the end of the last vertex.
        float xyz[3];
        std::memcpy(xyz, in, sizeof(xyz));
        __m128 r = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(xyz[0])), _mm_mul_ps(c1, _mm_set1_ps(xyz[1])));
        r = _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(xyz[2])));
        if (kPoint)
            r = _mm_add_ps(r, c3);
        // The register holds four lanes but the result is three floats. Stored straight to out,
        // the fourth would spill four bytes, past the buffer when this result ends the last
        // vertex.
        float result[4];
        _mm_storeu_ps(result, r);
        std::memcpy(out, result, 12);
    }
    __m128 c0, c1, c2, c3;
#else
    explicit Columns(const float* m) : m(m) {}
    template <bool kPoint>
    void Multiply(const uint8_t* in, uint8_t* out) const
    {
        float xyz[3], result[3];
        std::memcpy(xyz, in, sizeof(xyz));
        for (int r = 0; r < 3; ++r)
        {
            float v = m[r] * xyz[0] + m[4 + r] * xyz[1];
            v = v + m[8 + r] * xyz[2];
            result[r] = kPoint ? v + m[12 + r] : v;
        }
        std::memcpy(out, result, sizeof(result));
    }
    // Only the pointer is kept, so the matrix must stay alive and unchanged while this object is
    // in use.
    const float* m;
#endif
};

const int kPrefetchBytes = 512;

// Bytes written per vertex are 12 for the position, 12 for a normal, 4 * kWords copied and 16 for
// a tangent. XYZNT with three words gives 12 + 12 + 12 + 16 = 52 bytes, or 13 words.
template <bool kNormals, bool kTangents, int kWords>
void TransformStrided(const void* inBegin, const void* inEnd, const void* copySource, const Matrix4x4f* matrix,
                      void* output, int stride, const void* tangentSource)
{
    const Columns columns(matrix->m_Data);
    const uint8_t* in = static_cast<const uint8_t*>(inBegin);
    const uint8_t* const end = static_cast<const uint8_t*>(inEnd);
    const uint8_t* copy = static_cast<const uint8_t*>(copySource);
    const uint8_t* tangent = static_cast<const uint8_t*>(tangentSource);
    uint8_t* out = static_cast<uint8_t*>(output);
    // The end test follows the work, so an empty range would still process one vertex. With stride
    // 32 and three vertices the cursor goes 32, 64, 96 and stops.
    do
    {
        // With a 32-byte stride this is 16 vertices ahead. Near the end the address lies past the
        // source, which is harmless because a prefetch is only a hint.
        __builtin_prefetch(in + kPrefetchBytes);
        columns.Multiply<true>(in, out);
        out += 12;
        if (kNormals)
        {
            columns.Multiply<false>(in + 12, out);
            out += 12;
        }
        // With zero words the copy source is not touched and may be null.
        if (kWords > 0)
        {
            std::memcpy(out, copy, size_t(kWords) * 4);
            out += kWords * 4;
            copy += stride;
        }
        if (kTangents)
        {
            columns.Multiply<false>(tangent, out);
            // The handedness passes through.
            std::memcpy(out + 12, tangent + 12, 4);
            out += 16;
            tangent += stride;
        }
        in += stride;
    } while (in < end);
}
} // namespace

// words is pasted into the function name and also passed as kWords, so it must be a literal digit.
#define NIVEX_DEFINE_STRIDED_TRANSFORM(family, normals, tangents, words)                                       \
    extern "C" void s_TransformVertices_Strided_##family##_##words##_VFP(                                    \
        const void* inBegin, const void* inEnd, const void* copySource, const Matrix4x4f* matrix, void* output, \
        int stride, const void* tangentSource)                                                                \
    {                                                                                                         \
        TransformStrided<normals, tangents, words>(inBegin, inEnd, copySource, matrix, output, stride,        \
                                                   tangentSource);                                            \
    }
#define NIVEX_DEFINE_STRIDED_FAMILY(family, normals, tangents)                                                 \
    NIVEX_DEFINE_STRIDED_TRANSFORM(family, normals, tangents, 0)                                              \
    NIVEX_DEFINE_STRIDED_TRANSFORM(family, normals, tangents, 1)                                              \
    NIVEX_DEFINE_STRIDED_TRANSFORM(family, normals, tangents, 2)                                              \
    NIVEX_DEFINE_STRIDED_TRANSFORM(family, normals, tangents, 3)                                              \
    NIVEX_DEFINE_STRIDED_TRANSFORM(family, normals, tangents, 4)                                              \
    NIVEX_DEFINE_STRIDED_TRANSFORM(family, normals, tangents, 5)

NIVEX_DEFINE_STRIDED_FAMILY(XYZNT, true, true)
NIVEX_DEFINE_STRIDED_FAMILY(XYZN, true, false)
NIVEX_DEFINE_STRIDED_FAMILY(XYZ, false, false)

#undef NIVEX_DEFINE_STRIDED_FAMILY
#undef NIVEX_DEFINE_STRIDED_TRANSFORM

const StridedTransformRoutine kStridedTransformRoutines[18] = {
    s_TransformVertices_Strided_XYZNT_0_VFP, s_TransformVertices_Strided_XYZNT_1_VFP,
    s_TransformVertices_Strided_XYZNT_2_VFP, s_TransformVertices_Strided_XYZNT_3_VFP,
    s_TransformVertices_Strided_XYZNT_4_VFP, s_TransformVertices_Strided_XYZNT_5_VFP,
    s_TransformVertices_Strided_XYZN_0_VFP,  s_TransformVertices_Strided_XYZN_1_VFP,
    s_TransformVertices_Strided_XYZN_2_VFP,  s_TransformVertices_Strided_XYZN_3_VFP,
    s_TransformVertices_Strided_XYZN_4_VFP,  s_TransformVertices_Strided_XYZN_5_VFP,
    s_TransformVertices_Strided_XYZ_0_VFP,   s_TransformVertices_Strided_XYZ_1_VFP,
    s_TransformVertices_Strided_XYZ_2_VFP,   s_TransformVertices_Strided_XYZ_3_VFP,
    s_TransformVertices_Strided_XYZ_4_VFP,   s_TransformVertices_Strided_XYZ_5_VFP,
};
