/*
 * Declares a behaviour driven by the fixed behaviour manager through a list node of its own.
 */
#pragma once
// Pushes its game object's rigidbody with four fixed vectors every fixed step.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce, Behaviour, 75)
    DECLARE_OBJECT_SERIALIZE()
public:
    ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode);
    void Reset() override;
    void FixedUpdate() override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // FixedUpdate reads these four afresh, so a changed value counts from the next step without a
    // setter.
    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;

private:
    BehaviourListNode m_FixedNode;
};
