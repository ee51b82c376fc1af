#pragma once
// AnimationState: the playback record of one clip on one Animation
// component: time, speed, weight and its fade, layer, wrap and blend mode,
// the enabled flag, mixing transforms, the event cursor and the curve table
// that the component's binding fills. The component owns its states; the
// network state synchronisation reads and writes times and enabled flags
// directly.
//
// Advancing moves the time, wraps it, fires the clip's events crossed on the
// way (handlers may change the state's time, speed or the component) and
// advances the weight fade; a non-looping state fades itself out at its end
// and stops.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Animation;
class AnimationClip;
class Transform;
struct AnimationEvent;

enum AnimationBlendMode
{
    kBlend = 0,
    kAdditive = 1,
};

// The time inside the range (start, end) by the wrap mode. A range of length
// 0 (or less) wraps as clamp, so loop and ping-pong never divide by it.
float WrapTime(float t, float start, float end, int wrapMode);

class AnimationState
{
public:
    enum StateFlags
    {
        kFading = 0x01,
        kEnabled = 0x02,
        kStopWhenFaded = 0x04,
        kQueuedClone = 0x08,
        kOwnsCurves = 0x10,
        kFadeOutStarted = 0x20,
        kDestroyPending = 0x40,
        kHasEvents = 0x80,
    };
    enum PendingDirty
    {
        kRebind = 1,
        kResort = 2,
    };
    enum EventCursor
    {
        kSearchEvents = -10,
        kNoEventsLeft = -20,
    };
    // transform instance ID -> recursive
    typedef std::map<int32_t, bool> MixingTransforms;

    AnimationState();
    // Frees an owned curve table, leaves the clip's user list and cuts the
    // managed wrapper, so that scripts holding it see a dead state.
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double currentTime, int wrapMode, bool isClone);

    // The advance of one update; true when the state stopped because its fade ended.
    bool UpdateAnimationState(double currentTime, Animation* owner);
    void UpdateFadingForTests(float dt) { UpdateFading(dt); }

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_StateFlags & kEnabled) != 0; }
    void SetTime(double t);
    double GetTime() const { return m_UnboundedTime; }
    float GetWrappedTime() const { return m_Time; }
    // Time as a fraction of the length (the range end).
    void SetNormalizedTime(float t) { SetTime(double(t) * double(GetLength())); }
    float GetNormalizedTime() const;
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_StateWrapMode; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    // Both speeds only: unlike SetSpeed it leaves the event cursor and the stop time.
    void SetNormalizedSpeed(float speed) { m_Speed = m_SyncedSpeed = speed * GetLength(); }
    float GetNormalizedSpeed() const;
    void SetLayer(int layer);
    int GetLayer() const { return m_Layer; }
    void SetBlendMode(int mode);
    int GetBlendMode() const { return m_BlendMode; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetLength() const { return m_ClipRange.second; }
    std::pair<float, float> GetRange() const { return m_ClipRange; }

    void Fade(float target, float length, bool stopWhenDone);
    void SetWeightImmediate(float weight, bool stopWhenDone);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    bool IsFading() const { return (m_StateFlags & kFading) != 0; }
    float GetFadeTarget() const { return m_FadeTarget; }
    void Stop();

    void AddMixingTransform(Transform& transform, bool recursive);
    bool ShouldMixTransform(Transform& transform) const;
    const MixingTransforms& GetMixingTransforms() const { return m_MixingTransforms; }

    // The curve table: one slot per bound curve of the component.
    void ShareCurves(AnimationState& other);
    void AllocateCurves(int count);
    void** GetCurves() const { return m_Curves; }
    void ReleaseCurves();

    // The final sample: back at the time it stopped, just above the
    // contribution threshold, enabled; the end step undoes all three.
    void BeginFinalSample();
    void EndFinalSample();
    float GetSavedTime() const { return m_SavedTime; }

    // The clip's modified callback: with a clip every user re-reads it, with
    // none (the clip is going away) every user forgets it.
    static void OnClipChanged(AnimationClip* clip, IntrusiveList& users);
    static AnimationState* FromClipUserNode(IntrusiveListNode* node);

    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_StateName; }
    void SetName(const std::string& name) { m_StateName = name; }
    const std::string& GetSourceName() const { return m_SourceName; }
    void SetSourceName(const std::string& name) { m_SourceName = name; }
    bool IsClone() const { return m_IsClone; }
    bool IsQueuedClone() const { return (m_StateFlags & kQueuedClone) != 0; }
    void SetQueuedClone(bool queued);
    bool IsDestroyPending() const { return (m_StateFlags & kDestroyPending) != 0; }
    void SetDestroyPending() { m_StateFlags |= kDestroyPending; }
    bool HasEvents() const { return (m_StateFlags & kHasEvents) != 0; }
    int GetStateFlags() const { return m_StateFlags; }
    int GetEventIndex() const { return m_EventIndex; }
    int TakePendingDirty()
    {
        const int bits = m_PendingDirty;
        m_PendingDirty = 0;
        return bits;
    }
    int GetPendingDirty() const { return m_PendingDirty; }
    uint32_t GetManagedHandle() const { return m_ManagedHandle; }
    double GetLastUpdateTime() const { return m_LastUpdateTime; }

private:
    bool UpdateFading(float dt);
    void UpdateStopTime();
    void ReadClip();
    // Fires the events between the cursor and target in one direction;
    // false when a handler interrupted (changed time or speed, or removed
    // the state). cycleStart and cycleBase map a wrapped time back to the
    // unbounded time of the current pass: unbounded = cycleBase +/- (t - cycleStart).
    bool FireEvents(float target, bool forward, Animation* owner, float cycleStart, double cycleBase, bool baseSign);
    void SetEventCursor(int index) { m_EventIndex = index; }

    // The first word: the script bridge finds the wrapper's handle here.
    uint32_t m_ManagedHandle;
    void** m_Curves;
    float m_Weight;
    float m_Time;
    double m_UnboundedTime;
    double m_LastUpdateTime;
    int32_t m_Layer;
    float m_Speed;
    float m_SyncedSpeed;
    float m_StopTime;
    float m_FadeOutLength;
    float m_FadeTarget;
    uint8_t m_StateFlags;
    bool m_IsClone;
    int32_t m_EventIndex;
    int32_t m_PendingDirty;
    int32_t m_StateWrapMode;
    int32_t m_BlendMode;
    float m_FadeSpeed;
    float m_SavedTime;
    float m_SavedWeight;
    std::pair<float, float> m_ClipRange;
    AnimationClip* m_Clip;
    // A node of the clip's user list that knows its state.
    struct ClipUserNode : public IntrusiveListNode
    {
        AnimationState* owner = nullptr;
    };
    ClipUserNode m_ClipUserNode;
    std::string m_StateName;
    std::string m_SourceName;
    MixingTransforms m_MixingTransforms;
};

// Where states send the events they cross. The engine's dispatcher calls the
// scripts of the animated game object (FireAnimationEvent); tests of states
// alone install their own. Returns true when delivered.
typedef bool (*AnimationEventSink)(AnimationEvent& event, AnimationState& state, Animation* owner);
void SetAnimationEventSink(AnimationEventSink sink);
AnimationEventSink GetAnimationEventSink();
