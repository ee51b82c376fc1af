// World-matrix update of a 10,000-transform hierarchy after its root moved:
// the notification clears every cache below the root, then every transform
// rebuilds its matrix by walking its chain.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/Transform.h"
#include "Support/EngineClasses.h"

namespace
{
Transform* NewTransform(Transform* father, float offset, bool scaled)
{
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    if (father != nullptr)
        transform->SetParent(father, Transform::kLocalValuesStay);
    transform->SetLocalTRS(Vector3f(offset, 0.5f, -offset), AxisAngleToQuaternion(Vector3f(0, 1, 0), offset * 0.01f),
                           scaled ? Vector3f(1.0f, 2.0f, 1.0f) : Vector3f::one);
    return transform;
}

// 10,000 transforms below one root: `branches` children of the root, each
// carrying a chain of the remaining transforms, so depth = 10000 / branches.
struct Hierarchy
{
    Hierarchy(int branches, bool scaled)
    {
        const int total = 10000;
        root = NewTransform(nullptr, 0.0f, false);
        all.push_back(root);
        const int perBranch = (total - 1) / branches;
        for (int b = 0; b < branches; ++b)
        {
            Transform* father = root;
            for (int i = 0; i < perBranch; ++i)
            {
                father = NewTransform(father, float(i), scaled && i % 3 == 0);
                all.push_back(father);
            }
        }
    }
    ~Hierarchy()
    {
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            DeleteObject(*it);
    }

    Transform* root;
    std::vector<Transform*> all;
};

void BM_WorldMatrixUpdateAfterRootMove(benchmark::State& state)
{
    EnsureEngineClassRegistry();
    Hierarchy hierarchy(int(state.range(0)), state.range(1) != 0);
    Matrix4x4f matrix;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        hierarchy.root->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        for (Transform* transform : hierarchy.all)
            benchmark::DoNotOptimize(transform->GetLocalToWorldMatrixAndKind(matrix));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(hierarchy.all.size()));
}

// Arguments: branches of the root (100 branches: depth 100; 10 branches:
// depth 1000), and whether some transforms carry a non-uniform scale.
BENCHMARK(BM_WorldMatrixUpdateAfterRootMove)
    ->Args({9999, 0})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond);

// The cached case: an unchanged hierarchy costs one copy per request.
void BM_CachedWorldMatrixRequests(benchmark::State& state)
{
    EnsureEngineClassRegistry();
    Hierarchy hierarchy(100, false);
    Matrix4x4f matrix;
    for (auto _ : state)
    {
        for (Transform* transform : hierarchy.all)
            benchmark::DoNotOptimize(transform->GetLocalToWorldMatrixAndKind(matrix));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(hierarchy.all.size()));
}
BENCHMARK(BM_CachedWorldMatrixRequests)->Unit(benchmark::kMicrosecond);
}  // namespace
