#pragma once
// The clip-event dispatcher: delivers an event crossed by a state's time to
// the script components of the animated game object, by the method name the
// event gives and the method's one parameter.

class Animation;
class AnimationState;
struct AnimationEvent;

// False, calling nothing, when the game object is inactive. Immediate
// destruction is refused while handlers run.
bool FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* animation);
// True while clip-event handlers run.
bool IsFiringAnimationEvents();
