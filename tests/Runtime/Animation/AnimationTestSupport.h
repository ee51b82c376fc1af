#pragma once
// Builders shared by the animation playback tests: clips with straight-line
// curves and events, a recording event sink, and a scene of game objects
// with a time manager whose clock the test sets.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/SceneTestSupport.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"

// A curve from (t0, v0) to (t1, v1) along a straight line.
template <class T>
AnimationCurveTpl<T> LineCurve(float t0, const T& v0, float t1, const T& v1)
{
    typedef KeyframeTpl<T> Key;
    const T slope = (v1 - v0) * (1.0f / (t1 - t0));
    Key keys[2];
    keys[0].time = t0;
    keys[0].value = v0;
    keys[0].inSlope = slope;
    keys[0].outSlope = slope;
    keys[1].time = t1;
    keys[1].value = v1;
    keys[1].inSlope = slope;
    keys[1].outSlope = slope;
    AnimationCurveTpl<T> curve;
    curve.Assign(keys, keys + 2);
    return curve;
}

inline void AddPositionCurve(AnimationClip& clip, const std::string& path, float t0, Vector3f v0, float t1, Vector3f v1)
{
    clip.GetPositionCurves().emplace_back();
    clip.GetPositionCurves().back().path = path;
    clip.GetPositionCurves().back().curve = LineCurve(t0, v0, t1, v1);
    clip.ClipWasModified();
}

// Rotation keys with zero slopes: the value between keys eases.
inline void AddRotationCurve(AnimationClip& clip, const std::string& path, float t0, Quaternionf q0, float t1,
                             Quaternionf q1)
{
    KeyframeTpl<Quaternionf> keys[2];
    keys[0].time = t0;
    keys[0].value = q0;
    keys[0].inSlope = keys[0].outSlope = Quaternionf(0, 0, 0, 0);
    keys[1].time = t1;
    keys[1].value = q1;
    keys[1].inSlope = keys[1].outSlope = Quaternionf(0, 0, 0, 0);
    clip.GetRotationCurves().emplace_back();
    clip.GetRotationCurves().back().path = path;
    clip.GetRotationCurves().back().curve.Assign(keys, keys + 2);
    clip.ClipWasModified();
}

inline void AddFloatCurve(AnimationClip& clip, const std::string& path, int classID, const std::string& attribute,
                          float t0, float v0, float t1, float v1, MonoScript* script = nullptr)
{
    clip.GetFloatCurves().emplace_back();
    FloatCurve& curve = clip.GetFloatCurves().back();
    curve.path = path;
    curve.classID = classID;
    curve.attribute = attribute;
    curve.script = script;
    curve.curve = LineCurve(t0, v0, t1, v1);
    clip.ClipWasModified();
}

inline void AddClipEvent(AnimationClip& clip, float time, const char* function, float floatParameter = 0.0f)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    event.floatParameter = floatParameter;
    clip.AddEvent(event);
}

// The class callbacks start-up runs for Animation (the clip notification and
// the event dispatcher), once per process.
inline void EnsureAnimationClassInitialised()
{
    EnsureSceneEngine();
    static bool initialised = false;
    if (!initialised)
    {
        initialised = true;
        Animation::InitializeClass();
    }
    // The clip tests install callbacks of their own and clear them after.
    AnimationClip::SetClipModifiedCallback(&AnimationState::OnClipChanged);
}

// Records the events states fire; a test may act inside the handler.
struct EventRecorder
{
    std::vector<float> times;
    std::function<void(AnimationEvent&, AnimationState&)> onEvent;

    static EventRecorder*& Current()
    {
        static EventRecorder* current = nullptr;
        return current;
    }
    static bool Sink(AnimationEvent& event, AnimationState& state, Animation*)
    {
        if (EventRecorder* recorder = Current())
        {
            recorder->times.push_back(event.time);
            if (recorder->onEvent)
                recorder->onEvent(event, state);
        }
        return true;
    }
    EventRecorder()
    {
        EnsureAnimationClassInitialised();
        Current() = this;
        m_Previous = GetAnimationEventSink();
        SetAnimationEventSink(&Sink);
    }
    ~EventRecorder()
    {
        SetAnimationEventSink(m_Previous);
        Current() = nullptr;
    }

private:
    AnimationEventSink m_Previous;
};

// Clips, game objects and managers made for one test and destroyed after it;
// a time manager whose current time the test sets.
class AnimationSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassInitialised();
        m_Time = Object::Produce<TimeManager>();
        m_Time->SetFixedDeltaTime(0.02f);
        GetGlobalManagerTable().managers[kTimeManagerSlot] = m_Time;
        m_Manager = Object::Produce<AnimationManager>();
        GetGlobalManagerTable().managers[kAnimationManagerSlot] = m_Manager;
        m_Notifications = Object::Produce<NotificationManager>();
        GetGlobalManagerTable().managers[kNotificationManagerSlot] = m_Notifications;
        SetNow(0.0);
    }
    void TearDown() override
    {
        for (int id : m_Objects)
            DestroyGameObjectIfAlive(id);
        for (int id : m_Clips)
            if (Object* clip = InstanceIDToObjectIfLoaded(id))
                DeleteObject(clip);
        GetGlobalManagerTable().managers[kAnimationManagerSlot] = nullptr;
        GetGlobalManagerTable().managers[kTimeManagerSlot] = nullptr;
        GetGlobalManagerTable().managers[kNotificationManagerSlot] = nullptr;
        DeleteObject(m_Notifications);
        DeleteObject(m_Manager);
        DeleteObject(m_Time);
    }

    void SetNow(double time) { m_Time->SetTime(time); }

    AnimationClip* NewClip(const char* name, int wrapMode = kWrapDefault)
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->SetName(name);
        clip->SetWrapMode(wrapMode);
        m_Clips.push_back(clip->GetInstanceID());
        return clip;
    }

    GameObject& NewObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = NewActiveGameObject(name);
        m_Objects.push_back(go->GetInstanceID());
        ProduceAndAttachComponent(*go, Transform::kClassID, nullptr, nullptr);
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(), Transform::kLocalValuesStay);
        return *go;
    }

    template <class T>
    T& Add(GameObject& go)
    {
        return *static_cast<T*>(ProduceAndAttachComponent(go, T::kClassID, nullptr, nullptr));
    }

    // An Animation on the object with the clips, states built, nothing playing.
    Animation& Animate(GameObject& go, std::initializer_list<AnimationClip*> clips)
    {
        Animation& animation = Add<Animation>(go);
        animation.SetPlayAutomatically(false);
        Animation::Animations list;
        for (AnimationClip* clip : clips)
            list.push_back(PPtr<AnimationClip>(clip));
        animation.SetClips(list);
        animation.BuildAnimationStates();
        return animation;
    }

    // A clip holding a constant position curve on path.
    AnimationClip* PoseClip(const char* name, const std::string& path, Vector3f position)
    {
        AnimationClip* clip = NewClip(name);
        AddPositionCurve(*clip, path, 0.0f, position, 1.0f, position);
        return clip;
    }

    // Enabled, at the weight and layer, nothing fading.
    static AnimationState& Weigh(Animation& animation, const char* name, float weight, int layer = 0)
    {
        AnimationState* state = animation.GetState(name);
        EXPECT_NE(nullptr, state) << name;
        state->SetEnabled(true);
        state->SetWeightImmediate(weight, false);
        state->SetLayer(layer);
        return *state;
    }

    static Vector3f LocalPosition(GameObject& go) { return go.QueryComponent<Transform>()->GetLocalPosition(); }

    TimeManager* m_Time = nullptr;
    AnimationManager* m_Manager = nullptr;
    NotificationManager* m_Notifications = nullptr;
    std::vector<int> m_Objects;
    std::vector<int> m_Clips;
};
