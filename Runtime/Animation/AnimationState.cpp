/*
 * Runs the playback of one clip: its time, events, weight fades and binding flags.
 * UpdateAnimationState turns elapsed clock time into an unwrapped time and a time wrapped into the
 * clip range, passes crossed events to a global sink through FireEvents, then lets UpdateFading
 * move the weight and perhaps stop the state. Handlers can call back into the state in the middle
 * of an update, so FireEvents returns false when the step must not continue. Init reads the clip
 * range first, because wrapping and stop times depend on it. Clips reach their states through an
 * intrusive list of users.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
// Receives the crossed events. While it is null, events are stepped over without a call, but the
// event cursor still advances.
AnimationEventSink gEventSink = nullptr;

double CurrentTime()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Floor rather than truncation keeps negative times in range: t = -0.5 with length 2 gives -0.5 -
// 2 * (-1) = 1.5. The length must not be zero.
double RepeatDouble(double t, double length)
{
    return t - length * std::floor(t / length);
}

bool IsLoopingKind(int mode)
{
    return mode == kWrapLoop || mode == kWrapPingPong;
}
} // namespace

void SetAnimationEventSink(AnimationEventSink sink)
{
    gEventSink = sink;
}

AnimationEventSink GetAnimationEventSink()
{
    return gEventSink;
}

// The range is half open: a time equal to end counts as outside and goes through the wrap mode.
// Modes not listed in the switch, kWrapDefault among them, return t unchanged even outside the
// range.
float WrapTime(float t, float start, float end, int wrapMode)
{
    if (t >= start && t < end)
        return t;
    // A range without length cannot repeat: it clamps.
    if (IsLoopingKind(wrapMode) && !(end - start > 0.0f))
        wrapMode = kWrapClampForever;
    switch (wrapMode)
    {
        case kWrapLoop: return start + Repeat(t - start, end - start);
        case kWrapOnce:
        case kWrapClampForever: return t >= end ? end : start;
        case kWrapPingPong: return start + PingPong(t - start, end - start);
        default: return t;
    }
}

AnimationState::AnimationState()
    : m_ManagedHandle(0),
      m_Curves(nullptr),
      m_Weight(0.0f),
      m_Time(0.0f),
      m_UnboundedTime(0.0),
      m_LastUpdateTime(0.0),
      m_Layer(0),
      m_Speed(1.0f),
      m_SyncedSpeed(1.0f),
      m_StopTime(0.0f),
      m_FadeOutLength(0.0f),
      m_FadeTarget(0.0f),
      m_StateFlags(0),
      m_IsClone(false),
      m_EventIndex(kSearchEvents),
      m_PendingDirty(0),
      m_StateWrapMode(kWrapDefault),
      m_BlendMode(kBlend),
      m_FadeSpeed(0.0f),
      m_SavedTime(0.0f),
      m_SavedWeight(0.0f),
      m_ClipRange(0.0f, 0.0f),
      m_Clip(nullptr)
{
    m_ClipUserNode.owner = this;
}

// Leaves the clip's user list, so later clip changes no longer reach this state, and frees the
// curve array only if this state owns it.
AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    ReleaseCurves();
    m_ClipUserNode.RemoveFromList();
    // Scripts holding the wrapper see a dead state from now on.
    ReleaseManagedWrapperByHandle(&m_ManagedHandle);
}

AnimationState* AnimationState::FromClipUserNode(IntrusiveListNode* node)
{
    return static_cast<ClipUserNode*>(node)->owner;
}

// Copies what the state needs from the clip, so it has to run again whenever the clip's range or
// events change. m_Clip must not be null.
void AnimationState::ReadClip()
{
    m_ClipRange = m_Clip->GetRange();
    if (m_Clip->GetEvents().empty())
        m_StateFlags &= ~kHasEvents;
    else
        m_StateFlags |= kHasEvents;
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double currentTime, int wrapMode, bool isClone)
{
    m_IsClone = isClone;
    m_Clip = clip;
    m_StateFlags &= ~kHasEvents;
    if (clip != nullptr)
    {
        ReadClip();
        clip->GetUsers().PushBack(m_ClipUserNode);
        m_StateName = name;
    }
    m_EventIndex = kSearchEvents;
    // Drops all playback flags but keeps kOwnsCurves; without it an array from an earlier use
    // would no longer be freed.
    m_StateFlags &= (kHasEvents | kOwnsCurves);
    m_UnboundedTime = 0.0;
    m_BlendMode = kBlend;
    m_LastUpdateTime = currentTime;
    m_Speed = 1.0f;
    m_SyncedSpeed = 1.0f;
    m_Layer = 0;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_Time = 0.0f;
    // Needs m_Speed and the clip range already set, because it also works out the stop time.
    SetWrapMode(wrapMode);
    SetTime(0.0);
    m_PendingDirty = kRebind | kResort;
}

// A null clip tells the users that their clip is going away: each forgets it and its events.
// Either way the states are marked for rebinding.
void AnimationState::OnClipChanged(AnimationClip* clip, IntrusiveList& users)
{
    for (IntrusiveList::iterator it = users.begin(); it != users.end(); ++it)
    {
        AnimationState* state = FromClipUserNode(it.GetNode());
        if (clip != nullptr)
        {
            state->ReadClip();
        }
        else
        {
            state->m_Clip = nullptr;
            state->m_StateFlags &= ~kHasEvents;
        }
        state->m_PendingDirty |= kRebind;
    }
    // Emptied after the loop, since unlinking nodes during it would disturb the iteration.
    if (clip == nullptr)
        users.Clear();
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock on the change from off to on. A state disabled at 10 s and enabled at 15
    // s would otherwise jump by five seconds in its next update. The test has to come before the
    // flag is set.
    if (enabled && !GetEnabled())
        m_LastUpdateTime = CurrentTime();
    if (enabled)
        m_StateFlags |= kEnabled;
    else
        m_StateFlags &= ~kEnabled;
}

// Takes an unwrapped time and derives the wrapped one from it. The event cursor no longer fits the
// new time, so the next FireEvents searches for it again; a changed cursor also tells a running
// FireEvents that a handler moved the time.
void AnimationState::SetTime(double t)
{
    m_UnboundedTime = t;
    m_Time = WrapTime(float(t), m_ClipRange.first, m_ClipRange.second, m_StateWrapMode);
    m_EventIndex = kSearchEvents;
}

float AnimationState::GetNormalizedTime() const
{
    const float length = GetLength();
    return length != 0.0f ? float(m_UnboundedTime / double(length)) : 0.0f;
}

float AnimationState::GetNormalizedSpeed() const
{
    const float length = GetLength();
    return length != 0.0f ? m_Speed / length : 0.0f;
}

void AnimationState::SetWrapMode(int mode)
{
    m_StateWrapMode = mode;
    m_Time = WrapTime(float(m_UnboundedTime), m_ClipRange.first, m_ClipRange.second, mode);
    UpdateStopTime();
}

// Also overwrites the synced speed, the one that updates advance by. The cursor is searched again
// only when the direction changes, with zero counted as not forward: going from 1 to 2 keeps it,
// from 1 to -1 does not.
void AnimationState::SetSpeed(float speed)
{
    const bool wasForward = m_Speed > 0.0f;
    m_Speed = speed;
    m_SyncedSpeed = speed;
    if ((speed > 0.0f) != wasForward)
        m_EventIndex = kSearchEvents;
    UpdateStopTime();
}

void AnimationState::SetLayer(int layer)
{
    if (layer != m_Layer)
        m_PendingDirty |= kResort;
    m_Layer = layer;
}

void AnimationState::SetBlendMode(int mode)
{
    m_BlendMode = mode;
}

void AnimationState::SetQueuedClone(bool queued)
{
    if (queued)
        m_StateFlags |= kQueuedClone;
    else
        m_StateFlags &= ~kQueuedClone;
}

// Looping, ping-pong and clamp-forever states never reach their stop time. The default and once
// modes stop at the end of the clip, or at its start when the speed is negative.
void AnimationState::UpdateStopTime()
{
    const float infinity = std::numeric_limits<float>::infinity();
    if (m_StateWrapMode > kWrapOnce)
        m_StopTime = m_Speed >= 0.0f ? infinity : -infinity;
    else
        m_StopTime = m_Speed >= 0.0f ? m_ClipRange.second : m_ClipRange.first;
}

// Sets the weight change per second. From weight 1 to target 0 in 0.5 s that is -2; a second call
// at weight 0.5 asking for a full second would give -0.5, so the running -2 is kept. Lengths up to
// a millisecond are treated as one millisecond.
void AnimationState::Fade(float target, float length, bool stopWhenDone)
{
    const float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 1000.0f;
    // A fade already running to (almost) the same target keeps its pace when faster.
    const bool keepFaster = IsFading() && std::fabs(m_FadeTarget - target) < 0.0001f &&
                            std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keepFaster)
        m_FadeSpeed = speed;
    m_FadeTarget = target;
    m_StateFlags |= kFading;
    if (stopWhenDone)
        m_StateFlags |= kStopWhenFaded;
    else
        m_StateFlags &= ~kStopWhenFaded;
    m_StateFlags &= ~kFadeOutStarted;
    // A weight already at its target gives a speed of about zero, which would never pass the
    // target. With 1000 the next update that has elapsed time overshoots, and UpdateFading sets
    // the weight to the target and finishes.
    if (std::fabs(m_FadeSpeed) < 0.0001f)
        m_FadeSpeed = 1000.0f;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenDone)
{
    m_Weight = weight;
    if (stopWhenDone)
        m_StateFlags |= kStopWhenFaded;
    else
        m_StateFlags &= ~kStopWhenFaded;
    m_StateFlags &= ~(kFading | kFadeOutStarted);
}

void AnimationState::Stop()
{
    // Tests the enabled flag before it is cleared below: a queued clone that was playing is marked
    // for destruction, one that had not started is not.
    if (IsQueuedClone() && GetEnabled())
        m_StateFlags |= kDestroyPending;
    m_StateFlags &= ~kEnabled;
    SetTime(0.0);
    m_StateFlags &= ~(kFading | kStopWhenFaded);
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms.insert(std::make_pair(int32_t(transform.GetInstanceID()), recursive));
    m_PendingDirty = kRebind;
}

// With no entries, every transform is mixed. A recursive entry also accepts transforms below its
// own, and matches nothing while its transform is not loaded.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& entry : m_MixingTransforms)
    {
        if (entry.second)
        {
            Transform* mixing = dynamic_pptr_cast<Transform>(InstanceIDToObjectIfLoaded(entry.first));
            if (mixing != nullptr && transform.IsChildOf(*mixing))
                return true;
        }
        else if (entry.first == transform.GetInstanceID())
        {
            return true;
        }
    }
    return false;
}

void AnimationState::ReleaseCurves()
{
    if (m_StateFlags & kOwnsCurves)
        delete[] m_Curves;
    m_Curves = nullptr;
    m_StateFlags &= ~kOwnsCurves;
}

// Borrows the array without taking ownership, so it is valid only as long as the other state keeps
// it.
void AnimationState::ShareCurves(AnimationState& other)
{
    ReleaseCurves();
    m_Curves = other.m_Curves;
}

void AnimationState::AllocateCurves(int count)
{
    ReleaseCurves();
    // The trailing parentheses start every slot as null. A count of zero or less still gets one
    // slot.
    m_Curves = new void*[size_t(count > 0 ? count : 1)]();
    m_StateFlags |= kOwnsCurves;
}

// Makes a stopped state count once more at the time it had before Stop rewound it, which
// UpdateFading put into m_SavedTime. EndFinalSample must follow: it swaps the times back, restores
// the weight and disables the state.
void AnimationState::BeginFinalSample()
{
    std::swap(m_Time, m_SavedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 1.001e-4f;
    m_StateFlags |= kEnabled;
}

void AnimationState::EndFinalSample()
{
    std::swap(m_Time, m_SavedTime);
    m_Weight = m_SavedWeight;
    m_StateFlags &= ~kEnabled;
}

// Returns true when a finished fade has stopped the state in this update. Fades run on clock time,
// so they go on even when the speed is zero and the time block is skipped.
bool AnimationState::UpdateAnimationState(double currentTime, Animation* owner)
{
    // Subtracted in double before narrowing, which keeps small steps exact when the clock is
    // large.
    const float dt = float(currentTime - m_LastUpdateTime);
    m_LastUpdateTime = currentTime;
    const float v = m_SyncedSpeed;
    if (dt * v != 0.0f)
    {
        const float t0 = m_Time;
        const double u0 = m_UnboundedTime;
        const double u = u0 + double(dt) * double(v);
        m_UnboundedTime = u;
        const float m = t0 + dt * v;
        const float s = m_ClipRange.first;
        const float e = m_ClipRange.second;
        const bool forward = v >= 0.0f;
        const bool events = HasEvents() && m_Clip != nullptr;
        int mode = m_StateWrapMode;
        if (IsLoopingKind(mode) && !(e - s > 0.0f))
            mode = kWrapClampForever;
        float newTime = m;
        const int eventCount = events ? int(m_Clip->GetEvents().size()) : 0;

        if (mode == kWrapLoop)
        {
            // The unwrapped time at which the current cycle began: u0 = 5.5 with t0 = 1.5 and
            // start 0 gives 4.
            const double cycleBase = u0 - double(t0 - s);
            if (m >= s && m < e)
            {
                newTime = m;
                if (events)
                    FireEvents(m, forward, owner, s, cycleBase, false);
            }
            else
            {
                newTime = float(double(s) + RepeatDouble(u - double(s), double(e - s)));
                const double nextBase = u - double(newTime - s);
                if (m >= e)
                {
                    // A step over the end fires in two parts. In a range of 0 to 2, going from 1.5
                    // by 1 fires the events up to 2, then those from the first up to 0.5. The
                    // second part is dropped if a handler took over, and the clip and its events
                    // are checked again because a handler may have changed them.
                    if (events && FireEvents(e, true, owner, s, cycleBase, false) && HasEvents() && m_Clip != nullptr)
                    {
                        SetEventCursor(0);
                        FireEvents(newTime, true, owner, s, nextBase, false);
                    }
                }
                else
                {
                    if (events && FireEvents(s, false, owner, s, cycleBase, false) && HasEvents() &&
                        m_Clip != nullptr)
                    {
                        SetEventCursor(int(m_Clip->GetEvents().size()) - 1);
                        FireEvents(newTime, false, owner, s, nextBase, false);
                    }
                }
            }
        }
        else if (mode == kWrapOnce || mode == kWrapClampForever)
        {
            // Only the wrapped time is clamped. The unwrapped one runs on past the end, which
            // UpdateFading relies on to see that the stop time has been passed.
            newTime = float(u < double(s) ? double(s) : u > double(e) ? double(e) : u);
            if (events)
                FireEvents(float(u), forward, owner, s, double(s), false);
        }
        else if (mode == kWrapPingPong)
        {
            const float length = e - s;
            newTime = s + PingPong(float(u - double(s)), length);
            const double c0 = std::floor((u0 - double(s)) / double(length));
            const double c1 = std::floor((u - double(s)) / double(length));
            // The absolute value keeps the parity right before the start, where the cycle number
            // is negative: cycle -1 is odd and runs backward.
            const bool c1Odd = std::fmod(std::fabs(c1), 2.0) == 1.0;
            // The direction of movement inside the clip: the sign of the speed, reversed in odd
            // cycles.
            const bool playForward = forward != c1Odd;
            // Unbounded time of a wrapped time in cycle c: even cycles run from the start, odd ones back from the end.
            auto cycleBaseOf = [&](double c) { return double(s) + c * double(length); };
            const bool c1Backward = c1Odd;
            if (events)
            {
                if (c0 == c1)
                {
                    FireEvents(newTime, playForward, owner, c1Backward ? e : s, cycleBaseOf(c1), c1Backward);
                }
                else
                {
                    const double previous = forward ? c1 - 1.0 : c1 + 1.0;
                    const bool previousBackward = !c1Backward;
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    // Moving backward after the step means the turn was at the end. In a range of
                    // 0 to 2, going from 1.8 to 2.3 enters cycle 1 at clip time 1.7, so events
                    // fire forward up to 2 and then backward down to 1.7.
                    if (!playForward)
                    {
                        // Turned at the end.
                        if (FireEvents(e, true, owner, previousBackward ? e : s, cycleBaseOf(previous),
                                       previousBackward) &&
                            HasEvents() && m_Clip != nullptr)
                        {
                            int last = eventCount - 1;
                            // An event exactly at the turning point has just fired in the first
                            // part and must not fire again on the way back.
                            if (last >= 0 && list[size_t(last)].time == e)
                                --last;
                            SetEventCursor(last);
                            FireEvents(newTime, false, owner, c1Backward ? e : s, cycleBaseOf(c1), c1Backward);
                        }
                    }
                    else
                    {
                        // Turned at the start.
                        if (FireEvents(s, false, owner, previousBackward ? e : s, cycleBaseOf(previous),
                                       previousBackward) &&
                            HasEvents() && m_Clip != nullptr)
                        {
                            int first = 0;
                            if (eventCount > 0 && list[0].time == s)
                                first = 1;
                            SetEventCursor(first);
                            FireEvents(newTime, true, owner, c1Backward ? e : s, cycleBaseOf(c1), c1Backward);
                        }
                    }
                }
            }
        }
        else
        {
            newTime = m;
            if (events)
                FireEvents(m, forward, owner, 0.0f, 0.0, false);
        }

        // A handler that set another time wins: the computed time is stored only if m_Time is
        // still what it was at the start of the step.
        if (m_Time == t0)
            m_Time = newTime;
    }
    return UpdateFading(dt);
}

// Fires events from the cursor up to and including the target in the given direction. Returns
// false when a handler removed the state or its clip, or changed its time or direction. The cycle
// arguments serve to turn an event's clip time back into unwrapped time.
bool AnimationState::FireEvents(float target, bool forward, Animation* owner, float cycleStart, double cycleBase,
                                bool baseSign)
{
    if (m_Clip == nullptr)
        return false;
    const int count = int(m_Clip->GetEvents().size());
    if (m_EventIndex == kSearchEvents)
    {
        const AnimationClip::Events& list = m_Clip->GetEvents();
        // Stays in place when nothing lies ahead, so later calls do not search again until the
        // cursor is reset.
        m_EventIndex = kNoEventsLeft;
        if (forward)
        {
            for (int i = 0; i < count; ++i)
                if (list[size_t(i)].time >= m_Time)
                {
                    m_EventIndex = i;
                    break;
                }
        }
        else
        {
            for (int i = count - 1; i >= 0; --i)
                if (list[size_t(i)].time <= m_Time)
                {
                    m_EventIndex = i;
                    break;
                }
        }
    }
    const bool wasPositive = m_SyncedSpeed > 0.0f;
    while (m_Clip != nullptr && m_EventIndex >= 0 && m_EventIndex < int(m_Clip->GetEvents().size()))
    {
        const int index = m_EventIndex;
        // A copy: a handler may change the clip's event list while its event runs.
        AnimationEvent event = m_Clip->GetEvents()[size_t(index)];
        // An event exactly at the target fires now, and the cursor then moves past it, so the next
        // step does not repeat it.
        if (forward ? event.time > target : event.time < target)
            break;
        const float timeBefore = m_Time;
        if (gEventSink != nullptr)
            gEventSink(event, *this, owner);
        // A state removed by the handler fires nothing more.
        if (IsDestroyPending() || m_Clip == nullptr)
            return false;
        if (m_EventIndex != index)
        {
            // The handler changed the time or turned the speed round.
            if ((m_SyncedSpeed > 0.0f) == wasPositive || m_Time != timeBefore)
                return false;
            m_Time = event.time;
            const double offset = double(event.time - cycleStart);
            // Playback turns round at the event itself. In a backward ping-pong cycle the offset
            // is measured from the end and subtracted: with range 0 to 2, cycle base 2 and an
            // event at 1.5, the offset is -0.5 and the unwrapped time 2.5.
            m_UnboundedTime = baseSign ? cycleBase - offset : cycleBase + offset;
            if (m_SyncedSpeed != 0.0f)
                m_EventIndex = m_SyncedSpeed > 0.0f ? index + 1 : index - 1;
            return false;
        }
        m_EventIndex = forward ? index + 1 : index - 1;
    }
    return true;
}

// Starts the automatic fade-out, then advances whichever fade is running. With a stop time of 2
// and a fade-out length of 0.3, the fade begins once the unwrapped time is past 1.7.
bool AnimationState::UpdateFading(float dt)
{
    if (!(m_StateFlags & kFadeOutStarted) && (m_StateWrapMode == kWrapDefault || m_StateWrapMode == kWrapOnce))
    {
        const bool passed = m_Speed >= 0.0f ? m_UnboundedTime > double(m_StopTime - m_FadeOutLength)
                                            : m_UnboundedTime < double(m_StopTime + m_FadeOutLength);
        if (passed)
        {
            Fade(0.0f, m_FadeOutLength, true);
            // Set after the call because Fade clears this flag; otherwise the fade-out would start
            // afresh in each update.
            m_StateFlags |= kFadeOutStarted;
        }
    }
    if (!(m_StateFlags & kFading))
        return false;
    m_Weight += dt * m_FadeSpeed;
    const bool reached = m_FadeSpeed > 0.0f ? m_Weight > m_FadeTarget : m_Weight < m_FadeTarget;
    if (!reached)
        return false;
    m_Weight = m_FadeTarget;
    m_StateFlags &= ~(kFading | kFadeOutStarted);
    if (m_StateFlags & kStopWhenFaded)
    {
        // Saved before Stop sets the time to zero, so that BeginFinalSample can bring back the
        // last pose time.
        m_SavedTime = m_Time;
        Stop();
        return true;
    }
    return false;
}
