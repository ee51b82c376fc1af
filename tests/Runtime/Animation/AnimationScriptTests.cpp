// Clip events reaching scripts through the dispatcher (parameter kinds, the
// refused ones, several behaviours, coroutines, exceptions, deactivation and
// destruction inside handlers) and script fields driven by curves.

#include <string>

#include "ManagedRuntimeFixture.h"
#include "ScriptSceneFixture.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "AnimationTestSupport.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Support/LogCapture.h"

namespace
{
// Clips are owned by the fixture through m_ClipList, and playback moves only when a test calls
// Advance. Handlers write to the fixture's log, which Take() hands back as one comma-separated
// string, so a single comparison covers arguments, order and absent calls together.
class AnimationScriptTest : public ScriptFramesFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns only from that function, so its result has
        // to be checked here before anything relies on the managed runtime.
        ScriptFramesFixture::SetUp();
        if (HasFatalFailure())
            return;
        EnsureAnimationClassInitialised();
        // The notification manager is placed only when its slot is empty, so one that is already
        // there is kept.
        Place(kAnimationManagerSlot, Object::Produce<AnimationManager>());
        if (GetGlobalManagerIfExists(kNotificationManagerSlot) == nullptr)
            Place(kNotificationManagerSlot, Object::Produce<NotificationManager>());
    }
    void TearDown() override
    {
        // The list holds raw pointers, so a test that deleted one of these clips itself would
        // cause a second delete here.
        for (AnimationClip* clip : m_ClipList)
            DeleteObject(clip);
        ScriptFramesFixture::TearDown();
    }

    // The position curve runs from 0 to 1 s, which gives the clip a range even when the event list
    // is empty. The name "Clip" is the key that Play and GetState use later.
    AnimationClip* EventClip(std::initializer_list<AnimationEvent> events, int wrapMode = kWrapLoop)
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->SetName("Clip");
        clip->SetWrapMode(wrapMode);
        AddPositionCurve(*clip, "", 0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(1, 0, 0));
        for (const AnimationEvent& event : events)
            clip->AddEvent(event);
        m_ClipList.push_back(clip);
        return clip;
    }

    // Parameter members keep their defaults here; a test fills in just the one its handler reads.
    static AnimationEvent Event(float time, const char* function)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        return event;
    }

    // A game object with the script and a playing Animation of the clip.
    Animation& Play(GameObject& go, AnimationClip* clip)
    {
        Animation* animation =
            static_cast<Animation*>(AddComponentToGameObject(go, Animation::kClassID, nullptr, nullptr));
        // Automatic playing is switched off before the clips arrive, so the explicit Play call is
        // what starts the state.
        animation->SetPlayAutomatically(false);
        animation->SetClips(Animation::Animations{PPtr<AnimationClip>(clip)});
        animation->Play("Clip", kStopSameLayer);
        return *animation;
    }

    // Takes an absolute time, not a step. The clock is set first so that code reading the time
    // manager during the update sees the same time that the animation is given.
    static void Advance(Animation& animation, double to)
    {
        TimeManagerInstance().SetTime(to);
        animation.UpdateAnimation(to);
    }

    // Reads the managed field directly, so it shows what the script itself would see. The instance
    // is fetched on each call because a rebuild replaces it. It must exist, and the field must be
    // a float, since Mono copies the raw value into the local.
    static float FloatField(MonoBehaviour& behaviour, const char* name)
    {
        MonoObject* instance = behaviour.GetInstance();
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
        float value = 0.0f;
        mono_field_get_value(instance, field, &value);
        return value;
    }

    std::vector<AnimationClip*> m_ClipList;
};

// One update to 0.9 crosses all nine events, and they must arrive in time order. Staying below the
// 1 s range keeps the loop from wrapping and firing early events twice.
TEST_F(AnimationScriptTest, HandlersGetTheArgumentTheirParameterAsksFor)
{
    MonoBehaviour* script = NewScripted("AnimationEventScript");
    GameObject& go = script->GetGameObject();
    AnimationEvent withFloat = Event(0.1f, "OnFloat");
    withFloat.floatParameter = 0.25f;
    AnimationEvent withInt = Event(0.2f, "OnInt");
    withInt.intParameter = 7;
    AnimationEvent withString = Event(0.3f, "OnString");
    withString.data = "hello";
    AnimationEvent withEnum = Event(0.4f, "OnEnum");
    // An enum argument travels as the event's integer; the handler logs the name PingPong, which
    // shows the conversion to the enum type.
    withEnum.intParameter = kWrapPingPong;
    AnimationEvent withObject = Event(0.5f, "OnObject");
    withObject.objectReferenceParameter = &go;
    // With no object set, the handler is still called and receives null.
    AnimationEvent withNone = Event(0.6f, "OnObject");
    Animation& animation = Play(go, EventClip({withFloat, withInt, withString, withEnum, withObject, withNone,
                                              Event(0.7f, "OnNone"), Event(0.8f, "OnEvent"),
                                              Event(0.85f, "NoSuchMethod")}));
    Advance(animation, 0.9);
    EXPECT_EQ("OnFloat 0.25,OnInt 7,OnString hello,OnEnum PingPong,OnObject AnimationEventScript,OnObject null,"
              "OnNone AnimationEventScript,OnEvent True",
              Take());
}

// OnBool has one parameter of a refused type and OnTwo has too many. Each must give exactly one
// log entry and leave the script log empty.
TEST_F(AnimationScriptTest, UnsupportedParametersAreReportedAndNotCalled)
{
    MonoBehaviour* script = NewScripted("AnimationEventScript");
    Animation& animation = Play(script->GetGameObject(), EventClip({Event(0.2f, "OnBool"), Event(0.4f, "OnTwo")}));
    LogCapture log;
    Advance(animation, 0.5);
    EXPECT_EQ("", Take());
    EXPECT_EQ(1u, log.Count("Failed to call AnimationEvent OnBool of class AnimationEventScript.\nThe function must "
                            "have either 0 or 1 parameters and the parameter can only be: string, float, int, enum, "
                            "Object and AnimationEvent."));
    EXPECT_EQ(1u, log.Count("Failed to call AnimationEvent OnTwo of class AnimationEventScript.\nThe function must "
                            "have either 0 or 1 parameters and the parameter can only be: string, float, int, enum, "
                            "Object and AnimationEvent."));
}

TEST_F(AnimationScriptTest, EveryBehaviourWithTheMethodGetsItInComponentOrderDisabledOnesToo)
{
    MonoBehaviour* first = NewScripted("AnimationEventScript");
    GameObject& go = first->GetGameObject();
    MonoBehaviour* second = AddScript(go, "SecondEventScript");
    // Disabling the behaviour does not take it out of event delivery, so its entry is still
    // expected, after that of the component added first.
    second->SetEnabled(false);
    Animation& animation = Play(go, EventClip({Event(0.5f, "OnNone")}));
    Advance(animation, 0.6);
    EXPECT_EQ("OnNone AnimationEventScript,second OnNone", Take());
}

TEST_F(AnimationScriptTest, AnEnumeratorResultRunsAsACoroutineAndExceptionsAreLogged)
{
    MonoBehaviour* script = NewScripted("AnimationEventScript");
    AddScript(script->GetGameObject(), "SecondEventScript");
    Animation& animation =
        Play(script->GetGameObject(), EventClip({Event(0.2f, "OnRoutine"), Event(0.3f, "OnThrow"),
                                                 Event(0.4f, "OnNone")}));
    LogCapture log;
    // All three events fall inside this one update. The routine runs up to its first yield during
    // dispatch, and the exception at 0.3 must not keep the event at 0.4 from arriving.
    Advance(animation, 0.5);
    EXPECT_EQ("routine start,OnNone AnimationEventScript,second OnNone", Take());
    EXPECT_EQ(1u, log.Entries().size());
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("event failed"));
    // The rest of the coroutine belongs to the next frame, so its output appears only after
    // Frame().
    const std::string next = Frame();
    EXPECT_NE(std::string::npos, next.find("routine resumed")) << next;
}

TEST_F(AnimationScriptTest, AHandlerDeactivatingItsObjectStopsTheStatesAndLaterEventsReachNobody)
{
    MonoBehaviour* script = NewScripted("AnimationEventScript");
    Animation& animation =
        Play(script->GetGameObject(), EventClip({Event(0.2f, "OnDeactivate"), Event(0.4f, "OnNone")}));
    // Both events lie within this step, so the missing OnNone shows that the deactivation at 0.2
    // takes effect in the middle of the firing.
    Advance(animation, 0.5);
    EXPECT_EQ("OnDeactivate", Take());
    EXPECT_FALSE(animation.IsPlaying());
    // Leaving the manager's list means that the manager no longer reaches this animation when it
    // walks that list.
    EXPECT_FALSE(animation.GetManagerNode().IsInList());
}

TEST_F(AnimationScriptTest, DestroyingImmediatelyInAHandlerIsRefusedAndDestroyStillWorks)
{
    MonoBehaviour* script = NewScripted("AnimationEventScript");
    // The id is taken while the object is alive, because the pointer cannot be used once it has
    // been destroyed.
    const int id = script->GetGameObject().GetInstanceID();
    Animation& animation = Play(script->GetGameObject(), EventClip({Event(0.1f, "OnDestroyAnimationNow"),
                                                                    Event(0.2f, "OnDestroyNow"),
                                                                    Event(0.4f, "OnDestroyLater")}));
    LogCapture log;
    Advance(animation, 0.5);
    // The event at 0.4 still arrives, so the object outlived both immediate attempts, each of
    // which logs one refusal.
    EXPECT_EQ("OnDestroyAnimationNow True,OnDestroyNow,OnDestroyLater", Take());
    EXPECT_EQ(2u, log.Count("Destroying object immediately is not permitted during animation events. You must use "
                            "Destroy instead."));
    // Destroy is deferred: the object is still loaded after the handlers return and is gone only
    // after the next frame.
    EXPECT_NE(nullptr, InstanceIDToObjectIfLoaded(id));
    Frame();
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(id));
    // Outside the handlers immediate destruction works again.
    GameObject* other = NewGameObject("Other");
    const int otherID = other->GetInstanceID();
    DestroyObjectImmediate(other);
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(otherID));
}

TEST_F(AnimationScriptTest, AScriptFieldKeepsItsAnimatedValueAfterItsInstanceIsRebuilt)
{
    MonoBehaviour* script = NewScripted("AnimationEventScript");
    AnimationClip* clip = EventClip({});
    // The script argument ties the curve to behaviours of that script. Its line from 0 to 1 over
    // one second makes the expected value equal to the time.
    AddFloatCurve(*clip, "", MonoBehaviour::kClassID, "glow", 0.0f, 0.0f, 1.0f, 1.0f, Script("AnimationEventScript"));
    AddFloatCurve(*clip, "", MonoBehaviour::kClassID, "untouched", 0.0f, 0.0f, 1.0f, 1.0f,
                  Script("AnimationEventScript"));
    Animation& animation = Play(script->GetGameObject(), clip);
    Advance(animation, 0.5);
    // The clip's position and "glow"; the int field does not bind.
    ASSERT_EQ(2u, animation.GetBoundCurves().size());
    EXPECT_NEAR(0.5f, FloatField(*script, "glow"), 1e-5f);

    // The rebuild replaces the managed object, so a field address kept from the old instance would
    // leave the new one without 0.75.
    script->RebuildScriptInstance(nullptr, EnsureManagedRuntime().manager);
    Advance(animation, 0.75);
    EXPECT_NEAR(0.75f, FloatField(*script, "glow"), 1e-5f);
    // Without an instance the field is skipped.
    script->ReleaseScriptInstance();
    // This update must get by without an instance and must not create one.
    Advance(animation, 0.8);
    EXPECT_FALSE(script->HasInstance());
}
} // namespace

namespace
{
// The wrapper and the state refer to each other: the state holds a GC handle, and the wrapper
// holds the native address in m_NativePtr. Removing the clip destroys the state, and both links
// must be cut, or managed code would keep a dangling pointer.
TEST_F(AnimationScriptTest, ADestroyedStateCutsItsManagedWrapper)
{
    MonoBehaviour* script = NewScripted("AnimationEventScript");
    Animation& animation = Play(script->GetGameObject(), EventClip({}));
    AnimationState* state = animation.GetState("Clip");
    MonoClass* stateClass = EnsureManagedRuntime().manager->GetCommonClasses().animationState;
    ASSERT_NE(nullptr, stateClass);
    MonoObject* wrapper = GetOrCreateManagedWrapperByHandle(state, stateClass);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_NE(0u, state->GetManagedHandle());
    // A second request returns the same object, so managed code sees one identity for each state.
    EXPECT_EQ(wrapper, GetOrCreateManagedWrapperByHandle(state, stateClass));
    MonoClassField* pointer = mono_class_get_field_from_name(stateClass, "m_NativePtr");
    ASSERT_NE(nullptr, pointer);
    void* native = nullptr;
    mono_field_get_value(wrapper, pointer, &native);
    EXPECT_EQ(static_cast<void*>(state), native);
    // Copied now because the state cannot be asked for its handle after RemoveClip.
    const uint32_t handle = state->GetManagedHandle();
    animation.RemoveClip("Clip");
    mono_field_get_value(wrapper, pointer, &native);
    EXPECT_EQ(nullptr, native);
    // A freed handle has no target, so null here shows that the state released it.
    EXPECT_EQ(nullptr, mono_gchandle_get_target(handle));
}
} // namespace
