// Cost of crossing between native and managed code: one internal call made
// from managed code, and one Update dispatched from native code to each of
// 1,000 script objects, through the runtime's invoke and through the
// method's compiled entry point (the ratio of the two is the point), against
// an empty native loop of the same length in the same run.

#include <benchmark/benchmark.h>

#include "ManagedLoopBench.h"

#include <vector>

#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
using ManagedLoopBench::kCallsPerIteration;

__attribute__((noinline)) void EmptyNativeFunction()
{
    benchmark::ClobberMemory();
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
    int count = kCallsPerIteration;
    void* args[1] = {&count};
    ManagedLoopBench::RunLoop(state, ManagedLoopBench::TestMethod("BenchScript", "CallEmptyInternalCall", 1), args);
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
    MonoMethod* update = ManagedLoopBench::TestMethod("BenchScript", "Update", 0);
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
    BenchScripts scripts(mono_method_get_class(update));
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
