#pragma once
// AnimationManager: the global manager (slot 8) holding the Animation
// components that must be advanced, and advancing them from the player loop:
// once per frame the ordinary ones, once per fixed step those that animate
// physics. Each component decides itself which list it is in.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Animation;

class AnimationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AnimationManager, GlobalGameManager, 71)
public:
    AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode);
    // Unlinks every remaining component from both lists.
    ~AnimationManager() override;

    // Inside a fixed step the physics list, otherwise the frame list. A
    // component leaving during the pass vanishes from it; one joining lands
    // behind the visited ones and waits for the next pass.
    virtual void Update();

    void AddFrameAnimation(Animation& animation);
    void AddPhysicsAnimation(Animation& animation);
    IntrusiveList& GetFrameAnimations() { return m_FrameAnimations; }
    IntrusiveList& GetPhysicsAnimations() { return m_PhysicsAnimations; }

    static Animation* FromManagerNode(IntrusiveListNode* node);

private:
    IntrusiveList m_FrameAnimations;
    IntrusiveList m_PhysicsAnimations;
};

// The manager of slot 8; null when the slot is empty.
AnimationManager* AnimationManagerInstance();
