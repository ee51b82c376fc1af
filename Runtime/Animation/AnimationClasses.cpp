#include "Runtime/Animation/AnimationClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(AnimationManager)
IMPLEMENT_OBJECT_CLASS(Animation)

void RegisterAnimationClasses()
{
    AnimationManager::RegisterClassStub();
    AnimationClip::RegisterClassStub();
    Animation::RegisterClassStub();
}
