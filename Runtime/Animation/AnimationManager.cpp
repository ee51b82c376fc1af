/*
 * Keeps two intrusive lists of Animation components and advances one of them each time the player
 * loop calls the hook installed by the constructor. Update chooses the list from the time
 * manager's fixed-step state and gives each component visited the same clock reading.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(AnimationManager)

namespace
{
// Looks the manager up on each call, so the hook does nothing while the slot is empty.
void HookAnimationUpdate()
{
    if (AnimationManager* manager = AnimationManagerInstance())
        manager->Update();
}
} // namespace

AnimationManager* AnimationManagerInstance()
{
    return dynamic_pptr_cast<AnimationManager>(GetGlobalManagerIfExists(kAnimationManagerSlot));
}

AnimationManager::AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    GetPlayerLoopHooks().animationUpdate = &HookAnimationUpdate;
}

AnimationManager::~AnimationManager()
{
    m_FrameAnimations.Clear();
    m_PhysicsAnimations.Clear();
}

// The node must be the ManagerNode embedded in an Animation, since the cast is unchecked.
Animation* AnimationManager::FromManagerNode(IntrusiveListNode* node)
{
    return static_cast<Animation::ManagerNode*>(node)->owner;
}

void AnimationManager::AddFrameAnimation(Animation& animation)
{
    m_FrameAnimations.PushBack(animation.GetManagerNode());
}

void AnimationManager::AddPhysicsAnimation(Animation& animation)
{
    m_PhysicsAnimations.PushBack(animation.GetManagerNode());
}

void AnimationManager::Update()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    if (time == nullptr)
        return;
    const double now = time->GetCurTime();
    IntrusiveList& list = time->IsInsideFixedStep() ? m_PhysicsAnimations : m_FrameAnimations;
    // Safe iteration: each component goes back into the list before it
    // updates, so whatever the update does to the lists only moves or drops it.
    IntrusiveList pending;
    pending.Swap(list);
    while (IntrusiveListNode* node = pending.GetFirst())
    {
        // Relinking takes the node off pending, which is what lets the loop reach its end.
        list.PushBack(*node);
        FromManagerNode(node)->UpdateAnimation(now);
    }
}
