// The cost of the texture and mesh script API: Mesh.vertices set and read
// back for 1,000 vertices against memcpy of the same bytes both ways;
// 64 x 64 Texture2D.SetPixel calls against as many empty internal calls;
// one GetPixels of the 64 x 64 texture against memcpy of its colours; and
// StaticBatcher.Combine of 100 small meshes (objects made and destroyed in
// the loop). Each pair runs in one process so the ratio is of one machine.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
enum
{
    kVertexCount = 1000,
    kTextureSide = 64,
};

void EmptyCall()
{
}

MonoManager* StartRuntimeOnce()
{
    static MonoManager* manager = nullptr;
    static bool tried = false;
    static EGLHeadlessSurface surface;
    if (tried)
        return manager;
    tried = true;
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    SetConsoleGate(nullptr);
    CreateHeadlessGfxDevice(surface, 64, 64);
    std::string data = NIVEX_TEST_DATA_FOLDER;
    SetBaseDirectory(data);
    std::string managed = PathJoin(data, "Managed");
    if (!StartMonoRuntime({managed}, managed))
        return nullptr;
    mono_add_internal_call("NivexTests.Native::EmptyCall", reinterpret_cast<const void*>(&EmptyCall));
    manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = {"NivexEngine.dll", "", "NivexEngineTests.dll"};
    manager->Awake(kDidLoadFromDisk);
    if (GetScenePtr() == nullptr)
        GetGlobalManagerTable().managers[kSceneSlot] = Object::Produce<Scene>();
    return manager;
}

MonoMethod* Method(const char* className, const char* name, int arguments)
{
    MonoManager* manager = StartRuntimeOnce();
    MonoClass* klass = manager != nullptr ? manager->FindClassInAssembly(className, "NivexTests", "NivexEngineTests.dll")
                                          : nullptr;
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
}

void RunLoop(benchmark::State& state, MonoMethod* loop, void** args, int64_t itemsPerIteration)
{
    if (loop == nullptr)
        return state.SkipWithError("the benchmark assembly did not load");
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(loop, nullptr, args, &thrown);
    if (thrown != nullptr)
    {
        LogManagedException(thrown, 0);
        return state.SkipWithError("the loop threw");
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, args, &exception));
    }
    state.SetItemsProcessed(state.iterations() * itemsPerIteration);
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

MonoObject* ScriptMesh(int vertices)
{
    StartRuntimeOnce();
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (vertices > 0)
    {
        std::vector<Vector3f> positions(size_t(vertices), Vector3f(0, 0, 0));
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
    void* args[1] = {&count};
    RunLoop(state, Method("BenchScript", "CallEmptyInternalCall", 1), args, count);
}
BENCHMARK(BM_EmptyInternalCall4096);

static void BM_Texture2DSetPixel64x64(benchmark::State& state)
{
    MonoObject* texture = ScriptTexture();
    void* args[1] = {texture};
    RunLoop(state, Method("ScriptTextureMeshBenchTargets", "SetEveryPixel", 1), args, kTextureSide * kTextureSide);
}
BENCHMARK(BM_Texture2DSetPixel64x64);

static void BM_Texture2DGetPixels64x64(benchmark::State& state)
{
    MonoObject* texture = ScriptTexture();
    void* args[1] = {texture};
    RunLoop(state, Method("ScriptTextureMeshBenchTargets", "ReadAllPixels", 1), args, 1);
}
BENCHMARK(BM_Texture2DGetPixels64x64);

static void BM_MemcpyColors64x64(benchmark::State& state)
{
    std::vector<ColorRGBAf> source(kTextureSide * kTextureSide), destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(ColorRGBAf));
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
    MonoObject* mesh = ScriptMesh(24);
    Material* material = Material::CreateWithString("Shader \"Bench/Batch\" { SubShader { Pass { Color (1,1,1,1) } } }", 0);
    void* args[2] = {GetOrCreateManagedObject(material), mesh};
    RunLoop(state, Method("ScriptTextureMeshBenchTargets", "CombineHundred", 2), args, 100);
}
BENCHMARK(BM_StaticBatcherCombine100);
