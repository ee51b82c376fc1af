#pragma once
// Wind in the level: zones blowing from a direction or spreading from a point
// within a radius, with a strength, a turbulence and a pulse that varies with
// time and place; and trees, which hand the wind at their bounds to their
// shader as "_Wind" each time their mesh renderer is about to draw.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/IntrusiveList.h"

class WindZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(WindZone, Behaviour, 182)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum Mode
    {
        kDirectional = 0,
        kSpherical = 1,
    };

    WindZone(BaseAllocator* allocator, ObjectCreationMode mode);
    void Reset() override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // (x, y, z) the wind, w the turbulence, for a box at time t.
    Vector4f ComputeWindForce(const AABB& bounds, float time);

    void SetMode(int mode) { m_Mode = mode; }
    void SetRadius(float radius) { m_Radius = radius; }
    void SetWindMain(float value) { m_WindMain = value; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

    OwnedListNode<WindZone>& GetListNode() { return m_Node; }

private:
    int m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
    OwnedListNode<WindZone> m_Node;
};

// The sum of every attached zone's force, at the time since the level loaded.
Vector4f ComputeWindAtBounds(const AABB& bounds);

class Tree : public Component
{
    DECLARE_OBJECT_CLASS(Tree, Component, 193)
public:
    using Component::Component;
    static void InitializeClass();
    // The "OnWillRenderObject" bit: culling asks for the message.
    uint32_t MessageInterestMask() override { return 16; }
    // Writes the wind at the mesh renderer's bounds into its property block.
    void OnWillRenderObject();
};
