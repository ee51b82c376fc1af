// Mesh assets against plain copies of the same data in the same run:
// compressing and decompressing a 10,000-vertex mesh against memcpy of its
// raw arrays (MB/s of raw channel bytes), reading 1,000 small stored meshes
// against reading 1,000 stored text assets of the same byte size, and
// combining 100 small meshes against copying their arrays end to end.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tools/lib/PrimitiveMeshes.h"
#include "Support/EngineClasses.h"

namespace
{
// A 100 x 100 grid of vertices with normals, tangents and UVs.
Mesh* NewGridMesh()
{
    // The class registry has to be in place before Object::Produce creates a mesh.
    EnsureEngineClassRegistry();
    Mesh* mesh = Object::Produce<Mesh>();
    const int side = 100;
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
        {
            // The height stays between -1 and 1, which gives the compressor varied positions in
            // place of a flat plane.
            const float h = std::sin(float(x) * 0.1f) * std::cos(float(z) * 0.1f);
            vertices.push_back(Vector3f(float(x), h, float(z)));
            // The y component of 1 means the vector can never have zero length, so Normalize has
            // no degenerate case to meet here.
            normals.push_back(Vector3f::Normalize(Vector3f(-h, 1.0f, h * 0.5f)));
            tangents.push_back(Vector4f(1, 0, 0, 1));
            // Dividing by side and not side - 1 makes the coordinates run from 0 to 0.99.
            uv.push_back(Vector2f(float(x) / side, float(z) / side));
        }
    std::vector<int> indices;
    // Both loops stop one short of side, giving 99 x 99 quads, or 58,806 indices. The largest
    // index, i + side + 1, is then 9,999, the last vertex.
    for (int z = 0; z + 1 < side; ++z)
        for (int x = 0; x + 1 < side; ++x)
        {
            const int i = z * side + x;
            // Two triangles share the diagonal from i + 1 to i + side. For x = 2, z = 1, i is 102
            // and the quad becomes 102, 202, 103 and 103, 202, 203.
            indices.insert(indices.end(), {i, i + side, i + 1, i + 1, i + side, i + side + 1});
        }
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetTangents(tangents.data(), tangents.size());
    mesh->SetUV(uv.data(), uv.size());
    mesh->SetTriangles(indices.data(), indices.size(), 0, false);
    return mesh;
}

size_t RawChannelBytes(const Mesh& mesh)
{
    // The index buffer's size is already in bytes, so it is added without an element size. This
    // sum also sizes the memcpy baseline's output, so a channel added to one must be added to the
    // other.
    return mesh.GetVertices().size() * sizeof(Vector3f) + mesh.GetNormals().size() * sizeof(Vector3f) +
           mesh.GetTangents().size() * sizeof(Vector4f) + mesh.GetUV().size() * sizeof(Vector2f) +
           mesh.GetIndexBuffer().size();
}

void BM_CompressMesh10k(benchmark::State& state)
{
    Mesh* mesh = NewGridMesh();
    for (auto _ : state)
    {
        // Built anew in each iteration, so the cost of allocating the compressed arrays is part of
        // the result.
        CompressedMesh compressed;
        compressed.Compress(*mesh, 1);
        benchmark::DoNotOptimize(compressed.m_Vertices.m_Data.data());
    }
    // Counts the uncompressed bytes, not the compressed size, so that this rate compares with
    // decompression and memcpy. The mesh is read here and must not be deleted earlier.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RawChannelBytes(*mesh)));
    DeleteObject(mesh);
}
BENCHMARK(BM_CompressMesh10k);

void BM_DecompressMesh10k(benchmark::State& state)
{
    Mesh* mesh = NewGridMesh();
    CompressedMesh compressed;
    // Compression happens once, ahead of the loop, so just the decompression is timed.
    compressed.Compress(*mesh, 1);
    // One target serves all iterations, which keeps object creation out of the timing.
    Mesh* target = Object::Produce<Mesh>();
    for (auto _ : state)
    {
        compressed.Decompress(*target);
        benchmark::DoNotOptimize(target->GetVertices().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RawChannelBytes(*mesh)));
    DeleteObject(target);
    DeleteObject(mesh);
}
BENCHMARK(BM_DecompressMesh10k);

// Baseline: the raw arrays copied as they are.
void BM_MemcpyMesh10kArrays(benchmark::State& state)
{
    Mesh* mesh = NewGridMesh();
    std::vector<uint8_t> out(RawChannelBytes(*mesh));
    for (auto _ : state)
    {
        // The write position goes back to the start in each iteration, and the lambda moves it on
        // by reference. The five copies together fill out exactly, since RawChannelBytes adds up
        // the same five arrays.
        uint8_t* p = out.data();
        auto copy = [&p](const void* data, size_t size) {
            std::memcpy(p, data, size);
            p += size;
        };
        copy(mesh->GetVertices().data(), mesh->GetVertices().size() * sizeof(Vector3f));
        copy(mesh->GetNormals().data(), mesh->GetNormals().size() * sizeof(Vector3f));
        copy(mesh->GetTangents().data(), mesh->GetTangents().size() * sizeof(Vector4f));
        copy(mesh->GetUV().data(), mesh->GetUV().size() * sizeof(Vector2f));
        copy(mesh->GetIndexBuffer().data(), mesh->GetIndexBuffer().size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    DeleteObject(mesh);
}
BENCHMARK(BM_MemcpyMesh10kArrays);

const int kSmallObjects = 1000;

// The stored bytes of a cube mesh, and of a text asset of the same size.
struct SmallObjectBytes
{
    std::vector<uint8_t> mesh;
    std::vector<uint8_t> text;

    SmallObjectBytes()
    {
        EnsureEngineClassRegistry();
        Mesh* cube = Object::Produce<Mesh>();
        BuildCubeMesh(*cube);
        // The mesh has to be written first, because its stored size sets the length of the text
        // below.
        WriteObjectToMemory(*cube, mesh, 0);
        DeleteObject(cube);
        TextAsset* asset = Object::Produce<TextAsset>();
        // The script is 16 characters shorter than the stored mesh: 1,000 bytes would give 984
        // characters. The test guards the unsigned subtraction, which would wrap to a huge length
        // for a mesh under 16 bytes.
        asset->SetScript(std::string(mesh.size() > 16 ? mesh.size() - 16 : 0, 'x'));
        WriteObjectToMemory(*asset, text, 0);
        DeleteObject(asset);
    }
};

const SmallObjectBytes& GetSmallObjectBytes()
{
    // Built on the first call and shared by both read benchmarks, which make that call before
    // their timed loops.
    static SmallObjectBytes bytes;
    return bytes;
}

void BM_ReadSmallMeshes(benchmark::State& state)
{
    const SmallObjectBytes& bytes = GetSmallObjectBytes();
    Mesh* mesh = Object::Produce<Mesh>();
    // All 1,000 reads go into the same mesh, so the figure covers reading alone and not creating
    // or deleting objects.
    for (auto _ : state)
        for (int i = 0; i < kSmallObjects; ++i)
            benchmark::DoNotOptimize(ReadObjectFromMemory(*mesh, bytes.mesh, 0));
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallObjects);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSmallObjects * int64_t(bytes.mesh.size()));
    DeleteObject(mesh);
}
BENCHMARK(BM_ReadSmallMeshes);

// Baseline: the same number of bytes per object, read as text assets.
void BM_ReadSmallTextAssets(benchmark::State& state)
{
    const SmallObjectBytes& bytes = GetSmallObjectBytes();
    TextAsset* asset = Object::Produce<TextAsset>();
    for (auto _ : state)
        for (int i = 0; i < kSmallObjects; ++i)
            benchmark::DoNotOptimize(ReadObjectFromMemory(*asset, bytes.text, 0));
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallObjects);
    // Uses the text's own stored size, so the byte rate holds even if it differs from the mesh's.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSmallObjects * int64_t(bytes.text.size()));
    DeleteObject(asset);
}
BENCHMARK(BM_ReadSmallTextAssets);

const int kCombined = 100;

// Holds the cubes in two forms: plain pointers for the copying baseline and instances with a
// matrix for the combiner. The instances point at the same meshes, so these must live as long as
// the instances are in use.
struct CombineSources
{
    std::vector<Mesh*> meshes;
    std::vector<CombineInstance> instances;

    CombineSources()
    {
        EnsureEngineClassRegistry();
        for (int i = 0; i < kCombined; ++i)
        {
            Mesh* mesh = Object::Produce<Mesh>();
            BuildCubeMesh(*mesh);
            meshes.push_back(mesh);
            Matrix4x4f matrix = Matrix4x4f::identity;
            // Row 0, column 3 is the x translation, so cube 7 is moved 7 units along x and no two
            // cubes share a place.
            matrix.Get(0, 3) = float(i);
            instances.push_back({mesh, 0, matrix});
        }
    }
};

const CombineSources& GetCombineSources()
{
    static CombineSources sources;
    return sources;
}

void BM_Combine100Cubes(benchmark::State& state)
{
    const CombineSources& sources = GetCombineSources();
    // The combiner writes to a separate target, so the shared sources stay the same for each
    // iteration.
    Mesh* target = Object::Produce<Mesh>();
    for (auto _ : state)
    {
        CombineMeshes(sources.instances, *target, true, true);
        benchmark::DoNotOptimize(target->GetVertices().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCombined);
    DeleteObject(target);
}
BENCHMARK(BM_Combine100Cubes);

// Baseline: positions, normals, UVs and indices appended end to end.
void BM_Copy100CubeArrays(benchmark::State& state)
{
    const CombineSources& sources = GetCombineSources();
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;
    std::vector<uint8_t> indices;
    for (auto _ : state)
    {
        // Clearing a vector keeps its capacity, so after the first iteration the inserts no longer
        // have to allocate.
        vertices.clear();
        normals.clear();
        uv.clear();
        indices.clear();
        for (const Mesh* mesh : sources.meshes)
        {
            vertices.insert(vertices.end(), mesh->GetVertices().begin(), mesh->GetVertices().end());
            normals.insert(normals.end(), mesh->GetNormals().begin(), mesh->GetNormals().end());
            uv.insert(uv.end(), mesh->GetUV().begin(), mesh->GetUV().end());
            // Indices are appended as raw bytes, with no offset for the vertices that precede
            // them, and positions are not transformed; the baseline pays for copying and nothing
            // else.
            indices.insert(indices.end(), mesh->GetIndexBuffer().begin(), mesh->GetIndexBuffer().end());
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCombined);
}
BENCHMARK(BM_Copy100CubeArrays);
} // namespace
