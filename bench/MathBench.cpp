// Vector3, Quaternion and Matrix4x4 operations per second in managed code
// against the same operations on the engine's native types, in one run.
// Each managed benchmark iteration is one call into a managed loop of
// kOperationsPerCall steps; the native loops do the same steps.

#include <benchmark/benchmark.h>

#include <climits>
#include <string>
#include <unistd.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

// The one runtime lookup needed here, declared as the runtime exports it
// (benchmarks do not see the runtime's headers).
extern "C" MonoMethod* mono_class_get_method_from_name(MonoClass* klass, const char* name, int paramCount);

namespace
{
enum { kOperationsPerCall = 10000 };

// The managed tests' data folder, found from this program's place in the build tree.
std::string TestDataFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    path[length] = '\0';
    std::string folder = path;
    folder = folder.substr(0, folder.rfind('/'));  // .../bench
    folder = folder.substr(0, folder.rfind('/'));  // the build folder
    return PathJoin(folder, "tests/managed/Data");
}

MonoManager* StartRuntimeOnce()
{
    static bool started = false;
    static MonoManager* manager = nullptr;
    if (started)
        return manager;
    started = true;
    SetMainThreadID();
    InitializeEngineClassRegistry();
    SetConsoleGate(nullptr);
    const std::string data = TestDataFolder();
    SetBaseDirectory(data);
    const std::string managed = PathJoin(data, "Managed");
    if (!StartMonoRuntime({managed}, managed))
        return nullptr;
    manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = {"NivexEngine.dll", "", "NivexEngineTests.dll"};
    manager->Awake(kDidLoadFromDisk);
    return manager;
}

void RunManagedLoop(benchmark::State& state, const char* methodName)
{
    MonoManager* manager = StartRuntimeOnce();
    MonoClass* klass =
        manager != nullptr ? manager->FindClassInAssembly("MathBenchTargets", "NivexTests", "NivexEngineTests.dll") : nullptr;
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, 1) : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("the managed test assembly did not load (build nivex_managed_tests)");
        return;
    }
    int count = kOperationsPerCall;
    void* args[1] = {&count};
    for (auto _ : state)
        benchmark::DoNotOptimize(InvokeStaticMethodLoggingException(method, args));
    state.SetItemsProcessed(state.iterations() * kOperationsPerCall);
}
} // namespace

static void BM_Vector3Native(benchmark::State& state)
{
    for (auto _ : state)
    {
        Vector3f a(0.3f, 0.5f, 0.8f);
        Vector3f b(-0.6f, 0.2f, 0.1f);
        for (int i = 0; i < kOperationsPerCall; ++i)
        {
            a = Vector3f::NormalizeOrZero(a + Cross(a, b) * 0.5f);
            b = b - a * Dot(a, b) * 0.1f;
        }
        benchmark::DoNotOptimize(a.x + b.y);
    }
    state.SetItemsProcessed(state.iterations() * kOperationsPerCall);
}
BENCHMARK(BM_Vector3Native);

static void BM_Vector3Managed(benchmark::State& state)
{
    RunManagedLoop(state, "Vector3Operations");
}
BENCHMARK(BM_Vector3Managed);

static void BM_QuaternionNative(benchmark::State& state)
{
    for (auto _ : state)
    {
        Quaternionf q = Quaternionf::identity;
        const Quaternionf step(0.0499792f, 0.0f, 0.0f, 0.99875027f);
        Vector3f v(0.0f, 1.0f, 0.0f);
        for (int i = 0; i < kOperationsPerCall; ++i)
        {
            q = q * step;
            v = Quaternionf::RotateVector(q, v);
        }
        benchmark::DoNotOptimize(q.w + v.z);
    }
    state.SetItemsProcessed(state.iterations() * kOperationsPerCall);
}
BENCHMARK(BM_QuaternionNative);

static void BM_QuaternionManaged(benchmark::State& state)
{
    RunManagedLoop(state, "QuaternionOperations");
}
BENCHMARK(BM_QuaternionManaged);

static void BM_Matrix4x4Native(benchmark::State& state)
{
    for (auto _ : state)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        Matrix4x4f step = Matrix4x4f::identity;
        step.Get(0, 0) = 0.99875027f;
        step.Get(0, 1) = -0.0499792f;
        step.Get(1, 0) = 0.0499792f;
        step.Get(1, 1) = 0.99875027f;
        step.Get(0, 3) = 0.01f;
        Vector3f p(1.0f, 2.0f, 3.0f);
        for (int i = 0; i < kOperationsPerCall; ++i)
        {
            // Out may be the left operand.
            MultiplyMatrices4x4_VFP(&m, &step, &m);
            p = m.MultiplyPoint3(p) * 0.5f;
        }
        benchmark::DoNotOptimize(m.m_Data[0] + p.x);
    }
    state.SetItemsProcessed(state.iterations() * kOperationsPerCall);
}
BENCHMARK(BM_Matrix4x4Native);

static void BM_Matrix4x4Managed(benchmark::State& state)
{
    RunManagedLoop(state, "Matrix4x4Operations");
}
BENCHMARK(BM_Matrix4x4Managed);
