// Instantiating a 1,000-game-object hierarchy (each object with its Transform,
// the children spread eight to a parent): collecting, creating, copying
// through memory, remapping and awakening every object. The copy is destroyed
// and the frame arena rewound between iterations, as a frame would.

#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Utilities/ScratchArena.h"

namespace
{
const int kHierarchyObjects = 1000;
const int kChildrenPerParent = 8;

void EnsureEngine()
{
    static bool initialized = false;
    if (!initialized)
    {
        InitializeEngineClassRegistry();
        GameObject::BuildClassMessageTable();
        initialized = true;
    }
}

GameObject* BuildHierarchy()
{
    std::vector<Transform*> transforms;
    transforms.reserve(kHierarchyObjects);
    for (int i = 0; i < kHierarchyObjects; ++i)
    {
        const std::string name = "Node" + std::to_string(i);
        GameObject* gameObject = NewGameObjectWithComponents(name, "Transform", nullptr);
        Transform* transform = gameObject->QueryComponent<Transform>();
        transform->SetLocalPosition(Vector3f(float(i), 0.0f, 0.0f));
        if (i > 0)
            transform->SetParent(transforms[size_t((i - 1) / kChildrenPerParent)], Transform::kLocalValuesStay);
        transforms.push_back(transform);
    }
    return transforms[0]->GetGameObjectPtr();
}

void BM_InstantiateHierarchy(benchmark::State& state)
{
    EnsureEngine();
    GameObject* source = BuildHierarchy();
    for (auto _ : state)
    {
        Object* clone = Instantiate(source);
        benchmark::DoNotOptimize(clone);
        state.PauseTiming();
        DestroyObjectImmediate(clone);
        GetScratchArena().Reset(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kHierarchyObjects);
    state.counters["objects_per_clone"] = double(kHierarchyObjects * 2);
    DestroyObjectImmediate(source);
}
BENCHMARK(BM_InstantiateHierarchy)->Unit(benchmark::kMillisecond);
} // namespace
