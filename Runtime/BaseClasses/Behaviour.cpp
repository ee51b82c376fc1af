/*
 * Keeps a component attached to its per-frame lists exactly while it is enabled and active. Awake,
 * MakeInactive and SetEnabled all funnel into UpdateManagerMembership, which compares the wanted
 * state with m_IsAdded and calls the attach or detach hook only on a change. The class callbacks
 * create and destroy the shared managers.
 */
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS_WITH_CALLBACKS(Behaviour, &Behaviour::InitializeClass, &Behaviour::CleanupClass)

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    // Shown as a check box of its own.
    const int kEnabledFieldFlags = 0x101;
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledFieldFlags);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

Behaviour::Behaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_Enabled(1), m_IsAdded(0)
{
}

void Behaviour::Awake(AwakeFromLoadMode mode)
{
    Component::Awake(mode);
    UpdateManagerMembership(IsActive());
}

void Behaviour::MakeInactive(int mode)
{
    Component::MakeInactive(mode);
    // Passes false instead of asking IsActive(), so detaching does not depend on what that reports
    // here.
    UpdateManagerMembership(false);
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateManagerMembership(IsActive());
}

void Behaviour::UpdateManagerMembership(bool active)
{
    const bool wanted = active && m_Enabled != 0;
    if (wanted == (m_IsAdded != 0))
        return;
    // Recorded before the hook runs, so a nested call wanting the same state returns early.
    m_IsAdded = wanted ? 1 : 0;
    if (wanted)
        AttachToManagers();
    else
        DetachFromManagers();
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}
