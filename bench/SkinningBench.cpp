// Vertices skinned per second on one core over a 10,000-vertex mesh and 32
// bones: the packed routines for 1, 2 and 4 bones with normals and 2 copied
// words, and the plain loop for 4 bones with tangents, each beside the plain
// loop of the same shape (built without auto-vectorisation) in the same run.
// Compare items_per_second of a "Routine" entry with its "PlainLoop" twin.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Filters/Deformation/SkinMeshDispatcher.h"
#include "Runtime/Filters/Deformation/SkinningRoutines.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

namespace
{
constexpr int kVertices = 10000;
constexpr int kBones = 32;

// Input, output, bone matrices and influences for one benchmark. Requests hold pointers into these
// vectors, so the object must outlive them and the vectors must not be resized.
struct SkinData
{
    // Floats per vertex: 3 for position, 3 for the normal and 2 copied words make 8; a 4-float
    // tangent makes 12.
    int floats;
    bool tangents;
    std::vector<float> in, out;
    std::vector<Matrix4x4f> palette;
    std::vector<int> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence> four;

    explicit SkinData(bool withTangents) : floats(withTangents ? 12 : 8), tangents(withTangents)
    {
        // The fixed seed gives a routine and its plain-loop twin identical vertices, matrices and
        // bone indices.
        std::mt19937 random(5u);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        in.resize(size_t(kVertices) * size_t(floats));
        for (float& f : in)
            f = value(random);
        out.resize(in.size());
        palette.resize(kBones);
        for (Matrix4x4f& m : palette)
            for (float& f : m.m_Data)
                f = value(random);
        // Makes one entry more than there are vertices, 10,001 in all, so reading the entry after
        // the last vertex's stays inside the vectors.
        for (int v = 0; v <= kVertices; ++v)
        {
            const int b[4] = {bone(random), bone(random), bone(random), bone(random)};
            one.push_back(b[0]);
            // The weights add up to 1 here and in the four-bone entry.
            two.push_back({{0.6f, 0.4f}, {b[0], b[1]}});
            four.push_back({{0.4f, 0.3f, 0.2f, 0.1f}, {b[0], b[1], b[2], b[3]}});
        }
    }

    // Any count other than 1 or 2 gets the four-bone list.
    const void* Influences(int bones) const
    {
        return bones == 1 ? static_cast<const void*>(one.data())
               : bones == 2 ? static_cast<const void*>(two.data())
                            : static_cast<const void*>(four.data());
    }

    // Describes the interleaved layout in bytes: position at 0, normal at 12, two copied words at
    // 24 and tangent at 32. The stride is 32 without tangents and 48 with them; in the first case
    // offset 32 is already the next vertex, so skinTangents must be false.
    SkinningRequest Request(int bones)
    {
        SkinningRequest r;
        r.bonesPerVertex = bones;
        r.boneInfluences = Influences(bones);
        r.boneCount = kBones;
        r.inVertices = in.data();
        r.outVertices = out.data();
        r.inStride = r.outStride = floats * 4;
        r.normalOffset = 12;
        r.copyOffset = 24;
        r.copySize = 8;
        r.tangentOffset = 32;
        r.skinNormals = true;
        r.skinTangents = tangents;
        r.vertexCount = kVertices;
        r.skinMatrices = palette.data();
        return r;
    }
};

void PlainLoop(benchmark::State& state, int bones, bool tangents)
{
    SkinData data(tangents);
    const SkinningRequest request = data.Request(bones);
    for (auto _ : state)
    {
        // Input and output are separate buffers, so each iteration skins the same unchanged
        // vertices.
        SkinVerticesPlain(request, nullptr);
        benchmark::DoNotOptimize(data.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

void Routine(benchmark::State& state, int bones)
{
    SkinData data(false);
    // Asks for normals and 2 copied words, the same shape as the plain request with its 8 copied
    // bytes.
    SkinningRoutine routine = GetSkinningRoutine(bones, true, 2);
    // The routine is given no vertex count, only this end pointer: 80,000 floats past the start,
    // for 10,000 vertices of 8.
    const float* end = data.in.data() + data.in.size();
    for (auto _ : state)
    {
        routine(data.palette.data(), data.in.data(), end, data.Influences(bones), data.out.data());
        benchmark::DoNotOptimize(data.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

void BM_PlainLoop1Bone(benchmark::State& s) { PlainLoop(s, 1, false); }
void BM_Routine1Bone(benchmark::State& s) { Routine(s, 1); }
void BM_PlainLoop2Bones(benchmark::State& s) { PlainLoop(s, 2, false); }
void BM_Routine2Bones(benchmark::State& s) { Routine(s, 2); }
void BM_PlainLoop4Bones(benchmark::State& s) { PlainLoop(s, 4, false); }
void BM_Routine4Bones(benchmark::State& s) { Routine(s, 4); }
// Tangents always run the plain loop; its twin is the 4-bone loop above.
void BM_PlainLoop4BonesTangents(benchmark::State& s) { PlainLoop(s, 4, true); }
} // namespace

// Registered in pairs, so each routine is listed right after its plain loop.
BENCHMARK(BM_PlainLoop1Bone);
BENCHMARK(BM_Routine1Bone);
BENCHMARK(BM_PlainLoop2Bones);
BENCHMARK(BM_Routine2Bones);
BENCHMARK(BM_PlainLoop4Bones);
BENCHMARK(BM_Routine4Bones);
BENCHMARK(BM_PlainLoop4BonesTangents);
