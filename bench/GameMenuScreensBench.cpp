// The menu screens' sharing client: 100,000 SocialClient.IsLoggedIn calls
// (a P/Invoke of the executable's _socialIsLoggedIn, with the check for a
// missing entry point) against as many calls of an empty internal call, the
// baseline: the ratio is what the import by name costs over the engine's
// own binding. C# loops of the game's test assembly
// (NivexGameTests.Screens.MenuBenchTargets), the engine started on the
// game's data through the player's own start-up.

#include <benchmark/benchmark.h>

#include "GameShellBench.h"

namespace
{
const int kCalls = 100000;

MonoMethod* MenuTarget(const char* name)
{
    MonoMethod* method = GameShellBench::Target("Screens", "MenuBenchTargets", name, 0);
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
} // namespace

static void BM_EmptyInternalCall(benchmark::State& state)
{
    ManagedLoopBench::RunLoop(state, MenuTarget("EmptyCalls"), nullptr, nullptr, kCalls);
}
BENCHMARK(BM_EmptyInternalCall);

static void BM_SocialIsLoggedIn(benchmark::State& state)
{
    ManagedLoopBench::RunLoop(state, MenuTarget("LoggedInQuestions"), nullptr, nullptr, kCalls);
}
BENCHMARK(BM_SocialIsLoggedIn);
