#pragma once
// The state each kind of observed component sends: one call sequence for
// both directions through a BitstreamPacker. Readers apply nothing when a
// read failed or a value is not finite: a hostile peer's message must not
// reach the scene or the physics kit half read.

#include <vector>

#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkView.h"

class Animation;
class Component;
class MonoBehaviour;
class Rigidbody;
class Transform;

enum ObservedStateResult
{
    kObservedStateDone = 0,        // written, or read and applied
    kObservedStateReadFailed = 1,  // reading: nothing applied
    kObservedStateUnsupported = 2, // the component is none of the four kinds
};

// Transform: local position, rotation and scale at 1e-5, 1e-4, 1e-5.
ObservedStateResult SerializeTransformState(Transform& transform, BitstreamPacker& packer);
// Rigidbody: world position, rotation, velocity, angular velocity.
ObservedStateResult SerializeRigidbodyState(Rigidbody& body, BitstreamPacker& packer);
// Animation: enabled, weight and time of each state, in state order.
ObservedStateResult SerializeAnimationStates(Animation& animation, BitstreamPacker& packer);
// A script: its "OnSerializeNetworkView" with a BitStream over this packer.
ObservedStateResult SerializeScriptState(MonoBehaviour& behaviour, BitstreamPacker& packer,
                                         const NetworkMessageInfoData& info);
// Dispatches on the component's class.
ObservedStateResult SerializeObservedState(Component& observed, BitstreamPacker& packer,
                                           const NetworkMessageInfoData& info);

// One animation state's values as they travel; the Animation payload runs
// this for each state. Reading leaves the values unchanged unless all three
// were read and are finite.
struct AnimationStateValues
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};
bool SerializeAnimationStateValues(std::vector<AnimationStateValues>& states, BitstreamPacker& packer);
