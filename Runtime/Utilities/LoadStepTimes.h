#pragma once
// Wall-clock time spent in each step of a level load, summed over loads while
// a benchmark or a profiling run has switched the sums on. Switched off (the
// default) a timed step costs one relaxed load of a flag. Steps on the
// loading thread and on the main thread add to their own sums; a sum read
// while a load runs may miss that load's part.

#include <cstdint>

enum LoadStep
{
    // Loading thread: opening the level file, its object table and the
    // instance IDs of its objects, outside the objects' own reads.
    kLoadStepRead,
    // Loading thread: creating the level's objects and reading their fields.
    kLoadStepProduce,
    // Main thread: the level's managers found and every read object
    // entered in the instance-ID map.
    kLoadStepIntegrate,
    // Main thread: the read objects' activation hooks.
    kLoadStepAwake,
    // Main thread: the previous level's objects destroyed.
    kLoadStepDestroyPreviousLevel,
    // Main thread: the collection of unused assets after the load.
    kLoadStepUnloadUnusedAssets,
    kLoadStepCount
};

namespace LoadStepTimes
{
void SetEnabled(bool enabled);
bool IsEnabled();
// Every sum back to 0.
void Reset();
double Seconds(LoadStep step);
// Adds to a step's sum (also when the sums are off: the caller decided).
void Add(LoadStep step, double seconds);
// The clock the sums use, in seconds.
double Now();
} // namespace LoadStepTimes

// Times its own lifetime into one step when the sums are on.
class ScopedLoadStep
{
public:
    explicit ScopedLoadStep(LoadStep step)
        : m_Step(step), m_Start(LoadStepTimes::IsEnabled() ? LoadStepTimes::Now() : -1.0)
    {
    }
    ~ScopedLoadStep()
    {
        if (m_Start >= 0.0)
            LoadStepTimes::Add(m_Step, LoadStepTimes::Now() - m_Start);
    }
    ScopedLoadStep(const ScopedLoadStep&) = delete;
    ScopedLoadStep& operator=(const ScopedLoadStep&) = delete;

private:
    LoadStep m_Step;
    double m_Start;
};
