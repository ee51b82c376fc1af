#pragma once
// The classes of the animation system, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Animation/AnimationClip.h"

class AnimationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AnimationManager, GlobalGameManager, 71)
public:
    using GlobalGameManager::GlobalGameManager;
};

class Animation : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour, 111)
public:
    using Behaviour::Behaviour;
};

void RegisterAnimationClasses();
