/*
 * Applies four stored vectors to the rigidbody on the same game object at each fixed update.
 * Attaching queues the component's list node with the fixed behaviour manager and detaching
 * removes that same node, so the two calls must stay paired.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

IMPLEMENT_OBJECT_CLASS(ConstantForce)

ConstantForce::ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_FixedNode(this)
{
}

template <class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::Reset()
{
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f::zero;
}

void ConstantForce::FixedUpdate()
{
    // The body is looked up on every step instead of being cached, so one added or removed later
    // is noticed. Without a game object or a rigidbody the step does nothing.
    GameObject* go = GetGameObjectPtr();
    Rigidbody* body = go != nullptr ? go->QueryComponent<Rigidbody>() : nullptr;
    if (body == nullptr)
        return;
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}

void ConstantForce::AttachToManagers() { FixedBehaviourManagerInstance().AddToPendingList(m_FixedNode, 0); }

void ConstantForce::DetachFromManagers() { FixedBehaviourManagerInstance().RemoveBehaviour(m_FixedNode); }
