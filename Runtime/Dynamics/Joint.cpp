/*
 * Implements the life of a kit joint behind a joint component, and the fixed, spring and hinge
 * joints. A subclass's CreateJoint fills a JointDesc, starting from the live joint's state if
 * there is one, and passes it to CreateOrLoad. That brings the bodies' actors up to date, works
 * out the local frames when a joint must be built, and then either updates the existing kit joint
 * or creates one in the scene. Setters store their value first and touch the kit joint only if
 * there is one, so a value set earlier takes effect at the next creation. Angles are degrees in
 * the components and radians in the kit.
 */
#include "Runtime/Dynamics/Joint.h"

#include <cmath>

#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Dynamics/KitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace physkit = nivex::physkit;
using physkit::JointDesc;
using namespace physkit::consts;

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Joint)
IMPLEMENT_OBJECT_CLASS(FixedJoint)
IMPLEMENT_OBJECT_CLASS(SpringJoint)
IMPLEMENT_OBJECT_CLASS(HingeJoint)

namespace
{
const float kPi = 3.1415927f;
const float kLargestFloat = 3.40282347e38f;
} // namespace

// For example, 90 degrees is a quarter turn: 90 / 360 * 2 * pi is about 1.571.
float JointDegreesToRadians(float degrees) { return degrees / 360.0f * 2 * kPi; }
float JointRadiansToDegrees(float radians) { return radians * 0.5f / kPi * 360.0f; }
// Only positive infinity is replaced; finite values, negative infinity and NaN pass through
// unchanged.
float KitBreakLimit(float limit) { return std::isinf(limit) && limit > 0 ? kLargestFloat : limit; }

physkit::SpringDesc ConvertJointSpring(const JointSpring& s)
{
    return {s.spring, s.damper, JointDegreesToRadians(s.targetPosition)};
}

// The target velocity goes from degrees to radians per second, the force is passed as it stands,
// and a non-zero freeSpin becomes true.
physkit::MotorDesc ConvertJointMotor(const JointMotor& m)
{
    return {JointDegreesToRadians(m.targetVelocity), m.force, m.freeSpin != 0};
}

// With min 30 and max -45 the pair is swapped: low becomes about -0.785 with maxBounce and
// maxHardness, and high about 0.524 with minBounce and minHardness. The component's own values
// stay as they were set.
physkit::LimitPairDesc ConvertJointLimits(const JointLimits& l)
{
    physkit::LimitPairDesc pair;
    pair.low = {JointDegreesToRadians(l.min), l.minBounce, l.minHardness};
    pair.high = {JointDegreesToRadians(l.max), l.maxBounce, l.maxHardness};
    // The lower limit always carries the smaller angle, with its own bounce and hardness.
    if (pair.low.value > pair.high.value)
        std::swap(pair.low, pair.high);
    return pair;
}

physkit::SoftLimitDesc ConvertSoftLimit(const SoftJointLimit& l, bool angular)
{
    // Only the limit itself depends on the kind: an angle is converted to radians, a distance is
    // passed through. Bounciness, spring and damper are the same for both.
    return {angular ? JointDegreesToRadians(l.limit) : l.limit, l.bounciness, l.spring, l.damper};
}

physkit::DriveDesc ConvertJointDrive(const JointDrive& d)
{
    return {d.mode, d.positionSpring, d.positionDamper, d.maximumForce};
}

// ---- Joint ----

Joint::Joint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode)
    , m_Joint(nullptr)
    , m_JointScene(nullptr)
    , m_Anchor(0, 0, 0)
    , m_Axis(1, 0, 0)
    , m_DidSetupAxes(false)
    , m_BreakForce(INFINITY)
    , m_BreakTorque(INFINITY)
{
}

// Cleanup is not virtual and does nothing when the pointer is already null, so it can follow an
// earlier MakeInactive.
Joint::~Joint() { Cleanup(); }

void Joint::Awake(AwakeFromLoadMode mode)
{
    Component::Awake(mode);
    // Awake may find a kit joint already present. CreateJoint then updates or replaces it, so a
    // second one is not left beside it.
    if (IsActive())
        CreateJoint();
    else
        Cleanup();
}

void Joint::MakeInactive(int) { Cleanup(); }

void Joint::Cleanup()
{
    // A joint made in a scene that has gone since went with it.
    if (m_Joint != nullptr && m_JointScene != nullptr && m_JointScene == GetDynamicsScene())
        m_JointScene->releaseJoint(*m_Joint);
    // Both pointers are cleared even when nothing was released, so a stale joint is not touched
    // later and a repeated call has no effect.
    m_Joint = nullptr;
    m_JointScene = nullptr;
}

void Joint::CheckConsistency()
{
    // A joint needs two different partners, so a connection to the rigidbody on the same object is
    // dropped. Before the joint is on an object there is nothing to compare with, and the
    // connection is left alone.
    Rigidbody* connected = GetConnectedBody();
    if (connected != nullptr && GetGameObjectPtr() != nullptr &&
        connected == GetGameObject().QueryComponent<Rigidbody>())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    // The top of the object's box straight above its origin; the origin while
    // the joint is not yet on an object or the object has no box.
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    // The null test must come first because the second operand dereferences the object. A box with
    // centre y 0.5 and extent y 1 gives the anchor (0, 1.5, 0).
    if (gameObject != nullptr && GetLocalAABBOfGameObject(*gameObject, bounds))
        m_Anchor = Vector3f(0, bounds.m_Center.y + bounds.m_Extent.y, 0);
    else
        m_Anchor = Vector3f::zero;
    m_Axis = Vector3f(1, 0, 0);
}

Rigidbody* Joint::GetConnectedBody() const { return m_ConnectedBody.Dereference(); }

// CreateJoint runs even if the ID is unchanged. When the new body brings a different actor,
// FinalizeCreateImpl drops the old kit joint and a new one is built; an inactive joint just keeps
// the ID.
void Joint::SetConnectedBody(int instanceID)
{
    if (m_ConnectedBody.GetInstanceID() != instanceID)
        m_ConnectedBody = PPtr<Rigidbody>::FromInstanceID(instanceID);
    if (IsActive())
        CreateJoint();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes both limits in one call, so the stored torque goes along with the new force.
    // SetBreakTorque does the same the other way round.
    if (m_Joint != nullptr)
        m_Joint->setBreakable(KitBreakLimit(force), KitBreakLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        m_Joint->setBreakable(KitBreakLimit(m_BreakForce), KitBreakLimit(torque));
}

// Gives the joint's frame in world space, as SetupAxes expects. Subclasses can override it to
// supply a different frame.
void Joint::CalculateWorldAnchorAndAxis(Vector3f& worldAnchor, Vector3f& worldAxis, Vector3f& worldNormal)
{
    Transform& t = *GetGameObject().QueryComponent<Transform>();
    // The test is on the squared length, so an axis shorter than about 0.003 counts as zero and X
    // is used. This keeps a vector without direction out of the normalisation below.
    Vector3f axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    worldAnchor = t.TransformPoint(m_Anchor);
    // The cross product is perpendicular to the axis: anchor (0, 1, 0) with axis (1, 0, 0) gives
    // (0, 0, 1). With the anchor at the origin or along the axis it is zero, and the choice of
    // normal is left to OrthoNormalize.
    Vector3f normal = Cross(-m_Anchor, axis);
    Vector3f::OrthoNormalize(&axis, &normal);
    worldAxis = t.TransformDirection(axis);
    worldNormal = t.TransformDirection(normal);
}

namespace
{
Vector3f BodyLocal(Transform& t, const Vector3f& world) { return t.InverseTransformDirection(world - t.GetPosition()); }
} // namespace

// Expresses one world frame in the space of both partners, so that the two descriptions coincide
// in the current pose. The flags let a caller replace the anchors, the axes or both, while the
// other entries of the descriptor stay as they are.
void Joint::SetupAxes(JointDesc& desc, int flags, int ownSlot)
{
    Vector3f anchor, axis, normal;
    CalculateWorldAnchorAndAxis(anchor, axis, normal);
    Transform& a = *GetGameObject().QueryComponent<Transform>();
    Rigidbody* connected = GetConnectedBody();
    Transform* b = connected != nullptr ? connected->GetGameObject().QueryComponent<Transform>() : nullptr;
    // The slots are 0 and 1, so this gives the opposite one.
    int other = 1 - ownSlot;
    if (flags & 2)
    {
        desc.localAnchor[ownSlot] = ToKit(BodyLocal(a, anchor));
        // Without a connected body the joint is tied to the world, and the world-space value is
        // itself the local one.
        desc.localAnchor[other] = ToKit(b != nullptr ? BodyLocal(*b, anchor) : anchor);
    }
    if (flags & 1)
    {
        desc.localAxis[ownSlot] = ToKit(a.InverseTransformDirection(axis));
        desc.localNormal[ownSlot] = ToKit(a.InverseTransformDirection(normal));
        desc.localAxis[other] = ToKit(b != nullptr ? b->InverseTransformDirection(axis) : axis);
        desc.localNormal[other] = ToKit(b != nullptr ? b->InverseTransformDirection(normal) : normal);
    }
}

// Completes a descriptor that a subclass has filled. It compares the actors already in the
// descriptor, read back from a live joint, with the current ones, and drops the kit joint if
// either differs. It may therefore leave m_Joint null even when it returns true.
bool Joint::FinalizeCreateImpl(JointDesc& desc, bool swapActors)
{
    desc.maxForce = KitBreakLimit(m_BreakForce);
    desc.maxTorque = KitBreakLimit(m_BreakTorque);
    desc.userData = this;
    // A joint whose object lost its rigidbody makes no kit joint.
    Rigidbody* own = GetGameObject().QueryComponent<Rigidbody>();
    if (own == nullptr)
    {
        Cleanup();
        return false;
    }
    // The actor has to be created or moved and given the current pose before it is fetched,
    // because the joint frames are worked out against that pose.
    own->CreateOrMoveActor(true);
    own->SyncPoseToActor();
    physkit::Actor* ownActor = own->GetActor();
    if (ownActor == nullptr)
    {
        Cleanup();
        return false;
    }
    int ownSlot = swapActors ? 1 : 0, otherSlot = 1 - ownSlot;
    bool changed = false;
    if (desc.actor[ownSlot] != ownActor)
    {
        desc.actor[ownSlot] = ownActor;
        changed = true;
    }
    // Stays null, meaning the world, when there is no connected body, when it is the joint's own
    // body, or when it is inactive.
    physkit::Actor* otherActor = nullptr;
    Rigidbody* connected = GetConnectedBody();
    if (connected != nullptr && connected != own && connected->IsActive())
    {
        connected->CreateOrMoveActor(true);
        connected->SyncPoseToActor();
        otherActor = connected->GetActor();
    }
    if (desc.actor[otherSlot] != otherActor)
    {
        desc.actor[otherSlot] = otherActor;
        // The old kit joint is released rather than reloaded when its partners change. With
        // m_Joint null, the frames below are recomputed and CreateOrLoad makes a new joint.
        Cleanup();
    }
    else if (changed)
        Cleanup();
    // A surviving joint keeps the frames read back into the descriptor. Recomputing them from the
    // current pose would make whatever offset the bodies have now the new rest position.
    if (!m_DidSetupAxes || m_Joint == nullptr)
    {
        SetupAxes(desc, 3, ownSlot);
        m_DidSetupAxes = true;
    }
    return true;
}

// Updates the kit joint if one survives FinalizeCreateImpl and creates one otherwise. The
// descriptor is changed on the way, so callers should treat it as used up.
void Joint::CreateOrLoad(JointDesc& desc, bool swapActors)
{
    if (!FinalizeCreateImpl(desc, swapActors))
        return;
    physkit::Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    // A broken joint cannot be brought back by loading a descriptor, so it is released here and
    // the creation path below is taken.
    if (m_Joint != nullptr && m_Joint->getState() == physkit::kJointBroken)
        Cleanup();
    if (m_Joint != nullptr)
    {
        m_Joint->loadFromDesc(desc);
        return;
    }
    m_Joint = scene->createJoint(desc);
    // The scene is recorded only with a real joint, so that Cleanup can tell later whether that
    // scene is still the current one.
    m_JointScene = m_Joint != nullptr ? scene : nullptr;
}

// The type matters for a new joint. For a live one saveToDesc fills in the descriptor, so actors,
// frames and settings that the caller doesn't overwrite are kept.
JointDesc Joint::DescWithLiveFrames(int type)
{
    JointDesc desc;
    desc.type = type;
    if (IsLive())
        m_Joint->saveToDesc(desc);
    return desc;
}

void Joint::ApplyAxesChange(int type, int flags, int ownSlot)
{
    if (!IsActive() || !IsLive())
        return;
    // Starting from the live state means that only the frames chosen by the flags change; limits,
    // drives and actors are loaded back as they were.
    JointDesc desc = DescWithLiveFrames(type);
    SetupAxes(desc, flags, ownSlot);
    m_Joint->loadFromDesc(desc);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    // The type is read from the kit joint, so this test must come before the call. Without a joint
    // the stored axis waits for the next SetupAxes.
    if (m_Joint != nullptr)
        ApplyAxesChange(m_Joint->getType(), 1);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    if (m_Joint != nullptr)
        ApplyAxesChange(m_Joint->getType(), 2);
}

// ---- Fixed ----

template <class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    // Neither anchor nor axis is stored for a fixed joint, so loading leaves both at the values
    // they already have.
    TransferJointBase(transfer, false, false);
    TransferBreakLimits(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

void FixedJoint::CreateJoint()
{
    JointDesc desc;
    desc.type = physkit::kJointD6;
    // Locking three linear and three angular motions leaves no freedom between the bodies. These
    // values matter for a new joint; a live one then overwrites the descriptor with its own state.
    desc.xMotion = desc.yMotion = desc.zMotion = physkit::kMotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = physkit::kMotionLocked;
    if (IsLive())
        m_Joint->saveToDesc(desc);
    CreateOrLoad(desc, false);
}

// ---- Spring ----

template <class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    // The anchor is stored but the axis is not. The order of the transfers is the stored order, so
    // new fields cannot be put in between without changing the format.
    TransferJointBase(transfer, true, false);
    transfer.Transfer(m_Spring, "m_Spring", 0x800);
    transfer.Transfer(m_Damper, "m_Damper", 0x800);
    transfer.Transfer(m_MinDistance, "m_MinDistance", 0x800);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", 0x800);
    TransferBreakLimits(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

void SpringJoint::Reset()
{
    Joint::Reset();
    m_MinDistance = 0;
    m_MaxDistance = 0.5f;
    m_Spring = 2;
    m_Damper = 0.2f;
}

void SpringJoint::FillDistances(JointDesc& desc) const
{
    // The two distances may be set in either order: a minimum of 3 and a maximum of 1 reach the
    // kit as 1 and 3.
    desc.maxDistance = std::max(m_MinDistance, m_MaxDistance);
    desc.minDistance = std::min(m_MinDistance, m_MaxDistance);
}

void SpringJoint::CreateJoint()
{
    JointDesc desc = DescWithLiveFrames(physkit::kJointDistance);
    desc.distanceSpring.spring = m_Spring;
    desc.distanceSpring.damper = m_Damper;
    FillDistances(desc);
    // The flags are added to those read back from a live joint, so other distance flags survive.
    desc.distanceFlags |= physkit::kDistanceMaxEnabled | physkit::kDistanceMinEnabled | physkit::kDistanceSpringEnabled;
    CreateOrLoad(desc, false);
}

// A lighter path than CreateJoint for a change of values: actors, frames and flags are loaded back
// untouched, and a joint that is not simulating is left alone.
void SpringJoint::Reload()
{
    if (!IsLive())
        return;
    JointDesc desc;
    m_Joint->saveToDesc(desc);
    desc.distanceSpring.spring = m_Spring;
    desc.distanceSpring.damper = m_Damper;
    FillDistances(desc);
    m_Joint->loadFromDesc(desc);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    Reload();
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    Reload();
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    Reload();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    Reload();
}

// ---- Hinge ----

template <class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    TransferJointBase(transfer, true, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    // Each bool is followed by an alignment step so that the structure after it starts on an
    // aligned position; dropping one would shift the later fields.
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferBreakLimits(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)

void HingeJoint::CreateJoint()
{
    JointDesc desc = DescWithLiveFrames(physkit::kJointRevolute);
    // Motor, limits and spring are filled in even when switched off. Turning one on later
    // therefore needs just its flag bit.
    desc.motor = ConvertJointMotor(m_Motor);
    desc.limit = ConvertJointLimits(m_Limits);
    desc.spring = ConvertJointSpring(m_Spring);
    desc.revoluteFlags = (m_UseMotor ? physkit::kRevoluteMotorEnabled : 0u) |
                         (m_UseLimits ? physkit::kRevoluteLimitEnabled : 0u) |
                         (m_UseSpring ? physkit::kRevoluteSpringEnabled : 0u);
    CreateOrLoad(desc, false);
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    if (IsLive())
        m_Joint->setSpring(ConvertJointSpring(spring));
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    if (IsLive())
        m_Joint->setMotor(ConvertJointMotor(motor));
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    if (!IsLive())
        return;
    m_Joint->setLimits(ConvertJointLimits(limits));
    m_Joint->setMotor(ConvertJointMotor(m_Motor));
}

// Reads the kit's current flags and changes the one bit, so that switching the motor, for
// instance, leaves limits and spring as they are. Flags 101 with bit 100 turned off become 001 in
// binary.
void HingeJoint::SetFlagBit(uint32_t bit, bool on)
{
    if (!IsLive())
        return;
    uint32_t flags = m_Joint->getFlags();
    m_Joint->setFlags(on ? (flags | bit) : (flags & ~bit));
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    SetFlagBit(physkit::kRevoluteLimitEnabled, use);
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    SetFlagBit(physkit::kRevoluteMotorEnabled, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    SetFlagBit(physkit::kRevoluteSpringEnabled, use);
}

// Measured by the kit in radians and returned in degrees; zero when the joint is missing or not
// simulating, which a caller cannot tell from a true angle of zero.
float HingeJoint::GetAngle() const { return IsLive() ? JointRadiansToDegrees(m_Joint->getAngle()) : 0.0f; }

float HingeJoint::GetVelocity() const { return IsLive() ? JointRadiansToDegrees(m_Joint->getVelocity()) : 0.0f; }
