// Mesh work against plain loops over the same data: building one strip for a
// 100 x 100 grid against one pass over its triangle list, recalculating the
// normals of a 10,000-vertex mesh against a loop that sums face normals per
// vertex, and asking an unchanged mesh for its vertex buffer against filling
// the buffer record in full.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/GfxDevice/opengles/GLESTypes.h"
#include "Support/EngineClasses.h"

namespace
{
// side x side quads, two triangles each, over (side + 1)^2 vertices.
std::vector<uint32_t> GridTriangles(uint32_t side)
{
    std::vector<uint32_t> list;
    list.reserve(side * side * 6);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
        {
            const uint32_t i = y * (side + 1) + x;
            list.insert(list.end(), {i, i + side + 1, i + 1, i + 1, i + side + 1, i + side + 2});
        }
    return list;
}

std::vector<Vector3f> GridVertices(uint32_t side)
{
    std::vector<Vector3f> vertices;
    for (uint32_t y = 0; y <= side; ++y)
        for (uint32_t x = 0; x <= side; ++x)
            vertices.push_back(Vector3f(float(x), std::sin(float(x + y) * 0.1f), float(y)));
    return vertices;
}

void BM_BuildSingleStripGrid100(benchmark::State& state)
{
    const std::vector<uint32_t> triangles = GridTriangles(100);
    std::vector<uint32_t> strip;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(BuildSingleStrip(triangles.data(), triangles.size(), strip));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(triangles.size() / 3));
}
BENCHMARK(BM_BuildSingleStripGrid100);

// Baseline: one pass over the list that touches every triangle.
void BM_PlainPassOverGrid100Triangles(benchmark::State& state)
{
    const std::vector<uint32_t> triangles = GridTriangles(100);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (size_t t = 0; t < triangles.size(); t += 3)
            sum += triangles[t] ^ triangles[t + 1] ^ triangles[t + 2];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(triangles.size() / 3));
}
BENCHMARK(BM_PlainPassOverGrid100Triangles);

// 99 x 99 quads: 10,000 vertices.
struct NormalsMesh
{
    NormalsMesh()
    {
        EnsureEngineClassRegistry();
        vertices = GridVertices(99);
        triangles = GridTriangles(99);
        mesh = Object::Produce<Mesh>();
        mesh->SetVertices(vertices.data(), vertices.size());
        std::vector<int> indices(triangles.begin(), triangles.end());
        mesh->SetTriangles(indices.data(), indices.size(), 0, false);
    }
    ~NormalsMesh() { DeleteObject(mesh); }

    // Normals, colours (white when first asked for) and a UV set besides positions.
    void AddDrawnChannels()
    {
        mesh->RecalculateNormals();
        std::vector<Vector2f> uv(vertices.size(), Vector2f(0.5f, 0.5f));
        mesh->SetUV(uv.data(), uv.size());
    }

    std::vector<Vector3f> vertices;
    std::vector<uint32_t> triangles;
    Mesh* mesh;
};

void BM_RecalculateNormals10kVertices(benchmark::State& state)
{
    NormalsMesh data;
    for (auto _ : state)
    {
        data.mesh->RecalculateNormals();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(data.vertices.size()));
}
BENCHMARK(BM_RecalculateNormals10kVertices);

// Baseline: zero, sum the cross products per vertex, normalise.
void BM_PlainFaceNormalSum10kVertices(benchmark::State& state)
{
    NormalsMesh data;
    std::vector<Vector3f> normals(data.vertices.size());
    for (auto _ : state)
    {
        std::fill(normals.begin(), normals.end(), Vector3f::zero);
        const std::vector<uint32_t>& t = data.triangles;
        for (size_t i = 0; i < t.size(); i += 3)
        {
            const Vector3f& a = data.vertices[t[i]];
            const Vector3f face = Cross(data.vertices[t[i + 1]] - a, data.vertices[t[i + 2]] - a);
            normals[t[i]] += face;
            normals[t[i + 1]] += face;
            normals[t[i + 2]] += face;
        }
        for (Vector3f& n : normals)
            n = NormalizeSafe(n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(data.vertices.size()));
}
BENCHMARK(BM_PlainFaceNormalSum10kVertices);
// The device on the recording GL table, once for the whole run.
void EnsureRecordingDevice()
{
    static GLESRecorder* calls = nullptr;
    if (calls != nullptr)
        return;
    calls = new GLESRecorder();
    calls->AnswerIntegers(gl::MAX_TEXTURE_UNITS, {2});
    calls->Install();
    GfxDevice::ReadCapabilities();
    SetShellCreateGfxDeviceFunction([]() -> GfxDevice* { return new GfxDevice(); });
    InitializeGfxDevice();
}

const uint32_t kDrawnChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

void BM_GetUpdatedVBOUnchangedMesh(benchmark::State& state)
{
    EnsureRecordingDevice();
    NormalsMesh data;
    data.AddDrawnChannels();
    uint32_t missing = 0;
    data.mesh->GetUpdatedVBO(kDrawnChannels, missing);
    for (auto _ : state)
        benchmark::DoNotOptimize(data.mesh->GetUpdatedVBO(kDrawnChannels, missing));
}
BENCHMARK(BM_GetUpdatedVBOUnchangedMesh);

// Baseline: the record every upload fills.
void BM_FillVertexBufferDataInFull(benchmark::State& state)
{
    EnsureRecordingDevice();
    NormalsMesh data;
    data.AddDrawnChannels();
    VertexStreamLayout layout;
    uint32_t missing = 0;
    for (auto _ : state)
    {
        data.mesh->FillVertexBufferData(layout, kDrawnChannels, missing);
        benchmark::DoNotOptimize(layout);
    }
}
BENCHMARK(BM_FillVertexBufferDataInFull);
} // namespace
