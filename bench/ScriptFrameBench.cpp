// Frame cost of script components: one player-loop frame over 1,000 scripts
// with an Update and 1,000 coroutines that resume every frame, against an
// empty frame in the same run. The scripts come from the managed tests' data
// folder.

#include <benchmark/benchmark.h>

#include "ManagedLoopBench.h"

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
// Times the player loop on a clock that the benchmark moves by hand, once with nothing in the
// scene and once with scripted objects. RunFrames starts the runtime, builds the objects, steps
// the clock and runs one loop per iteration, then takes the objects down, so only the frames are
// timed. The clock is shared and never set back, so time keeps moving forward from one benchmark
// to the next.
enum { kScriptCount = 1000 };

double gRealTime = 10.0;
double BenchRealTime()
{
    return gRealTime;
}

// The runtime, with a time manager on the benchmark's clock and the delayed
// calls coroutines resume through.
bool StartOnce()
{
    // 0 is not tried, -1 failed, 1 running. It is set to -1 before the work starts, so an early
    // return leaves the failure recorded.
    static int state = 0;
    if (state != 0)
        return state > 0;
    state = -1;
    if (ManagedLoopBench::StartRuntimeOnce() == nullptr)
        return false;
    // Installed before the time manager is made and reset, so its first reading already comes from
    // the benchmark's clock.
    TimeManager::SetRealTimeFunction(&BenchRealTime);
    TimeManager* time = Object::Produce<TimeManager>();
    time->SetFixedDeltaTime(0.02f);
    time->ResetTime();
    GetGlobalManagerTable().managers[kTimeManagerSlot] = time;
    GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = Object::Produce<DelayedCallManager>();
    ResetPlayerLoopState();
    state = 1;
    return true;
}

MonoScript* NewScript(const char* className)
{
    MonoScript* script = Object::Produce<MonoScript>();
    script->SetScriptClassName(className);
    script->SetNameSpace("NivexTests");
    script->SetAssemblyName("NivexEngineTests.dll");
    script->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

void RunFrames(benchmark::State& state, bool withScripts)
{
    if (!StartOnce())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // Instance IDs instead of pointers: an object that is gone by the time of the teardown is
    // simply not found.
    std::vector<int> gameObjects;
    MonoScript* update = NewScript("BenchUpdateScript");
    MonoScript* coroutine = NewScript("BenchCoroutineScript");
    if (withScripts)
    {
        for (int i = 0; i < kScriptCount; ++i)
        {
            GameObject* gameObject = NewGameObjectWithComponents("Bench", "Transform", nullptr);
            AddComponentToGameObject(*gameObject, MonoBehaviour::kClassID, update, nullptr);
            AddComponentToGameObject(*gameObject, MonoBehaviour::kClassID, coroutine, nullptr);
            gameObjects.push_back(gameObject->GetInstanceID());
        }
    }
    for (auto _ : state)
    {
        // The same 0.02 seconds as the fixed time step set in StartOnce.
        gRealTime += 0.02;
        PlayerLoop(true, false);
    }
    for (int id : gameObjects)
    {
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            DestroyObjectImmediate(object);
    }
    // Deleted only after the game objects whose components use them. Both exist in the empty case
    // too.
    DeleteObject(update);
    DeleteObject(coroutine);
}

void BM_EmptyFrame(benchmark::State& state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWith1000UpdatesAnd1000Coroutines(benchmark::State& state)
{
    RunFrames(state, true);
}
BENCHMARK(BM_FrameWith1000UpdatesAnd1000Coroutines);
}
