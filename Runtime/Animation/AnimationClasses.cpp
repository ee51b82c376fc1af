/*
 * Registers the animation manager, clip and component classes through their stubs.
 */
#include "Runtime/Animation/AnimationClasses.h"

void RegisterAnimationClasses()
{
    AnimationManager::RegisterClassStub();
    AnimationClip::RegisterClassStub();
    Animation::RegisterClassStub();
}
