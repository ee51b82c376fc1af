/*
 * Checks that a thread-specific slot gives each thread a pointer of its own, and that the recorded
 * main thread can be moved to a worker and back. The workers write what they see into locals
 * captured by reference, and the tests read those only after join, which orders the accesses
 * without atomics.
 */
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
TEST(ThreadSpecificValueTest, EachThreadStartsAtNullAndKeepsItsOwnValue)
{
    ThreadSpecificValue value;
    int mainValue = 0;
    int workerValue = 0;
    EXPECT_EQ(nullptr, value.Get());
    value.Set(&mainValue);

    // Starts out non-null, so the later null check passes only if the worker really stored what
    // Get returned.
    void* seenByWorkerFirst = &mainValue;
    void* seenByWorkerAfterSet = nullptr;
    std::thread worker([&] {
        seenByWorkerFirst = value.Get();
        value.Set(&workerValue);
        seenByWorkerAfterSet = value.Get();
    });
    worker.join();

    EXPECT_EQ(nullptr, seenByWorkerFirst);
    EXPECT_EQ(&workerValue, seenByWorkerAfterSet);
    EXPECT_EQ(&mainValue, value.Get());
}

TEST(ThreadSpecificValueTest, SeparateValuesDoNotShareSlots)
{
    ThreadSpecificValue first;
    ThreadSpecificValue second;
    int marker = 0;
    first.Set(&marker);
    EXPECT_EQ(nullptr, second.Get());
    first.Set(nullptr);
}

TEST(MainThreadTest, RecordedBeforeMainAndMovedBySetMainThreadID)
{
    // Static initialisation and the test runner share the process's first thread.
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(Thread::IsCurrentThread(GetMainThreadID()));

    bool workerWasMainBefore = true;
    bool workerIsMainAfterSet = false;
    std::thread worker([&] {
        workerWasMainBefore = IsMainThread();
        SetMainThreadID();
        workerIsMainAfterSet = IsMainThread();
    });
    worker.join();
    bool testThreadIsMainMeanwhile = IsMainThread();
    // Takes the role back before the checks; otherwise the ID of a thread that has ended would
    // stay recorded as the main one.
    SetMainThreadID();

    EXPECT_FALSE(workerWasMainBefore);
    EXPECT_TRUE(workerIsMainAfterSet);
    EXPECT_FALSE(testThreadIsMainMeanwhile);
    EXPECT_TRUE(IsMainThread());
}
} // namespace
