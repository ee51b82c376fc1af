/*
 * Checks how real time becomes game time and how fixed steps follow it. A fake clock replaces the
 * real one, so a test advances it by an exact amount, calls Update once per frame and then, where
 * needed, drains the fixed steps of that frame. The first frame after a reset leaves the time at 0
 * and the second advances by a set delta, which is why many tests open with two frames of no real
 * time before they measure anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

namespace
{
// This is a global because the time manager takes a plain function pointer, which cannot carry a
// fixture with it.
double gFakeRealTime = 0.0;
double FakeRealTime()
{
    return gFakeRealTime;
}

// A time manager driven by a clock the test steps by hand.
class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // Starting at 100 and not at 0 exposes a reading that forgets to subtract its start: the
        // real time since startup must come out as 0.2 and not 100.2.
        gFakeRealTime = 100.0;
        // The fake clock goes in before the manager is made, so that both work on the same time
        // from the start.
        TimeManager::SetRealTimeFunction(&FakeRealTime);
        m_Time = Object::Produce<TimeManager>();
        ASSERT_NE(m_Time, nullptr);
    }
    void TearDown() override
    {
        // The manager is deleted while its clock is still installed; the fake is dropped
        // afterwards so that it does not reach tests that follow.
        DeleteObject(m_Time);
        TimeManager::SetRealTimeFunction(nullptr);
    }

    // Advances real time and runs one frame.
    void Frame(double realSeconds)
    {
        gFakeRealTime += realSeconds;
        m_Time->Update();
    }

    // Runs the fixed-step loop of one frame and checks what readers see in it.
    int RunFixedSteps()
    {
        int steps = 0;
        // A successful StepFixedTime switches the current clock to the fixed one, and the call
        // that returns false switches it back. The loop must therefore run to its end before a
        // test reads dynamic time.
        while (m_Time->StepFixedTime())
        {
            EXPECT_TRUE(m_Time->IsInsideFixedStep());
            EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFixedTime());
            EXPECT_EQ(m_Time->GetDeltaTime(), m_Time->GetFixedDeltaTime());
            EXPECT_LE(m_Time->GetFixedTime(), m_Time->GetDynamicTime());
            // The cap turns an endless loop into a failure: after the break the manager is still
            // inside a step, so the check below reports it.
            if (++steps > 1000)
                break;
        }
        EXPECT_FALSE(m_Time->IsInsideFixedStep());
        EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetDynamicTime());
        return steps;
    }

    TimeManager* m_Time = nullptr;
};

TEST_F(TimeManagerTest, FramesAfterResetThenClampedAndMinimalSteps)
{
    // The scale is set before the reset and survives it, as the doubled delta of the second frame
    // shows.
    m_Time->SetTimeScale(2.0f);
    m_Time->ResetTime();

    // First frame: the clock keeps its reset values.
    Frame(5.0);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetFrameCount(), 1);

    // Second frame: the delta reset, whatever real time passed.
    Frame(5.0);
    // The reset delta of 0.02 is scaled by 2, and the 5 real seconds are ignored.
    EXPECT_NEAR(m_Time->GetCurTime(), 0.04, 1e-6);
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.04f, 1e-6);

    // A long frame advances by the maximum allowed step times the scale.
    double before = m_Time->GetCurTime();
    // 0.5 real seconds are cut to about 0.3333 and then doubled to 0.6667.
    Frame(0.5);
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.33333334 * 2.0, 1e-6);

    // No real time at all: the minimal step, not scaled.
    before = m_Time->GetCurTime();
    Frame(0.0);
    EXPECT_NEAR(m_Time->GetCurTime() - before, 1e-5, 1e-9);

    // Clamping re-based the clock: the next frame measures only its own real time.
    before = m_Time->GetCurTime();
    // 0.01 * 2 = 0.02. Had the clock kept its old base, the 0.1667 seconds cut off two frames
    // earlier would show up here.
    Frame(0.01);
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.02, 1e-6);
    EXPECT_EQ(m_Time->GetFrameCount(), 5);
    EXPECT_EQ(m_Time->GetRenderFrameCount(), 5);
}

TEST_F(TimeManagerTest, UnscaledClockFollowsRealTimeAndSmoothsDelta)
{
    Frame(0.0);
    Frame(0.0);  // delta reset: 0.02
    const double start = m_Time->GetCurTime();
    Frame(0.016);
    Frame(0.032);
    // Floats near 0.032 lie about 4e-9 apart, so this bound is finer than a sum of float deltas
    // can be relied on to meet.
    EXPECT_NEAR(m_Time->GetCurTime(), start + 0.048, 1e-9);
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.032f, 1e-6);
    EXPECT_NEAR(m_Time->GetInvDeltaTime(), 1.0f / 0.032f, 1e-2);
    // 0.02 -> 0.02*0.8+0.016*0.2 -> that*0.8+0.032*0.2
    EXPECT_NEAR(m_Time->GetSmoothDeltaTime(), (0.02f * 0.8f + 0.016f * 0.2f) * 0.8f + 0.032f * 0.2f, 1e-6);
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsGameTimeAndFixedSteps)
{
    // Two frames with their steps drained leave no step owed, so the zeros below can come from the
    // time scale alone.
    Frame(0.0);
    EXPECT_EQ(RunFixedSteps(), 1);  // the first step after a reset is granted at once
    Frame(0.0);
    EXPECT_EQ(RunFixedSteps(), 1);
    m_Time->SetTimeScale(0.0f);
    for (int i = 0; i < 3; ++i)
    {
        const double before = m_Time->GetCurTime();
        Frame(0.05);
        EXPECT_EQ(m_Time->GetCurTime(), before);
        EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
        // The inverse of a zero delta is given as 1, which spares callers a division by zero.
        EXPECT_EQ(m_Time->GetInvDeltaTime(), 1.0f);
        EXPECT_EQ(RunFixedSteps(), 0);
    }
}

TEST_F(TimeManagerTest, FixedStepsCatchUpAndCarryTheRemainder)
{
    ASSERT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
    Frame(0.0);
    EXPECT_EQ(RunFixedSteps(), 1);
    // The first step runs at time 0 and does not advance the fixed clock.
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    Frame(0.0);  // 0.02
    EXPECT_EQ(RunFixedSteps(), 1);

    // Frames of 0.05 s: 2, 3, 2, 3 ... steps as the remainder carries over.
    std::vector<int> steps;
    // Fixed time starts at 0.02. At 0.07 the steps 0.04 and 0.06 fit and 0.01 is left over; at
    // 0.12 the steps 0.08, 0.10 and 0.12 fit and nothing is left, so the pattern repeats.
    for (int i = 0; i < 4; ++i)
    {
        Frame(0.05);
        steps.push_back(RunFixedSteps());
        EXPECT_LT(m_Time->GetDynamicTime() - m_Time->GetFixedTime(), 0.02 + 1e-6);
    }
    EXPECT_EQ(steps, (std::vector<int>{2, 3, 2, 3}));
}

TEST_F(TimeManagerTest, CaptureFramerateAdvancesAFixedStepPerFrame)
{
    m_Time->SetTimeScale(0.5f);
    m_Time->SetCaptureFramerate(25);
    // Each frame adds 1 / 25 * 0.5 = 0.02. The 7 real seconds change nothing, and neither does the
    // first frame after a reset, which would otherwise leave the time at 0.
    for (int i = 0; i < 3; ++i)
    {
        const double before = m_Time->GetCurTime();
        Frame(i == 1 ? 7.0 : 0.0);
        EXPECT_NEAR(m_Time->GetCurTime() - before, 0.02, 1e-7);
    }
    // Resetting the clock also ends the capture.
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetCaptureFramerate(), 0);
}

TEST_F(TimeManagerTest, DeltaResetAfterPauseIgnoresThePausedRealTime)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.016);
    const double before = m_Time->GetCurTime();
    // Without the request the 30 seconds would count as a long frame and be cut to the maximum
    // step of about 0.3333. With it the frame takes 0.02, and the next one adds its own 0.01.
    m_Time->RequestDeltaReset();
    Frame(30.0);
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.02, 1e-6);
    Frame(0.01);
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.03, 1e-6);
}

TEST_F(TimeManagerTest, LevelLoadOffsetAndRealtimeSinceStartup)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.1);
    // The level loads at game time 0.12, and the next frame ends at 0.22.
    m_Time->DidLoadLevel();
    Frame(0.1);
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.1f, 1e-5);
    // Real time counts just the two frames of 0.1; the 0.02 that the delta reset added to game
    // time is not part of it.
    EXPECT_NEAR(m_Time->GetRealtimeSinceStartup(), 0.2, 1e-9);
}

TEST_F(TimeManagerTest, SettersClampAndRefuse)
{
    // The fixed step is cut to 10 and lifts the maximum step with it, because the maximum may not
    // be smaller than the fixed step. The inverse has to follow in the same call.
    m_Time->SetFixedDeltaTime(20.0f);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 10.0f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 10.0f);
    EXPECT_EQ(m_Time->GetFixedClock().m_InvDeltaTime, 0.1f);

    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetMaximumDeltaTime(0.001f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.02f);

    // Bad values land inside the range so the fixed-step loop always ends.
    const float badDeltas[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float bad : badDeltas)
    {
        m_Time->SetFixedDeltaTime(bad);
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.0001f) << bad;
    }
    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetMaximumDeltaTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.02f);

    LogCapture log;
    const char* const kMessage = "Time.timeScale is out of range. Needs to be between 0.01 and 100.";
    m_Time->SetTimeScale(99.9f);
    EXPECT_EQ(m_Time->GetTimeScale(), 99.9f);
    // The upper bound itself is refused. A refused value leaves the old scale in place and is not
    // clamped, unlike the two delta setters.
    m_Time->SetTimeScale(100.0f);
    EXPECT_EQ(m_Time->GetTimeScale(), 99.9f);
    m_Time->SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_Time->GetTimeScale(), 99.9f);
    m_Time->SetTimeScale(-1.0f);
    EXPECT_EQ(m_Time->GetTimeScale(), 99.9f);
    // The three messages belong to 100, NaN and -1; the accepted 99.9 logs nothing.
    EXPECT_EQ(log.Count(kMessage), 3u);
    m_Time->SetTimeScale(0.0f);
    EXPECT_EQ(m_Time->GetTimeScale(), 0.0f);
}

TEST_F(TimeManagerTest, SerializesTheThreeSettingsInOrder)
{
    m_Time->SetFixedDeltaTime(0.025f);
    m_Time->SetMaximumDeltaTime(0.5f);
    m_Time->SetTimeScale(1.5f);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*m_Time, bytes, 0);
    // Three floats of 4 bytes with nothing around them. The order is part of the stored form, so a
    // field added or moved would break data already saved.
    ASSERT_EQ(bytes.size(), 12u);
    float values[3];
    std::memcpy(values, bytes.data(), sizeof(values));
    EXPECT_EQ(values[0], 0.025f);
    EXPECT_EQ(values[1], 0.5f);
    EXPECT_EQ(values[2], 1.5f);

    // A loaded time step out of range is mended by the consistency check;
    // Awake derives the fixed clock's other deltas.
    TimeManager* loaded = Object::Produce<TimeManager>();
    // Just the first two floats are replaced; the scale of 1.5 stays in the buffer and must come
    // back untouched. The maximum of 1 lies below the mended step of 10 and is lifted to it.
    values[0] = 50.0f;
    values[1] = 1.0f;
    std::memcpy(bytes.data(), values, sizeof(values));
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0));
    // The check runs before Awake, so that the derived deltas start from the mended 10 and not
    // from the loaded 50.
    loaded->CheckConsistency();
    loaded->Awake(kDidLoadFromDisk);
    EXPECT_EQ(loaded->GetFixedDeltaTime(), 10.0f);
    EXPECT_EQ(loaded->GetMaximumDeltaTime(), 10.0f);
    EXPECT_EQ(loaded->GetTimeScale(), 1.5f);
    EXPECT_EQ(loaded->GetFixedClock().m_SmoothDeltaTime, 10.0f);
    EXPECT_EQ(loaded->GetFixedClock().m_InvDeltaTime, 0.1f);
    DeleteObject(loaded);
}
} // namespace
