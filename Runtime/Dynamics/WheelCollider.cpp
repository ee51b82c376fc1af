/*
 * Runs a wheel shape on the actor of an attached Rigidbody. CreateShape turns the fields into a
 * kit description, and the setters later store a value, pass it to the live shape and wake the
 * actor so that a resting vehicle reacts. Radius and suspension travel are scaled by the Transform
 * before they reach the kit, so a scale change has to send them again. Torques, steering and
 * contacts have no field here: they go to or come from the shape, and without one the getters
 * report zero or no contact.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include <cmath>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/KitConversions.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace physkit = nivex::physkit;
using namespace physkit::consts;

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(WheelCollider, &WheelCollider::InitializeClass, nullptr)

namespace
{
// Lower limit for sizes and for the mass used as a divisor, so that a zero scale or mass does not
// give an empty wheel or a division by zero.
const float kMinSize = 0.00001f;
const float kPi = 3.1415927f;
// The single-precision value just below 0.4.
const float kWakeCounter = 0.39999998f;
// The friction-free material the physics manager makes with the scene.
const uint16_t kFrictionlessMaterial = 2;

physkit::TireFunctionDesc ToKit(const WheelFrictionCurve& c)
{
    return {c.extremumSlip, c.extremumValue, c.asymptoteSlip, c.asymptoteValue, c.stiffnessFactor};
}

// Compares exactly, without a tolerance, so even the smallest edit counts as a change.
bool Differs(const WheelFrictionCurve& a, const WheelFrictionCurve& b)
{
    return a.extremumSlip != b.extremumSlip || a.extremumValue != b.extremumValue ||
           a.asymptoteSlip != b.asymptoteSlip || a.asymptoteValue != b.asymptoteValue ||
           a.stiffnessFactor != b.stiffnessFactor;
}
} // namespace

void WheelCollider::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &Collider::OnTransformChangedMessage, 100000);
}

WheelCollider::WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Collider(allocator, mode)
{
    // The kit's own tyre defaults until a reset or the stored data replaces them.
    m_ForwardFriction = m_SidewaysFriction = WheelFrictionCurve{1, 0.02f, 2, 0.01f, 1000000};
}

template <class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // Takes the base fields from Component and passes over Collider, so the collider's own fields
    // are not part of the stored wheel.
    TransferBaseClassFields<Component>(*this, transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", 0x800);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", 0x800);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
}

IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

void WheelCollider::Reset()
{
    // Changes fields only; the shape is not told. Awake is the place where they are pushed into an
    // existing one.
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_SuspensionSpring = JointSpring{1, 0, 0};
    m_ForwardFriction = m_SidewaysFriction = WheelFrictionCurve();
    m_Radius = 1;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1;
}

// Fits the wheel to the object's bounds: a half height of 0.5 gives a radius of 0.5 and a
// suspension distance of 0.05. It goes through the setters, so a live shape changes at once.
void WheelCollider::ContextReset()
{
    AABB bounds;
    if (GetLocalBoundsOfGameObject(bounds))
    {
        SetCenter(bounds.m_Center);
        SetRadius(bounds.m_Extent.y);
        SetSuspensionDistance(0.1f * bounds.m_Extent.y);
    }
    else
    {
        SetCenter(Vector3f::zero);
        SetRadius(1);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(WheelFrictionCurve());
    SetSidewaysFriction(WheelFrictionCurve());
}

void WheelCollider::Awake(AwakeFromLoadMode mode)
{
    // Passes the fields to their own setters, which looks idle but is not: the setters write to
    // the shape even when the value is unchanged. Moving those writes inside the comparisons would
    // leave the shape with old data after a load.
    if (m_Shape != nullptr)
    {
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionDistance(m_SuspensionDistance);
        SetSuspensionSpring(m_SuspensionSpring);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
        SetMass(m_Mass);
    }
    Collider::Awake(mode);
}

float WheelCollider::GetScaledRadius()
{
    // Only the vertical scale counts. A mirrored object has a negative one, so the sign is
    // dropped: radius 0.5 at scale -2 gives 1.
    return std::max(std::fabs(m_Radius * GetOwnTransform().GetLossyScale().y), kMinSize);
}

float WheelCollider::GetScaledSuspensionDistance()
{
    return std::max(std::fabs(m_SuspensionDistance * GetOwnTransform().GetLossyScale().y), kMinSize);
}

void WheelCollider::WakeActor()
{
    if (m_Shape != nullptr)
        m_Shape->getActor().wakeUp(kWakeCounter);
}

// Rebuilds from nothing, so an old shape is destroyed first and two never coexist. The body in
// ignore does not count as attached, which is what ReleaseActor relies on while it takes that body
// apart.
void WheelCollider::CreateShape(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        DestroyShape();
    if (!CanHaveShape())
        return;
    physkit::ShapeDesc desc;
    desc.type = kShapeWheel;
    desc.radius = GetScaledRadius();
    desc.wheel.suspensionTravel = GetScaledSuspensionDistance();
    desc.wheel.suspension = {m_SuspensionSpring.spring, m_SuspensionSpring.damper, m_SuspensionSpring.targetPosition};
    desc.wheel.longitudalTireForceFunction = ToKit(m_ForwardFriction);
    desc.wheel.lateralTireForceFunction = ToKit(m_SidewaysFriction);
    // The kit wants the inverse mass, and the limit keeps it finite: a mass of 0 gives about
    // 100000.
    desc.wheel.inverseWheelMass = 1.0f / std::max(m_Mass, kMinSize);
    desc.wheel.wheelFlags = kWheelLongitudinalSlipVelocity | kWheelLateralSlipVelocity;
    // Grip comes from the two tyre force functions, so the surface material must not add friction
    // of its own.
    desc.materialIndex = kFrictionlessMaterial;
    m_IsTrigger = false;
    // A wheel without a body has nothing to push, so this ends with an error and no shape. The
    // other methods cope with that through their null tests.
    if (FindAttachedRigidbody(ignore) == nullptr)
    {
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
        return;
    }
    FinishCreateShape(desc, false, ignore);
}

bool WheelCollider::ComputeShapePose(Transform& own, Transform& body, physkit::Pose& out)
{
    // The identity rotation means the wheel takes its orientation from the Transform alone;
    // m_Center is the only local offset. UpdateShapePose must use the same pair.
    return ComputeShapePoseAt(own, body, m_Center, Quaternionf::identity, out);
}

void WheelCollider::UpdateShapePose() { SetShapeGlobalPoseAt(m_Center, Quaternionf::identity); }

void WheelCollider::TransformChanged(int flags)
{
    // No base step: a parent change re-poses the wheel, it is not re-created.
    if (m_Shape == nullptr)
        return;
    PoseShapeOnActor();
    // Bit 0x8 is the one that calls for new sizes; a plain move or turn leaves radius and travel
    // as they are.
    if (flags & 8)
        UpdateShapeSize();
    WakeActor();
}

void WheelCollider::UpdateShapeSize()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setRadius(GetScaledRadius());
    m_Shape->setSuspensionTravel(GetScaledSuspensionDistance());
    WakeActor();
}

void WheelCollider::SetCenter(const Vector3f& centre)
{
    if (centre.x != m_Center.x || centre.y != m_Center.y || centre.z != m_Center.z)
        m_Center = centre;
    if (m_Shape != nullptr)
    {
        // Flags of 3 ask for a new pose without the resize that 0x8 would bring.
        TransformChanged(3);
        WakeActor();
    }
}

void WheelCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
    if (m_Shape != nullptr)
    {
        m_Shape->setRadius(GetScaledRadius());
        WakeActor();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance != m_SuspensionDistance)
        m_SuspensionDistance = distance;
    if (m_Shape != nullptr)
    {
        m_Shape->setSuspensionTravel(GetScaledSuspensionDistance());
        WakeActor();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (m_Shape != nullptr)
    {
        m_Shape->setSuspension({spring.spring, spring.damper, spring.targetPosition});
        WakeActor();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (Differs(curve, m_ForwardFriction))
        m_ForwardFriction = curve;
    if (m_Shape != nullptr)
    {
        m_Shape->setLongitudalTireForceFunction(ToKit(curve));
        WakeActor();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (Differs(curve, m_SidewaysFriction))
        m_SidewaysFriction = curve;
    if (m_Shape != nullptr)
    {
        m_Shape->setLateralTireForceFunction(ToKit(curve));
        WakeActor();
    }
}

void WheelCollider::SetMass(float mass)
{
    // The limit applies when a new value is stored, so a mass of 0 or below becomes 0.00001 before
    // the division below.
    if (mass != m_Mass)
        m_Mass = mass < kMinSize ? kMinSize : mass;
    if (m_Shape != nullptr)
    {
        m_Shape->setInverseWheelMass(1.0f / m_Mass);
        WakeActor();
    }
}

// The torque is handed to the shape and not kept in a field, so a call made before the shape
// exists is lost.
void WheelCollider::SetMotorTorque(float torque)
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setMotorTorque(torque);
    WakeActor();
}

float WheelCollider::GetMotorTorque() const { return m_Shape != nullptr ? m_Shape->getMotorTorque() : 0.0f; }

void WheelCollider::SetBrakeTorque(float torque)
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setBrakeTorque(torque);
    WakeActor();
}

float WheelCollider::GetBrakeTorque() const { return m_Shape != nullptr ? m_Shape->getBrakeTorque() : 0.0f; }

void WheelCollider::SetSteerAngle(float degrees)
{
    if (m_Shape == nullptr)
        return;
    // Degrees to radians: 90 becomes 0.25 of a turn and so about 1.571. GetSteerAngle reverses the
    // same steps.
    m_Shape->setSteerAngle(degrees / 360.0f * 2 * kPi);
    WakeActor();
}

float WheelCollider::GetSteerAngle() const
{
    return m_Shape != nullptr ? m_Shape->getSteerAngle() * 0.5f / kPi * 360.0f : 0.0f;
}

float WheelCollider::GetRpm() const
{
    // Radians per second to turns per minute: an axle speed of 10 is about 1.59 turns per second,
    // or 95.5 rpm.
    return m_Shape != nullptr ? m_Shape->getAxleSpeed() / (2 * kPi) * 60.0f : 0.0f;
}

bool WheelCollider::IsGrounded() const
{
    physkit::WheelContactData data;
    // The kit answers with the touched shape, or null in the air. The contact data is required by
    // the call and not used here.
    return m_Shape != nullptr && m_Shape->getContact(data) != nullptr;
}

// Fills hit only when it returns true; without a shape or a contact the caller's old values stay
// in it.
bool WheelCollider::GetGroundHit(WheelGroundHit& hit) const
{
    if (m_Shape == nullptr)
        return false;
    physkit::WheelContactData data;
    physkit::Shape* touched = m_Shape->getContact(data);
    if (touched == nullptr)
        return false;
    hit.point = FromKit(data.contactPoint);
    hit.normal = FromKit(data.contactNormal);
    hit.forwardDir = FromKit(data.longitudalDirection);
    hit.sidewaysDir = FromKit(data.lateralDirection);
    hit.force = data.contactForce;
    hit.forwardSlip = data.longitudalSlip;
    hit.sidewaysSlip = data.lateralSlip;
    // The collider is that of the ground the wheel touches, not the wheel itself.
    hit.collider = static_cast<Collider*>(touched->userData);
    return true;
}
