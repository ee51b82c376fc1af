// The cost of the texture and mesh script API: Mesh.vertices set and read
// back for 1,000 vertices against memcpy of the same bytes both ways;
// 64 x 64 Texture2D.SetPixel calls against as many empty internal calls;
// one GetPixels of the 64 x 64 texture against memcpy of its colours; and
// StaticBatcher.Combine of 100 small meshes (objects made and destroyed in
// the loop). Each pair runs in one process so the ratio is of one machine.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ManagedLoopBench.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Times script calls on textures and meshes beside native loops that move the same amount of data.
// The helpers build an engine object and return its managed wrapper; a benchmark puts that in an
// argument array and passes it with a C# method to RunLoop. The item count given there decides
// what one item means: a pixel, a whole array call or a mesh. Rates can be compared only between
// benchmarks that count the same thing.
enum
{
    kVertexCount = 1000,
    kTextureSide = 64,
};

// The shared runtime, with a scene for the batcher's renderers.
MonoManager* StartRuntimeOnce()
{
    MonoManager* manager = ManagedLoopBench::StartRuntimeOnce();
    // An existing scene is kept, so the helpers can call this repeatedly without replacing the one
    // in use.
    if (manager != nullptr && GetScenePtr() == nullptr)
        GetGlobalManagerTable().managers[kSceneSlot] = Object::Produce<Scene>();
    return manager;
}

MonoMethod* Method(const char* className, const char* name, int arguments)
{
    // Starts the runtime before the lookup, since BM_EmptyInternalCall4096 gets here without
    // having made an object first.
    StartRuntimeOnce();
    return ManagedLoopBench::TestMethod(className, name, arguments);
}

// Passes null for the loop's optional callback; nothing here needs clearing between iterations.
void RunLoop(benchmark::State& state, MonoMethod* loop, void** args, int64_t itemsPerIteration)
{
    ManagedLoopBench::RunLoop(state, loop, args, nullptr, itemsPerIteration);
}

MonoObject* ScriptTexture()
{
    StartRuntimeOnce();
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    texture->InitTexture(kTextureSide, kTextureSide, kTexFormatARGB32, 0, 1);
    texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return GetOrCreateManagedObject(texture);
}

// With 0 the mesh stays empty and the script supplies the vertices. Any other count must be at
// least 3, because the triangle below uses indices 0 to 2.
MonoObject* ScriptMesh(int vertices)
{
    StartRuntimeOnce();
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (vertices > 0)
    {
        std::vector<Vector3f> positions(size_t(vertices), Vector3f(0, 0, 0));
        // Two columns, with a new row every second vertex: vertex 5 lands at (1, 2, 0), and 24
        // vertices make 12 rows.
        for (int i = 0; i < vertices; ++i)
            positions[size_t(i)] = Vector3f(float(i % 2), float(i / 2), 0);
        mesh->SetVertices(positions.data(), positions.size());
        const int triangle[3] = {0, 1, 2};
        mesh->SetTriangles(triangle, 3, 0, false);
    }
    return GetOrCreateManagedObject(mesh);
}
} // namespace

static void BM_EmptyInternalCall4096(benchmark::State& state)
{
    int count = kTextureSide * kTextureSide;
    // Mono takes value arguments by address and objects as the reference itself, so count has to
    // stay alive until the loop is done.
    void* args[1] = {&count};
    RunLoop(state, Method("BenchScript", "CallEmptyInternalCall", 1), args, count);
}
BENCHMARK(BM_EmptyInternalCall4096);

static void BM_Texture2DSetPixel64x64(benchmark::State& state)
{
    MonoObject* texture = ScriptTexture();
    void* args[1] = {texture};
    // Counted per pixel, 4,096 an iteration, to match the empty calls above.
    RunLoop(state, Method("ScriptTextureMeshBenchTargets", "SetEveryPixel", 1), args, kTextureSide * kTextureSide);
}
BENCHMARK(BM_Texture2DSetPixel64x64);

static void BM_Texture2DGetPixels64x64(benchmark::State& state)
{
    MonoObject* texture = ScriptTexture();
    void* args[1] = {texture};
    // One item, because the whole array comes back from a single call.
    RunLoop(state, Method("ScriptTextureMeshBenchTargets", "ReadAllPixels", 1), args, 1);
}
BENCHMARK(BM_Texture2DGetPixels64x64);

static void BM_MemcpyColors64x64(benchmark::State& state)
{
    std::vector<ColorRGBAf> source(kTextureSide * kTextureSide), destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(ColorRGBAf));
        // Makes the compiler treat the copied memory as used, so that it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyColors64x64);

static void BM_MeshVerticesSetAndRead1000(benchmark::State& state)
{
    MonoObject* mesh = ScriptMesh(0);
    int count = kVertexCount;
    void* args[2] = {mesh, &count};
    RunLoop(state, Method("ScriptTextureMeshBenchTargets", "SetAndReadVertices", 2), args, 1);
}
BENCHMARK(BM_MeshVerticesSetAndRead1000);

static void BM_MemcpyVerticesBothWays1000(benchmark::State& state)
{
    // Three buffers stand for the script's array, the mesh's storage and the array read back,
    // giving one copy in each direction.
    std::vector<Vector3f> source(kVertexCount), mesh(kVertexCount), back(kVertexCount);
    for (auto _ : state)
    {
        std::memcpy(mesh.data(), source.data(), source.size() * sizeof(Vector3f));
        std::memcpy(back.data(), mesh.data(), mesh.size() * sizeof(Vector3f));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyVerticesBothWays1000);

static void BM_StaticBatcherCombine100(benchmark::State& state)
{
    // One mesh of 24 vertices is made up front and handed to every iteration.
    MonoObject* mesh = ScriptMesh(24);
    Material* material = Material::CreateWithString("Shader \"Bench/Batch\" { SubShader { Pass { Color (1,1,1,1) } } }", 0);
    void* args[2] = {GetOrCreateManagedObject(material), mesh};
    // 100 items an iteration, so the rate is per combined mesh and includes making and destroying
    // the objects.
    RunLoop(state, Method("ScriptTextureMeshBenchTargets", "CombineHundred", 2), args, 100);
}
BENCHMARK(BM_StaticBatcherCombine100);
