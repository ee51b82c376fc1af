// The game's interaction: the radial menu's GetPointedItem (the pointer
// mapped onto the menu through its camera, the dead zone and the sector)
// against one bare Camera.ScreenToWorldPoint, the baseline: the ratio is
// what the menu adds to the one engine call it needs; and a camera
// framing's Update (pan, zoom, the distance limits and the edge pushes)
// against two bare Camera.ViewportToWorldPoint calls, the two corners it
// needs; a build spot's cleanup of its 50 walkers (the cached null-or-dead
// predicate, engine equality included) against List.RemoveAll with a
// predicate that only compares references, the baseline: the ratio is the
// cost of asking each walker whether it is gone. 1000 calls per iteration,
// C# loops of the game's test assembly
// (NivexGameTests.Interaction.InteractionBenchTargets).

#include <benchmark/benchmark.h>

#include "GameShellBench.h"

namespace
{
const int kCalls = 1000;

MonoMethod* InteractionTarget(const char* name)
{
    return GameShellBench::Target("Interaction", "InteractionBenchTargets", name, 0);
}

// Runs the loop `target` per iteration over what `make` sets up.
void RunLoop(benchmark::State& state, const char* make, const char* target)
{
    if (!ManagedLoopBench::CallOnce(InteractionTarget(make), nullptr))
        return state.SkipWithError("the scene could not be made");
    ManagedLoopBench::RunLoop(state, InteractionTarget(target), nullptr, nullptr, kCalls);
    ManagedLoopBench::CallOnce(InteractionTarget("Drop"), nullptr);
}
} // namespace

static void BM_ScreenToWorldPoint(benchmark::State& state)
{
    RunLoop(state, "MakeMenu", "ScreenToWorldPoints");
}
BENCHMARK(BM_ScreenToWorldPoint);

static void BM_GetPointedItem(benchmark::State& state)
{
    RunLoop(state, "MakeMenu", "PointedItems");
}
BENCHMARK(BM_GetPointedItem);

static void BM_TwoViewportToWorldPoints(benchmark::State& state)
{
    RunLoop(state, "MakeFraming", "ViewportCorners");
}
BENCHMARK(BM_TwoViewportToWorldPoints);

static void BM_CameraFramingUpdate(benchmark::State& state)
{
    RunLoop(state, "MakeFraming", "FramingUpdates");
}
BENCHMARK(BM_CameraFramingUpdate);

static void BM_RemoveAll50Plain(benchmark::State& state)
{
    RunLoop(state, "MakeWalkers", "PlainRemoveAlls");
}
BENCHMARK(BM_RemoveAll50Plain);

static void BM_SpotCleanup50Walkers(benchmark::State& state)
{
    RunLoop(state, "MakeWalkers", "WalkerCleanups");
}
BENCHMARK(BM_SpotCleanup50Walkers);
