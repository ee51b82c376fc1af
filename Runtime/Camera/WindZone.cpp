/*
 * Computes wind from the attached zones and hands it to tree shaders. Zones link themselves into
 * one shared list when attached and unlink when detached. When a tree is about to be drawn, it
 * takes its mesh renderer's world bounds, sums the force of each linked zone there and writes the
 * result into the renderer's property block. Nothing is cached, so a changed zone setting shows at
 * the next draw.
 */
#include "Runtime/Camera/WindZone.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_OBJECT_CLASS(WindZone)
IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Tree, &Tree::InitializeClass, nullptr)

namespace
{
// Made on first use so that no zone outlives it.
IntrusiveList& WindZones()
{
    static IntrusiveList zones;
    return zones;
}

void OnTreeWillRenderObject(Object* receiver, int, const MessageData&)
{
    // The callback is registered under Tree's class ID, which is what the cast relies on.
    static_cast<Tree*>(receiver)->OnWillRenderObject();
}
} // namespace

WindZone::WindZone(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Mode(kDirectional), m_Radius(20.0f), m_WindMain(1.0f),
      m_WindTurbulence(1.0f), m_WindPulseMagnitude(0.5f), m_WindPulseFrequency(0.01f), m_Node(this)
{
}

template <class TransferFunction> void WindZone::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

IMPLEMENT_OBJECT_SERIALIZE(WindZone)

void WindZone::Reset()
{
    Behaviour::Reset();
    m_Mode = kDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

void WindZone::AttachToManagers()
{
    // Unlinking first keeps a zone that is attached twice from being in the list twice and counted
    // double.
    m_Node.RemoveFromList();
    WindZones().PushBack(m_Node);
}

void WindZone::DetachFromManagers()
{
    m_Node.RemoveFromList();
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time)
{
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    // The centre's x and z shift the phase, so boxes at different places do not sway in step: 10
    // units along x are one radian.
    const float phase = time * 3.1415927f * m_WindPulseFrequency + c.x * 0.1f + c.z * 0.1f;
    // The three cosines sum to between -3 and 3, so a magnitude of 0.5 keeps the pulse between
    // about 0.5 and 1.5. Their different rates make the repetition hard to notice.
    float pulse = 1.0f + (std::cos(phase) + std::cos(phase * 0.375f) + std::cos(phase * 0.05f)) * 0.333f *
                             m_WindPulseMagnitude;
    Transform* transform =
        GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f::zero;

    Vector3f direction;
    if (m_Mode != kDirectional)
    {
        // The distance runs to the nearest point of the box, not to its centre. With radius 20 and
        // a box 10 away, f is 1 - 100/400 = 0.75; inside the box it is 1, and from the radius
        // outwards the zone adds nothing, turbulence included.
        const float s = SqrDistancePointAABB(p, bounds);
        const float f = 1.0f - s / (m_Radius * m_Radius);
        // Written as f > 0 so that a NaN (radius 0 inside the box) adds nothing.
        if (!(f > 0.0f))
            return Vector4f(0, 0, 0, 0);
        // The y term reduces to c.y + 0.5 e.y, so the wind aims three quarters of the way up the
        // box: for an extent of 4, 2 above the centre.
        direction = Vector3f(c.x - p.x, c.y + 0.25f * ((c.y + e.y) - (c.y - e.y)) - p.y, c.z - p.z);
        pulse *= f;
    }
    else
        direction =
            transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);

    // A zone aimed at its own position, or a transform of zero scale, has no
    // direction: it blows nowhere and keeps only its turbulence.
    const float length = Magnitude(direction);
    // Dividing by a zero length would give NaN, which the sum over zones would carry into the
    // total.
    direction = length > 0.0f ? direction / length : Vector3f::zero;
    return Vector4f(m_WindMain * direction.x * pulse, m_WindMain * direction.y * pulse,
                    m_WindMain * direction.z * pulse, m_WindTurbulence * pulse);
}

Vector4f ComputeWindAtBounds(const AABB& bounds)
{
    TimeManager* time = TimeManagerInstanceIfExists();
    // Without a time manager the zones still blow, but their pulse varies only with place.
    const float t = time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0f;
    Vector4f sum(0, 0, 0, 0);
    for (IntrusiveListNode& node : WindZones())
    {
        // The cast holds because AttachToManagers is the only place that links into this list, and
        // it links a zone's own node.
        const Vector4f force = static_cast<OwnedListNode<WindZone>&>(node).owner->ComputeWindForce(bounds, t);
        sum = Vector4f(sum.x + force.x, sum.y + force.y, sum.z + force.z, sum.w + force.w);
    }
    return sum;
}

void Tree::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kOnWillRenderObject, &OnTreeWillRenderObject, 0);
}

void Tree::OnWillRenderObject()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    MeshRenderer* renderer = GetGameObject().QueryComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    const Vector4f wind = ComputeWindAtBounds(bounds);
    MaterialPropertyBlock& block = renderer->GetOrCreatePropertyBlock();
    // Clearing drops whatever the block held, so after each call it contains only the wind.
    block.Clear();
    block.AddVector(FastPropertyName("_Wind").index, wind);
}
