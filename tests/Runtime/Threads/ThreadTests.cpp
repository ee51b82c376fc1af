/*
 * Drives Thread through starting, sleeping, priorities, joining and destruction, and checks what
 * each step reports. The fixture sends log messages into a shared list, so a test can demand that
 * a thread's life was quiet or left one exact message. Entry functions get their state through the
 * user data pointer. Tests that need a thread to stay alive pass the Thread itself and let it poll
 * for the quit signal that Join(true) raises.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sched.h>
#include <string>
#include <vector>

namespace
{
// Held both by the callback and by Reported(). SetUp clears the list without it, because the
// callback is not installed yet at that point.
std::mutex s_ReportedLock;
std::vector<std::string> s_Reported;

void RecordReport(const std::string& message, const std::string&, int)
{
    std::lock_guard<std::mutex> lock(s_ReportedLock);
    s_Reported.push_back(message);
}

class ThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Reported.clear();
        SetManagedLogCallback(RecordReport, true);
    }
    void TearDown() override { SetManagedLogCallback(nullptr, false); }
    // Hands out a copy made under the lock, so the caller can compare it while further reports may
    // still arrive.
    static std::vector<std::string> Reported()
    {
        std::lock_guard<std::mutex> lock(s_ReportedLock);
        return s_Reported;
    }
};

// Waits until the entry function has returned; generous because a loaded
// machine may be slow to schedule the thread.
bool WaitUntilFinished(const Thread& thread)
{
    // Up to 10000 naps of 1 ms give the thread at least ten seconds before the wait gives up and
    // answers false.
    for (int i = 0; i < 10000 && thread.IsRunning(); ++i)
        Thread::SleepSeconds(0.001);
    return !thread.IsRunning();
}

void* StoreSeven(void* userData)
{
    *static_cast<int*>(userData) = 7;
    return nullptr;
}

void* SpinUntilQuit(void* userData)
{
    // The user data is the Thread object itself, so it must outlive this loop; the tests that use
    // this entry join before the object leaves its scope.
    Thread* self = static_cast<Thread*>(userData);
    while (!self->IsQuitSignaled())
        Thread::SleepSeconds(0.001);
    return nullptr;
}

TEST(ThreadSleepTest, SplitsSecondsIntoWholeSecondsAndMicroseconds)
{
    struct Case
    {
        double seconds;
        long wholeSeconds;
        long microseconds;
    };
    // A negative time becomes no sleep at all. For 2.9999999 the fraction is 999999.9
    // microseconds, which rounds up to a full million and has to carry into the seconds: 3 and 0,
    // not 2 and 1000000.
    const Case cases[] = {
        {0.2, 0, 200000}, {1.5, 1, 500000}, {0.3, 0, 300000}, {2.0, 2, 0},
        {0.0, 0, 0},      {-1.0, 0, 0},     {2.9999999, 3, 0}, {0.000001, 0, 1},
    };
    for (const Case& c : cases)
    {
        SleepDuration duration = Thread::SplitSleepSeconds(c.seconds);
        EXPECT_EQ(c.wholeSeconds, duration.seconds) << c.seconds;
        EXPECT_EQ(c.microseconds, duration.microseconds) << c.seconds;
    }
}

TEST(ThreadSleepTest, SleepsAtLeastTheRequestedTime)
{
    auto start = std::chrono::steady_clock::now();
    Thread::SleepSeconds(0.05);
    // The bound lies 1 ms under the 50 ms asked for, and there is no upper one, since a busy
    // machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(49));
}

TEST(ThreadPriorityTest, LevelsMapIntoThePolicyRange)
{
    struct Case
    {
        int level;
        int expected;
    };
    // Policy range 1..99, created at 50: below normal is halfway down to the
    // minimum, rounded towards it by integer division.
    const Case cases[] = {
        {kLowPriority, 1}, {kBelowNormalPriority, 25}, {kNormalPriority, 50}, {kHighPriority, 99}, {3, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Thread::PriorityForLevel(c.level, 1, 99, 50)) << "level " << c.level;
    // A second range, starting at 0: halfway from 5 down to 0 is 2.5, cut to 2.
    EXPECT_EQ(2, Thread::PriorityForLevel(kBelowNormalPriority, 0, 10, 5));
}

TEST_F(ThreadTest, RunsEntryWithUserDataAndJoinOfFinishedThreadReportsNothing)
{
    int value = 0;
    Thread thread;
    thread.Start(StoreSeven, &value, 0, 2);
    ASSERT_TRUE(WaitUntilFinished(thread));
    // Joining also orders the worker's write to value before the read below.
    thread.Join(true);

    EXPECT_EQ(7, value);
    EXPECT_EQ(&value, thread.GetUserData());
    EXPECT_EQ(2, thread.GetProcessorHint());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(Reported().empty());
}

TEST_F(ThreadTest, JoinWithQuitStopsAThreadThatPollsForIt)
{
    Thread thread;
    thread.Start(SpinUntilQuit, &thread, 512 * 1024);
    // Cannot race with the thread's end: the entry returns only after a quit signal, and nothing
    // sends one before the Join below.
    EXPECT_TRUE(thread.IsRunning());
    thread.Join(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(Reported().empty());
}

TEST_F(ThreadTest, NeverStartedThreadJoinsAndDiesQuietly)
{
    {
        // The inner scope makes the destructor run before the reports are read.
        Thread thread;
        thread.ApplyPriority(kHighPriority);
        thread.Join(true);
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(ThreadTest, DestroyingAnUnjoinedThreadReportsIt)
{
    int value = 0;
    Thread* thread = new Thread();
    thread->Start(StoreSeven, &value);
    // A finished thread still counts as not cleaned up until it is joined. The wait also keeps the
    // worker from writing to value after this test has returned.
    ASSERT_TRUE(WaitUntilFinished(*thread));
    delete thread;
    EXPECT_EQ(std::vector<std::string>{"***Thread was not cleaned up!***"}, Reported());
}

// These flags are globals because the worker outlives its Thread object, and would outlive the
// test's locals too if the final wait ran out.
std::atomic<bool> s_ReleaseWorker(false);
std::atomic<bool> s_WorkerDone(false);

void* WaitForRelease(void*)
{
    while (!s_ReleaseWorker.load())
        Thread::SleepSeconds(0.001);
    s_WorkerDone.store(true);
    return nullptr;
}

TEST_F(ThreadTest, DestroyingARunningThreadReportsItAndTheThreadStillEndsSafely)
{
    s_ReleaseWorker = false;
    s_WorkerDone = false;
    Thread* thread = new Thread();
    thread->Start(WaitForRelease, nullptr);
    // The worker cannot leave its loop before s_ReleaseWorker is set further down, so this delete
    // is certain to meet a running thread.
    delete thread;
    EXPECT_EQ(std::vector<std::string>{"***Thread was not cleaned up!***"}, Reported());

    // The orphaned thread finishes without touching the destroyed object.
    s_ReleaseWorker = true;
    // With the Thread object gone there is nothing left to join, so the worker's own flag is the
    // only sign that it ended.
    for (int i = 0; i < 10000 && !s_WorkerDone.load(); ++i)
        Thread::SleepSeconds(0.001);
    EXPECT_TRUE(s_WorkerDone.load());
}

// Works out the priority a thread should have for a level, using the range of the calling thread's
// policy. On Linux the default policy has the range 0..0, so with a creation priority of 0 the
// levels come out as 0 there.
int ExpectedPriority(int level, int creationPriority)
{
    // New threads inherit the creating thread's scheduling policy.
    int policy = 0;
    sched_param param = {};
    pthread_getschedparam(pthread_self(), &policy, &param);
    return Thread::PriorityForLevel(level, sched_get_priority_min(policy), sched_get_priority_max(policy),
                                    creationPriority);
}

TEST_F(ThreadTest, PriorityRequestedBeforeStartTakesEffectAtStart)
{
    Thread thread;
    // No thread exists yet, so the level can only be remembered here; Start has to apply it.
    thread.ApplyPriority(kBelowNormalPriority);
    EXPECT_EQ(kBelowNormalPriority, thread.GetPriority());
    thread.Start(SpinUntilQuit, &thread);
    EXPECT_EQ(ExpectedPriority(kBelowNormalPriority, thread.GetCreationPriority()), thread.GetCurrentPriority());
    thread.Join(true);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(ThreadTest, ApplyPriorityOnARunningThreadSetsEachLevel)
{
    Thread thread;
    thread.Start(SpinUntilQuit, &thread);
    EXPECT_EQ(thread.GetCreationPriority(), thread.GetCurrentPriority());
    // Normal comes last, straight after high, so the final step has to bring the creation priority
    // back.
    for (ThreadPriority level : {kLowPriority, kBelowNormalPriority, kHighPriority, kNormalPriority})
    {
        thread.ApplyPriority(level);
        EXPECT_EQ(level, thread.GetPriority());
        EXPECT_EQ(ExpectedPriority(level, thread.GetCreationPriority()), thread.GetCurrentPriority())
            << "level " << level;
    }
    thread.Join(true);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(ThreadTest, StartWithoutEntryIsRefused)
{
    Thread thread;
    thread.Start(nullptr, nullptr);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(1u, Reported().size());
}

// Both flags start as the opposite of what the test expects, so an entry that never ran cannot
// pass.
struct ThreadIdentity
{
    ThreadID creator;
    std::atomic<bool> creatorIsCurrent{true};
    std::atomic<bool> ownIsCurrent{false};
};

void* CheckIdentity(void* userData)
{
    ThreadIdentity* identity = static_cast<ThreadIdentity*>(userData);
    identity->creatorIsCurrent = Thread::IsCurrentThread(identity->creator);
    identity->ownIsCurrent = Thread::IsCurrentThread(Thread::CurrentThreadID());
    return nullptr;
}

TEST_F(ThreadTest, IsCurrentThreadTellsThreadsApart)
{
    ThreadIdentity identity;
    identity.creator = Thread::CurrentThreadID();
    Thread thread;
    thread.Start(CheckIdentity, &identity);
    // CheckIdentity does not poll for the quit signal, so this simply waits until it returns,
    // after which the flags hold its answers.
    thread.Join(true);
    EXPECT_FALSE(identity.creatorIsCurrent);
    EXPECT_TRUE(identity.ownIsCurrent);
    EXPECT_TRUE(Thread::IsCurrentThread(identity.creator));
}
} // namespace
