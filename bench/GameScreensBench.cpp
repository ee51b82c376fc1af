// The peripheral screens: 1000 late-bound bar and title computations of the
// showcase (LateBound.Op choosing each operator by its operands' types)
// against the same float arithmetic written out, the baseline; a GUI frame
// (the GUI manager's layout and repaint passes) of the showcase's four
// windows against the same controls whose ornament arithmetic is plain
// floats; a GUI frame of the upgrade screen against five rows of plain
// laid-out labels. C# of the game's test assembly
// (NivexGameTests.Screens.ScreensBenchTargets), the engine started on the
// game's data through the player's own start-up.

#include <benchmark/benchmark.h>

#include "GameShellBench.h"

namespace
{
const int kCalls = 1000;

MonoMethod* ScreensTarget(const char* name, int arguments)
{
    return GameShellBench::Target("Screens", "ScreensBenchTargets", name, arguments);
}

void LoopOf(benchmark::State& state, const char* target)
{
    ManagedLoopBench::RunLoop(state, ScreensTarget(target, 0), nullptr, nullptr, kCalls);
}

// GUI frames over what `make` adds (plain or not), dropped afterwards; the
// engine is up already, so the GUI manager is the player's own.
void GUIFrames(benchmark::State& state, const char* make, int plain)
{
    ManagedLoopBench::RunGUIFrames(state, ScreensTarget(make, 1), ScreensTarget("Drop", 1), &plain);
}
} // namespace

static void BM_PlainFloatOrnaments(benchmark::State& state)
{
    LoopOf(state, "PlainOps");
}
BENCHMARK(BM_PlainFloatOrnaments);

static void BM_LateBoundOrnaments(benchmark::State& state)
{
    LoopOf(state, "LateBoundOps");
}
BENCHMARK(BM_LateBoundOrnaments);

static void BM_ShowcaseFramePlainFloats(benchmark::State& state)
{
    GUIFrames(state, "MakeShowcase", 1);
}
BENCHMARK(BM_ShowcaseFramePlainFloats);

static void BM_ShowcaseFrame(benchmark::State& state)
{
    GUIFrames(state, "MakeShowcase", 0);
}
BENCHMARK(BM_ShowcaseFrame);

static void BM_FivePlainLabelRowsFrame(benchmark::State& state)
{
    GUIFrames(state, "MakeUpgradeRows", 1);
}
BENCHMARK(BM_FivePlainLabelRowsFrame);

static void BM_UpgradeScreenFrame(benchmark::State& state)
{
    GUIFrames(state, "MakeUpgradeRows", 0);
}
BENCHMARK(BM_UpgradeScreenFrame);
