#pragma once
// The packed skinning routines: each blends the bone matrices of a vertex
// and moves its position (and normal) through them, copying 2 or 4 words
// after. Input and output are packed alike: (3 + 3 + words) floats per
// vertex with normals, (3 + words) without. Leaf routines: no checks, at
// least one vertex, input end = input begin + vertex count * packed size.
//
// The 1-bone members read the next vertex's bone index one vertex ahead, so
// the influence array holds one more valid index after the last vertex (the
// mesh's cache provides it). The 2-bone members read BoneInfluence2 records,
// the 4-bone members BoneInfluence records.
//
// Results equal the plain skinning loops bit for bit: the blend is
// ((w0*P0 + w1*P1) + w2*P2) + w3*P3 and the transform
// ((c3 + c0*x) + c1*y) + c2*z, in single precision, in that order.

class Matrix4x4f;

using SkinningRoutine = void (*)(const Matrix4x4f* palette, const void* inBegin, const void* inEnd,
                                 const void* influences, void* output);

extern "C" {
void s_SkinVertices_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices_Copy4Ints_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices_NoNormals_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices_NoNormals_Copy4Ints_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices2Bones_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices2Bones_Copy4Ints_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices2Bones_NoNormals_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices4Bones_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices4Bones_Copy4Ints_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices4Bones_NoNormals_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
void s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP(const Matrix4x4f*, const void*, const void*, const void*, void*);
}

// The routine for (bones per vertex, normals, copied words); null for a
// shape without one (words other than 2 and 4, bones other than 1, 2, 4).
SkinningRoutine GetSkinningRoutine(int bonesPerVertex, bool normals, int copiedWords);
// Whether this build runs the SSE2 bodies (false with NIVEX_SCALAR_SKINNING).
bool SkinningRoutinesUseSSE2();
