// Pool blocks against the heap, for the two patterns the engine's per-frame
// structures show: a burst of nodes built and torn down, and one node created
// and dropped again and again.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Utilities/MemoryPool.h"

namespace
{
const int kBurst = 10000;

void BM_PoolBurst(benchmark::State& state)
{
    MemoryPool pool(true, "bench", 56, 32768);
    std::vector<void*> blocks(kBurst);
    for (auto _ : state)
    {
        for (int i = 0; i < kBurst; ++i)
            blocks[i] = pool.Allocate();
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBurst; ++i)
            pool.Deallocate(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_PoolBurst);

void BM_MallocBurst(benchmark::State& state)
{
    std::vector<void*> blocks(kBurst);
    for (auto _ : state)
    {
        for (int i = 0; i < kBurst; ++i)
            blocks[i] = malloc(56);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBurst; ++i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_MallocBurst);

void BM_PoolHotPair(benchmark::State& state)
{
    MemoryPool pool(true, "bench", 56, 32768);
    for (auto _ : state)
    {
        void* block = pool.Allocate();
        benchmark::DoNotOptimize(block);
        pool.Deallocate(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolHotPair);

void BM_MallocHotPair(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* block = malloc(56);
        benchmark::DoNotOptimize(block);
        free(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocHotPair);
} // namespace
