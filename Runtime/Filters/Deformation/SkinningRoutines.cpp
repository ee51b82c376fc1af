/*
 * Blends bone matrices per vertex, moves a packed vertex's position and optional normal through
 * the result, and copies the trailing words unchanged. One template, SkinPacked, holds the whole
 * loop. The build picks either its SSE2 body or its scalar body, and the macro below stamps out
 * one C-linkage function per shape. GetSkinningRoutine maps a shape to its function, so a caller
 * looks up the routine once and then calls it on a whole run of vertices. Both bodies must keep
 * the same order of float operations, or the two builds would give different vertices.
 */
#include "Runtime/Filters/Deformation/SkinningRoutines.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Matrix4x4.h"

#if !defined(NIVEX_SCALAR_SKINNING)
#include <emmintrin.h>
#endif

namespace
{
// Prefetch distance of the routines, in floats (1024 bytes).
constexpr int kPrefetchFloats = 256;

#if !defined(NIVEX_SCALAR_SKINNING)

// A bone matrix as four registers: c0 to c2 hold the rotation and scale columns, c3 the
// translation.
struct Columns
{
    __m128 c0, c1, c2, c3;
};

// The matrix data is column-major, so each group of four floats is one column. The unaligned loads
// mean the palette needs no 16-byte alignment.
inline Columns LoadColumns(const Matrix4x4f& m)
{
    const float* d = m.m_Data;
    return {_mm_loadu_ps(d), _mm_loadu_ps(d + 4), _mm_loadu_ps(d + 8), _mm_loadu_ps(d + 12)};
}

// One matrix column times a bone weight. The blends below sum these, column by column.
inline __m128 Scaled(float weight, const float* column) { return _mm_mul_ps(_mm_set1_ps(weight), _mm_loadu_ps(column)); }

// The template arguments are compile-time constants, so each instance keeps just the branches for
// its own shape. Any kBones other than 1 or 2 takes the four-bone path.
template <int kBones, bool kNormals, int kWords>
void SkinPacked(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const void* influences,
                void* output)
{
    // Packed vertex size in floats: normals with 2 words give 6 + 2 = 8, no normals with 4 words
    // give 3 + 4 = 7. Input and output both advance by this amount.
    constexpr int kFloats = (kNormals ? 6 : 3) + kWords;
    constexpr int kCopyAt = kNormals ? 6 : 3;
    const float* in = static_cast<const float*>(inBegin);
    const float* stop = static_cast<const float*>(inEnd);
    float* out = static_cast<float*>(output);

    // Three views of the same influence pointer; only the one that matches kBones is read and
    // advanced.
    const int* index = static_cast<const int*>(influences);
    const BoneInfluence2* record2 = static_cast<const BoneInfluence2*>(influences);
    const BoneInfluence* record4 = static_cast<const BoneInfluence*>(influences);
    Columns next{};
    // Primes the one-matrix lookahead: the loop takes its matrix from next, so the first one must
    // be loaded before entry.
    if (kBones == 1)
        next = LoadColumns(palette[*index]);
    // The test comes after the body, so an empty range would still process one vertex. With 8
    // floats per vertex and 3 vertices, in reaches 8, 16 and then 24, where it equals stop and the
    // loop ends.
    do
    {
        // With 8-float vertices this is 32 vertices ahead. Near the end the address lies past the
        // input, which is harmless because a prefetch does not fault.
        __builtin_prefetch(in + kPrefetchFloats);
        Columns m;
        if (kBones == 1)
        {
            m = next;
            // The matrix of the next vertex loads while this one finishes;
            // after the last vertex this reads the cache's padding index.
            ++index;
            next = LoadColumns(palette[*index]);
        }
        else if (kBones == 2)
        {
            const float* p0 = palette[record2->boneIndex[0]].m_Data;
            const float* p1 = palette[record2->boneIndex[1]].m_Data;
            const float w0 = record2->weight[0], w1 = record2->weight[1];
            // The matrices are blended first and the vertex is transformed once. Weights 0.75 and
            // 0.25 with x translations 4 and 8 give 0.75 * 4 + 0.25 * 8 = 5 in c3.
            m.c0 = _mm_add_ps(Scaled(w0, p0), Scaled(w1, p1));
            m.c1 = _mm_add_ps(Scaled(w0, p0 + 4), Scaled(w1, p1 + 4));
            m.c2 = _mm_add_ps(Scaled(w0, p0 + 8), Scaled(w1, p1 + 8));
            m.c3 = _mm_add_ps(Scaled(w0, p0 + 12), Scaled(w1, p1 + 12));
            ++record2;
        }
        else
        {
            const float* p0 = palette[record4->boneIndex[0]].m_Data;
            const float* p1 = palette[record4->boneIndex[1]].m_Data;
            const float* p2 = palette[record4->boneIndex[2]].m_Data;
            const float* p3 = palette[record4->boneIndex[3]].m_Data;
            const float w0 = record4->weight[0], w1 = record4->weight[1];
            const float w2 = record4->weight[2], w3 = record4->weight[3];
            // Pointers to the four columns let one loop do the blend; column c of each matrix
            // starts at float 4 * c. The nested additions fix the order, since float addition is
            // not associative and another grouping could change the last bits.
            __m128* columns[4] = {&m.c0, &m.c1, &m.c2, &m.c3};
            for (int c = 0; c < 4; ++c)
                *columns[c] = _mm_add_ps(
                    _mm_add_ps(_mm_add_ps(Scaled(w0, p0 + 4 * c), Scaled(w1, p1 + 4 * c)), Scaled(w2, p2 + 4 * c)),
                    Scaled(w3, p3 + 4 * c));
            ++record4;
        }

        // Lane 3 of every store is scratch that the next store overwrites:
        // the position's fourth lane lands on the normal (or the first copied
        // word), the normal's on the first copied word, and the copied words
        // go last as integers, so no store reaches past the packed vertex.
        const __m128 position =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(m.c3, _mm_mul_ps(m.c0, _mm_set1_ps(in[0]))),
                                  _mm_mul_ps(m.c1, _mm_set1_ps(in[1]))),
                       _mm_mul_ps(m.c2, _mm_set1_ps(in[2])));
        _mm_storeu_ps(out, position);
        if (kNormals)
        {
            // The translation column is left out because a normal is a direction. Its length is
            // not restored, so a scaling bone matrix also scales the normal.
            const __m128 normal = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c0, _mm_set1_ps(in[3])),
                                                        _mm_mul_ps(m.c1, _mm_set1_ps(in[4]))),
                                             _mm_mul_ps(m.c2, _mm_set1_ps(in[5])));
            _mm_storeu_ps(out + 3, normal);
        }
        // Integer moves carry the words through bit for bit, whatever they hold. Two words need
        // the 8-byte form, as a 16-byte store would run into the next vertex.
        if (kWords == 2)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kCopyAt),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + kCopyAt)));
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kCopyAt),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + kCopyAt)));
        in += kFloats;
        out += kFloats;
    } while (in < stop);
}

#else // NIVEX_SCALAR_SKINNING: plain bodies with the same results.

template <int kBones, bool kNormals, int kWords>
void SkinPacked(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const void* influences,
                void* output)
{
    constexpr int kFloats = (kNormals ? 6 : 3) + kWords;
    constexpr int kCopyAt = kNormals ? 6 : 3;
    const float* in = static_cast<const float*>(inBegin);
    const float* stop = static_cast<const float*>(inEnd);
    float* out = static_cast<float*>(output);
    const int* index = static_cast<const int*>(influences);
    const BoneInfluence2* record2 = static_cast<const BoneInfluence2*>(influences);
    const BoneInfluence* record4 = static_cast<const BoneInfluence*>(influences);
    do
    {
        // Same distance as in the vector body, so both walk the input alike.
        __builtin_prefetch(in + kPrefetchFloats);
        float m[16];
        if (kBones == 1)
        {
            std::memcpy(m, palette[*index].m_Data, sizeof(m));
            // Reads the next index as the vector bodies do, padding included.
            volatile int ahead = index[1];
            (void)ahead;
            ++index;
        }
        else if (kBones == 2)
        {
            const float* p0 = palette[record2->boneIndex[0]].m_Data;
            const float* p1 = palette[record2->boneIndex[1]].m_Data;
            // Blends all 16 floats in one loop, although the transform below reads only the first
            // three rows of each column.
            for (int i = 0; i < 16; ++i)
                m[i] = record2->weight[0] * p0[i] + record2->weight[1] * p1[i];
            ++record2;
        }
        else
        {
            const float* p[4];
            for (int b = 0; b < 4; ++b)
                p[b] = palette[record4->boneIndex[b]].m_Data;
            const float* w = record4->weight;
            for (int i = 0; i < 16; ++i)
                m[i] = ((w[0] * p[0][i] + w[1] * p[1][i]) + w[2] * p[2][i]) + w[3] * p[3][i];
            ++record4;
        }
        const float x = in[0], y = in[1], z = in[2];
        float result[6];
        // r picks the row and the offsets 0, 4, 8 and 12 pick the column, so m[12 + r] is the
        // translation. The sum starts from it, as the vector body starts from c3.
        for (int r = 0; r < 3; ++r)
            result[r] = ((m[12 + r] + m[r] * x) + m[4 + r] * y) + m[8 + r] * z;
        if (kNormals)
            for (int r = 0; r < 3; ++r)
                result[3 + r] = (m[r] * in[3] + m[4 + r] * in[4]) + m[8 + r] * in[5];
        // Without normals only the first three results were filled, so the size must follow
        // kNormals.
        std::memcpy(out, result, sizeof(float) * (kNormals ? 6 : 3));
        std::memcpy(out + kCopyAt, in + kCopyAt, sizeof(uint32_t) * kWords);
        in += kFloats;
        out += kFloats;
    } while (in < stop);
}

#endif
} // namespace

// Wraps one SkinPacked instance in a plain function with C linkage, so the header can declare it
// by name and its address fits SkinningRoutine.
#define NIVEX_SKINNING_ROUTINE(name, bones, normals, words)                                                      \
    extern "C" void name(const Matrix4x4f* palette, const void* inBegin, const void* inEnd,                    \
                         const void* influences, void* output)                                                 \
    {                                                                                                          \
        SkinPacked<bones, normals, words>(palette, inBegin, inEnd, influences, output);                        \
    }

// Three bone counts, normals on or off, and 2 or 4 words make twelve routines. A new shape also
// needs a declaration in the header and a branch in GetSkinningRoutine.
NIVEX_SKINNING_ROUTINE(s_SkinVertices_VFP, 1, true, 2)
NIVEX_SKINNING_ROUTINE(s_SkinVertices_Copy4Ints_VFP, 1, true, 4)
NIVEX_SKINNING_ROUTINE(s_SkinVertices_NoNormals_VFP, 1, false, 2)
NIVEX_SKINNING_ROUTINE(s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, 4)
NIVEX_SKINNING_ROUTINE(s_SkinVertices2Bones_VFP, 2, true, 2)
NIVEX_SKINNING_ROUTINE(s_SkinVertices2Bones_Copy4Ints_VFP, 2, true, 4)
NIVEX_SKINNING_ROUTINE(s_SkinVertices2Bones_NoNormals_VFP, 2, false, 2)
NIVEX_SKINNING_ROUTINE(s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, 4)
NIVEX_SKINNING_ROUTINE(s_SkinVertices4Bones_VFP, 4, true, 2)
NIVEX_SKINNING_ROUTINE(s_SkinVertices4Bones_Copy4Ints_VFP, 4, true, 4)
NIVEX_SKINNING_ROUTINE(s_SkinVertices4Bones_NoNormals_VFP, 4, false, 2)
NIVEX_SKINNING_ROUTINE(s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, 4)

#undef NIVEX_SKINNING_ROUTINE

SkinningRoutine GetSkinningRoutine(int bonesPerVertex, bool normals, int copiedWords)
{
    // Rejecting other counts first lets the flag below stand for exactly 4 against 2. For example,
    // (2, false, 4) gives s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP.
    if (copiedWords != 2 && copiedWords != 4)
        return nullptr;
    const bool four = copiedWords == 4;
    switch (bonesPerVertex)
    {
    case 1:
        if (normals)
            return four ? s_SkinVertices_Copy4Ints_VFP : s_SkinVertices_VFP;
        return four ? s_SkinVertices_NoNormals_Copy4Ints_VFP : s_SkinVertices_NoNormals_VFP;
    case 2:
        if (normals)
            return four ? s_SkinVertices2Bones_Copy4Ints_VFP : s_SkinVertices2Bones_VFP;
        return four ? s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP : s_SkinVertices2Bones_NoNormals_VFP;
    case 4:
        if (normals)
            return four ? s_SkinVertices4Bones_Copy4Ints_VFP : s_SkinVertices4Bones_VFP;
        return four ? s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP : s_SkinVertices4Bones_NoNormals_VFP;
    // Three bones, for instance, end here, so the result must be tested before it is called.
    default:
        return nullptr;
    }
}

bool SkinningRoutinesUseSSE2()
{
#if defined(NIVEX_SCALAR_SKINNING)
    return false;
#else
    return true;
#endif
}
