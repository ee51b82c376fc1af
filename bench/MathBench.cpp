// Vector3, Quaternion and Matrix4x4 operations per second in managed code
// against the same operations on the engine's native types, in one run.
// Each managed benchmark iteration is one call into a managed loop of
// kOperationsPerCall steps; the native loops do the same steps.

#include <benchmark/benchmark.h>

#include "ManagedLoopBench.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace
{
// Pairs each native loop with a managed method reached by name through RunManagedLoop. Both sides
// report items as iterations times this step count, so their rates compare directly even though
// one iteration covers 10,000 steps; a call into managed code is thereby spread over all of them.
// The native loops restart from fixed values in each iteration and chain every step on the one
// before.
enum { kOperationsPerCall = 10000 };

void RunManagedLoop(benchmark::State& state, const char* methodName)
{
    int count = kOperationsPerCall;
    // The argument array holds the address of count, not its value, so count has to stay in scope
    // until RunLoop returns.
    void* args[1] = {&count};
    ManagedLoopBench::RunLoop(state, ManagedLoopBench::TestMethod("MathBenchTargets", methodName, 1), args, nullptr,
                              kOperationsPerCall);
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
            // Normalising keeps a at unit length, so the chain neither grows nor fades over the
            // steps.
            a = Vector3f::NormalizeOrZero(a + Cross(a, b) * 0.5f);
            // Uses the a just computed. As a has length one, this takes a tenth off the part of b
            // that lies along it.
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
        // A unit quaternion for 0.1 radians about x: sin(0.05) = 0.0499792 and cos(0.05) =
        // 0.99875027. Unit length keeps the repeated product from scaling up or down, apart from
        // rounding.
        const Quaternionf step(0.0499792f, 0.0f, 0.0f, 0.99875027f);
        Vector3f v(0.0f, 1.0f, 0.0f);
        for (int i = 0; i < kOperationsPerCall; ++i)
        {
            q = q * step;
            v = Quaternionf::RotateVector(q, v);
        }
        // Combines both chains, so the compiler can drop neither as unused.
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
        // The four cells form a rotation of 0.05 radians about z, and cell (0, 3) adds a shift of
        // 0.01 along x.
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
            // Halving p at each step keeps it bounded while the matrix goes on accumulating.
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
