#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include <atomic>

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Support/LogCapture.h"

namespace
{
struct Handoff
{
    Semaphore toWorker;
    Semaphore toMain;
    std::atomic<int> stage{0};
};

void* Worker(void* userData)
{
    Handoff& handoff = *static_cast<Handoff*>(userData);
    handoff.toWorker.WaitForSignal();
    handoff.stage.store(1);
    handoff.toMain.Signal();
    return nullptr;
}
} // namespace

TEST(SemaphoreTest, CountsSignalsAndWakesAWaitingThread)
{
    Semaphore semaphore;
    ASSERT_TRUE(semaphore.Create());
    // Signals given before the wait are kept, one per wait.
    semaphore.Signal();
    semaphore.Signal();
    EXPECT_TRUE(semaphore.WaitForSignal());
    EXPECT_TRUE(semaphore.WaitForSignal());

    Handoff handoff;
    ASSERT_TRUE(handoff.toWorker.Create());
    ASSERT_TRUE(handoff.toMain.Create());
    Thread thread;
    thread.Start(&Worker, &handoff);
    EXPECT_EQ(0, handoff.stage.load());
    handoff.toWorker.Signal();
    EXPECT_TRUE(handoff.toMain.WaitForSignal());
    EXPECT_EQ(1, handoff.stage.load());
    thread.Join(false);
}

void* SignalAfterAWhile(void* userData)
{
    Thread::SleepSeconds(0.01);
    static_cast<Semaphore*>(userData)->Signal();
    return nullptr;
}

// A timed wait is a poll that a signal may end early: it takes a count kept
// from before, gives up quietly when none comes, and wakes for one given
// while it waits, long before its timeout.
TEST(SemaphoreTest, ATimedWaitTakesASignalOrGivesUpQuietly)
{
    LogCapture log;
    Semaphore semaphore;
    ASSERT_TRUE(semaphore.Create());
    semaphore.Signal();
    EXPECT_TRUE(semaphore.WaitForSignal(0.0));
    EXPECT_FALSE(semaphore.WaitForSignal(0.0));
    EXPECT_FALSE(semaphore.WaitForSignal(0.005));

    Thread thread;
    thread.Start(&SignalAfterAWhile, &semaphore);
    EXPECT_TRUE(semaphore.WaitForSignal(600.0));
    thread.Join(false);
    EXPECT_FALSE(log.Contains("semaphore"));

    // One that does not exist paces its caller without a word.
    semaphore.Destroy();
    EXPECT_FALSE(semaphore.WaitForSignal(0.001));
    EXPECT_FALSE(log.Contains("semaphore"));
}

TEST(SemaphoreTest, FailuresAreReportedWithTheirVerbAndErrorNumber)
{
    LogCapture log;
    Semaphore semaphore;
    // The system refuses an initial count above its maximum.
    EXPECT_FALSE(semaphore.Create(unsigned(INT_MAX) + 1u));
    EXPECT_FALSE(semaphore.IsCreated());
    EXPECT_TRUE(log.Contains("Failed to open a semaphore (errno:22)\n"));

    Semaphore::FailNextCreateForTests(ENOSPC);
    EXPECT_FALSE(semaphore.Create());
    EXPECT_TRUE(log.Contains("Failed to open a semaphore (errno:28)\n"));
    // The injected failure is used once.
    EXPECT_TRUE(semaphore.Create());
    semaphore.Destroy();

    // A semaphore that does not exist is never touched and never blocks.
    log.Clear();
    semaphore.Signal();
    EXPECT_FALSE(semaphore.WaitForSignal());
    EXPECT_TRUE(log.Contains("Failed to post to a semaphore (errno:22)\n"));
    EXPECT_TRUE(log.Contains("Failed to wait on a semaphore (errno:22)\n"));
}
