// Cost of crossing between native and managed code: one internal call made
// from managed code, and one Update dispatched from native code to each of
// 1,000 script objects through the runtime's invoke, against an empty native
// loop of the same length in the same run.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
enum { kCallsPerIteration = 1000 };

void EmptyCall()
{
}

__attribute__((noinline)) void EmptyNativeFunction()
{
    benchmark::ClobberMemory();
}

MonoManager* StartRuntimeOnce()
{
    static MonoManager* manager = nullptr;
    if (manager != nullptr)
        return manager;
    SetMainThreadID();
    InitializeEngineClassRegistry();
    SetConsoleGate(nullptr);
    std::string data = NIVEX_TEST_DATA_FOLDER;
    SetBaseDirectory(data);
    std::string managed = PathJoin(data, "Managed");
    if (!StartMonoRuntime({managed}, managed))
        return nullptr;
    mono_add_internal_call("NivexTests.Native::EmptyCall", reinterpret_cast<const void*>(&EmptyCall));
    manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = {"NivexEngine.dll", "", "NivexEngineTests.dll"};
    manager->Awake(kDidLoadFromDisk);
    return manager;
}

MonoClass* BenchScriptClass(MonoManager* manager)
{
    return manager != nullptr ? manager->FindClassInAssembly("BenchScript", "NivexTests", "NivexEngineTests.dll")
                              : nullptr;
}
}

static void BM_EmptyNativeLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerIteration; ++i)
            EmptyNativeFunction();
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_EmptyNativeLoop);

static void BM_InternalCallFromManaged(benchmark::State& state)
{
    MonoClass* klass = BenchScriptClass(StartRuntimeOnce());
    MonoMethod* loop = klass != nullptr ? mono_class_get_method_from_name(klass, "CallEmptyInternalCall", 1) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("the benchmark assembly did not load");
        return;
    }
    int count = kCallsPerIteration;
    void* args[1] = {&count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(loop, nullptr, args, &exception);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_InternalCallFromManaged);

static void BM_UpdateDispatchTo1000Scripts(benchmark::State& state)
{
    MonoClass* klass = BenchScriptClass(StartRuntimeOnce());
    MonoMethod* update = klass != nullptr ? mono_class_get_method_from_name(klass, "Update", 0) : nullptr;
    if (update == nullptr)
    {
        state.SkipWithError("the benchmark assembly did not load");
        return;
    }
    std::vector<MonoObject*> scripts;
    std::vector<uint32_t> handles;
    for (int i = 0; i < kCallsPerIteration; ++i)
    {
        MonoObject* script = mono_object_new(mono_domain_get(), klass);
        mono_runtime_object_init(script);
        handles.push_back(mono_gchandle_new(script, 1));
        scripts.push_back(script);
    }
    for (auto _ : state)
    {
        for (MonoObject* script : scripts)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(update, script, nullptr, &exception);
        }
    }
    for (uint32_t handle : handles)
        mono_gchandle_free(handle);
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_UpdateDispatchTo1000Scripts);
