/*
 * Plays clips on a game object's hierarchy, with one AnimationState for each clip and one more for
 * each queued play. The play calls change the states' enabled flags, weights and fades;
 * UpdateAnimation then advances the states, starts queued ones whose turn has come, deletes
 * removed ones and samples the result. Work put off until later is marked in m_DirtyMask as a
 * rebind or a resort. RebuildBindings gives each animated property one index that all states'
 * curve tables share. Membership in the manager's update lists depends on activity, states and
 * visibility, and is worked out afresh by AttachToManagers.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <climits>

#include "Runtime/Animation/AnimationEventDispatch.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Animation, &Animation::InitializeClass, &Animation::CleanupClass)

namespace
{
const int kRendererClassID = 25;
const char kQueuedCloneSuffix[] = " - Queued Clone";

double CurrentTime()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// The clip's own wrap mode wins; the component's applies where the clip is set to kWrapDefault.
int StateWrapMode(AnimationClip& clip, int componentMode)
{
    return clip.GetWrapMode() != kWrapDefault ? clip.GetWrapMode() : componentMode;
}

// Runs when a component that RebuildBindings observes is destroyed. All bindings go, not just that
// component's, so that no bound curve keeps pointing at it.
void ClearBindingsCallback(Object* /*observed*/, void* userData)
{
    static_cast<Animation*>(userData)->ClearBindings();
}
} // namespace

const char* QueuedCloneSuffix()
{
    return kQueuedCloneSuffix;
}

Animation::Animation(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode),
      m_WrapMode(kWrapDefault),
      m_PlayAutomatically(true),
      m_AnimatePhysics(false),
      m_AnimateOnlyIfVisible(false),
      m_AnimatedChannels(0),
      m_ActiveStates(),
      m_ActiveStateCount(0),
      m_DirtyMask(0),
      m_Visible(false),
      m_UpdateDepth(0)
{
    m_ManagerNode.owner = this;
}

// Renderers, the notification manager and the manager's list all hold pointers to this component,
// so each is told to let go before the memory is freed.
Animation::~Animation()
{
    ReleaseCullingRenderers();
    DestroyAllStates();
    ClearBindings();
    m_ManagerNode.RemoveFromList();
}

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Animation, "m_Animation", kRecordedFieldFlag0x800);
    transfer.Transfer(m_Animations, "m_Animations", kRecordedFieldFlag0x800);
    // A remapping pass deals with object references, and the fields below hold none.
    if (transfer.IsRemapping())
        return;
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kRecordedFieldFlag0x800);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Transfer(m_AnimateOnlyIfVisible, "m_AnimateOnlyIfVisible");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)

void Animation::InitializeClass()
{
    AnimationClip::SetClipModifiedCallback(&AnimationState::OnClipChanged);
    SetAnimationEventSink(&FireAnimationEvent);
}

void Animation::CleanupClass()
{
    AnimationClip::SetClipModifiedCallback(nullptr);
    SetAnimationEventSink(nullptr);
}

// ---------------------------------------------------------------------------
// Life cycle and manager membership

void Animation::Awake(AwakeFromLoadMode mode)
{
    Behaviour::Awake(mode);
    if (!m_AnimationStates.empty())
        RecomputeCullingRenderers();
    if (m_PlayAutomatically && (int(mode) & 13) != 0 && IsActive())
        PlayDefault(kStopAll);
}

// Without states there is nothing to advance, so the component stays out until they are built.
// m_Visible counts only while culling by visibility is on.
bool Animation::ShouldBeInManager()
{
    return GetEnabled() && IsActive() && !m_AnimationStates.empty() && (m_Visible || !m_AnimateOnlyIfVisible);
}

void Animation::AttachToManagers()
{
    // Leaving the current list first lets one call do three jobs: join, move between the physics
    // and frame lists, or drop out when the conditions no longer hold.
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = AnimationManagerInstance();
    if (manager == nullptr || !ShouldBeInManager())
        return;
    if (m_AnimatePhysics)
        manager->AddPhysicsAnimation(*this);
    else
        manager->AddFrameAnimation(*this);
}

void Animation::DetachFromManagers()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::MakeInactive(int mode)
{
    Behaviour::MakeInactive(mode);
    // For a level load the states, the queue and the bindings are left as they are.
    if (mode == kLevelLoadDeactivate)
        return;
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_QueuedAnimations.clear();
    ClearBindings();
}

// ---------------------------------------------------------------------------
// States

void Animation::DestroyState(AnimationState* state)
{
    auto found = std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state);
    if (found == m_AnimationStates.end())
        return;
    // Queue entries hold plain pointers, so those naming this state go before it is deleted or
    // marked.
    m_QueuedAnimations.erase(std::remove_if(m_QueuedAnimations.begin(), m_QueuedAnimations.end(),
                                            [state](const QueuedAnimation& q) { return q.state == state; }),
                             m_QueuedAnimations.end());
    if (m_UpdateDepth > 0)
    {
        // The update is walking the list: the state goes when the walk is done with it.
        state->SetDestroyPending();
        // The state stays in the list, disabled and marked, until UpdateAnimation erases it.
        // GetState skips marked states, so a new state of the same name can be added meanwhile.
        state->SetEnabled(false);
        m_DeferredDeletes.push_back(state);
        return;
    }
    m_AnimationStates.erase(found);
    DeleteState(state);
}

// Callers take the state out of m_AnimationStates first; this clears the remaining references and
// frees it.
void Animation::DeleteState(AnimationState* state)
{
    if (state->GetStateFlags() & AnimationState::kOwnsCurves)
    {
        // Queued clones sharing its table get an empty one until the next binding.
        for (AnimationState* other : m_AnimationStates)
            if (other != state && other->GetCurves() == state->GetCurves())
            {
                other->AllocateCurves(int(m_BoundCurves.size()));
                m_DirtyMask |= kRebindDirtyMask;
            }
    }
    // Taking the state off the deferred list prevents a second delete, and it is also what lets
    // the draining loop in UpdateAnimation come to an end.
    m_DeferredDeletes.erase(std::remove(m_DeferredDeletes.begin(), m_DeferredDeletes.end(), state),
                            m_DeferredDeletes.end());
    delete state;
    // The active count is dropped to zero because the set of states has changed, and the resort
    // bit asks for the order to be worked out again.
    m_ActiveStateCount = 0;
    m_DirtyMask |= kResortDirtyMask;
}

void Animation::DestroyAllStates()
{
    m_QueuedAnimations.clear();
    m_DeferredDeletes.clear();
    // Shared tables belong to their owners: the sharers let go first.
    for (AnimationState* state : m_AnimationStates)
        if (!(state->GetStateFlags() & AnimationState::kOwnsCurves))
            state->ReleaseCurves();
    for (AnimationState* state : m_AnimationStates)
        delete state;
    m_AnimationStates.clear();
    m_ActiveStateCount = 0;
}

void Animation::BuildAnimationStates()
{
    // Does nothing once states exist, so the accessors can call it freely. SetClips empties the
    // list, and the next access builds it from the new clips.
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    DestroyAllStates();
    const double now = CurrentTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        // A missing clip gets no state, so a state's index need not match its clip's index in
        // m_Animations.
        if (clip == nullptr)
            continue;
        AnimationState* state = new AnimationState();
        state->Init(clip->GetName(), clip, now, StateWrapMode(*clip, m_WrapMode), false);
        m_AnimationStates.push_back(state);
    }
    RecomputeCullingRenderers();
    m_DirtyMask |= kRebindDirtyMask;
    // ShouldBeInManager refuses a component without states, so membership is decided again now
    // that there are some.
    AttachToManagers();
}

// With several states of one name the first in the list is returned; null when there is none.
AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (!state->IsDestroyPending() && state->GetName() == name)
            return state;
    return nullptr;
}

int Animation::GetAnimationStateCount()
{
    BuildAnimationStates();
    // States marked for deletion are still counted until an update removes them, and so are queued
    // clones.
    return int(m_AnimationStates.size());
}

AnimationState* Animation::GetAnimationStateAtIndex(int index)
{
    BuildAnimationStates();
    return index >= 0 && index < int(m_AnimationStates.size()) ? m_AnimationStates[size_t(index)] : nullptr;
}

bool Animation::IsStateInList(const AnimationState& state) const
{
    return std::find(m_AnimationStates.begin(), m_AnimationStates.end(), &state) != m_AnimationStates.end();
}

void Animation::ReportNotFound(const std::string& name)
{
    ErrorStringObject(StringPrintf("The animation state %s could not be played because it couldn't be found!\n"
                                   "Please attach an animation clip with the name '%s' or call this function only "
                                   "for existing animations.",
                                   name.c_str(), name.c_str()),
                      GetInstanceID());
}

void Animation::ReportNotAttached(const AnimationState& state)
{
    ErrorStringObject(StringPrintf("The animation state %s could not be played because it is not attached to the "
                                   "animation component!\nYou have to provide an animation state that is attached "
                                   "to the same animation component.",
                                   state.GetName().c_str()),
                      GetInstanceID());
}

AnimationClip* Animation::GetClip() const
{
    return m_Animation;
}

void Animation::SetClips(const Animations& clips)
{
    m_Animations = clips;
    // The states are not rebuilt here. Deleting them also drops the queue, whose entries point to
    // them.
    DestroyAllStates();
    m_DirtyMask |= kRebindDirtyMask;
}

// ---------------------------------------------------------------------------
// Playing

bool Animation::Play(const std::string& name, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return true;
    }
    return Play(*state, playMode);
}

// A queued play waits for the state's layer to fall idle and then starts without a fade. Any other
// mode takes effect at once and cancels the waiting clones in its scope.
bool Animation::Play(AnimationState& state, int playMode)
{
    if (playMode == kPlayQueuedMode)
        QueueCrossFade(state, 0.0f, kCompleteOthers, kStopSameLayer);
    else
        CrossFade(state, 0.0f, playMode, true);
    return true;
}

bool Animation::PlayDefault(int playMode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    // The state is found by its clip, not its name. False comes back when no default clip is set
    // or no state plays it.
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip && !state->IsDestroyPending())
            return Play(*state, playMode);
    LogStringObject("Default clip could not be found in attached animations list.", GetInstanceID());
    return false;
}

void Animation::CrossFade(const std::string& name, float fadeLength, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return;
    }
    CrossFade(*state, fadeLength, playMode, true);
}

void Animation::CancelQueued(int layer, bool all)
{
    // Drops the waiting entries of one layer, or of all layers. The index moves on only when
    // nothing was erased, since an erase brings the next entry to the same place.
    for (size_t i = 0; i < m_QueuedAnimations.size();)
    {
        AnimationState* clone = m_QueuedAnimations[i].state;
        if (all || clone->GetLayer() == layer)
        {
            m_QueuedAnimations.erase(m_QueuedAnimations.begin() + ptrdiff_t(i));
            clone->Stop();
            clone->SetQueuedClone(true);
            // The clone has been in m_AnimationStates since it was queued. Marking it leaves the
            // removal to the next UpdateAnimation, so a caller may be walking the list at this
            // moment.
            clone->SetDestroyPending();
            continue;
        }
        ++i;
    }
}

// Brings the target to full weight and the other states in scope to zero. The scope is every layer
// with kStopAll, otherwise the target's own layer: a fade of 0.3 s on layer 0 leaves the states on
// layer 1 untouched. Fades of 0.001 s or less switch immediately instead of going through Fade.
void Animation::CrossFade(AnimationState& target, float fadeLength, int playMode, bool cancelQueued)
{
    const bool stopAll = (playMode & kStopAll) != 0;
    const bool attached = IsStateInList(target);
    for (AnimationState* state : m_AnimationStates)
    {
        if (!stopAll && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            if (fadeLength > 0.001f)
                state->Fade(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f, false);
            state->SetFadeOutLength(fadeLength);
        }
        else if (fadeLength > 0.001f)
        {
            state->Fade(0.0f, fadeLength, true);
        }
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    // UpdateAnimation passes false when it starts a queued clone, so that the clones queued behind
    // it keep waiting. Direct calls pass true and replace what was lined up.
    if (cancelQueued)
        CancelQueued(target.GetLayer(), stopAll);
    if (!attached)
        ReportNotAttached(target);
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return;
    }
    Blend(*state, targetWeight, fadeLength);
}

// Unlike CrossFade this leaves all other states as they are, so several can play on one layer with
// weights of their own. A state of another component is refused before anything changes.
void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    if (!IsStateInList(state))
    {
        ReportNotAttached(state);
        return;
    }
    state.SetEnabled(true);
    state.Fade(targetWeight, fadeLength, false);
    state.SetFadeOutLength(fadeLength);
}

// Makes a second state for the same clip, so that a clip can be queued behind itself. A clone of
// "walk" is named "walk - Queued Clone" and keeps "walk" as its source name, by which Stop and
// IsPlaying recognise it. The layer is copied because the queue waits on it.
AnimationState* Animation::CloneAnimationStateForQueue(AnimationState& source)
{
    AnimationState* clone = new AnimationState();
    clone->Init(source.GetName() + kQueuedCloneSuffix, source.GetClip(), CurrentTime(), source.GetWrapMode(), true);
    clone->SetSourceName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->ShareCurves(source);
    // The clone uses the source's curve table, so the changes noted while setting it up are
    // discarded and a resort is enough; no rebind is asked for on its account.
    clone->TakePendingDirty();
    m_AnimationStates.push_back(clone);
    m_DirtyMask |= kResortDirtyMask;
    return clone;
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, queueMode, playMode);
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    if (!IsStateInList(state))
    {
        ReportNotAttached(state);
        return nullptr;
    }
    AnimationState* clone = CloneAnimationStateForQueue(state);
    clone->SetQueuedClone(true);
    if (queueMode != kCompleteOthers)
    {
        // The clone was never put in the queue, so cancelling the queue here does not touch it.
        CrossFade(*clone, fadeLength, playMode, true);
    }
    else
    {
        // The fade and mode are kept until UpdateAnimation finds the way clear and hands them to
        // CrossFade.
        QueuedAnimation queued;
        queued.mode = playMode;
        queued.fadeTime = fadeLength;
        queued.state = clone;
        m_QueuedAnimations.push_back(queued);
    }
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_QueuedAnimations.clear();
}

void Animation::Stop(const std::string& name)
{
    // Stop("walk") reaches both "walk" and its queued clones. The entries still waiting are
    // dropped below, or a later update would start them after all.
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name || (state->IsClone() && state->GetSourceName() == name))
            state->Stop();
    m_QueuedAnimations.erase(std::remove_if(m_QueuedAnimations.begin(), m_QueuedAnimations.end(),
                                            [&name](const QueuedAnimation& q) {
                                                return q.state->GetSourceName() == name;
                                            }),
                             m_QueuedAnimations.end());
}

void Animation::Rewind()
{
    for (AnimationState* state : m_AnimationStates)
        state->SetTime(0.0);
}

void Animation::Rewind(const std::string& name)
{
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0);
}

// Applies the current pose without advancing time. At least one enabled state with a clip and a
// weight above 0.0001 is needed, but pending dirty bits are collected from every state,
// contributing or not.
void Animation::Sample()
{
    bool contributes = false;
    for (AnimationState* state : m_AnimationStates)
    {
        m_DirtyMask |= uint32_t(state->TakePendingDirty());
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 0.0001f)
            contributes = true;
    }
    if (contributes)
        SampleInternal();
}

bool Animation::IsPlaying(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
    {
        // Enabled is all that counts here: a state faded to zero weight still plays while it is
        // enabled.
        if (!state->GetEnabled())
            continue;
        if (state->GetName() == name || (state->IsClone() && state->GetSourceName() == name))
            return true;
    }
    return false;
}

bool Animation::IsPlaying()
{
    // No states are built for this question, since a list not yet built has nothing playing.
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled())
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Clips

void Animation::AddClip(AnimationClip& source, const std::string& newName, int firstFrame, int lastFrame,
                        bool addLoopFrame)
{
    AnimationClip* clip = &source;
    // The full int range stands for the whole clip. Cutting, adding a loop frame or renaming is
    // done on a copy, so the caller's clip is not changed; otherwise the clip itself is attached.
    const bool wholeClip = firstFrame == INT_MIN && lastFrame == INT_MAX;
    if (addLoopFrame || !wholeClip || newName != source.GetName())
    {
        clip = Object::Produce<AnimationClip>();
        CopySerializedObject(source, *clip);
        clip->SetName(newName.c_str());
        if (addLoopFrame || !wholeClip)
            clip->ClipAnimation(firstFrame, lastFrame, addLoopFrame);
        clip->Awake(kDefaultAwakeFromLoad);
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry;
        if (existing != nullptr && newName == existing->GetName())
        {
            // A clip of the same name is replaced in its slot, which keeps the order of the list.
            entry = clip;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));

    // Only the state of this name is replaced, so the others go on playing undisturbed. With no
    // states yet, BuildAnimationStates will pick the clip up from m_Animations.
    if (!m_AnimationStates.empty())
    {
        for (AnimationState* state : m_AnimationStates)
            if (!state->IsDestroyPending() && state->GetName() == newName)
            {
                DestroyState(state);
                // DestroyState may have erased from the very list this loop walks, so the loop
                // must end here.
                break;
            }
        AnimationState* state = new AnimationState();
        state->Init(newName, clip, CurrentTime(), StateWrapMode(*clip, m_WrapMode), false);
        m_AnimationStates.push_back(state);
        m_DirtyMask |= kRebindDirtyMask;
    }
}

template <class ClipMatches, class StateMatches>
void Animation::RemoveClipsWhere(ClipMatches clipMatches, StateMatches stateMatches)
{
    bool removed = false;
    // Going down, an erase shifts only entries already tested. The test comes before the
    // decrement, so the unsigned index stops properly: for two clips i is 1, then 0, then the loop
    // ends.
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        if (clipMatches(m_Animations[i]))
        {
            m_Animations.erase(m_Animations.begin() + ptrdiff_t(i));
            removed = true;
        }
    }
    if (!removed)
        return;
    // DestroyState can erase from m_AnimationStates, so the walk goes over a copy of the pointers.
    const AnimationStates states = m_AnimationStates;
    for (AnimationState* state : states)
        if (!state->IsDestroyPending() && stateMatches(*state))
            DestroyState(state);
    m_DirtyMask |= kRebindDirtyMask;
}

void Animation::RemoveClip(AnimationClip& clip)
{
    // Entries are compared by instance ID, without resolving the reference. Matching states by
    // clip also catches queued clones, which play the same clip.
    RemoveClipsWhere([&clip](const PPtr<AnimationClip>& entry) { return entry.GetInstanceID() == clip.GetInstanceID(); },
                     [&clip](AnimationState& state) { return state.GetClip() == &clip; });
}

void Animation::RemoveClip(const std::string& name)
{
    RemoveClipsWhere(
        [&name](const PPtr<AnimationClip>& entry) {
            AnimationClip* clip = entry;
            return clip != nullptr && name == clip->GetName();
        },
        [&name](AnimationState& state) { return state.GetName() == name; });
}

// ---------------------------------------------------------------------------
// Settings

void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    // This overrides the mode of every existing state, even where its clip has a mode of its own.
    // States created later follow StateWrapMode again.
    for (AnimationState* state : m_AnimationStates)
        state->SetWrapMode(mode);
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    // Attaching again moves the component to the list that fits the new setting. When it is in no
    // list, the flag is read the next time it joins one.
    if (m_ManagerNode.IsInList())
        AttachToManagers();
}

void Animation::SetAnimateOnlyIfVisible(bool onlyIfVisible)
{
    m_AnimateOnlyIfVisible = onlyIfVisible;
    // Without states the renderers are left alone; BuildAnimationStates claims them later.
    if (!m_AnimationStates.empty())
        RecomputeCullingRenderers();
}

// ---------------------------------------------------------------------------
// Update

void Animation::UpdateSyncedLayers()
{
    // Keeps the states of a synced layer at the same fraction of their lengths by sharing a
    // weighted average. With equal weights, speed 1 and lengths of 1 s and 2 s, the rates are 1
    // and 0.5 cycles a second, averaging 0.75, so the speeds become 0.75 and 1.5. If both stand at
    // 0.5 s, the fractions 0.5 and 0.25 average 0.375, giving times of 0.375 s and 0.75 s.
    for (int layer : m_SyncedLayers)
    {
        double weightSum = 0.0;
        double speedSum = 0.0;
        double timeSum = 0.0;
        for (AnimationState* state : m_AnimationStates)
        {
            const float length = state->GetLength();
            // A state without length has no normalized time to share.
            if (!state->GetEnabled() || state->GetLayer() != layer || !(length > 0.0f))
                continue;
            const double w = std::max(state->GetWeight(), 0.0f);
            weightSum += w;
            speedSum += w * state->GetSpeed() / length;
            timeSum += w * (state->GetTime() / length);
        }
        // A layer with practically no weight is left as it is, which also avoids dividing by zero.
        if (!(weightSum > 0.0001))
            continue;
        // The new values are written in a second pass because writing them during the first would
        // alter the sums for the states after it.
        for (AnimationState* state : m_AnimationStates)
        {
            const float length = state->GetLength();
            if (!state->GetEnabled() || state->GetLayer() != layer || !(length > 0.0f))
                continue;
            state->SetSyncedSpeed(float(speedSum / weightSum * length));
            state->SetTime(timeSum / weightSum * length);
        }
    }
}

void Animation::UpdateAnimation(double time)
{
    // While the depth is above zero, DestroyState marks states instead of deleting them. It is a
    // counter, not a flag, because a handler can cause a nested update, for example through
    // SetVisible.
    ++m_UpdateDepth;
    // Synced speeds are set before the states advance, so this step already uses them.
    UpdateSyncedLayers();

    // States whose update returned true get one last sample further down, before their time goes
    // back to 0.
    std::vector<AnimationState*> justStopped;
    bool needsSample = false;
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        if (state->GetEnabled() && !state->IsDestroyPending())
        {
            if (state->UpdateAnimationState(time, this) && !state->IsDestroyPending())
                justStopped.push_back(state);
        }
        // The handlers may have rebuilt the list: find the state again.
        if (i >= m_AnimationStates.size() || m_AnimationStates[i] != state)
        {
            auto found = std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state);
            // The state is gone and the index stays, since another state may now stand at that
            // place.
            if (found == m_AnimationStates.end())
                continue;
            i = size_t(found - m_AnimationStates.begin());
        }
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 0.0001f)
            needsSample = true;
        m_DirtyMask |= uint32_t(state->TakePendingDirty());
        if (state->IsDestroyPending())
        {
            // The list, the queue and justStopped all hold plain pointers to the state, so it
            // leaves each of them before it is deleted.
            m_AnimationStates.erase(m_AnimationStates.begin() + ptrdiff_t(i));
            m_QueuedAnimations.erase(std::remove_if(m_QueuedAnimations.begin(), m_QueuedAnimations.end(),
                                                    [state](const QueuedAnimation& q) { return q.state == state; }),
                                     m_QueuedAnimations.end());
            justStopped.erase(std::remove(justStopped.begin(), justStopped.end(), state), justStopped.end());
            DeleteState(state);
            continue;
        }
        ++i;
    }

    // An entry waits while an enabled state is on its layer, or on any layer with kStopAll. Of two
    // clones queued on one layer, the first is started and enabled by CrossFade, so the second
    // then finds the layer busy and waits for it.
    for (size_t q = 0; q < m_QueuedAnimations.size();)
    {
        // A copy, because the entry is erased before its values are passed to CrossFade.
        const QueuedAnimation entry = m_QueuedAnimations[q];
        bool wait = false;
        for (AnimationState* state : m_AnimationStates)
        {
            if (!state->GetEnabled() || state->IsDestroyPending())
                continue;
            if ((entry.mode & kStopAll) || state->GetLayer() == entry.state->GetLayer())
            {
                wait = true;
                break;
            }
        }
        if (wait)
        {
            ++q;
            continue;
        }
        m_QueuedAnimations.erase(m_QueuedAnimations.begin() + ptrdiff_t(q));
        CrossFade(*entry.state, entry.fadeTime, entry.mode, false);
        needsSample = true;
    }
    --m_UpdateDepth;

    // States removed by handlers after the walk passed them go now.
    if (m_UpdateDepth == 0)
    {
        while (!m_DeferredDeletes.empty())
        {
            AnimationState* state = m_DeferredDeletes.back();
            justStopped.erase(std::remove(justStopped.begin(), justStopped.end(), state), justStopped.end());
            m_AnimationStates.erase(std::remove(m_AnimationStates.begin(), m_AnimationStates.end(), state),
                                    m_AnimationStates.end());
            DeleteState(state);
        }
    }

    if (!justStopped.empty())
    {
        // The stopped states are brought back for one sample so that the final pose reaches the
        // objects. Their time is reset only afterwards; done earlier, the sample would show the
        // first frame. The same sample covers the states still playing.
        for (AnimationState* state : justStopped)
            state->BeginFinalSample();
        SampleInternal();
        for (AnimationState* state : justStopped)
        {
            state->EndFinalSample();
            state->SetTime(0.0);
        }
    }
    else if (needsSample)
    {
        SampleInternal();
    }
}

// ---------------------------------------------------------------------------
// Binding

void Animation::ClearBindings()
{
    // With nothing bound no component is being observed either, so there is nothing to undo.
    if (m_BoundCurves.empty() && m_MaterialSlots.empty())
        return;
    if (NotificationManager* notifications = NotificationManagerInstance())
        notifications->RemoveObserver(kDestroyedComponentNotification, this);
    m_BoundCurves.clear();
    m_MaterialSlots.clear();
    m_AnimatedTransforms.clear();
    m_AnimatedChannels = 0;
    m_ActiveStateCount = 0;
    // The states' curve tables still follow the old indices, so a rebind is requested before they
    // are used again.
    m_DirtyMask |= kRebindDirtyMask;
}

// Works in two passes over the clips. The first collects each distinct property once and numbers
// it, and the binder resolves these to m_BoundCurves; the second puts each state's curves into its
// table under those numbers. If "walk" and "run" both rotate the same arm, both have their curve
// in the same slot, so they can be mixed.
void Animation::RebuildBindings()
{
    CurveIDSet set;
    InitCurveIDSet(set);
    int counter = 0;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (!m_BoundCurves.empty())
    {
        if (NotificationManager* notifications = NotificationManagerInstance())
            notifications->RemoveObserver(kDestroyedComponentNotification, this);
    }
    m_BoundCurves.clear();
    m_MaterialSlots.clear();
    m_AnimatedTransforms.clear();
    m_AnimatedChannels = 0;

    auto insert = [&](std::string& path, int classID, const std::string& attribute, MonoScript* script,
                      int32_t& cachedHash) {
        // The hash is stored in the curve itself, with 0 meaning not yet computed. The second pass
        // reads the stored value, so it depends on this one having run.
        if (cachedHash == 0)
            cachedHash = int32_t(CurveBindingHash(path, attribute, classID));
        CurveID id;
        id.path = path.c_str();
        id.classID = classID;
        id.attribute = attribute.c_str();
        id.script = script;
        id.hash = uint32_t(cachedHash);
        id.index = counter;
        // A property already in the set uses up no number, which keeps the indices dense from 0.
        if (set.insert(id).second)
            ++counter;
    };
    static const std::string kRotation("m_LocalRotation");
    static const std::string kPosition("m_LocalPosition");
    static const std::string kScale("m_LocalScale");

    if (root != nullptr)
    {
        for (AnimationState* state : m_AnimationStates)
        {
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            for (QuaternionCurve& curve : clip->GetRotationCurves())
                insert(curve.path, 4, kRotation, nullptr, curve.m_BindingHash);
            for (Vector3Curve& curve : clip->GetPositionCurves())
                insert(curve.path, 4, kPosition, nullptr, curve.m_BindingHash);
            for (Vector3Curve& curve : clip->GetScaleCurves())
                insert(curve.path, 4, kScale, nullptr, curve.m_BindingHash);
            for (FloatCurve& curve : clip->GetFloatCurves())
                insert(curve.path, curve.classID, curve.attribute, static_cast<MonoScript*>(curve.script),
                       curve.m_BindingHash);
        }
        AnimationBinderInstance().BindCurves(set, *gameObject, m_BoundCurves, m_MaterialSlots, m_AnimatedTransforms,
                                             m_AnimatedChannels);
    }

    if (NotificationManager* notifications = NotificationManagerInstance())
    {
        // Bound curves point straight at components, so each one is watched and its destruction
        // clears the bindings.
        for (const BoundCurve& bound : m_BoundCurves)
            if (bound.component != nullptr)
                notifications->AddObserver(kDestroyedComponentNotification, &ClearBindingsCallback, this,
                                           bound.component);
    }

    const int count = int(m_BoundCurves.size());
    auto assign = [&](AnimationState& state, std::string& path, int classID, const std::string& attribute,
                      MonoScript* script, int32_t hash, void* curve, int keyCount) {
        // A curve with fewer than two keys has no span to interpolate and gets no slot.
        if (keyCount < 2)
            return;
        CurveID id;
        id.path = path.c_str();
        id.classID = classID;
        id.attribute = attribute.c_str();
        id.script = script;
        id.hash = uint32_t(hash);
        CurveIDSet::const_iterator found = set.find(id);
        if (found == set.end())
            return;
        const BoundCurve& bound = m_BoundCurves[size_t(found->index)];
        const int kind = BindKindOf(bound.kind);
        // A state can be limited to some transforms; the others get no curve from it. The kind is
        // tested first because the cast to Transform is valid only for rotation, position and
        // scale.
        if (kind >= kBindRotation && kind <= kBindScale &&
            !state.ShouldMixTransform(*static_cast<Transform*>(bound.component)))
            return;
        state.GetCurves()[found->index] = curve;
    };
    // Sharers of a table (queued clones) let go of it before its owner reallocates.
    for (AnimationState* state : m_AnimationStates)
        if (!(state->GetStateFlags() & AnimationState::kOwnsCurves))
            state->ReleaseCurves();
    for (AnimationState* state : m_AnimationStates)
    {
        // Every state gets a table of the full size, clones and states without a clip included, so
        // a bound index is in range for all of them.
        state->AllocateCurves(count);
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr || root == nullptr)
            continue;
        for (QuaternionCurve& curve : clip->GetRotationCurves())
            assign(*state, curve.path, 4, kRotation, nullptr, curve.m_BindingHash, &curve.curve,
                   curve.curve.GetKeyCount());
        for (Vector3Curve& curve : clip->GetPositionCurves())
            assign(*state, curve.path, 4, kPosition, nullptr, curve.m_BindingHash, &curve.curve,
                   curve.curve.GetKeyCount());
        for (Vector3Curve& curve : clip->GetScaleCurves())
            assign(*state, curve.path, 4, kScale, nullptr, curve.m_BindingHash, &curve.curve,
                   curve.curve.GetKeyCount());
        for (FloatCurve& curve : clip->GetFloatCurves())
            assign(*state, curve.path, curve.classID, curve.attribute, static_cast<MonoScript*>(curve.script),
                   curve.m_BindingHash, &curve.curve, curve.curve.GetKeyCount());
    }
    // The rebind bit is cleared last, when all tables match the new indices.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~uint32_t(kRebindDirtyMask);
}

// ---------------------------------------------------------------------------
// Culling

namespace
{
// Claims the renderers of a transform and everything below it, since a renderer reports its
// visibility to one animation. False means another animation holds one of them. Those claimed
// until then stay in `claimed`, and the caller has to release them.
bool ClaimRenderers(Animation& animation, Transform& transform, std::vector<Renderer*>& claimed)
{
    bool clean = true;
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        if (Renderer* renderer = static_cast<Renderer*>(gameObject->FindComponentOfClass(kRendererClassID)))
        {
            RendererCullingListener* owner = renderer->GetCullingAnimation();
            if (owner != nullptr && owner != &animation)
                return false;
            claimed.push_back(renderer);
            renderer->SetCullingAnimation(&animation);
        }
    }
    // The recursive call stands before `&& clean`, so the remaining children are still visited
    // after a conflict.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            clean = ClaimRenderers(animation, *child, claimed) && clean;
    return clean;
}
} // namespace

void Animation::ReleaseCullingRenderers()
{
    for (Renderer* renderer : m_CullingRenderers)
        if (renderer->GetCullingAnimation() == this)
            renderer->SetCullingAnimation(nullptr);
    m_CullingRenderers.clear();
}

void Animation::RecomputeCullingRenderers()
{
    // Old claims go first, or the renderers would be listed twice; this also gives them up when
    // culling was just turned off.
    ReleaseCullingRenderers();
    if (!m_AnimateOnlyIfVisible)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (root == nullptr)
        return;
    if (ClaimRenderers(*this, *root, m_CullingRenderers))
    {
        UpdateVisibilityFromRenderers();
        return;
    }
    // Culling is turned off before AttachToManagers runs, so the component qualifies for updates
    // whatever m_Visible says.
    m_AnimateOnlyIfVisible = false;
    ReleaseCullingRenderers();
    LogStringObject(StringPrintf("Multiple visibility culling animations in the same hierarchy, animation culling for "
                                 "animation component in %s will be turned off.",
                                 GetName()),
                    GetInstanceID());
    AttachToManagers();
}

void Animation::UpdateVisibilityFromRenderers()
{
    // One visible renderer is enough. With none claimed the result is false, and a culled
    // component then gets no updates from the manager.
    bool visible = false;
    for (Renderer* renderer : m_CullingRenderers)
        if (renderer->IsVisible())
            visible = true;
    SetVisible(visible);
}

void Animation::RemoveCullingRenderer(Renderer* renderer)
{
    auto found = std::find(m_CullingRenderers.begin(), m_CullingRenderers.end(), renderer);
    if (found == m_CullingRenderers.end())
        return;
    *found = m_CullingRenderers.back();
    m_CullingRenderers.pop_back();
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    // Read before AttachToManagers, which takes the node out of its list even when it puts it
    // back.
    const bool wasListed = m_ManagerNode.IsInList();
    AttachToManagers();
    // A component that has just come into view is updated at once, so it does not show the old
    // pose until the manager's next pass.
    if (!wasListed && m_ManagerNode.IsInList())
        UpdateAnimation(CurrentTime());
}
