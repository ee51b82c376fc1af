// The cost of the renderer and particle script API's bindings, each against
// a baseline of the same run: ParticleEmitter.particles written and read
// back for 1,000 particles against memcpy of the same bytes both ways (the
// binding converts angles and colours of every particle), and 1,000
// LineRenderer.SetPosition calls against 1,000 empty internal calls.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ManagedLoopBench.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GameCode/DestroyObject.h"

namespace
{
using ManagedLoopBench::kCallsPerIteration;

enum
{
    kParticleCount = 1000,
};

// The runtime with the render manager and scene the renderers join.
bool StartOnce()
{
    static bool started = false;
    static bool tried = false;
    if (tried)
        return started;
    tried = true;
    if (ManagedLoopBench::StartRuntimeOnce() == nullptr)
        return false;
    RenderManager* renderManager = Object::Produce<RenderManager>();
    renderManager->SetWindowRect(Rectf(0, 0, 64, 64));
    GetGlobalManagerTable().managers[kRenderManagerSlot] = renderManager;
    GetGlobalManagerTable().managers[kSceneSlot] = Object::Produce<Scene>();
    started = true;
    return true;
}

MonoMethod* Method(const char* className, const char* name, int arguments)
{
    if (!StartOnce())
        return nullptr;
    return ManagedLoopBench::TestMethod(className, name, arguments);
}

// A component of a new game object, wrapped for the loops.
template <class T>
MonoObject* ScriptComponent(const char* className)
{
    if (!StartOnce())
        return nullptr;
    GameObject* owner = NewGameObjectWithComponents("Bench renderer", "Transform", className, nullptr);
    T* component = owner->QueryComponent<T>();
    return GetOrCreateManagedObject(component);
}
} // namespace

static void BM_EmptyInternalCall1000(benchmark::State& state)
{
    int count = kCallsPerIteration;
    void* args[1] = {&count};
    ManagedLoopBench::RunLoop(state, Method("BenchScript", "CallEmptyInternalCall", 1), args);
}
BENCHMARK(BM_EmptyInternalCall1000);

static void BM_LineRendererSetPosition1000(benchmark::State& state)
{
    MonoObject* line = ScriptComponent<LineRenderer>("LineRenderer");
    if (line != nullptr)
        static_cast<LineRenderer*>(NativeObjectFromManagedIfExists(line))->SetVertexCount(kCallsPerIteration);
    int count = kCallsPerIteration;
    void* args[2] = {line, &count};
    ManagedLoopBench::RunLoop(state, Method("ScriptRendererBenchTargets", "SetEveryPosition", 2), args);
}
BENCHMARK(BM_LineRendererSetPosition1000);

static void BM_ParticlesWriteAndRead1000(benchmark::State& state)
{
    MonoObject* emitter = ScriptComponent<ParticleEmitter>("EllipsoidParticleEmitter");
    int count = kParticleCount;
    void* args[2] = {emitter, &count};
    ManagedLoopBench::RunLoop(state, Method("ScriptRendererBenchTargets", "WriteAndReadParticles", 2), args, nullptr,
                              1);
}
BENCHMARK(BM_ParticlesWriteAndRead1000);

static void BM_MemcpyParticlesBothWays1000(benchmark::State& state)
{
    // The managed particles' bytes, into the emitter and back out.
    std::vector<ParticleEmitter::ScriptParticle> source(kParticleCount), emitter(kParticleCount), back(kParticleCount);
    const size_t bytes = source.size() * sizeof(ParticleEmitter::ScriptParticle);
    for (auto _ : state)
    {
        std::memcpy(emitter.data(), source.data(), bytes);
        std::memcpy(back.data(), emitter.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyParticlesBothWays1000);
