// The cost of the animation script API's bindings: AnimationState.time set
// and read back from C#, and Animation.Play (name) on a component with 10
// states, each against the same native operations called directly in the
// same run (the binding's cost is the ratio of the two).

#include <benchmark/benchmark.h>

#include "ManagedLoopBench.h"

#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
using ManagedLoopBench::kCallsPerIteration;
using ManagedLoopBench::RunLoop;

// The benchmarks ask for "clip5" and "clip7" by name, so this must stay at 8 or more for both
// names to exist.
enum { kStates = 10 };

// The runtime with the time and notification managers animations use.
MonoManager* StartRuntimeOnce()
{
    // A null manager is a valid outcome that callers test for, so it can't also mean "not started
    // yet"; the separate flag keeps a failed start from being tried again.
    static MonoManager* manager = nullptr;
    static bool tried = false;
    if (tried)
        return manager;
    tried = true;
    manager = ManagedLoopBench::StartRuntimeOnce();
    // The two managers are installed even when the runtime's start gave null. The native
    // benchmarks ignore the returned pointer but still need the managers before they build their
    // animation.
    GetGlobalManagerTable().managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
    GetGlobalManagerTable().managers[kNotificationManagerSlot] = Object::Produce<NotificationManager>();
    return manager;
}

// One game object with an Animation of kStates clips named "clip0".., made once.
Animation* TenStateAnimation()
{
    // The one animation is shared by the four benchmarks and kept until the process ends, so what
    // one leaves set or playing is what the next begins with.
    static Animation* animation = nullptr;
    if (animation != nullptr)
        return animation;
    GameObject* root = NewGameObjectWithComponents("Animated", "Transform", nullptr);
    animation = static_cast<Animation*>(AddComponentToGameObject(*root, Animation::kClassID, nullptr, nullptr));
    animation->SetPlayAutomatically(false);
    Animation::Animations clips;
    for (int i = 0; i < kStates; ++i)
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->SetName(("clip" + std::to_string(i)).c_str());
        clip->Awake(kDefaultAwakeFromLoad);
        clips.push_back(PPtr<AnimationClip>(clip));
    }
    animation->SetClips(clips);
    // Built here, once the clips are set, so that the states exist before GetState or Play asks
    // for them by name.
    animation->BuildAnimationStates();
    return animation;
}

// Starts the runtime before looking the method up, and gives null when it did not start. The
// argument count must match the length of the array the caller passes to RunLoop.
MonoMethod* Target(const char* name, int arguments)
{
    return StartRuntimeOnce() != nullptr ? ManagedLoopBench::TestMethod("AnimationApiBenchTargets", name, arguments)
                                         : nullptr;
}
} // namespace

static void BM_StateTimeFromScripts(benchmark::State& state)
{
    MonoMethod* loop = Target("SetAndReadTime", 2);
    if (loop == nullptr)
        return state.SkipWithError("the benchmark assembly did not load");
    AnimationState* native = TenStateAnimation()->GetState("clip5");
    MonoObject* wrapper = GetOrCreateManagedWrapperByHandle(native, MonoManagerInstanceIfExists()->GetCommonClasses().animationState);
    int count = kCallsPerIteration;
    // Mono's calling convention: an object is passed as its own pointer, an int by its address, so
    // count has to outlive the loop.
    void* args[2] = {wrapper, &count};
    RunLoop(state, loop, args);
}
BENCHMARK(BM_StateTimeFromScripts);

static void BM_StateTimeNative(benchmark::State& state)
{
    StartRuntimeOnce();
    AnimationState* native = TenStateAnimation()->GetState("clip5");
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kCallsPerIteration; ++i)
        {
            // Each call sets a different time, 0.001 apart, and the summed reads go to
            // DoNotOptimize so that the compiler can't drop the pair.
            native->SetTime(double(float(i) * 0.001f));
            sum += float(native->GetTime());
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counted per call, not per iteration, so that the time for one set and read can be worked
    // out.
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_StateTimeNative);

static void BM_PlayByNameFromScripts(benchmark::State& state)
{
    MonoMethod* loop = Target("PlayByName", 3);
    if (loop == nullptr)
        return state.SkipWithError("the benchmark assembly did not load");
    MonoObject* wrapper = GetOrCreateManagedObject(TenStateAnimation());
    // Made once, ahead of the loop, so that creating the managed string is not part of the timing.
    MonoString* name = StdStringToManagedString("clip7");
    int count = kCallsPerIteration;
    void* args[3] = {wrapper, name, &count};
    RunLoop(state, loop, args);
}
BENCHMARK(BM_PlayByNameFromScripts);

static void BM_PlayByNameNative(benchmark::State& state)
{
    StartRuntimeOnce();
    Animation* animation = TenStateAnimation();
    // A ready std::string, so that no call to Play pays for building one from a literal.
    const std::string name = "clip7";
    for (auto _ : state)
    {
        int played = 0;
        for (int i = 0; i < kCallsPerIteration; ++i)
            played += animation->Play(name, kStopSameLayer) ? 1 : 0;
        benchmark::DoNotOptimize(played);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_PlayByNameNative);
