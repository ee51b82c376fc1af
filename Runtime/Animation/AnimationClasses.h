#pragma once
// The registration list of the animation system: its classes with their
// class IDs and places in the class tree.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"

void RegisterAnimationClasses();
