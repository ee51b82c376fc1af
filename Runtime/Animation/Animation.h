#pragma once
// Animation: the component that plays animation clips on the transform
// hierarchy below its game object. It owns one AnimationState per clip of
// its list plus the temporary clones the queueing operations make; every
// update it advances the states, fades their weights, blends all states by
// layer and weight and writes the result into the targets the curve binding
// resolved (transform channels, material properties, float and bool fields
// of components and scripts).
//
// Event handlers run inside the update and may change anything here. While
// the component updates, states are never deleted under the walk: removing
// one disables it and marks it destroy-pending, and the walk deletes it.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RendererCullingListener.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Renderer;
class Transform;

enum PlayMode
{
    kStopSameLayer = 0,
    kPlayQueuedMode = 1,  // Play only: queue behind the others
    kStopAll = 4,
};

enum QueueMode
{
    kCompleteOthers = 0,
    kPlayNow = 2,
};

class Animation : public Behaviour, public RendererCullingListener
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour, 111)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<PPtr<AnimationClip>> Animations;
    typedef std::vector<AnimationState*> AnimationStates;
    struct QueuedAnimation
    {
        int32_t mode;
        float fadeTime;
        AnimationState* state;
    };
    enum
    {
        kMaxActiveStates = 32,
        kRebindDirtyMask = 1,
        kResortDirtyMask = 2,
    };

    Animation(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Animation() override;

    void Awake(AwakeFromLoadMode mode) override;
    void MakeInactive(int mode) override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // Class callbacks: the clips' modified notification.
    static void InitializeClass();
    static void CleanupClass();

    // Playing. Names compare as exact bytes; a missing name is reported.
    bool Play(const std::string& name, int playMode);
    bool Play(AnimationState& state, int playMode);
    bool PlayDefault(int playMode);
    void CrossFade(const std::string& name, float fadeLength, int playMode);
    void CrossFade(AnimationState& state, float fadeLength, int playMode, bool cancelQueued);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode);
    void Stop();
    void Stop(const std::string& name);
    void Stop(AnimationState& state) { state.Stop(); }
    void Rewind();
    void Rewind(const std::string& name);
    void Sample();
    void SyncLayer(int layer) { m_SyncedLayers.insert(layer); }
    bool IsPlaying(const std::string& name);
    bool IsPlaying();

    // Clips.
    void AddClip(AnimationClip& clip, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame);
    void AddClip(AnimationClip& clip) { AddClip(clip, clip.GetName(), INT32_MIN, INT32_MAX, false); }
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const std::string& name);
    int GetClipCount() const { return int(m_Animations.size()); }
    const Animations& GetClips() const { return m_Animations; }
    void SetClips(const Animations& clips);
    AnimationClip* GetClip() const;
    void SetClip(AnimationClip* clip) { m_Animation = clip; }
    // By reference alone: a clip not loaded (or gone) stays referenced by its ID.
    void SetClipReference(PPtr<AnimationClip> clip) { m_Animation = clip; }

    // States.
    AnimationState* GetState(const std::string& name);
    int GetAnimationStateCount();
    AnimationState* GetAnimationStateAtIndex(int index);
    const AnimationStates& GetStatesInternal() const { return m_AnimationStates; }
    void BuildAnimationStates();
    const std::vector<QueuedAnimation>& GetQueue() const { return m_QueuedAnimations; }

    // Settings.
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    bool GetAnimateOnlyIfVisible() const { return m_AnimateOnlyIfVisible; }
    void SetAnimateOnlyIfVisible(bool onlyIfVisible);

    // Visibility culling through the renderers of the hierarchy.
    void SetVisible(bool visible);
    bool GetVisible() const { return m_Visible; }
    void UpdateVisibilityFromRenderers();
    void RemoveCullingRenderer(Renderer* renderer);
    void RecomputeCullingRenderers();
    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    void RendererBecameVisible() override { SetVisible(true); }
    void RendererVisibilityChanged() override { UpdateVisibilityFromRenderers(); }
    void RendererDestroyed(Renderer* renderer) override { RemoveCullingRenderer(renderer); }

    // The manager's update at the time manager's current time.
    void UpdateAnimation(double time);
    bool IsUpdating() const { return m_UpdateDepth > 0; }

    // Binding and sampling.
    void RebuildBindings();
    void ClearBindings();
    void SampleInternal();
    void SortStates();
    const std::vector<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<MaterialSlot>& GetMaterialSlots() const { return m_MaterialSlots; }
    const std::vector<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }
    int GetAnimatedChannels() const { return m_AnimatedChannels; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }

    // The node by which the component sits in one of the manager's lists.
    struct ManagerNode : public IntrusiveListNode
    {
        Animation* owner = nullptr;
    };
    ManagerNode& GetManagerNode() { return m_ManagerNode; }

private:
    AnimationState* CloneAnimationStateForQueue(AnimationState& source);
    void DestroyState(AnimationState* state);
    // Out of the list already: frees it and hands its sharers tables of their own.
    void DeleteState(AnimationState* state);
    void DestroyAllStates();
    void ReleaseCullingRenderers();
    bool IsStateInList(const AnimationState& state) const;
    void ReportNotFound(const std::string& name);
    void ReportNotAttached(const AnimationState& state);
    void CancelQueued(int layer, bool all);
    // Removes the clip-list entries and destroys the states that match.
    template <class ClipMatches, class StateMatches>
    void RemoveClipsWhere(ClipMatches clipMatches, StateMatches stateMatches);
    void UpdateSyncedLayers();
    bool ShouldBeInManager();

    // Sampling (AnimationBlending.cpp).
    bool UpdateActiveStateMasks();
    void BlendFast();
    void BlendGeneric();
    void ApplyAdditiveStates();
    void NotifyAnimatedTransforms();

    PPtr<AnimationClip> m_Animation;
    Animations m_Animations;
    int32_t m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    bool m_AnimateOnlyIfVisible;

    AnimationStates m_AnimationStates;
    std::set<int32_t> m_SyncedLayers;
    std::vector<QueuedAnimation> m_QueuedAnimations;
    std::vector<BoundCurve> m_BoundCurves;
    std::vector<MaterialSlot> m_MaterialSlots;
    std::vector<Transform*> m_AnimatedTransforms;
    int m_AnimatedChannels;
    AnimationState* m_ActiveStates[kMaxActiveStates];
    int m_ActiveStateCount;
    uint32_t m_DirtyMask;
    std::vector<Renderer*> m_CullingRenderers;
    bool m_Visible;
    int m_UpdateDepth;
    // Removed while the update walked the list.
    std::vector<AnimationState*> m_DeferredDeletes;
    ManagerNode m_ManagerNode;
};

// The name printed for a state in messages.
const char* QueuedCloneSuffix();
