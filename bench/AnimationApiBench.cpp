// The cost of the animation script API's bindings: AnimationState.time set
// and read back from C#, and Animation.Play (name) on a component with 10
// states, each against the same native operations called directly in the
// same run (the binding's cost is the ratio of the two).

#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
enum { kCallsPerIteration = 1000, kStates = 10 };

MonoManager* StartRuntimeOnce()
{
    static MonoManager* manager = nullptr;
    static bool tried = false;
    if (tried)
        return manager;
    tried = true;
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    SetConsoleGate(nullptr);
    GetGlobalManagerTable().managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
    GetGlobalManagerTable().managers[kNotificationManagerSlot] = Object::Produce<NotificationManager>();
    std::string data = NIVEX_TEST_DATA_FOLDER;
    SetBaseDirectory(data);
    std::string managed = PathJoin(data, "Managed");
    if (!StartMonoRuntime({managed}, managed))
        return nullptr;
    manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = {"NivexEngine.dll", "", "NivexEngineTests.dll"};
    manager->Awake(kDidLoadFromDisk);
    return manager;
}

// One game object with an Animation of kStates clips named "clip0".., made once.
Animation* TenStateAnimation()
{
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
    animation->BuildAnimationStates();
    return animation;
}

MonoMethod* Target(const char* name, int arguments)
{
    MonoManager* manager = StartRuntimeOnce();
    MonoClass* klass = manager != nullptr
                           ? manager->FindClassInAssembly("AnimationApiBenchTargets", "NivexTests", "NivexEngineTests.dll")
                           : nullptr;
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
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
    void* args[2] = {wrapper, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, args, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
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
            native->SetTime(double(float(i) * 0.001f));
            sum += float(native->GetTime());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_StateTimeNative);

static void BM_PlayByNameFromScripts(benchmark::State& state)
{
    MonoMethod* loop = Target("PlayByName", 3);
    if (loop == nullptr)
        return state.SkipWithError("the benchmark assembly did not load");
    MonoObject* wrapper = GetOrCreateManagedObject(TenStateAnimation());
    MonoString* name = StdStringToManagedString("clip7");
    int count = kCallsPerIteration;
    void* args[3] = {wrapper, name, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, args, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_PlayByNameFromScripts);

static void BM_PlayByNameNative(benchmark::State& state)
{
    StartRuntimeOnce();
    Animation* animation = TenStateAnimation();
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
