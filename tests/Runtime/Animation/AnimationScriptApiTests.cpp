// The animation script API: the checks of tests/managed/Tests/AnimationApiChecks.cs
// run over real hierarchies, with the animation manager in place, a clock
// the checks move on, and the log looked at around them.

#include <string>

#include "ManagedRuntimeFixture.h"
#include "ScriptSceneFixture.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "AnimationTestSupport.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Export/Generated/Animations.h"
#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/Input/TimeManager.h"
#include "Support/SanitizerSkips.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"
#include "Support/LogCapture.h"

namespace
{
// Called from the managed checks with a step in seconds. When no native component comes back, it
// returns before the clock has moved.
void AdvanceAnimation(MonoObject* managed, double dt)
{
    Animation* animation = NativeObjectOrRecord<Animation>(managed);
    if (animation == nullptr)
        return;
    // The clock is set before the update, so code that asks the time manager during it, such as an
    // event handler, sees the same time the animation was given. From 1.0, a dt of 0.25 makes both
    // 1.25.
    const double now = TimeManagerInstance().GetCurTime() + dt;
    TimeManagerInstance().SetTime(now);
    animation->UpdateAnimation(now);
}

int LiveEvents()
{
    return LiveScriptAnimationEventCount();
}

int LiveCurves()
{
    return LiveScriptAnimationCurveCount();
}

// Each test names a static method of the managed AnimationApiChecks class; the setup gives those
// checks their managers and the native calls they use.
class AnimationScriptApiTest : public ScriptFramesFixture
{
protected:
    void SetUp() override
    {
        ScriptFramesFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this test
        // the setup would carry on with a half-built scene.
        if (HasFatalFailure())
            return;
        EnsureAnimationClassInitialised();
        Place(kAnimationManagerSlot, Object::Produce<AnimationManager>());
        // Placed only when the slot is still empty, so a manager that is already there is kept.
        if (GetGlobalManagerIfExists(kNotificationManagerSlot) == nullptr)
            Place(kNotificationManagerSlot, Object::Produce<NotificationManager>());
        // These strings must match the namespace, class and method declared on the managed side,
        // and have to be registered before a check calls them. The curve count sits in a different
        // class from the other two.
        AddEngineInternalCall("NivexTests.AnimationApiNative::Advance", InternalCallEntry<&AdvanceAnimation>::Address());
        AddEngineInternalCall("NivexTests.AnimationApiNative::LiveEvents", InternalCallEntry<&LiveEvents>::Address());
        AddEngineInternalCall("NivexTests.Native::LiveAnimationCurves", InternalCallEntry<&LiveCurves>::Address());
        Script("AnimationApiEventScript");
    }

    // An empty string means the check passed. Tests compare against it, so a failure prints
    // whatever text came back.
    static std::string Run(const char* check)
    {
        return RunCheck("AnimationApiChecks", check, nullptr, 0);
    }
};

TEST_F(AnimationScriptApiTest, EveryMemberBindsAndDestroyedComponentsRaise)
{
    LogCapture log;
    EXPECT_EQ("", Run("MembersBindAndReadBack"));
}

TEST_F(AnimationScriptApiTest, ShortFormsPassTheirDefaults)
{
    EXPECT_EQ("", Run("DefaultsLeaveTheSameStates"));
}

TEST_F(AnimationScriptApiTest, FailuresRaiseTheirTextsAndMissingNamesLogThem)
{
    LogCapture log;
    EXPECT_EQ("", Run("FailuresRaiseTheirTexts"));
    EXPECT_TRUE(log.Contains("The script class couldn't be found"));
    const std::string notFound = "The animation state missing could not be played because it couldn't be found!\n"
                                 "Please attach an animation clip with the name 'missing' or call this function "
                                 "only for existing animations.";
    // The whole text is counted, line break included, so a change of wording fails here as well as
    // a missing message.
    EXPECT_EQ(4u, log.Count(notFound));

    // Drops the messages of the first check, so that the next one can be held to exactly one
    // entry.
    log.Clear();
    EXPECT_EQ("", Run("MissingNamesAreLogged"));
    // An assert instead of an expect, because the first entry is indexed right after it.
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("The animation state ghost could not be played because it couldn't be found!\n"
              "Please attach an animation clip with the name 'ghost' or call this function only for existing "
              "animations.",
              log.Entries()[0].message);
}

TEST_F(AnimationScriptApiTest, StatesTakeTimesSpeedsLayersNamesAndWeights)
{
    EXPECT_EQ("", Run("StatesTakeTheirValues"));
    EXPECT_EQ("", Run("WeightWrittenMidFade"));
}

TEST_F(AnimationScriptApiTest, HandlersReadTheirEventAndMayNotWriteIt)
{
    // The event records' release is checked through forced collections.
    NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER();
    EXPECT_EQ("", Run("HandlersReadTheirEvent"));
    EXPECT_EQ("", Run("ScriptEventsFreeTheirRecordOnce"));
}

TEST_F(AnimationScriptApiTest, ClipsKeepWhatScriptsGaveThemAfterCollection)
{
    // Has to stay ahead of both checks: whether a clip kept its own copies only shows once a
    // forced collection has taken the scripts' objects away.
    NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER();
    EXPECT_EQ("", Run("ClipsKeepCopiesOfDroppedCurvesAndEvents"));
    EXPECT_EQ("", Run("ClipsAtRunTime"));
}

TEST_F(AnimationScriptApiTest, SampleAnimationWrapsByTheClipsMode)
{
    EXPECT_EQ("", Run("SampleAnimationWrapsByTheClip"));
}
} // namespace
