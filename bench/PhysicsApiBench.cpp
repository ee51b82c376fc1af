// The cost of the physics script API's bindings: Physics.Raycast from C#
// against PhysicsManager::Raycast called natively on the same scene, and
// RaycastAll returning 10 hits (the managed array filled element by element)
// against the native all-hits query. Each iteration is 1,000 queries; the
// binding's and the array's cost are the ratios of the pairs.

#include <benchmark/benchmark.h>

#include "ManagedLoopBench.h"

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Intersection.h"

namespace
{
enum { kQueriesPerIteration = 1000, kBoxes = 10 };

// The runtime, a physics manager and kBoxes unit boxes on the +z axis at
// z = 2, 4, .. 20, so a ray of length 100 from the origin along +z meets
// all of them. Made once per process.
PhysicsManager* StartSceneOnce()
{
    static PhysicsManager* physics = nullptr;
    static bool tried = false;
    if (tried)
        return physics;
    tried = true;
    if (ManagedLoopBench::StartRuntimeOnce() == nullptr)
        return nullptr;
    GetGlobalManagerTable().managers[kTimeManagerSlot] = Object::Produce<TimeManager>();

    PhysicsManager::InitializePhysics();
    physics = Object::Produce<PhysicsManager>();
    physics->Reset();
    GetGlobalManagerTable().managers[kPhysicsManagerSlot] = physics;
    physics->Awake(kDefaultAwakeFromLoad);
    for (int i = 1; i <= kBoxes; ++i)
    {
        GameObject* box = NewGameObjectWithComponents("Box", "Transform", "BoxCollider", nullptr);
        box->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 2.0f * float(i)));
    }
    return physics;
}

MonoMethod* Target(const char* name)
{
    return StartSceneOnce() != nullptr ? ManagedLoopBench::TestMethod("PhysicsApiBenchTargets", name, 1) : nullptr;
}

// Runs the C# loop of kQueriesPerIteration queries; each must find
// expectedHits hits, or the benchmark stops with an error.
void RunManaged(benchmark::State& state, const char* name, int expectedHits)
{
    MonoMethod* loop = Target(name);
    if (loop == nullptr)
        return state.SkipWithError("the benchmark assembly did not load");
    int count = kQueriesPerIteration;
    void* args[1] = {&count};
    for (auto _ : state)
    {
        MonoObject* thrown = nullptr;
        MonoObject* result = mono_runtime_invoke(loop, nullptr, args, &thrown);
        if (thrown != nullptr || result == nullptr ||
            *static_cast<int*>(mono_object_unbox(result)) != expectedHits * kQueriesPerIteration)
        {
            if (thrown != nullptr)
                LogManagedException(thrown, 0);
            return state.SkipWithError("the loop threw or missed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kQueriesPerIteration);
}

const Ray kAlongZ(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
} // namespace

static void BM_ScriptRaycast(benchmark::State& state)
{
    RunManaged(state, "Raycast", 1);
}
BENCHMARK(BM_ScriptRaycast);

static void BM_NativeRaycast(benchmark::State& state)
{
    PhysicsManager* physics = StartSceneOnce();
    if (physics == nullptr)
        return state.SkipWithError("the runtime did not start");
    RaycastHit hit;
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kQueriesPerIteration; ++i)
            hits += physics->Raycast(kAlongZ, 100, hit, -5) ? 1 : 0;
        if (hits != kQueriesPerIteration)
            return state.SkipWithError("a ray missed");
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations() * kQueriesPerIteration);
}
BENCHMARK(BM_NativeRaycast);

static void BM_ScriptRaycastAllTenHits(benchmark::State& state)
{
    RunManaged(state, "RaycastAll", kBoxes);
}
BENCHMARK(BM_ScriptRaycastAllTenHits);

static void BM_NativeRaycastAllTenHits(benchmark::State& state)
{
    PhysicsManager* physics = StartSceneOnce();
    if (physics == nullptr)
        return state.SkipWithError("the runtime did not start");
    for (auto _ : state)
    {
        size_t hits = 0;
        for (int i = 0; i < kQueriesPerIteration; ++i)
            hits += physics->RaycastAll(kAlongZ, 100, -5).size();
        if (hits != size_t(kBoxes) * kQueriesPerIteration)
            return state.SkipWithError("the all-hits query missed a box");
    }
    state.SetItemsProcessed(state.iterations() * kQueriesPerIteration);
}
BENCHMARK(BM_NativeRaycastAllTenHits);
