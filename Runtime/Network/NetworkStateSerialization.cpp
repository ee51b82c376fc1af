/*
 * Moves a component's state through a BitstreamPacker, whose direction decides whether the state
 * is sent or received. SerializeObservedState picks a function by class; those for built-in
 * components load the current values into locals, pass them through the packer in a fixed order
 * and, after a good read, write them back. The order of the Serialize calls is the wire layout, so
 * a change to it must reach both peers. Scripts differ in that their own method works with the
 * packer.
 */
#include "Runtime/Network/NetworkStateSerialization.h"

#include <cmath>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/PackMonoRPC.h"

namespace
{
// The tolerances as single-precision floats.
const float kPositionDelta = 1e-5f;
const float kRotationDelta = 1e-4f;
const float kScaleDelta = 1e-5f;
const float kVelocityDelta = 1e-5f;
const float kAnimationDelta = 0.01f;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vector3f& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const Quaternionf& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }

// Callers ask once, after their last Serialize call, so the fields are accepted or dropped as a
// group.
ObservedStateResult ReadResult(const BitstreamPacker& packer, bool finite)
{
    return packer.IsOk() && finite ? kObservedStateDone : kObservedStateReadFailed;
}
} // namespace

ObservedStateResult SerializeTransformState(Transform& transform, BitstreamPacker& packer)
{
    // When writing, these locals are what gets sent; when reading, Serialize overwrites them and
    // the transform keeps its old values until SetLocalTRS.
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, kPositionDelta);
    packer.Serialize(rotation, kRotationDelta);
    packer.Serialize(scale, kScaleDelta);
    if (packer.IsWriting())
        return kObservedStateDone;
    ObservedStateResult result = ReadResult(packer, Finite(position) && Finite(rotation) && Finite(scale));
    if (result == kObservedStateDone)
        transform.SetLocalTRS(position, rotation, scale);
    return result;
}

ObservedStateResult SerializeRigidbodyState(Rigidbody& body, BitstreamPacker& packer)
{
    Vector3f position = body.GetPosition();
    Quaternionf rotation = body.GetRotation();
    Vector3f velocity = body.GetVelocity();
    Vector3f angularVelocity = body.GetAngularVelocity();
    packer.Serialize(position, kPositionDelta);
    packer.Serialize(rotation, kRotationDelta);
    packer.Serialize(velocity, kVelocityDelta);
    packer.Serialize(angularVelocity, kVelocityDelta);
    if (packer.IsWriting())
        return kObservedStateDone;
    // One infinite velocity component is enough to drop the position and rotation that came with
    // it, so the body does not mix old and new state.
    ObservedStateResult result = ReadResult(
        packer, Finite(position) && Finite(rotation) && Finite(velocity) && Finite(angularVelocity));
    if (result != kObservedStateDone)
        return result;
    body.SetPosition(position);
    body.SetRotation(rotation);
    body.SetVelocity(velocity);
    body.SetAngularVelocity(angularVelocity);
    return result;
}

// No count travels: the vector's size decides how many states are read, so both peers need vectors
// of equal length. Two states take six values: enabled, weight, time, then the same again. Reading
// fills a copy, and one bad state leaves the whole vector as it was.
bool SerializeAnimationStateValues(std::vector<AnimationStateValues>& states, BitstreamPacker& packer)
{
    std::vector<AnimationStateValues> values = states;
    bool finite = true;
    for (AnimationStateValues& state : values)
    {
        packer.Serialize(state.enabled);
        packer.Serialize(state.weight, kAnimationDelta);
        packer.Serialize(state.time, kAnimationDelta);
        finite = finite && Finite(state.weight) && Finite(state.time);
    }
    if (packer.IsWriting())
        return true;
    if (!packer.IsOk() || !finite)
        return false;
    states = values;
    return true;
}

ObservedStateResult SerializeAnimationStates(Animation& animation, BitstreamPacker& packer)
{
    animation.BuildAnimationStates();
    const Animation::AnimationStates& states = animation.GetStatesInternal();
    std::vector<AnimationStateValues> values(states.size());
    for (size_t i = 0; i < states.size(); ++i)
    {
        values[i].enabled = states[i]->GetEnabled();
        values[i].weight = states[i]->GetWeight();
        // Time travels as a float and is widened to double again when applied.
        values[i].time = float(states[i]->GetTime());
    }
    if (!SerializeAnimationStateValues(values, packer))
        return kObservedStateReadFailed;
    if (packer.IsWriting())
        return kObservedStateDone;
    // Sender and receiver hold the same states in the same order.
    for (size_t i = 0; i < states.size() && i < animation.GetStatesInternal().size(); ++i)
    {
        // Fetched again on each pass, right after the bound was checked against it, so the index
        // holds even if an earlier setter changed the list.
        AnimationState* state = animation.GetStatesInternal()[i];
        state->SetEnabled(values[i].enabled);
        state->SetWeight(values[i].weight);
        state->SetTime(double(values[i].time));
    }
    return kObservedStateDone;
}

ObservedStateResult SerializeScriptState(MonoBehaviour& behaviour, BitstreamPacker& packer,
                                         const NetworkMessageInfoData& info)
{
    // A script that is inactive, has no instance or lacks the method moves no bits in either
    // direction and still counts as done.
    if (!behaviour.IsActive() || !behaviour.HasInstance())
        return kObservedStateDone;
    MonoMethod* method = behaviour.GetMethod(kSerializeNetViewSlot);
    if (method == nullptr)
        return kObservedStateDone;
    InvokeSerializeNetworkView(behaviour, method, packer, info);
    return packer.IsReading() && !packer.IsOk() ? kObservedStateReadFailed : kObservedStateDone;
}

ObservedStateResult SerializeObservedState(Component& observed, BitstreamPacker& packer,
                                           const NetworkMessageInfoData& info)
{
    // Each class test is what makes the static_cast below it valid. The first match wins, and an
    // unsupported component leaves the packer untouched.
    if (Object::IsDerivedFrom(&observed, Rigidbody::kClassID))
        return SerializeRigidbodyState(static_cast<Rigidbody&>(observed), packer);
    if (Object::IsDerivedFrom(&observed, Transform::kClassID))
        return SerializeTransformState(static_cast<Transform&>(observed), packer);
    if (Object::IsDerivedFrom(&observed, Animation::kClassID))
        return SerializeAnimationStates(static_cast<Animation&>(observed), packer);
    if (Object::IsDerivedFrom(&observed, MonoBehaviour::kClassID))
        return SerializeScriptState(static_cast<MonoBehaviour&>(observed), packer, info);
    return kObservedStateUnsupported;
}
