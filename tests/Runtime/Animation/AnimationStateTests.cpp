// Animation states alone: wrapping, advancing by wrap mode with the events
// crossed on the way (and what a handler that changes the state does to the
// firing), fades and the automatic fade-out, and the clip's notifications.

#include <cmath>

#include "AnimationTestSupport.h"

namespace
{
// States are advanced directly, without an Animation, which is why the tests pass nullptr. The
// recorder installs itself as the event sink for the fixture's lifetime, and UpdateAnimationState
// takes absolute clock time.
class AnimationStateTest : public AnimationSceneTest
{
protected:
    // A clip whose range is (0, length), with events at the given times.
    AnimationClip* ClipWithEvents(float length, std::initializer_list<float> events)
    {
        // NewClip records the id, so TearDown deletes the clip.
        AnimationClip* clip = NewClip("Clip");
        AddPositionCurve(*clip, "", 0.0f, Vector3f(0, 0, 0), length, Vector3f(1, 0, 0));
        for (float time : events)
            AddClipEvent(*clip, time, "OnEvent");
        return clip;
    }

    // A playing state of the clip at the given time, weight 1.
    AnimationState& Playing(AnimationClip* clip, int wrapMode, double time)
    {
        // A second call destroys the previous state, so a reference from an earlier call must not
        // be used any more.
        m_State.reset(new AnimationState());
        // The 0.0 is the clock time from which the first update measures: a state set to 0.9 and
        // updated at 0.2 ends at 1.1.
        m_State->Init("Clip", clip, 0.0, wrapMode, false);
        m_State->SetEnabled(true);
        m_State->SetWeightImmediate(1.0f, false);
        m_State->SetTime(time);
        return *m_State;
    }

    // Lives until the fixture is destroyed, which is after TearDown has deleted the clips, so the
    // state has to cope with losing its clip.
    std::unique_ptr<AnimationState> m_State;
    EventRecorder m_Events;
};

// Looping keeps the offset from the start: 2.5 in (1, 2) is 1.5 past it, which leaves 0.5 and
// gives 1.5. Ping-pong folds 1.25 back to 0.75, and 2.25 is on the way up again at 0.25. The
// default mode returns the time unchanged.
TEST(AnimationWrapTime, WrapsByModeAndClampsRangesWithoutLength)
{
    struct Case
    {
        float t, start, end;
        int mode;
        float expected;
    } cases[] = {
        {0.5f, 0.0f, 1.0f, kWrapLoop, 0.5f},       {1.25f, 0.0f, 1.0f, kWrapLoop, 0.25f},
        {-0.25f, 0.0f, 1.0f, kWrapLoop, 0.75f},    {1.25f, 0.0f, 1.0f, kWrapPingPong, 0.75f},
        {2.25f, 0.0f, 1.0f, kWrapPingPong, 0.25f}, {1.5f, 0.0f, 1.0f, kWrapOnce, 1.0f},
        {-1.0f, 0.5f, 1.0f, kWrapClampForever, 0.5f}, {3.0f, 0.0f, 1.0f, kWrapDefault, 3.0f},
        {2.5f, 1.0f, 2.0f, kWrapLoop, 1.5f},
        // A range of length 0 clamps instead of dividing by 0.
        {0.7f, 0.0f, 0.0f, kWrapLoop, 0.0f},       {0.7f, 0.0f, 0.0f, kWrapPingPong, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, WrapTime(c.t, c.start, c.end, c.mode))
            << c.t << " in (" << c.start << ", " << c.end << ") mode " << c.mode;
}

TEST_F(AnimationStateTest, LoopPassingItsEndFiresToTheEndThenFromTheStart)
{
    AnimationState& state = Playing(ClipWithEvents(1.0f, {0.05f, 0.5f, 0.95f, 1.0f}), kWrapLoop, 0.9);
    // False means that the state has not stopped. The step runs from 0.9 to 1.1, so it fires 0.95
    // and 1.0 before the wrap and 0.05 after it. GetTime stays unwrapped at 1.1.
    EXPECT_FALSE(state.UpdateAnimationState(0.2, nullptr));
    EXPECT_NEAR(0.1f, state.GetWrappedTime(), 1e-5f);
    EXPECT_NEAR(1.1, state.GetTime(), 1e-6);
    EXPECT_EQ((std::vector<float>{0.95f, 1.0f, 0.05f}), m_Events.times);
    // The cursor keeps the events behind it from firing again.
    m_Events.times.clear();
    state.UpdateAnimationState(0.3, nullptr);
    EXPECT_TRUE(m_Events.times.empty());
}

TEST_F(AnimationStateTest, OnceStateWithoutFadeOutStopsInTheUpdateThatReachesItsEnd)
{
    AnimationState& state = Playing(ClipWithEvents(1.0f, {1.0f}), kWrapOnce, 0.95);
    // 0.95 + 0.1 passes the end, so this update fires the end event, disables the state and
    // returns true. The time goes back to 0, while the saved time keeps the clamped end, 1.0 and
    // not 1.05.
    EXPECT_TRUE(state.UpdateAnimationState(0.1, nullptr));
    EXPECT_EQ(std::vector<float>{1.0f}, m_Events.times);
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_FLOAT_EQ(1.0f, state.GetSavedTime());
    EXPECT_EQ(0.0, state.GetTime());
    EXPECT_EQ(0.0f, state.GetWrappedTime());
}

TEST_F(AnimationStateTest, OnceStateFadesOutOverItsFadeOutLengthBeforeItsEnd)
{
    AnimationState& state = Playing(ClipWithEvents(1.0f, {}), kWrapOnce, 0.0);
    state.SetFadeOutLength(0.3f);
    // The fade has to start at 1.0 - 0.3 = 0.7, so the updates at 0.65 and 0.75 lie on either side
    // of it.
    state.UpdateAnimationState(0.65, nullptr);
    EXPECT_FALSE(state.IsFading());
    state.UpdateAnimationState(0.75, nullptr);
    EXPECT_TRUE(state.IsFading());
    EXPECT_EQ(0.0f, state.GetFadeTarget());
    bool stopped = false;
    double now = 0.75;
    // The limit of 2.0 ends the loop if the state never stops, so a failure shows up as an
    // expectation and not as a hang.
    while (!stopped && now < 2.0)
    {
        now += 0.05;
        stopped = state.UpdateAnimationState(now, nullptr);
    }
    EXPECT_TRUE(stopped);
    // 0.3 s of fading from the update that passed 0.7, give or take the step that lands on 0.
    EXPECT_GE(now, 0.95 - 1e-9);
    EXPECT_LE(now, 1.0 + 1e-9);
    EXPECT_EQ(0.0f, state.GetWeight());
    EXPECT_FALSE(state.GetEnabled());
}

TEST_F(AnimationStateTest, PingPongFiresAnEventAtItsEndOnce)
{
    AnimationState& state = Playing(ClipWithEvents(1.0f, {0.5f, 1.0f}), kWrapPingPong, 0.9);
    // The step climbs from 0.9 to 1.0 and comes back to 0.9. It touches the end on both legs, yet
    // the event there may fire only once.
    state.UpdateAnimationState(0.2, nullptr);
    EXPECT_NEAR(0.9f, state.GetWrappedTime(), 1e-5f);
    EXPECT_EQ(std::vector<float>{1.0f}, m_Events.times);
    m_Events.times.clear();
    // Back down through 0.5.
    state.UpdateAnimationState(0.6, nullptr);
    // 0.9 + 0.6 = 1.5 folds to 0.5, so the step ends exactly on the event, and that counts as
    // reaching it.
    EXPECT_EQ(std::vector<float>{0.5f}, m_Events.times);
}

TEST_F(AnimationStateTest, SettingTheTimeOntoAnEventFiresItOnTheNextAdvance)
{
    AnimationState& state = Playing(ClipWithEvents(1.0f, {0.5f}), kWrapLoop, 0.7);
    state.UpdateAnimationState(0.1, nullptr);
    EXPECT_TRUE(m_Events.times.empty());
    // Setting the time makes an event at the new position count as still ahead, so the step from
    // 0.5 to 0.6 includes its own starting point.
    state.SetTime(0.5);
    state.UpdateAnimationState(0.2, nullptr);
    EXPECT_EQ(std::vector<float>{0.5f}, m_Events.times);
}

// The step from 0.4 to 0.8 would cross 0.5 and 0.7. Once the handler reverses the speed, the
// firing ends and the state stays at 0.5, so 0.7 is not reached. The next 0.4 s then run back to
// 0.1 and pass 0.2.
TEST_F(AnimationStateTest, HandlerReversingTheSpeedResumesAtItsEventWithoutFiringItAgain)
{
    AnimationState& state = Playing(ClipWithEvents(1.0f, {0.2f, 0.5f, 0.7f}), kWrapLoop, 0.4);
    m_Events.onEvent = [](AnimationEvent& event, AnimationState& firing) {
        if (event.time == 0.5f)
            firing.SetSpeed(-1.0f);
    };
    state.UpdateAnimationState(0.4, nullptr);
    EXPECT_EQ(std::vector<float>{0.5f}, m_Events.times);
    EXPECT_FLOAT_EQ(0.5f, state.GetWrappedTime());
    EXPECT_NEAR(0.5, state.GetTime(), 1e-6);
    // Backwards from 0.5: 0.2 fires, 0.5 does not again.
    m_Events.times.clear();
    state.UpdateAnimationState(0.8, nullptr);
    EXPECT_EQ(std::vector<float>{0.2f}, m_Events.times);
    EXPECT_NEAR(0.1f, state.GetWrappedTime(), 1e-5f);
}

TEST_F(AnimationStateTest, HandlerMovingTheTimeEndsTheFiringAndTheNewTimeStays)
{
    AnimationState& state = Playing(ClipWithEvents(1.0f, {0.5f, 0.6f}), kWrapLoop, 0.4);
    // The step would have ended at 0.7. The rest of the update must neither fire 0.6 nor write 0.7
    // over the time set by the handler.
    m_Events.onEvent = [](AnimationEvent&, AnimationState& firing) { firing.SetTime(0.1); };
    state.UpdateAnimationState(0.3, nullptr);
    EXPECT_EQ(std::vector<float>{0.5f}, m_Events.times);
    EXPECT_FLOAT_EQ(0.1f, state.GetWrappedTime());
}

TEST_F(AnimationStateTest, ReEnablingAfterAPauseDoesNotJump)
{
    AnimationState& state = Playing(ClipWithEvents(4.0f, {}), kWrapLoop, 0.0);
    state.UpdateAnimationState(0.5, nullptr);
    state.SetEnabled(false);
    // The clock moves before the state is enabled because enabling takes it as the new starting
    // point. Only 10.75 - 10.5 = 0.25 is then added to the 0.5 already played; counting the pause
    // would give 10.75, which wraps to 2.75 in this 4 s clip.
    SetNow(10.5);
    state.SetEnabled(true);
    state.UpdateAnimationState(10.75, nullptr);
    EXPECT_NEAR(0.75f, state.GetWrappedTime(), 1e-5f);
}

TEST_F(AnimationStateTest, NormalizedTimeAndSpeedAreFractionsOfTheRangeEnd)
{
    AnimationClip* clip = NewClip("Clip");
    // Starting the range at 0.5 separates the two readings of a fraction: half of the end is 1.0,
    // while half way between start and end would be 1.25. Speed scales the same way, 0.25 * 2 =
    // 0.5.
    AddPositionCurve(*clip, "", 0.5f, Vector3f(0, 0, 0), 2.0f, Vector3f(1, 0, 0));
    AnimationState& state = Playing(clip, kWrapClampForever, 0.0);
    state.SetNormalizedTime(0.5f);
    EXPECT_FLOAT_EQ(1.0f, float(state.GetTime()));
    EXPECT_FLOAT_EQ(0.5f, state.GetNormalizedTime());
    state.SetNormalizedSpeed(0.25f);
    EXPECT_FLOAT_EQ(0.5f, state.GetSpeed());
}

TEST_F(AnimationStateTest, ZeroLengthLoopAndPingPongStayAtTheirStart)
{
    AnimationClip* clip = NewClip("Pose");
    clip->GetPositionCurves().emplace_back();
    // A single key gives a range of length 0. LineCurve cannot build this, since it divides by the
    // difference of its two times.
    clip->GetPositionCurves().back().curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 0, 0)));
    // The curve was edited in place, so the clip has to be told before its range is read.
    clip->ClipWasModified();
    ASSERT_EQ(0.0f, clip->GetRange().second);
    for (int mode : {kWrapLoop, kWrapPingPong})
    {
        AnimationState& state = Playing(clip, mode, 0.0);
        EXPECT_FALSE(state.UpdateAnimationState(0.3, nullptr));
        EXPECT_EQ(0.0f, state.GetWrappedTime()) << mode;
        EXPECT_FALSE(std::isnan(state.GetWrappedTime()));
        EXPECT_TRUE(state.GetEnabled());
        state.SetTime(2.5);
        EXPECT_EQ(0.0f, state.GetWrappedTime()) << mode;
    }
}

// The first fade covers a weight of 1 in 0.1 s, a pace of 10 per second, and the slower request
// for the same target does not replace it: 0.05 s takes off 0.5. The fade to 1 then covers the
// remaining 0.5 in one second, so 0.25 s adds 0.125 and gives 0.625.
TEST_F(AnimationStateTest, FasterFadeToTheSameTargetKeepsItsPace)
{
    AnimationState& state = Playing(ClipWithEvents(1.0f, {}), kWrapLoop, 0.0);
    state.Fade(0.0f, 0.1f, false);
    state.Fade(0.0f, 1.0f, false);
    state.UpdateFadingForTests(0.05f);
    EXPECT_NEAR(0.5f, state.GetWeight(), 1e-5f);
    // A different target takes the new pace.
    state.Fade(1.0f, 1.0f, false);
    state.UpdateFadingForTests(0.25f);
    EXPECT_NEAR(0.625f, state.GetWeight(), 1e-5f);
}

TEST_F(AnimationStateTest, ClipChangesReachTheirStatesAndAGoneClipLeavesThemWithout)
{
    AnimationClip* clip = ClipWithEvents(1.0f, {});
    AnimationState& state = Playing(clip, kWrapLoop, 0.0);
    // Clears what the set-up left pending, so the later check sees only what the clip changes
    // caused.
    state.TakePendingDirty();
    AddPositionCurve(*clip, "Child", 0.0f, Vector3f(0, 0, 0), 3.0f, Vector3f(1, 0, 0));
    AddClipEvent(*clip, 0.5f, "OnEvent");
    EXPECT_FLOAT_EQ(3.0f, state.GetLength());
    EXPECT_TRUE(state.HasEvents());
    EXPECT_EQ(AnimationState::kRebind, state.TakePendingDirty());
    // The test deletes the clip itself, so its id is dropped from the list that TearDown walks.
    m_Clips.clear();
    DeleteObject(clip);
    EXPECT_EQ(nullptr, state.GetClip());
    EXPECT_FALSE(state.HasEvents());
    EXPECT_EQ(AnimationState::kRebind, state.TakePendingDirty());
    // Advancing a state without its clip is harmless.
    state.UpdateAnimationState(0.5, nullptr);
}
} // namespace
