// Matrix products per second: the engine's 4x4 product against its scalar
// reference and against a plain triple loop, over the same data in one run.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"

namespace
{
const size_t kMatrixCount = 256; // 3 x 16 KiB: stays in the first-level cache

struct MatrixSet
{
    std::vector<Matrix4x4f> a, b, out;

    MatrixSet() : a(kMatrixCount), b(kMatrixCount), out(kMatrixCount)
    {
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> element(-2.0f, 2.0f);
        for (size_t i = 0; i < kMatrixCount; ++i)
        {
            for (int e = 0; e < 16; ++e)
            {
                a[i].m_Data[e] = element(random);
                b[i].m_Data[e] = element(random);
            }
        }
    }
};

// What a product looks like without any thought for the hardware.
void MultiplyTripleLoop(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a->m_Data[row + k * 4] * b->m_Data[k + column * 4];
            out->m_Data[row + column * 4] = sum;
        }
    }
}

template<void (*Multiply)(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*)>
void BenchmarkProduct(benchmark::State& state)
{
    MatrixSet set;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            Multiply(&set.a[i], &set.b[i], &set.out[i]);
        benchmark::DoNotOptimize(set.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

// A chain of dependent products in place, as the transform hierarchy does
// when it concatenates a parent's matrix with each child's.
template<void (*Multiply)(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*)>
void BenchmarkChainInPlace(benchmark::State& state)
{
    MatrixSet set;
    Matrix4x4f accumulated = Matrix4x4f::identity;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            Multiply(&accumulated, &set.b[i], &accumulated);
        accumulated.SetIdentity();
        benchmark::DoNotOptimize(&accumulated);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

void BM_MultiplyMatrixArray4x4_VFP(benchmark::State& state)
{
    MatrixSet set;
    for (auto _ : state)
    {
        MultiplyMatrixArray4x4_VFP(set.a.data(), set.b.data(), set.out.data(), kMatrixCount);
        benchmark::DoNotOptimize(set.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
} // namespace

BENCHMARK_TEMPLATE(BenchmarkProduct, MultiplyMatrices4x4_VFP)->Name("Product/MultiplyMatrices4x4_VFP");
BENCHMARK_TEMPLATE(BenchmarkProduct, MultiplyMatrices4x4_Reference)->Name("Product/MultiplyMatrices4x4_Reference");
BENCHMARK_TEMPLATE(BenchmarkProduct, MultiplyTripleLoop)->Name("Product/TripleLoop");
BENCHMARK_TEMPLATE(BenchmarkChainInPlace, MultiplyMatrices4x4_VFP)->Name("ChainInPlace/MultiplyMatrices4x4_VFP");
BENCHMARK_TEMPLATE(BenchmarkChainInPlace, MultiplyMatrices4x4_Reference)
    ->Name("ChainInPlace/MultiplyMatrices4x4_Reference");
BENCHMARK(BM_MultiplyMatrixArray4x4_VFP)->Name("Array/MultiplyMatrixArray4x4_VFP");
