#include "Runtime/Dynamics/RaycastCollider.h"

#include <cmath>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/KitConversions.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace physkit = nivex::physkit;
using namespace physkit::consts;

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(RaycastCollider, &RaycastCollider::InitializeClass, nullptr)

namespace
{
const float kMinSize = 0.00001f;
const float kTriggerRadius = 0.05f;
// 180 degrees about X: the kit capsule's +Y along the ray's -Y.
const Quaternionf kFlip(1, 0, 0, 0);
} // namespace

void RaycastCollider::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &Collider::OnTransformChangedMessage, 100000);
}

template <class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center", 0x800);
    transfer.Transfer(m_Length, "m_Length", 0x800);
}

IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)

void RaycastCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Length = 1;
}

void RaycastCollider::ContextReset()
{
    // Half the box's height: the ray starts at the centre and points down.
    AABB bounds;
    if (GetLocalBoundsOfGameObject(bounds))
    {
        SetLength(bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
        return;
    }
    SetLength(1);
    SetCenter(Vector3f::zero);
}

void RaycastCollider::Awake(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetLength(m_Length);
        SetCenter(m_Center);
    }
    Collider::Awake(mode);
}

float RaycastCollider::GetScaledLength()
{
    return std::max(std::fabs(m_Length * GetOwnTransform().GetLossyScale().y), kMinSize);
}

void RaycastCollider::CalculateTransform(Vector3f& position, Quaternionf& rotation)
{
    Transform& t = GetOwnTransform();
    position = t.TransformPoint(m_Center - Vector3f(0, m_Length / 2, 0));
    rotation = t.GetRotation() * kFlip;
}

void RaycastCollider::SetLength(float length)
{
    if (length != m_Length)
        m_Length = length;
    // The ray carries no mass: its length never touches the body's.
    if (m_Shape != nullptr)
        m_Shape->setHeight(GetScaledLength());
}

void RaycastCollider::SetCenter(const Vector3f& centre)
{
    // Float comparison: -0 equals +0 and keeps the stored sign; NaN never equals.
    if (m_Center.x != centre.x || m_Center.y != centre.y || m_Center.z != centre.z)
        m_Center = centre;
    if (m_Shape != nullptr)
        TransformChanged(3);
}

void RaycastCollider::CreateShape(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        DestroyShape();
    if (!CanHaveShape())
        return;
    physkit::ShapeDesc desc;
    desc.type = kShapeCapsule;
    desc.radius = m_IsTrigger ? kTriggerRadius : kMinSize;
    desc.height = GetScaledLength();
    desc.capsuleFlags = kCapsuleSweptShape;
    FinishCreateShape(desc, true, ignore);
}

void RaycastCollider::UpdateShapeSize()
{
    if (m_Shape != nullptr)
        m_Shape->setHeight(GetScaledLength());
}

bool RaycastCollider::ComputeShapePose(Transform& own, Transform& body, physkit::Pose& out)
{
    // The ray's midpoint, from the unscaled length in local space.
    return ComputeShapePoseAt(own, body, m_Center - Vector3f(0, m_Length / 2, 0), kFlip, out);
}

void RaycastCollider::UpdateShapePose() { SetShapeGlobalPoseAt(m_Center - Vector3f(0, m_Length / 2, 0), kFlip); }

void RaycastCollider::TransformChanged(int flags)
{
    // No base step: a parent change re-poses the ray on the actor it has.
    if (m_Shape == nullptr)
        return;
    PoseShapeOnActor();
    if (flags & 8)
        UpdateShapeSize();
}
