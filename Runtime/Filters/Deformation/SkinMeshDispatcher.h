#pragma once
// One CPU deformation of a skinned mesh: the palette (root x bone) x bind
// pose, then one of thirty specialised loops picked by the request's shape
// (bones per vertex, normals, tangents, the fast position-normal-UV layout,
// bounds), or the packed routine the loop hands the work to.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Filters/Deformation/SkinningRoutines.h"

struct SkinningRequest
{
    // Applied after every bone: the renderer's world-to-local without scale.
    Matrix4x4f rootMatrix;
    // Local-to-world of each bone, boneCount entries; the caller's.
    const Matrix4x4f* boneMatrices = nullptr;
    const Matrix4x4f* bindPoses = nullptr;
    int bonesPerVertex = 0;
    // Int, BoneInfluence2 or BoneInfluence records for 1, 2 or 4 bones.
    // Every index read must be below boneCount: nothing checks here.
    const void* boneInfluences = nullptr;
    int boneCount = 0;
    const void* inVertices = nullptr;
    void* outVertices = nullptr;
    int inStride = 0;
    int outStride = 0;
    // Bytes copied unchanged at the same offset of every vertex (a multiple of 4).
    int copyOffset = 0;
    int copySize = 0;
    int normalOffset = 0;
    int tangentOffset = 0;
    bool skinNormals = false;
    bool skinTangents = false;
    // The caller's: whether the output is its mapped vertex buffer.
    bool outputIsVertexBuffer = false;
    // When set, receives the bounds of the deformed positions.
    AABB* outBounds = nullptr;
    int vertexCount = 0;
    // Allocated, filled and freed by the dispatcher during the call.
    Matrix4x4f* skinMatrices = nullptr;
    void* requestingRenderer = nullptr;
};

// Deforms the request's vertices. A bones per vertex other than 1, 2 or 4
// runs nothing and leaves the output untouched (bounds centre and extent 0).
void SkinMeshDispatcher(SkinningRequest request);

// The plain loop the dispatcher would pick, never handing over to a routine;
// the palette must be in skinMatrices. The reference of the routines' tests
// and benchmark.
void SkinVerticesPlain(const SkinningRequest& request, AABB* bounds);

// Which body the last dispatch ran: written once per call, read by tests.
struct SkinningDispatchRecord
{
    int bonesPerVertex = 0;
    bool normals = false;
    bool tangents = false;
    bool fastLayout = false;
    bool bounds = false;
    // The routine that took the work, or null when the plain loop ran.
    SkinningRoutine routine = nullptr;
    // False when no loop ran at all.
    bool ran = false;
    int calls = 0;
};
SkinningDispatchRecord& GetLastSkinningDispatch();
