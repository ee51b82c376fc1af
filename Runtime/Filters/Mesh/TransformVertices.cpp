/*
 * Transforms and packs vertices by one of two routes with equal results. TransformChannels handles
 * any layout, one channel at a time over all vertices, with a vector or a scalar multiply.
 * TransformVerticesStrided first asks FittingStridedRoutine whether the sources form one
 * interleaved layout that a strided routine can read, and falls back to the channel loop if not.
 * The channel numbers serve as mask bits, as indices into the size table and as the order of the
 * packed output, so the three must change together.
 */
#include "Runtime/Filters/Mesh/TransformVertices.h"

#include <cstring>
#include <utility>

#include "Runtime/Filters/Mesh/StridedTransformRoutines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const int kVertexChannelBytes[6] = {12, 12, 4, 8, 8, 16};

// Counts each channel of the mask, with or without a source. Position, normal and uv0 (mask 0x0B)
// give 12 + 12 + 8 = 32 bytes.
int PackedVertexStride(uint32_t channelMask)
{
    int stride = 0;
    for (int c = 0; c < 6; ++c)
        if (channelMask & (1u << c))
            stride += kVertexChannelBytes[c];
    return stride;
}

namespace
{
// Color to UV1 must stay consecutive: FittingStridedRoutine loops over that range to find the
// copied channels.
enum
{
    kPosition = 0,
    kNormal = 1,
    kColor = 2,
    kUV0 = 3,
    kUV1 = 4,
    kTangent = 5,
};

bool Has(const VertexChannelSource sources[6], uint32_t channelMask, int channel)
{
    return (channelMask & (1u << channel)) != 0 && sources[channel].data != nullptr;
}

// The strided routine that reads this source as the channel loop would, or
// null. Every present channel must share the position's stride, the normal
// must follow the position and the copied channels must follow each other.
StridedTransformRoutine FittingStridedRoutine(const VertexChannelSource sources[6], uint32_t channelMask,
                                              const void** copySource)
{
    // A channel of the mask without source stays unwritten: only the loop does that.
    for (int c = 0; c < 6; ++c)
        if ((channelMask & (1u << c)) != 0 && sources[c].data == nullptr)
            return nullptr;
    // Each strided routine reads and writes a position, so a mask without one has no match.
    if ((channelMask & (1u << kPosition)) == 0)
        return nullptr;
    const bool normals = Has(sources, channelMask, kNormal), tangents = Has(sources, channelMask, kTangent);
    const bool color = Has(sources, channelMask, kColor), uv0 = Has(sources, channelMask, kUV0),
               uv1 = Has(sources, channelMask, kUV1);
    // No family has tangents without normals; the lookup would return an XYZ member and the
    // tangent would be lost.
    if ((tangents && !normals) || (color && uv1 && !uv0))
        return nullptr;
    const size_t stride = sources[kPosition].stride;
    // The routines take the stride as an int. With a stride of zero the input end would equal the
    // begin, and they would stop after one vertex whatever the count.
    if (stride == 0 || stride > size_t(INT32_MAX))
        return nullptr;
    for (int c = 0; c < 6; ++c)
        if (Has(sources, channelMask, c) && sources[c].stride != stride)
            return nullptr;
    // The routines have no pointer for the normal; they read it 12 bytes after the position.
    const uint8_t* position = static_cast<const uint8_t*>(sources[kPosition].data);
    if (normals && static_cast<const uint8_t*>(sources[kNormal].data) != position + 12)
        return nullptr;
    // next is where the following copied channel has to begin. Colour at byte 24, uv0 at 28 and
    // uv1 at 36 give 1 + 2 + 2 = 5 words, the largest count the table holds; uv0 at 32 would leave
    // a gap and end in null.
    int words = 0;
    const uint8_t* next = nullptr;
    *copySource = nullptr;
    for (int c = kColor; c <= kUV1; ++c)
    {
        if (!Has(sources, channelMask, c))
            continue;
        const uint8_t* data = static_cast<const uint8_t*>(sources[c].data);
        if (next == nullptr)
            *copySource = data;
        else if (data != next)
            return nullptr;
        next = data + kVertexChannelBytes[c];
        words += kVertexChannelBytes[c] / 4;
    }
    return GetStridedTransformRoutine(normals, tangents, words);
}

// ((m0 x + m4 y) + m8 z) + m12, row by row; w adds the translation or not.
inline void MultiplyScalar(const float* m, const float* in, float* out, bool point)
{
    // Each out[r] is written while in is still needed for the later rows, so the two must not
    // overlap.
    for (int r = 0; r < 3; ++r)
    {
        float v = m[r] * in[0] + m[4 + r] * in[1];
        v = v + m[8 + r] * in[2];
        out[r] = point ? v + m[12 + r] : v;
    }
}

// kVector matters only where SSE2 is available; elsewhere both instantiations run MultiplyScalar.
// Sums are made in the same order in both forms, since another grouping could round differently.
template <bool kVector>
void TransformChannels(const VertexChannelSource sources[6], uint32_t channelMask, const Matrix4x4f& matrix,
                       size_t count, void* destination, bool swapColorBytes)
{
    const int stride = PackedVertexStride(channelMask);
    const float* m = matrix.m_Data;
    int offset = 0;
    uint8_t* base = static_cast<uint8_t*>(destination);
#if defined(__SSE2__)
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8),
                 c3 = _mm_loadu_ps(m + 12);
#endif
    for (int c = 0; c < 6; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const int bytes = kVertexChannelBytes[c];
        const VertexChannelSource& source = sources[c];
        if (source.data != nullptr)
        {
            const uint8_t* in = static_cast<const uint8_t*>(source.data);
            uint8_t* out = base + offset;
            const bool transformed = c == kPosition || c == kNormal || c == kTangent;
            const bool point = c == kPosition;
            for (size_t v = 0; v < count; ++v, in += source.stride, out += stride)
            {
                // Copied channels skip the matrix. The colour swap is done on the destination, so
                // the source stays as it was: bytes 11 22 33 44 come out as 33 22 11 44.
                if (!transformed)
                {
                    std::memcpy(out, in, size_t(bytes));
                    if (c == kColor && swapColorBytes)
                        std::swap(out[0], out[2]);
                    continue;
                }
                // Goes through a local copy because interleaved data need not be aligned for float
                // or vector loads.
                float xyz[3];
                std::memcpy(xyz, in, sizeof(xyz));
                float result[4];
#if defined(__SSE2__)
                if (kVector)
                {
                    __m128 r =
                        _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(xyz[0])), _mm_mul_ps(c1, _mm_set1_ps(xyz[1])));
                    r = _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(xyz[2])));
                    // Only positions take the translation; normals and tangents are directions.
                    if (point)
                        r = _mm_add_ps(r, c3);
                    _mm_storeu_ps(result, r);
                }
                else
#endif
                    MultiplyScalar(m, xyz, result, point);
                // Twelve bytes, not sixteen: result[3] is not part of the vertex, and the scalar
                // form leaves it unset.
                std::memcpy(out, result, 12);
                // The tangent's w (its handedness) is copied.
                if (c == kTangent)
                    std::memcpy(out + 12, in + 12, 4);
            }
        }
        // Advances for a channel without source too, so that later channels keep the place
        // PackedVertexStride gives them.
        offset += bytes;
    }
}
} // namespace

void TransformVertices(const VertexChannelSource sources[6], uint32_t channelMask, const Matrix4x4f& matrix,
                       size_t count, void* destination, bool swapColorBytes)
{
    TransformChannels<true>(sources, channelMask, matrix, count, destination, swapColorBytes);
}

void TransformVerticesScalar(const VertexChannelSource sources[6], uint32_t channelMask,
                             const Matrix4x4f& matrix, size_t count, void* destination, bool swapColorBytes)
{
    TransformChannels<false>(sources, channelMask, matrix, count, destination, swapColorBytes);
}

void TransformVerticesStrided(const VertexChannelSource sources[6], uint32_t channelMask, const Matrix4x4f& matrix,
                              size_t count, void* destination)
{
    // Needed because the strided routines process a vertex before they test for the end.
    if (count == 0)
        return;
    const void* copySource = nullptr;
    StridedTransformRoutine routine = FittingStridedRoutine(sources, channelMask, &copySource);
    if (routine == nullptr)
    {
        TransformVertices(sources, channelMask, matrix, count, destination, false);
        return;
    }
    const uint8_t* begin = static_cast<const uint8_t*>(sources[kPosition].data);
    const size_t stride = sources[kPosition].stride;
    // The end is one whole stride past the last vertex's start: three vertices of 32 bytes end at
    // begin + 96. copySource is null when no channel is copied, which goes with the zero-word
    // members that do not read it.
    routine(begin, begin + count * stride, copySource, &matrix, destination, int(stride),
            Has(sources, channelMask, kTangent) ? sources[kTangent].data : nullptr);
}
