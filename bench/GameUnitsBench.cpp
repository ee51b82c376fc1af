// The game's quad batcher: a batch's LateUpdate over 200 moving parts (each
// moved sideways within its depth layer, so every quad is rewritten into the
// cached arrays and the arrays go to the mesh once) against assigning the
// batch's 800 vertices and 800 texture coordinates to its mesh once (the
// baseline: the ratio is what finding and writing the changed parts costs
// beyond the upload itself). And a melee guard's choice of target among 20
// walkers on the road (path distances, its radius, the later of equals)
// against 20 straight distances (the baseline: the ratio is what measuring
// along the path costs). The engine starts on the game's data folder as
// the player does, so parts find the batch prefab and the game's shaders;
// the C# targets live in the game's test assembly.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "GameShellBench.h"

namespace
{
MonoMethod* UnitsTarget(const char* name, int arguments)
{
    return GameShellBench::Target("Units", "UnitsBenchTargets", name, arguments);
}

bool Call(const char* name, void** args, int arguments)
{
    return ManagedLoopBench::CallOnce(UnitsTarget(name, arguments), args);
}

// Makes `count` items with the `maker` target (moving parts in one batch,
// or walkers before a melee guard), then runs `target` per iteration.
void RunOver(benchmark::State& state, const char* maker, int count, const char* target)
{
    void* args[1] = {&count};
    if (!Call(maker, args, 1))
        return state.SkipWithError("the benchmark's objects could not be made");
    MonoMethod* method = UnitsTarget(target, 0);
    for (auto _ : state)
    {
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(method, nullptr, nullptr, &thrown);
        if (thrown != nullptr)
        {
            LogManagedException(thrown, 0);
            state.SkipWithError("the target threw");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    Call("Drop", nullptr, 0);
}
} // namespace

static void BM_AssignQuadArraysOnce200(benchmark::State& state)
{
    RunOver(state, "MakeParts", 200, "AssignOnce");
}
BENCHMARK(BM_AssignQuadArraysOnce200);

static void BM_BatchLateUpdate200MovingParts(benchmark::State& state)
{
    RunOver(state, "MakeParts", 200, "MoveAndRewrite");
}
BENCHMARK(BM_BatchLateUpdate200MovingParts);

static void BM_StraightDistances20(benchmark::State& state)
{
    RunOver(state, "MakeCandidates", 20, "StraightDistances");
}
BENCHMARK(BM_StraightDistances20);

static void BM_MeleeTargetChoice20(benchmark::State& state)
{
    RunOver(state, "MakeCandidates", 20, "ChooseMeleeTarget");
}
BENCHMARK(BM_MeleeTargetChoice20);
