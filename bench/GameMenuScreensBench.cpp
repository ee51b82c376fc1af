// The menu screens: a GUI frame (the GUI manager's layout and repaint
// passes) of each menu screen on its busiest page, the Menu scene loaded for
// a profile that has every chapter and award, against a frame of as many
// plain GUI.Button and GUI.Label calls as that page draws controls, the
// baseline: the ratio is what a screen adds to the controls it needs. And
// the sharing client: 100,000 SocialClient.IsLoggedIn calls (a P/Invoke of
// the executable's _socialIsLoggedIn, with the check for a missing entry
// point) against as many calls of an empty internal call, the baseline.
// C# of the game's test assembly (NivexGameTests.Screens.MenuBenchTargets),
// the engine started on the game's data through the player's own start-up.

#include <benchmark/benchmark.h>

#include "GameShellBench.h"

namespace
{
const int kCalls = 100000;

MonoMethod* MenuTarget(const char* name, int arguments)
{
    MonoMethod* method = GameShellBench::Target("Screens", "MenuBenchTargets", name, arguments);
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        // Registered as every engine call is (ManagedLoopBench's empty call).
        AddEngineInternalCall("NivexGameTests.Screens.MenuBenchTargets::EmptyCall",
                              InternalCallEntry<&ManagedLoopBench::EmptyCall>::Address());
    }
    return method;
}

// The Menu scene, loaded once by running the player's frames.
bool MenuLoaded()
{
    static bool loaded = false;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        loaded = ManagedLoopBench::CallOnce(MenuTarget("LoadMenu", 0), nullptr);
        for (int frame = 0; loaded && frame < 10; ++frame)
            ShellRunFrame();
        loaded = loaded && ManagedLoopBench::CallOnce(MenuTarget("SetUpProfile", 0), nullptr);
    }
    return loaded;
}

void ScreenFrames(benchmark::State& state, const char* make)
{
    if (!MenuLoaded())
        return state.SkipWithError("the menu could not be loaded");
    int which = int(state.range(0));
    ManagedLoopBench::RunGUIFrames(state, MenuTarget(make, 1), MenuTarget("Drop", 1), &which);
}
} // namespace

// 0 main menu, 1 options, 2 achievements, 3 profiles, 4 level selection, 5 results.
static void BM_PlainControlsFrame(benchmark::State& state)
{
    ScreenFrames(state, "PlainControls");
}
BENCHMARK(BM_PlainControlsFrame)->DenseRange(0, 5);

static void BM_MenuScreenFrame(benchmark::State& state)
{
    ScreenFrames(state, "ShowScreen");
}
BENCHMARK(BM_MenuScreenFrame)->DenseRange(0, 5);

static void BM_EmptyInternalCall(benchmark::State& state)
{
    ManagedLoopBench::RunLoop(state, MenuTarget("EmptyCalls", 0), nullptr, nullptr, kCalls);
}
BENCHMARK(BM_EmptyInternalCall);

static void BM_SocialIsLoggedIn(benchmark::State& state)
{
    ManagedLoopBench::RunLoop(state, MenuTarget("LoggedInQuestions", 0), nullptr, nullptr, kCalls);
}
BENCHMARK(BM_SocialIsLoggedIn);
