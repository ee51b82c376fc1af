// Cost of crossing between native and managed code: one internal call made
// from managed code, and one Update dispatched from native code to each of
// 1,000 script objects, through the runtime's invoke and through the
// method's compiled entry point (the ratio of the two is the point), against
// an empty native loop of the same length in the same run.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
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

// 1,000 instances of the benchmark script, pinned while the benchmark runs.
class BenchScripts
{
public:
    explicit BenchScripts(MonoClass* klass)
    {
        for (int i = 0; i < kCallsPerIteration; ++i)
        {
            MonoObject* script = mono_object_new(mono_domain_get(), klass);
            mono_runtime_object_init(script);
            m_Handles.push_back(mono_gchandle_new(script, 1));
            m_Scripts.push_back(script);
        }
    }
    ~BenchScripts()
    {
        for (uint32_t handle : m_Handles)
            mono_gchandle_free(handle);
    }
    const std::vector<MonoObject*>& Get() const { return m_Scripts; }

private:
    std::vector<MonoObject*> m_Scripts;
    std::vector<uint32_t> m_Handles;
};

// Update dispatched as the script callbacks are: with entryPoint null through
// the runtime's invoke, else through the compiled entry point.
void DispatchUpdates(benchmark::State& state, bool throughEntryPoint)
{
    MonoClass* klass = BenchScriptClass(StartRuntimeOnce());
    MonoMethod* update = klass != nullptr ? mono_class_get_method_from_name(klass, "Update", 0) : nullptr;
    if (update == nullptr)
    {
        state.SkipWithError("the benchmark assembly did not load");
        return;
    }
    void* entryPoint = throughEntryPoint ? GetCompiledMethodThunk(mono_domain_get(), update) : nullptr;
    if (throughEntryPoint && entryPoint == nullptr)
    {
        state.SkipWithError("Update has no compiled entry point");
        return;
    }
    BenchScripts scripts(klass);
    for (auto _ : state)
    {
        for (MonoObject* script : scripts.Get())
        {
            MonoObject* exception = nullptr;
            InvokeWithoutArguments(update, entryPoint, script, &exception);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

static void BM_UpdateDispatchTo1000Scripts(benchmark::State& state)
{
    DispatchUpdates(state, false);
}
BENCHMARK(BM_UpdateDispatchTo1000Scripts);

static void BM_UpdateDispatchTo1000ScriptsThroughEntryPoints(benchmark::State& state)
{
    DispatchUpdates(state, true);
}
BENCHMARK(BM_UpdateDispatchTo1000ScriptsThroughEntryPoints);
