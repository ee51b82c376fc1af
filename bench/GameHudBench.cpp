// The game's HUD and pause menu, each against a baseline in the same run:
// - 1000 kills booked by the HUD (the wave's counters, the money, the end
//   and bank checks, the six text writes of its refresh) against 6000 bare
//   GUIText.text writes: the ratio is the bookkeeping's cost beyond the
//   texts it writes.
// - a GUI repaint of the pause menu's main page against the same title,
//   five buttons and overlay drawn bare by a script of one OnGUI, both
//   through the shared GUI-frame routine: the ratio is the menu's own cost
//   (its page switch, its fields, the sound checks).
// The engine starts on the game's data folder as the player does; the C#
// targets live in the game's test assembly (NivexGameTests.Hud).

#include <benchmark/benchmark.h>

#include "GameShellBench.h"

namespace
{
MonoMethod* HudTarget(const char* name, int arguments)
{
    return GameShellBench::Target("Hud", "HudBenchTargets", name, arguments);
}

void RunHudLoop(benchmark::State& state, const char* loop)
{
    if (!ManagedLoopBench::CallOnce(HudTarget("MakeHud", 0), nullptr))
        return state.SkipWithError("the HUD could not be made");
    int times = ManagedLoopBench::kCallsPerIteration;
    void* args[1] = {&times};
    ManagedLoopBench::RunLoop(state, HudTarget(loop, 1), args);
    ManagedLoopBench::CallOnce(HudTarget("DropHud", 0), nullptr);
}

void RunPauseMenuFrames(benchmark::State& state, int bare)
{
    ManagedLoopBench::RunGUIFrames(state, HudTarget("MakePauseMenu", 1), HudTarget("DropMenu", 1), &bare, true);
}
} // namespace

static void BM_HudKills1000(benchmark::State& state)
{
    RunHudLoop(state, "Kill");
}
BENCHMARK(BM_HudKills1000);

static void BM_BareTextWrites6000(benchmark::State& state)
{
    RunHudLoop(state, "WriteTexts");
}
BENCHMARK(BM_BareTextWrites6000);

static void BM_PauseMenuMainPageRepaint(benchmark::State& state)
{
    RunPauseMenuFrames(state, 0);
}
BENCHMARK(BM_PauseMenuMainPageRepaint);

static void BM_BareMainPageRepaint(benchmark::State& state)
{
    RunPauseMenuFrames(state, 1);
}
BENCHMARK(BM_BareMainPageRepaint);
