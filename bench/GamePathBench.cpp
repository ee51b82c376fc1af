// The game's path search and its followers: FindPath corner to corner on a 20 x 20 grid of
// nodes against a plain binary-heap Dijkstra in C# over int arrays of the
// same grid (the baseline: the ratio is what the graph's search over live
// transforms costs), a Rebuild of a 16-node graph (256 pairs), in ms, and
// a frame of 100 walking followers against 100 bare Translate calls.
// The runtime runs over the game's data folder with the game's scripts and
// the game's test assembly, where the C# targets live.

#include <benchmark/benchmark.h>

#include "ManagedLoopBench.h"

namespace
{
// A method of the game's test assembly (NIVEX_GAME_TESTS_ASSEMBLY), opened
// once beside the game's own assemblies; null when either is missing.
MonoMethod* GameTestMethod(const char* className, const char* name, int arguments)
{
    static MonoImage* image = nullptr;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        if (ManagedLoopBench::StartRuntimeOnce({"NivexEngine.dll", "Assembly-CSharp.dll"}) != nullptr)
        {
            MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), NIVEX_GAME_TESTS_ASSEMBLY);
            image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
        }
    }
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, "NivexGameTests.Paths", className) : nullptr;
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
}

// Calls a static target once; false (logged) when it is missing or throws.
bool CallTarget(const char* className, const char* name, void** args, int arguments)
{
    return ManagedLoopBench::CallOnce(GameTestMethod(className, name, arguments), args);
}

// Runs `target` per iteration over a grid of side x side nodes, dropped
// afterwards.
void RunOverGrid(benchmark::State& state, int side, const char* target)
{
    void* args[1] = {&side};
    if (!CallTarget("PathBenchTargets", "MakeGrid", args, 1))
        return state.SkipWithError("the grid could not be made");
    ManagedLoopBench::RunLoop(state, GameTestMethod("PathBenchTargets", target, 0), nullptr, nullptr, 1);
    CallTarget("PathBenchTargets", "Drop", nullptr, 0);
}
} // namespace

static void BM_DijkstraIntArraysGrid20(benchmark::State& state)
{
    RunOverGrid(state, 20, "DijkstraCornerToCorner");
}
BENCHMARK(BM_DijkstraIntArraysGrid20);

static void BM_FindPathGrid20(benchmark::State& state)
{
    RunOverGrid(state, 20, "FindCornerToCorner");
}
BENCHMARK(BM_FindPathGrid20);

static void BM_RebuildGraph16(benchmark::State& state)
{
    RunOverGrid(state, 4, "RebuildGrid");
}
BENCHMARK(BM_RebuildGraph16)->Unit(benchmark::kMillisecond);

// One frame of 100 followers walking (their Update and a step of their
// walk) against 100 bare Transform.Translate calls, the baseline.
static void RunFollowerFrame(benchmark::State& state, const char* target)
{
    if (!CallTarget("FollowerBenchTargets", "MakeFollowers", nullptr, 0))
        return state.SkipWithError("the followers could not be made");
    ManagedLoopBench::RunLoop(state, GameTestMethod("FollowerBenchTargets", target, 0), nullptr, nullptr, 100);
    CallTarget("FollowerBenchTargets", "Drop", nullptr, 0);
}

static void BM_TranslateFrame100(benchmark::State& state)
{
    RunFollowerFrame(state, "TranslateFrame");
}
BENCHMARK(BM_TranslateFrame100);

static void BM_FollowerFrame100(benchmark::State& state)
{
    RunFollowerFrame(state, "FollowerFrame");
}
BENCHMARK(BM_FollowerFrame100);
