#pragma once
// The strided vertex-transform routines of dynamic batching: each takes
// interleaved vertices through one matrix and writes them packed. Per vertex
// it reads the position (and the normal in the next three floats), writes
// position' = c3 + c0 x + c1 y + c2 z, normal' = c0 nx + c1 ny + c2 nz, then
// the N copied words from the copy source moved bit for bit, then (XYZNT)
// tangent' = (c0 tx + c1 ty + c2 tz, tw) read at the tangent source. Nothing
// is normalised. The output is packed at 3 + N (XYZ), 6 + N (XYZN) or
// 10 + N (XYZNT) words per vertex, N being the suffix digit.
//
// Leaf routines: no checks, no allocation. Input, copy and tangent sources
// all advance by the stride; the routines run at least one vertex and stop
// when the input reaches or passes the input end (input begin + vertex
// count * stride). Every member takes the tangent source last; the XYZ and
// XYZN members ignore it, so that one table holds all eighteen.
//
// Results equal the channel-driven loop (TransformVertices) bit for bit: the
// same ((c0 x + c1 y) + c2 z) + c3 order in single precision.

class Matrix4x4f;

using StridedTransformRoutine = void (*)(const void* inBegin, const void* inEnd, const void* copySource,
                                         const Matrix4x4f* matrix, void* output, int stride,
                                         const void* tangentSource);

extern "C" {
#define NIVEX_DECLARE_STRIDED_TRANSFORM(name)                                                                 \
    void name(const void* inBegin, const void* inEnd, const void* copySource, const Matrix4x4f* matrix,     \
              void* output, int stride, const void* tangentSource);
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZNT_0_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZNT_1_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZNT_2_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZNT_3_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZNT_4_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZNT_5_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZN_0_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZN_1_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZN_2_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZN_3_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZN_4_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZN_5_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZ_0_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZ_1_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZ_2_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZ_3_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZ_4_VFP)
NIVEX_DECLARE_STRIDED_TRANSFORM(s_TransformVertices_Strided_XYZ_5_VFP)
#undef NIVEX_DECLARE_STRIDED_TRANSFORM
}

// The eighteen in one table: XYZNT 0..5, XYZN 0..5, XYZ 0..5.
extern const StridedTransformRoutine kStridedTransformRoutines[18];

// The member for a source with normals and tangents, normals only or
// neither, and N copied words (0..5).
inline StridedTransformRoutine GetStridedTransformRoutine(bool normals, bool tangents, int copiedWords)
{
    const int family = normals ? (tangents ? 0 : 1) : 2;
    return kStridedTransformRoutines[family * 6 + copiedWords];
}
