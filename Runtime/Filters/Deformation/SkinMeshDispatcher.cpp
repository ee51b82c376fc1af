/*
 * Deforms mesh vertices on the CPU. The dispatcher builds one matrix per bone, then Run turns the
 * request's shape into template arguments through RunLoop and RunForBones, so the vertex loop
 * carries no shape tests at run time. SkinVerticesLoop either hands the whole batch to a packed
 * routine or blends, transforms and copies vertex by vertex. Run also rewrites the shared dispatch
 * record, which OfferToRoutine completes while the loop runs.
 */
#include "Runtime/Filters/Deformation/SkinMeshDispatcher.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/Filters/Mesh/LodMesh.h"

namespace
{
SkinningDispatchRecord gLastDispatch;

// Position and normal take 12 bytes each, so the copied part starts at 24; its 8 bytes are the two
// floats of one UV.
constexpr int kFastCopyOffset = 24;
constexpr int kFastCopySize = 8;

// The 12 used values of the blended matrix, column-major like Matrix4x4f
// (row 3 of each column is left out): m[3c + r].
struct Blended
{
    float m[12];
};

inline void Pick(const Matrix4x4f& p, Blended& out)
{
    // Example: column 3, row 1, the y translation, is read from m_Data[13] and stored in m[10].
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            out.m[3 * c + r] = p.m_Data[4 * c + r];
}

// Weights are used as stored, without normalising: unless they sum to 1, the blended matrix also
// scales the vertex. The one-bone form has no weight at all, just an index.
template <int kBones> inline void Blend(const Matrix4x4f* palette, const void* influences, int vertex, Blended& out)
{
    if (kBones == 1)
    {
        Pick(palette[static_cast<const int*>(influences)[vertex]], out);
    }
    else if (kBones == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(influences)[vertex];
        const float* p0 = palette[b.boneIndex[0]].m_Data;
        const float* p1 = palette[b.boneIndex[1]].m_Data;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                out.m[3 * c + r] = b.weight[0] * p0[4 * c + r] + b.weight[1] * p1[4 * c + r];
    }
    else
    {
        const BoneInfluence& b = static_cast<const BoneInfluence*>(influences)[vertex];
        const float* p0 = palette[b.boneIndex[0]].m_Data;
        const float* p1 = palette[b.boneIndex[1]].m_Data;
        const float* p2 = palette[b.boneIndex[2]].m_Data;
        const float* p3 = palette[b.boneIndex[3]].m_Data;
        const float* w = b.weight;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
            {
                const int i = 4 * c + r;
                out.m[3 * c + r] = ((w[0] * p0[i] + w[1] * p1[i]) + w[2] * p2[i]) + w[3] * p3[i];
            }
    }
}

inline void TransformPoint(const Blended& b, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    float result[3];
    // m[9 + r] is the translation column, added as if the point had a w of 1. Going through result
    // lets in and out be the same address.
    for (int r = 0; r < 3; ++r)
        result[r] = ((b.m[9 + r] + b.m[r] * x) + b.m[3 + r] * y) + b.m[6 + r] * z;
    std::memcpy(out, result, sizeof(result));
}

// Leaves out the translation column, since a direction has no position. The result isn't
// renormalised: blending differently rotated bones shortens it.
inline void TransformDirection(const Blended& b, const uint8_t* in, uint8_t* out)
{
    float v[3];
    std::memcpy(v, in, sizeof(v));
    float result[3];
    for (int r = 0; r < 3; ++r)
        result[r] = (b.m[r] * v[0] + b.m[3 + r] * v[1]) + b.m[6 + r] * v[2];
    std::memcpy(out, result, sizeof(result));
}

// Hands the work to the packed routine of the shape when the strides are
// the packed size and the copied words 2 or 4; false leaves it to the loop.
template <int kBones, bool kNormals>
bool OfferToRoutine(const SkinningRequest& request, int words)
{
    SkinningRoutine routine = GetSkinningRoutine(kBones, kNormals, words);
    if (routine == nullptr)
        return false;
    // Example: with normals and 2 copied words a packed vertex is (6 + 2) * 4 = 32 bytes; without
    // normals and 4 words it is (3 + 4) * 4 = 28.
    const int packed = ((kNormals ? 6 : 3) + words) * 4;
    if (request.inStride != packed || request.outStride != packed || request.copyOffset != (kNormals ? 24 : 12))
        return false;
    const char* palette = reinterpret_cast<const char*>(request.skinMatrices);
    // Warms the cache with at most 4096 bytes of palette, which is 64 matrices of 64 bytes.
    const int paletteBytes = std::min(request.boneCount * 64, 4096);
    for (int offset = 0; offset < paletteBytes; offset += 32)
        __builtin_prefetch(palette + offset);
    const char* input = static_cast<const char*>(request.inVertices);
    // Starts at the second vertex, so a single vertex gives 0 bytes and no prefetch.
    const int inputBytes = std::min(request.inStride * (request.vertexCount - 1), 512);
    for (int offset = 0; offset < inputBytes; offset += 32)
        __builtin_prefetch(input + request.inStride + offset);
    // The third argument is the end of the input, one stride past the last vertex; it takes the
    // place of a vertex count.
    routine(request.skinMatrices, request.inVertices,
            input + size_t(request.inStride) * size_t(request.vertexCount), request.boneInfluences,
            request.outVertices);
    gLastDispatch.routine = routine;
    return true;
}

template <int kBones, bool kNormals, bool kTangents, bool kFast, bool kBounds>
void SkinVerticesLoop(const SkinningRequest& request, MinMaxBox* box, bool offer)
{
    // A routine is looked up by bones, normals and copied words alone, so requests for bounds or
    // tangents stay in the loop below.
    if (offer && !kBounds && !kTangents)
    {
        const int words = kFast ? 2 : request.copySize / 4;
        if (OfferToRoutine<kBones, kNormals>(request, words))
            return;
    }
    const Matrix4x4f* palette = request.skinMatrices;
    const uint8_t* in = static_cast<const uint8_t*>(request.inVertices);
    uint8_t* out = static_cast<uint8_t*>(request.outVertices);
    const int copyOffset = kFast ? kFastCopyOffset : request.copyOffset;
    const int copySize = kFast ? kFastCopySize : request.copySize;
    const int normalOffset = request.normalOffset;
    const int tangentOffset = request.tangentOffset;
    const int inStride = request.inStride;
    const int outStride = request.outStride;
    for (int vertex = 0; vertex < request.vertexCount; ++vertex)
    {
        __builtin_prefetch(in + 256);
        Blended m;
        Blend<kBones>(palette, request.boneInfluences, vertex, m);
        float position[3];
        std::memcpy(position, in, sizeof(position));
        float moved[3];
        TransformPoint(m, position, moved);
        std::memcpy(out, moved, sizeof(moved));
        if (kNormals)
        {
            TransformDirection(m, in + normalOffset, out + normalOffset);
            if (kTangents)
            {
                TransformDirection(m, in + tangentOffset, out + tangentOffset);
                // The tangent's fourth float isn't part of the direction, so it passes unchanged.
                std::memcpy(out + tangentOffset + 12, in + tangentOffset + 12, 4);
            }
        }
        // Copied as words: every bit pattern passes.
        std::memcpy(out + copyOffset, in + copyOffset, size_t(copySize));
        // Takes the local copy instead of reading out again, which can be a mapped vertex buffer.
        if (kBounds)
            box->ExtendByPoint(Vector3f(moved[0], moved[1], moved[2]));
        in += inStride;
        out += outStride;
    }
}

template <int kBones, bool kBounds>
void RunForBones(const SkinningRequest& request, MinMaxBox* box, bool offer)
{
    // Without normals the tangents are ignored too. One variant here and four below, for three
    // bone counts and with or without bounds, make the thirty loops.
    if (!request.skinNormals)
    {
        SkinVerticesLoop<kBones, false, false, false, kBounds>(request, box, offer);
        return;
    }
    const bool fast = request.copyOffset == kFastCopyOffset && request.copySize == kFastCopySize;
    if (fast)
    {
        if (request.skinTangents)
            SkinVerticesLoop<kBones, true, true, true, kBounds>(request, box, offer);
        else
            SkinVerticesLoop<kBones, true, false, true, kBounds>(request, box, offer);
    }
    else
    {
        if (request.skinTangents)
            SkinVerticesLoop<kBones, true, true, false, kBounds>(request, box, offer);
        else
            SkinVerticesLoop<kBones, true, false, false, kBounds>(request, box, offer);
    }
}

template <bool kBounds> bool RunLoop(const SkinningRequest& request, MinMaxBox* box, bool offer)
{
    switch (request.bonesPerVertex)
    {
    case 1:
        RunForBones<1, kBounds>(request, box, offer);
        return true;
    case 2:
        RunForBones<2, kBounds>(request, box, offer);
        return true;
    case 4:
        RunForBones<4, kBounds>(request, box, offer);
        return true;
    default:
        return false;
    }
}

bool Run(const SkinningRequest& request, AABB* bounds, bool offer)
{
    gLastDispatch.calls++;
    gLastDispatch.bonesPerVertex = request.bonesPerVertex;
    gLastDispatch.normals = request.skinNormals;
    // Mirrors RunForBones, where tangents are skinned only together with normals.
    gLastDispatch.tangents = request.skinNormals && request.skinTangents;
    gLastDispatch.fastLayout =
        request.skinNormals && request.copyOffset == kFastCopyOffset && request.copySize == kFastCopySize;
    gLastDispatch.bounds = bounds != nullptr;
    // Cleared before the loop starts, because OfferToRoutine sets it from inside.
    gLastDispatch.routine = nullptr;

    // An inverted box: the first vertex replaces both corners, so a lone point at x = 3 gives a
    // minimum and maximum of 3.
    const float inf = std::numeric_limits<float>::infinity();
    MinMaxBox box(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
    const bool ran = bounds != nullptr ? RunLoop<true>(request, &box, offer) : RunLoop<false>(request, nullptr, offer);
    gLastDispatch.ran = ran;
    // When no loop ran the box is still inverted, and its centre would be infinity minus infinity,
    // hence the zero bounds.
    if (bounds != nullptr)
        *bounds = ran ? MinMaxBoxToAABB(box) : AABB::zero;
    return ran;
}
} // namespace

// Takes the request by value, so the palette pointer set here never shows in the caller's copy.
void SkinMeshDispatcher(SkinningRequest request)
{
    if (request.vertexCount < 1)
    {
        if (request.outBounds != nullptr)
            *request.outBounds = AABB::zero;
        return;
    }
    const int boneCount = std::max(request.boneCount, 0);
    // Room for at least one matrix, so that malloc isn't asked for zero bytes.
    request.skinMatrices = static_cast<Matrix4x4f*>(malloc(sizeof(Matrix4x4f) * size_t(std::max(boneCount, 1))));
    for (int bone = 0; bone < boneCount; ++bone)
    {
        Matrix4x4f rootBone;
        MultiplyMatrices4x4(&request.rootMatrix, &request.boneMatrices[bone], &rootBone);
        // The bind pose acts on a vertex first, taking it from mesh space to the bone's space; the
        // bone then moves it to world space and the root to the renderer's.
        MultiplyMatrices4x4(&rootBone, &request.bindPoses[bone], &request.skinMatrices[bone]);
    }
    Run(request, request.outBounds, true);
    free(request.skinMatrices);
}

void SkinVerticesPlain(const SkinningRequest& request, AABB* bounds)
{
    Run(request, bounds, false);
}

SkinningDispatchRecord& GetLastSkinningDispatch()
{
    return gLastDispatch;
}
