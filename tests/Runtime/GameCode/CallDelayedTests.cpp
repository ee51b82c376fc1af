/*
 * Drives the delayed-call queue by hand and checks which callbacks and cleanups run, in which pass
 * and order. SetUp puts a time manager and a call manager into the global table, where
 * ScheduleDelayedCall finds the latter; a test then queues Probes, sets the game time and runs
 * single passes or whole frames. RunProbe and RecordCleanup write to global logs that the
 * expectations compare. Probes are locals of the test body and die before TearDown, so a test has
 * to leave the queue empty: a later cleanup would read a dead Probe.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Stays at 0 during a test, so game time follows SetTime and the fixed frame step, not the
// machine's clock.
double gFakeRealTime = 0.0;
double FakeRealTime()
{
    return gFakeRealTime;
}

// What a queued call does when it runs; owned by the test, so the cleanup
// only records that it ran.
struct Probe
{
    explicit Probe(const char* name_, std::function<void()> action_ = {}) : name(name_), action(std::move(action_)) {}
    std::string name;
    std::function<void()> action;
};

std::string gStage;
std::vector<std::string> gRuns;      // "stage:name" per callback
std::vector<std::string> gCleanups;  // names, per cleanup

void RunProbe(Object* object, void* userData)
{
    EXPECT_NE(object, nullptr);
    Probe* probe = static_cast<Probe*>(userData);
    gRuns.push_back(gStage + ":" + probe->name);
    if (probe->action)
        probe->action();
}

void OtherCallback(Object*, void* userData)
{
    gRuns.push_back(gStage + ":other:" + static_cast<Probe*>(userData)->name);
}

void RecordCleanup(void* userData)
{
    gCleanups.push_back(static_cast<Probe*>(userData)->name);
}

bool MatchNothing(void*, void*)
{
    return false;
}
bool SameUserData(void* callData, void* queryData)
{
    return callData == queryData;
}

class DelayedCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        gFakeRealTime = 0.0;
        TimeManager::SetRealTimeFunction(&FakeRealTime);
        gStage.clear();
        gRuns.clear();
        gCleanups.clear();

        m_Time = Object::Produce<TimeManager>();
        m_Calls = Object::Produce<DelayedCallManager>();
        ASSERT_NE(m_Time, nullptr);
        ASSERT_NE(m_Calls, nullptr);
        GetGlobalManagerTable().managers[kTimeManagerSlot] = m_Time;
        GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = m_Calls;
        // A fixed game time per frame: every frame advances 0.02 s.
        m_Time->SetCaptureFramerate(50);

        for (Object*& target : m_Targets)
        {
            target = Object::CreateObjectOfClass(49);
            ASSERT_NE(target, nullptr);
        }
    }
    void TearDown() override
    {
        // A test that destroys a target or the call manager sets its pointer to null, and it is
        // skipped here.
        for (Object* target : m_Targets)
        {
            if (target != nullptr)
                DeleteObject(target);
        }
        if (m_Calls != nullptr)
            DeleteObject(m_Calls);
        DeleteObject(m_Time);
        TimeManager::SetRealTimeFunction(nullptr);
    }

    void Schedule(Probe& probe, float delay, int mask, float repeatRate = 0.0f, int target = 0)
    {
        ScheduleDelayedCall(&RunProbe, m_Targets[target], delay, &probe, repeatRate, &RecordCleanup, mask);
    }

    // Runs the calls that are due at the current game time and whose mask fits this one. A call
    // queued with several flags can run in a pass that has just one of them.
    void Pass(const char* stage, int mask)
    {
        gStage = stage;
        m_Calls->Update(mask);
    }

    // The delayed-call passes of one player-loop frame, with an Update step.
    void Frame(const std::function<void()>& update = {})
    {
        m_Time->Update();
        Pass("early", kRunEarlyInFrame);
        while (m_Time->StepFixedTime())
            Pass("fixed", kRunInFixedStep);
        gStage = "update";
        if (update)
            update();
        Pass("afterUpdate", kRunAfterUpdate);
        // Same mask as the pass before it, so a call queued during "afterUpdate" can still run in
        // the same frame.
        Pass("afterLateUpdate", kRunAfterUpdate);
        Pass("afterRendering", kRunAfterRendering);
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Object* m_Targets[2] = {};
};

typedef std::vector<std::string> Runs;

TEST_F(DelayedCallTest, EqualDueTimesRunInSchedulingOrder)
{
    Probe a{"a"}, b{"b"}, c{"c"}, d{"d"};
    Schedule(a, 0.5f, kRunAfterUpdate);
    Schedule(b, 0.5f, kRunAfterUpdate);
    Schedule(c, 0.5f, kRunAfterUpdate);
    Schedule(d, 0.2f, kRunAfterUpdate);

    // At 0.3 just d, due at 0.2, is ready. At 0.5 the other three run: a due time equal to the
    // current time counts as due.
    m_Time->SetTime(0.3);
    Pass("p", kRunAfterUpdate);
    EXPECT_EQ(gRuns, (Runs{"p:d"}));
    m_Time->SetTime(0.5);
    Pass("p", kRunAfterUpdate);
    EXPECT_EQ(gRuns, (Runs{"p:d", "p:a", "p:b", "p:c"}));
    // One-shot calls run their cleanup after the callback.
    EXPECT_EQ(gCleanups, (Runs{"d", "a", "b", "c"}));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCallTest, CallsQueuedDuringAPassWaitForTheNextMatchingPass)
{
    Frame();
    Probe second{"second"};
    Probe urgent{"urgent"};
    Probe first{"first", [&] {
                    Schedule(second, 0.0f, kRunAfterUpdate);
                    // Due long ago, and still not in this pass.
                    Schedule(urgent, -5.0f, kRunEarlyInFrame | kRunAfterUpdate);
                }};
    Frame([&] { Schedule(first, 0.0f, kRunAfterUpdate); });
    // The frame's second after-update pass runs urgent ahead of second although it was queued
    // later, since the queue goes by due time: 5 seconds ago against now.
    EXPECT_EQ(gRuns, (Runs{"afterUpdate:first", "afterLateUpdate:urgent", "afterLateUpdate:second"}));
}

TEST_F(DelayedCallTest, RepeatingCallBehindRunsOncePerPassUntilCaughtUp)
{
    m_Time->SetTime(1.0);
    Probe repeating{"r"};
    Schedule(repeating, 0.05f, kRunDelayedDestroy, 0.1f);  // due 1.05
    m_Time->SetTime(1.4);                                   // 0.35 s behind
    std::vector<size_t> runsPerPass;
    for (int pass = 0; pass < 6; ++pass)
    {
        const size_t before = gRuns.size();
        Pass("p", kRunAfterUpdate);
        runsPerPass.push_back(gRuns.size() - before);
    }
    // Due times are 1.05, 1.15, 1.25 and 1.35, all before 1.4, and then 1.45. A pass runs one of
    // them, so four passes catch up and the last two find nothing due.
    EXPECT_EQ(runsPerPass, (std::vector<size_t>{1, 1, 1, 1, 0, 0}));
    // A repeating call stays queued between runs; its cleanup waits until the call is cancelled or
    // cleared.
    EXPECT_TRUE(m_Calls->HasCall(m_Targets[0], &RunProbe));
    EXPECT_TRUE(gCleanups.empty());
    m_Calls->ClearAll();
    EXPECT_EQ(gCleanups, (Runs{"r"}));
}

TEST_F(DelayedCallTest, RepetitionReinsertedAfterTheNextEntryRunsAgainUnlessWaitingForNextFrame)
{
    m_Time->SetTime(10.0);
    Probe plain{"plain"}, perFrame{"perFrame"}, marker{"marker"};
    // Both repetitions land behind the marker, which the pass visits next.
    Schedule(plain, -2.0f, kRunAfterUpdate, 1.5f);
    Schedule(perFrame, -2.0f, kRunAfterUpdate | kWaitForNextFrame, 1.5f);
    m_Time->Update();  // frame 1: the per-frame call may run from now on
    // Update moved the time on. Back at 10.0, the two repeating calls were due at 8 and the marker
    // queued next is due at 9.
    m_Time->SetTime(10.0);
    Schedule(marker, -1.0f, kRunInFixedStep);
    Pass("p", kRunAfterUpdate);
    // Both calls run for 8 and come back at 8 + 1.5 = 9.5, behind the marker at 9 and still due at
    // 10. The marker's mask does not fit, so the pass steps over it and reaches them again: plain
    // runs and moves on to 11, while perFrame has had its run for this frame and waits.
    EXPECT_EQ(gRuns, (Runs{"p:plain", "p:perFrame", "p:plain"}));
    // The repeating calls are still queued, and their Probes end with this scope.
    m_Calls->ClearAll();
}

TEST_F(DelayedCallTest, PerFramePollRunsOncePerFrame)
{
    Frame();
    Probe poll{"poll"};
    // The negative repeat rate with this mask gives one run per frame: three frames with two
    // after-update passes each make three runs, not six.
    Schedule(poll, 0.0f, kRunPerFramePoll, -1.0f);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(gRuns, (Runs{"afterUpdate:poll", "afterUpdate:poll", "afterUpdate:poll"}));
    m_Calls->CancelCalls(m_Targets[0], &RunProbe);
    Frame();
    EXPECT_EQ(gRuns.size(), 3u);
    EXPECT_EQ(gCleanups, (Runs{"poll"}));
}

TEST_F(DelayedCallTest, CallOfADestroyedObjectIsDroppedWithItsCleanupWhenDue)
{
    Probe bound{"bound"};
    Schedule(bound, 1.0f, kRunDelayedDestroy);
    DeleteObject(m_Targets[0]);
    m_Targets[0] = nullptr;
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 1u);  // destroying cancels nothing by itself

    m_Time->SetTime(0.5);
    Pass("p", kRunAfterUpdate);
    EXPECT_TRUE(gCleanups.empty());
    m_Time->SetTime(2.0);
    Pass("p", kRunAfterUpdate);
    // At 2.0 the call is past its due time of 1.0. With the object gone the callback is left out,
    // but the cleanup still runs, once.
    EXPECT_TRUE(gRuns.empty());
    EXPECT_EQ(gCleanups, (Runs{"bound"}));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCallTest, DelayedDestructionDestroysTheObjectWhenDue)
{
    const int instanceID = m_Targets[0]->GetInstanceID();
    DestroyObjectDelayed(m_Targets[0], 0.5f);
    EXPECT_TRUE(m_Calls->HasCall(m_Targets[0], &DestroyObjectCallback));
    m_Time->SetTime(0.4);
    Pass("p", kRunInFixedStep);
    EXPECT_NE(InstanceIDToObjectIfLoaded(instanceID), nullptr);
    m_Time->SetTime(0.5);
    Pass("p", kRunInFixedStep);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(instanceID), nullptr);
    m_Targets[0] = nullptr;
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCallTest, QueriesAndCancelsMatchObjectCallbackAndCompare)
{
    Probe a{"a"}, b{"b"}, c{"c"}, d{"d"};
    Schedule(a, 1.0f, kRunDelayedDestroy);
    Schedule(b, 1.0f, kRunDelayedDestroy);
    ScheduleDelayedCall(&OtherCallback, m_Targets[0], 1.0f, &c, 0.0f, &RecordCleanup, kRunDelayedDestroy);
    Schedule(d, 1.0f, kRunDelayedDestroy, 0.0f, 1);

    // Object, callback and compare function must all agree. The call for d has the same callback
    // but belongs to the other target, so the next query misses it.
    EXPECT_TRUE(m_Calls->HasCall(m_Targets[0], &RunProbe, &SameUserData, &b));
    EXPECT_FALSE(m_Calls->HasCall(m_Targets[0], &RunProbe, &SameUserData, &d));
    EXPECT_FALSE(m_Calls->HasCall(m_Targets[0], &RunProbe, &MatchNothing, &a));

    m_Calls->CancelCalls(m_Targets[0], &RunProbe, &MatchNothing, &a);
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 4u);
    EXPECT_TRUE(gCleanups.empty());

    m_Calls->CancelCalls(m_Targets[0], &RunProbe, &SameUserData, &b);
    EXPECT_EQ(gCleanups, (Runs{"b"}));
    m_Calls->CancelCallsOfCallbacks(m_Targets[0], &RunProbe, &OtherCallback);
    EXPECT_EQ(gCleanups, (Runs{"b", "a", "c"}));
    EXPECT_TRUE(m_Calls->HasCall(m_Targets[1], &RunProbe));
    m_Calls->CancelAllCalls(m_Targets[1]);
    EXPECT_EQ(gCleanups, (Runs{"b", "a", "c", "d"}));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);

    // Clearing runs every remaining cleanup, as does destroying the manager.
    Schedule(a, 1.0f, kRunDelayedDestroy);
    m_Calls->ClearAll();
    Schedule(b, 1.0f, kRunDelayedDestroy);
    DeleteObject(m_Calls);
    m_Calls = nullptr;
    // The last two names come from ClearAll and from deleting the manager, which cleans up what is
    // left in its queue.
    EXPECT_EQ(gCleanups, (Runs{"b", "a", "c", "d", "a", "b"}));
    EXPECT_EQ(GetGlobalManagerIfExists(kDelayedCallManagerSlot), nullptr);
    EXPECT_EQ(gRuns.size(), 0u);
}

TEST_F(DelayedCallTest, CallbacksMayCancelTheNextEntryAndTheirOwnRepetition)
{
    Probe c{"c"};
    Probe b{"b"};
    Probe a{"a", [&] { m_Calls->CancelCalls(m_Targets[1], &RunProbe, &SameUserData, &b); }};
    Probe self{"self", [&] { m_Calls->CancelCalls(m_Targets[0], &RunProbe, &SameUserData, &self); }};
    Schedule(a, 0.1f, kRunAfterUpdate);
    Schedule(b, 0.1f, kRunAfterUpdate, 0.0f, 1);
    Schedule(self, 0.1f, kRunAfterUpdate, 0.5f);
    Schedule(c, 0.1f, kRunAfterUpdate);
    m_Time->SetTime(1.0);
    Pass("p", kRunAfterUpdate);
    // All four are due at 0.1 and visited in scheduling order. The action of a removes b, the very
    // entry that comes next, and the pass goes on with the one after. The action of self cancels
    // its own repetition, which would be due at 0.6 and so run again in this pass, behind c.
    EXPECT_EQ(gRuns, (Runs{"p:a", "p:self", "p:c"}));
    EXPECT_EQ(gCleanups, (Runs{"b", "a", "self", "c"}));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCallTest, ClearingFromACallbackEndsThePass)
{
    Probe b{"b"};
    Probe a{"a", [&] { m_Calls->ClearAll(); }};
    Schedule(a, 0.1f, kRunAfterUpdate);
    Schedule(b, 0.1f, kRunAfterUpdate);
    m_Time->SetTime(1.0);
    Pass("p", kRunAfterUpdate);
    EXPECT_EQ(gRuns, (Runs{"p:a"}));
    // Clearing from inside a's callback releases b at once; a itself is cleaned up a single time,
    // after b.
    EXPECT_EQ(gCleanups, (Runs{"b", "a"}));
}

TEST_F(DelayedCallTest, RefusedCallsStillReleaseTheirData)
{
    LogCapture log;
    Probe a{"a"};
    // Without a callback the call is refused, yet its cleanup runs at once, so the user data is
    // not left behind. The same holds below, where the empty slot means there is no manager to
    // queue into.
    ScheduleDelayedCall(nullptr, m_Targets[0], 1.0f, &a, 0.0f, &RecordCleanup, kRunDelayedDestroy);
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
    GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = nullptr;
    ScheduleDelayedCall(&RunProbe, m_Targets[0], 1.0f, &a, 0.0f, &RecordCleanup, kRunDelayedDestroy);
    GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = m_Calls;
    EXPECT_EQ(gCleanups, (Runs{"a", "a"}));
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}
} // namespace
