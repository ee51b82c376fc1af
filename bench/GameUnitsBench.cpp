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

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Threads/MainThread.h"
#include "Support/TestWorkingDirectory.h"
#include "app/PlayerShell.h"

namespace
{
// A static method of NivexGameTests.Units.UnitsBenchTargets, with the engine
// started once; null when either is missing.
MonoMethod* UnitsTarget(const char* name, int arguments)
{
    static MonoImage* image = nullptr;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        SetMainThreadID();
        EnterTestWorkingDirectory();
        ShellStartup startup;
        startup.dataFolder = NIVEX_GAME_DATA_FOLDER;
        startup.applicationFolder = startup.dataFolder.substr(0, startup.dataFolder.rfind('/'));
        startup.headless = true;
        startup.width = 480;
        startup.height = 320;
        startup.fixedClock = true;
        startup.prefsFile = MakeScratchFolder("prefs") + "/bench.prefs";
        if (ShellInitApplication(startup))
        {
            MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), NIVEX_GAME_TESTS_ASSEMBLY);
            image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
        }
    }
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, "NivexGameTests.Units", "UnitsBenchTargets")
                                        : nullptr;
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
}

bool Call(const char* name, void** args, int arguments)
{
    MonoMethod* method = UnitsTarget(name, arguments);
    if (method == nullptr)
        return false;
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(method, nullptr, args, &thrown);
    if (thrown != nullptr)
        LogManagedException(thrown, 0);
    return thrown == nullptr;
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
