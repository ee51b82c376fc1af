/*
 * Keeps one running total of nanoseconds per load step in relaxed atomics, which ScopedLoadStep
 * feeds through Add and Seconds reads back.
 */
#include "Runtime/Utilities/LoadStepTimes.h"

#include <atomic>
#include <chrono>

namespace
{
std::atomic<bool> gEnabled(false);
// Nanoseconds, so that both threads can add without a lock.
std::atomic<int64_t> gNanoseconds[kLoadStepCount];
} // namespace

namespace LoadStepTimes
{
void SetEnabled(bool enabled)
{
    gEnabled.store(enabled, std::memory_order_relaxed);
}

bool IsEnabled()
{
    return gEnabled.load(std::memory_order_relaxed);
}

void Reset()
{
    // Sums are cleared one by one, so a concurrent Add may land before or after its step's clear.
    for (std::atomic<int64_t>& sum : gNanoseconds)
        sum.store(0, std::memory_order_relaxed);
}

double Seconds(LoadStep step)
{
    if (step < 0 || step >= kLoadStepCount)
        return 0.0;
    return double(gNanoseconds[step].load(std::memory_order_relaxed)) * 1e-9;
}

void Add(LoadStep step, double seconds)
{
    if (step < 0 || step >= kLoadStepCount)
        return;
    // The cast drops fractions of a nanosecond: 0.5 s adds 500000000.
    gNanoseconds[step].fetch_add(int64_t(seconds * 1e9), std::memory_order_relaxed);
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace LoadStepTimes
