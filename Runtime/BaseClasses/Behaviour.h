#pragma once
// Behaviour: a component with an enabled flag. While it is enabled and its game
// object is active it is attached: the concrete class then keeps itself in the
// per-frame lists it needs, and leaves them when it is disabled or its game
// object is deactivated.

#include "Runtime/BaseClasses/Component.h"

class Behaviour : public Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Component, 8)
    DECLARE_OBJECT_SERIALIZE()
public:
    Behaviour(BaseAllocator* allocator, ObjectCreationMode mode);

    void Awake(AwakeFromLoadMode mode) override;
    void MakeInactive(int mode) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    // The concrete class joins and leaves its lists. Classes that keep no lists
    // inherit these empty bodies, which keeps every registered behaviour class
    // constructible by its factory.
    virtual void AttachToManagers() {}
    virtual void DetachFromManagers() {}

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded != 0; }

    // Attaches or detaches so that the behaviour is attached exactly while it
    // is enabled and active is true.
    void UpdateManagerMembership(bool active);

    // Class callbacks: create and delete the four behaviour managers.
    static void InitializeClass();
    static void CleanupClass();

protected:
    uint8_t m_Enabled;
    uint8_t m_IsAdded;
};
