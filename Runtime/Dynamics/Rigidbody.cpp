/*
 * Keeps a game object's body in step with one kit actor: stored settings and Transform poses go
 * in, simulated state comes out. Awake has CreateOrMoveActor place the actor in the dynamic or the
 * holding scene, then pushes settings and pose into it; MakeInactive normally moves it back to the
 * holding scene. A move is a save, a release and a new actor, so collider shapes must come off
 * first and m_Actor changes. Later Transform changes arrive through TransformChanged, which
 * teleports dynamic bodies and sets a target for kinematic ones. Velocities, forces and sleep
 * limits have no field here and need an actor.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/KitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace physkit = nivex::physkit;
using physkit::Actor; using physkit::Pose; using physkit::Shape; using physkit::Scene; using physkit::Sdk; using physkit::ShapeDesc; using physkit::ActorDesc; using physkit::BodyDesc; using physkit::SweepHit; using physkit::CCDSkeleton; using physkit::Material; using physkit::MaterialDesc; using physkit::SimpleTriangleMesh; using physkit::Bounds; using physkit::SceneDesc; using physkit::SdkDesc; using physkit::ContactPair; using physkit::ContactPoint; using physkit::OutputStream; using physkit::Allocator; using physkit::TriggerReport; using physkit::ContactReport;
using namespace physkit::consts;

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Rigidbody, &Rigidbody::InitializeClass, nullptr)

namespace
{
// The cast is unchecked, so this handler may be registered only under the class ID of Rigidbody,
// as InitializeClass does. The message's integer carries the change flags that TransformChanged
// tests.
void OnTransformChangedMessage(Object* receiver, int, const MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
}
} // namespace

void Rigidbody::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &OnTransformChangedMessage, 100000);
}

// Leaves the kit alone: there is no actor until CreateOrMoveActor succeeds. Until then these
// values serve the getters that have a field, and the first actor is described from them.
Rigidbody::Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode)
    , m_Actor(nullptr)
    , m_Mass(1)
    , m_Drag(0)
    , m_AngularDrag(0.05f)
    , m_InDynamicScene(false)
    , m_AutomaticMassProperties(true)
    , m_UseGravity(true)
    , m_IsKinematic(false)
    , m_Constraints(0)
    , m_CollisionDetection(0)
    , m_AppliedCollisionDetection(0)
    , m_Interpolate(0)
    , m_MovedAsKinematicTarget(0)
    , m_InterpolationNode(nullptr)
    , m_InBucket(false)
{
}

// Passes false because the colliders must not build new shapes on behalf of a body that is going
// away. ReleaseActor returns early when there is no actor, so the manager is told again here;
// otherwise it could keep a pointer to a deleted body.
Rigidbody::~Rigidbody()
{
    ReleaseActor(false);
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->RemoveBody(*this);
}

template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_Drag, "m_Drag", 0x800);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0x800);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 0x800);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // The fields before this one are single bytes, so the stream is realigned before the integers.
    // The order of the transfers is part of the stored layout.
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 1);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    // The tests are written as negated conditions so that NaN fails them too. A stored mass of -3
    // or NaN becomes 1, while a drag of 0 is kept, since only mass must be above zero.
    if (transfer.IsReading())
    {
        // Stored values the kit would refuse become the nearest it accepts.
        if (!(std::isfinite(m_Mass) && m_Mass > 0))
            m_Mass = 1;
        if (!(std::isfinite(m_Drag) && m_Drag >= 0))
            m_Drag = 0;
        if (!(std::isfinite(m_AngularDrag) && m_AngularDrag >= 0))
            m_AngularDrag = 0.05f;
        // Keeps bits 1 to 6, the freeze bits: a stored 0xFF becomes 0x7E. CreateOrMoveActor puts
        // these bits straight into the kit's body flags, where a stray one would switch on
        // something unrelated.
        m_Constraints &= 0x7E;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

bool Rigidbody::Kinematic() const { return m_Actor != nullptr && m_Actor->readBodyFlag(kBodyKinematic); }

// Sets the fields first, then hands them to the actor through the setters, so both agree
// afterwards. Without an actor the fields are enough, as the next one is built from them.
void Rigidbody::Reset()
{
    m_Mass = 1;
    m_Drag = 0;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Constraints = 0;
    m_CollisionDetection = m_AppliedCollisionDetection = 0;
    m_Interpolate = 0;
    if (m_Actor != nullptr)
    {
        SetMass(m_Mass);
        SetAngularDrag(m_AngularDrag);
        SetDrag(m_Drag);
        SetConstraints(m_Constraints);
        // Also calls UpdateInterpolationNode, which drops the node now that m_Interpolate is 0.
        // That field therefore has to be cleared before this call.
        SetIsKinematic(m_IsKinematic);
        SetUseGravity(m_UseGravity);
    }
}

// Makes sure an actor exists in the scene that matches the active state. An existing actor is not
// handed over: its body state and pose are saved, it is released, and a new one is created from
// the copy. Callers must not hold on to the old actor pointer.
void Rigidbody::CreateOrMoveActor(bool active)
{
    if (m_Actor != nullptr && m_InDynamicScene == active)
        return;
    Scene* scene = active ? GetDynamicsScene() : GetHoldingScene();
    // Tested before anything is released, so a body whose target scene is absent keeps the actor
    // it has.
    if (scene == nullptr || GetGameObjectPtr() == nullptr)
        return;
    BodyDesc body;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    body.solverIterationCount = uint32_t(manager != nullptr ? manager->GetSolverIterationCount() : 6);
    Pose pose;
    if (m_Actor != nullptr)
    {
        // Body and pose have to be read before ReleaseActor, which destroys the actor they come
        // from. The saved state is used rather than the fields, so values held by the actor alone
        // can come along.
        m_Actor->saveBodyToDesc(body);
        pose = m_Actor->getGlobalPose();
        ReleaseActor(true);
    }
    else
    {
        // A new actor has no shapes to derive inertia from, so it starts with the unit tensor that
        // RecomputeMass also falls back to.
        body.massSpaceInertia = {1, 1, 1};
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        // Gravity is inverted, as the kit has a flag for disabling it. The constraint bits need no
        // translation because they have the same values as the kit's freeze flags.
        body.flags = (m_UseGravity ? 0u : uint32_t(kBodyDisableGravity)) | (m_IsKinematic ? uint32_t(kBodyKinematic) : 0u) |
                     uint32_t(m_Constraints & 0x7E);
        if (Transform* t = GetGameObject().QueryComponent<Transform>())
            pose = ToKit(t->GetPosition(), t->GetRotation());
    }
    ActorDesc desc;
    desc.body = &body;
    desc.globalPose = pose;
    // The back pointer from the actor to its component; the component must therefore release the
    // actor before it dies.
    desc.userData = this;
    m_Actor = scene->createActor(desc);
    m_InDynamicScene = active;
    if (m_Actor != nullptr && active)
    {
        GameObject& go = GetGameObject();
        // The mask is computed lazily by the game object, so the marker for "not computed" must be
        // replaced by a real mask before its bits are read.
        uint32_t mask = go.GetSupportedMessages();
        if (mask == GameObject::kSupportedMessagesNotComputed)
            mask = go.CollectSupportedMessages();
        OnMessageInterestChanged(mask);
    }
    // ReleaseActor deleted the node along with the old actor. A body that moved into the dynamic
    // scene with interpolation on gets a new one here, and one in the holding scene gets none.
    UpdateInterpolationNode();
}

// Takes the actor apart in a fixed order: collider shapes, the actor, optional new shapes, the
// interpolation node, then the manager's entry. With recreateColliders the active colliders build
// their shapes again without this body, so they may end up on another one.
void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor == nullptr)
        return;
    std::vector<Collider*> colliders;
    // Walks a copy of the list, because DestroyShape takes shapes off the actor while the loop
    // runs. Shapes without a collider in userData are left for releaseActor.
    for (Shape* shape : std::vector<Shape*>(m_Actor->getShapes()))
        if (Collider* c = static_cast<Collider*>(shape->userData))
        {
            colliders.push_back(c);
            c->DestroyShape();
        }
    m_Actor->getScene().releaseActor(*m_Actor);
    // Cleared before the colliders rebuild, so none of them can attach to the released actor.
    // CreateShape also gets this body as the one to ignore in its search.
    m_Actor = nullptr;
    if (recreateColliders)
        for (Collider* c : colliders)
            if (c->IsActive())
                c->CreateShape(this);
    // The manager must forget the node before it is deleted. The node is deleted even if the
    // manager is already gone, since this body owns it.
    if (m_InterpolationNode != nullptr)
    {
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->RemoveInterpolatedBody(*m_InterpolationNode);
        delete m_InterpolationNode;
        m_InterpolationNode = nullptr;
    }
    // No shape built for an earlier mode is left on the body, so the applied mode catches up and
    // asking for the current mode again rebuilds nothing.
    m_AppliedCollisionDetection = m_CollisionDetection;
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->RemoveBody(*this);
}

// Brings the node in line with the state: it should exist only while interpolation is on and an
// actor is in the dynamic scene. Repeated calls are harmless, so the code calls this after changes
// that might matter instead of testing first. Without a manager no node is made.
void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (m_Interpolate == 0 || !m_InDynamicScene || m_Actor == nullptr)
    {
        if (m_InterpolationNode != nullptr)
        {
            if (manager != nullptr)
                manager->RemoveInterpolatedBody(*m_InterpolationNode);
            delete m_InterpolationNode;
            m_InterpolationNode = nullptr;
        }
        return;
    }
    if (m_InterpolationNode == nullptr && manager != nullptr)
    {
        m_InterpolationNode = new InterpolationNode;
        m_InterpolationNode->body = this;
        manager->AddInterpolatedBody(*m_InterpolationNode);
    }
}

void Rigidbody::SkipInterpolation()
{
    if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skipThisFrame = 1;
}

// Needs a game object with a Transform, since the pose comes from there. The manager registration
// at the end must follow CreateOrMoveActor, whose release step takes the body out of the manager.
void Rigidbody::Awake(AwakeFromLoadMode mode)
{
    if (GetGameObjectPtr() == nullptr || GetGameObject().QueryComponent<Transform>() == nullptr)
        return;
    CreateOrMoveActor(IsActive());
    if (m_Actor == nullptr)
        return;
    // A fresh actor already took mass, gravity, kinematic state and constraints from its
    // description, and the load path repeats the two dampings only. Otherwise the actor may be
    // older than the fields, so the settings are pushed again.
    if (!(mode & kDidLoadFromDisk))
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        // Works although the field is passed to its own setter: the setter compares with the
        // applied mode, so a value written directly into m_CollisionDetection still gets the
        // shapes rebuilt.
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    else
    {
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
    }
    UpdateInterpolationNode();
    // Has to follow SetIsKinematic, which clears the kinematic target mark that SyncPoseToActor
    // sets.
    if (IsActive())
        SyncPoseToActor();
    if (!Kinematic())
        m_MovedAsKinematicTarget = 0;
    // On activation, colliders in the hierarchy may have shapes made while this body was ignored
    // or had no actor in the dynamic scene. The message has them rebuilt so that they can find it.
    if (mode & kActivateAwakeFromLoad)
        if (Transform* t = GetGameObject().QueryComponent<Transform>())
            t->BroadcastMessageToHierarchy(kForceRecreateCollider, MessageData());
    if (m_InDynamicScene)
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            if (Transform* t = GetGameObject().QueryComponent<Transform>())
                manager->AddBodyToDepthBucket(t->GetHierarchyDepth(), *this);
}

// When the game object is being destroyed the actor stays in its scene, as the destructor releases
// it anyway and a move would only build another. The manager's entry is removed in both cases.
void Rigidbody::MakeInactive(int mode)
{
    if (mode != kDestroyGameObjectDeactivate)
        CreateOrMoveActor(false);
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->RemoveBody(*this);
}

void Rigidbody::OnMessageInterestChanged(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    // Bit 0 wins over bit 1: a mask of 3 gives group 2, a mask of 2 or 6 gives group 1, and a mask
    // of 4 gives group 0.
    m_Actor->setGroup(mask & 1 ? 2 : (mask & 2 ? 1 : 0));
}

void Rigidbody::SyncPoseToActor()
{
    Transform* t = GetGameObject().QueryComponent<Transform>();
    if (m_Actor == nullptr || t == nullptr)
        return;
    Pose pose = ToKit(t->GetPosition(), t->GetRotation());
    m_Actor->setGlobalPose(pose);
    if (Kinematic())
    {
        // The target has to move with the pose. An older target left in place would pull the
        // kinematic body back from where it was just put.
        m_Actor->moveGlobalPose(pose);
        m_MovedAsKinematicTarget = 1;
    }
}

// Bits 1 and 2 of the value, 0x1 and 0x2, stand for position and rotation. Both together, or 0x8,
// write the whole pose; a single one writes that part alone, so the actor keeps its own value for
// the other. Flags of 0x4 or 0x10 alone do nothing.
void Rigidbody::TransformChanged(int flags)
{
    if (m_Actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    bool kinematic = Kinematic();
    // While transform messages are off, an awake dynamic body ignores the change. Kinematic and
    // sleeping bodies still follow their Transform.
    if (manager != nullptr && !manager->GetTransformMessagesEnabled() && !kinematic && !m_Actor->isSleeping())
        return;
    Transform* t = GetGameObject().QueryComponent<Transform>();
    if (t == nullptr)
        return;
    bool whole = (flags & 3) == 3 || (flags & 8);
    bool rotation = !whole && (flags & 2);
    bool position = !whole && !rotation && (flags & 1);
    if (!whole && !rotation && !position)
        return;
    Pose pose = ToKit(t->GetPosition(), t->GetRotation());
    auto teleport = [&] {
        if (whole)
            m_Actor->setGlobalPose(pose);
        else if (rotation)
            m_Actor->setGlobalOrientationQuat(pose.q);
        else
            m_Actor->setGlobalPosition(pose.p);
    };
    if (!kinematic)
    {
        teleport();
        // A dynamic body has jumped, so blending from its former pose would show a slide that
        // never happened.
        SkipInterpolation();
        return;
    }
    // Moved by an animation that drives physics: the target alone.
    if (!(flags & 0x10))
        teleport();
    if (whole)
        m_Actor->moveGlobalPose(pose);
    else if (rotation)
        m_Actor->moveGlobalOrientationQuat(pose.q);
    else
        m_Actor->moveGlobalPosition(pose.p);
    // Tells later readers that the target came from the Transform. SetPosition and MovePosition
    // clear the mark, because their target came from a direct call.
    m_MovedAsKinematicTarget = 1;
}

// Derives centre of mass and inertia from the shapes, unless a caller has set one of them by hand.
// One solid shape is enough to let the kit do the work; without one the body gets its plain mass,
// a centred mass point and unit inertia, so that it can still be simulated.
void Rigidbody::RecomputeMass()
{
    if (!m_AutomaticMassProperties || m_Actor == nullptr)
        return;
    for (Shape* shape : m_Actor->getShapes())
    {
        Collider* c = static_cast<Collider*>(shape->userData);
        // Ray colliders (class 140) never count.
        if ((shape->getFlags() & kShapeTriggerMask) || (c != nullptr && c->ClassID() == 140))
            continue;
        // A density of 0 with a mass means "reach this total": the shapes decide the distribution
        // and m_Mass the sum. SetDensity uses the same call the other way round.
        m_Actor->updateMassFromShapes(0, m_Mass);
        return;
    }
    m_Actor->setMass(m_Mass);
    m_Actor->setCMassOffsetLocalPosition({0, 0, 0});
    m_Actor->setMassSpaceInertiaTensor({1, 1, 1});
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    if (m_Actor == nullptr)
        return;
    // In automatic mode the inertia has to change with the mass. After a manual centre or tensor
    // only the mass is replaced, so the caller's values stay.
    if (m_AutomaticMassProperties)
        RecomputeMass();
    else
        m_Actor->setMass(mass);
}

float Rigidbody::GetMass() const { return m_Actor != nullptr ? m_Actor->getMass() : m_Mass; }

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}
float Rigidbody::GetDrag() const { return m_Actor != nullptr ? m_Actor->getLinearDamping() : m_Drag; }

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}
float Rigidbody::GetAngularDrag() const { return m_Actor != nullptr ? m_Actor->getAngularDamping() : m_AngularDrag; }

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr)
    {
        if (use)
        {
            m_Actor->clearBodyFlag(kBodyDisableGravity);
            // A sleeping body would otherwise hang in place after gravity returns. Turning gravity
            // off needs no wake.
            m_Actor->wakeUp(0.4f);
        }
        else
            m_Actor->raiseBodyFlag(kBodyDisableGravity);
    }
    m_UseGravity = use;
}
bool Rigidbody::GetUseGravity() const
{
    return m_Actor != nullptr ? !m_Actor->readBodyFlag(kBodyDisableGravity) : m_UseGravity;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_Actor != nullptr)
    {
        if (kinematic)
            m_Actor->raiseBodyFlag(kBodyKinematic);
        else
            m_Actor->clearBodyFlag(kBodyKinematic);
    }
    m_IsKinematic = kinematic;
    UpdateInterpolationNode();
    // A target set under the earlier state no longer counts once the kinematic state is written,
    // even if the value is unchanged.
    m_MovedAsKinematicTarget = 0;
}
bool Rigidbody::GetIsKinematic() const { return m_Actor != nullptr ? Kinematic() : m_IsKinematic; }

void Rigidbody::SetConstraints(int constraints)
{
    if (m_Actor != nullptr)
    {
        // Raising flags only adds bits, so the old ones go first. Going from 0x70 to 0x0E without
        // this step would leave 0x7E, with everything frozen.
        m_Actor->clearBodyFlag(kBodyFrozenMask);
        m_Actor->raiseBodyFlag(uint32_t(constraints) & kBodyFrozenMask);
    }
    m_Constraints = constraints & 0x7E;
}
int Rigidbody::GetConstraints() const
{
    if (m_Actor == nullptr)
        return m_Constraints;
    int result = 0;
    for (int bit : {2, 4, 8, 16, 32, 64})
        if (m_Actor->readBodyFlag(uint32_t(bit)))
            result |= bit;
    return result;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // 0x70 holds the three rotation bits, and 0x8F keeps the rest. Constraints of 0x12 become 0x72
    // when frozen and 0x02 when released, so the position bit 0x02 survives both.
    SetConstraints(freeze ? (GetConstraints() | 0x70) : (GetConstraints() & 0x8F));
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // The colliders are collected before the first rebuild, because RecreateShape changes the list
    // of shapes that is being walked.
    std::vector<Collider*> colliders;
    for (Shape* shape : m_Actor->getShapes())
        if (Collider* c = static_cast<Collider*>(shape->userData))
            colliders.push_back(c);
    for (Collider* c : colliders)
        c->RecreateShape();
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode;
    UpdateInterpolationNode();
}

void Rigidbody::SetVelocity(const Vector3f& v)
{
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToKit(v));
}
Vector3f Rigidbody::GetVelocity() const { return m_Actor != nullptr ? FromKit(m_Actor->getLinearVelocity()) : Vector3f::zero; }
void Rigidbody::SetAngularVelocity(const Vector3f& w)
{
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToKit(w));
}
Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getAngularVelocity()) : Vector3f::zero;
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setCMassOffsetLocalPosition(ToKit(centre));
    // From here on RecomputeMass returns at once, so later shape or mass changes do not overwrite
    // the given centre. The inertia setters do the same. Without an actor the call returns earlier
    // and automatic mode stays on.
    m_AutomaticMassProperties = false;
}
Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().p) : Vector3f::zero;
}
Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getMassSpaceInertiaTensor()) : Vector3f::zero;
}
void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setMassSpaceInertiaTensor(ToKit(inertia));
    m_AutomaticMassProperties = false;
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getCMassGlobalPose().p) : Vector3f::zero;
}
Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().q) : Quaternionf::identity;
}
void Rigidbody::SetInertiaTensorRotation(const Quaternionf& q)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setCMassOffsetLocalOrientation(ToKit(q));
    m_AutomaticMassProperties = false;
}
void Rigidbody::SetDensity(float density)
{
    // The kit works out the mass from the shapes' volume. The result stays in the actor and m_Mass
    // keeps its old value, so GetMass reports the new mass while a later RecomputeMass goes back
    // to m_Mass.
    if (m_Actor != nullptr)
        m_Actor->updateMassFromShapes(density, 0);
}

void Rigidbody::SetSolverIterationCount(int count)
{
    // Counts below 1 reach the kit as 0, which it refuses with its message
    // (a negative int must not wrap to a huge count).
    if (m_Actor != nullptr)
        m_Actor->setSolverIterationCount(count < 1 ? 0u : uint32_t(count));
}
int Rigidbody::GetSolverIterationCount() const
{
    return m_Actor != nullptr ? int(m_Actor->getSolverIterationCount()) : 0;
}
void Rigidbody::SetMaxAngularVelocity(float w)
{
    if (m_Actor != nullptr)
        m_Actor->setMaxAngularVelocity(w);
}
float Rigidbody::GetMaxAngularVelocity() const { return m_Actor != nullptr ? m_Actor->getMaxAngularVelocity() : 0; }
void Rigidbody::SetSleepVelocity(float v)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepLinearVelocity(v);
}
float Rigidbody::GetSleepVelocity() const { return m_Actor != nullptr ? m_Actor->getSleepLinearVelocity() : 0; }
void Rigidbody::SetSleepAngularVelocity(float w)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepAngularVelocity(w);
}
float Rigidbody::GetSleepAngularVelocity() const { return m_Actor != nullptr ? m_Actor->getSleepAngularVelocity() : 0; }

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor == nullptr)
        return;
    if (detect)
        m_Actor->clearActorFlag(kActorDisableCollision);
    else
        m_Actor->raiseActorFlag(kActorDisableCollision);
}
bool Rigidbody::GetDetectCollisions() const
{
    // The kit's flag means "disabled", so it is inverted. A body without an actor reports true,
    // the state of an actor on which the flag was never raised.
    return m_Actor == nullptr || !m_Actor->readActorFlag(kActorDisableCollision);
}
void Rigidbody::SetUseConeFriction(bool use)
{
    if (m_Actor == nullptr)
        return;
    if (use)
        m_Actor->clearActorFlag(kActorNoConeFriction);
    else
        m_Actor->raiseActorFlag(kActorNoConeFriction);
}
bool Rigidbody::GetUseConeFriction() const { return m_Actor == nullptr || !m_Actor->readActorFlag(kActorNoConeFriction); }

bool Rigidbody::IsSleeping() const { return m_Actor != nullptr && m_Actor->isSleeping(); }
void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->putToSleep();
}
void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        m_Actor->wakeUp(0.4f);
}

// Reads the simulated pose from the actor, not the one in the Transform.
Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPosition()) : Vector3f::zero;
}
Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalOrientationQuat()) : Quaternionf::identity;
}

void Rigidbody::SetPosition(const Vector3f& p)
{
    if (m_Actor == nullptr)
        return;
    if (Kinematic())
    {
        // Pose and target are both written, so the body arrives at once and the next step does not
        // drag it towards an older target.
        m_Actor->setGlobalPosition(ToKit(p));
        m_Actor->moveGlobalPosition(ToKit(p));
        m_MovedAsKinematicTarget = 0;
        return;
    }
    SkipInterpolation();
    m_Actor->setGlobalPosition(ToKit(p));
}

void Rigidbody::SetRotation(const Quaternionf& q)
{
    if (m_Actor == nullptr)
        return;
    if (Kinematic())
    {
        m_Actor->setGlobalOrientationQuat(ToKit(q));
        m_Actor->moveGlobalOrientationQuat(ToKit(q));
        m_MovedAsKinematicTarget = 0;
        return;
    }
    SkipInterpolation();
    m_Actor->setGlobalOrientationQuat(ToKit(q));
}

// Unlike SetPosition, a kinematic body only gets a target and travels there during the simulation.
// A dynamic body is placed directly, but without SkipInterpolation, so its interpolation stays in
// effect.
void Rigidbody::MovePosition(const Vector3f& p)
{
    if (m_Actor == nullptr)
        return;
    if (Kinematic())
    {
        m_Actor->moveGlobalPosition(ToKit(p));
        m_MovedAsKinematicTarget = 0;
    }
    else
        m_Actor->setGlobalPosition(ToKit(p));
}

void Rigidbody::MoveRotation(const Quaternionf& q)
{
    if (m_Actor == nullptr)
        return;
    if (Kinematic())
    {
        m_Actor->moveGlobalOrientationQuat(ToKit(q));
        m_MovedAsKinematicTarget = 0;
    }
    else
        m_Actor->setGlobalOrientationQuat(ToKit(q));
}

// Kinematic bodies are driven by their targets, so a force on one is dropped here, as in the other
// force and torque methods.
void Rigidbody::AddForce(const Vector3f& f, int mode)
{
    if (m_Actor != nullptr && !Kinematic())
        m_Actor->addForce(ToKit(f), mode, true);
}
void Rigidbody::AddRelativeForce(const Vector3f& f, int mode)
{
    if (m_Actor != nullptr && !Kinematic())
        m_Actor->addLocalForce(ToKit(f), mode, true);
}
void Rigidbody::AddTorque(const Vector3f& t, int mode)
{
    if (m_Actor != nullptr && !Kinematic())
        m_Actor->addTorque(ToKit(t), mode, true);
}
void Rigidbody::AddRelativeTorque(const Vector3f& t, int mode)
{
    if (m_Actor != nullptr && !Kinematic())
        m_Actor->addLocalTorque(ToKit(t), mode, true);
}
void Rigidbody::AddForceAtPosition(const Vector3f& f, const Vector3f& p, int mode)
{
    if (m_Actor != nullptr && !Kinematic())
        m_Actor->addForceAtPos(ToKit(f), ToKit(p), mode, true);
}

static RaycastHit ToRaycastHit(const SweepHit& kitHit, float distance)
{
    RaycastHit hit;
    hit.point = FromKit(kitHit.point);
    hit.normal = FromKit(kitHit.normal);
    hit.faceID = kitHit.faceID;
    // The kit reports the hit as a fraction of the sweep. With a distance of 20 and a fraction of
    // 0.25 the hit lies at 5, provided the direction had unit length.
    hit.distance = kitHit.t * distance;
    hit.barycentric = Vector2f(0, 0);
    hit.collider = kitHit.hitShape != nullptr ? static_cast<Collider*>(kitHit.hitShape->userData) : nullptr;
    return hit;
}

bool Rigidbody::SweepTest(const Vector3f& direction, float distance, RaycastHit& hit)
{
    if (m_Actor == nullptr)
        return false;
    // Infinity times a zero component of the direction would be NaN, so an endless sweep becomes a
    // very long finite one. On a miss, hit is left untouched.
    if (std::isinf(distance))
        distance = 1000000.0f;
    SweepHit kitHit;
    if (m_Actor->linearSweep(ToKit(direction * distance), kSweepStatics | kSweepDynamics, 1, &kitHit) == 0)
        return false;
    hit = ToRaycastHit(kitHit, distance);
    return true;
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float distance)
{
    static std::vector<RaycastHit> results;
    // Cleared before the actor test, so a body without an actor returns an empty list and not the
    // hits of an earlier call. The vector is shared between bodies, so callers must copy what they
    // want to keep.
    results.clear();
    if (m_Actor == nullptr)
        return results;
    if (std::isinf(distance))
        distance = 1000000.0f;
    constexpr uint32_t kMaxHits = 128;
    SweepHit kitHits[kMaxHits];
    uint32_t count = m_Actor->linearSweep(ToKit(direction * distance), kSweepStatics | kSweepDynamics | kSweepAllHits,
                                          kMaxHits, kitHits);
    for (uint32_t i = 0; i < count; ++i)
        results.push_back(ToRaycastHit(kitHits[i], distance));
    return results;
}

Vector3f Rigidbody::ClosestPointOnBounds(const Vector3f& point, float* sqrDistance) const
{
    Vector3f best = GetWorldCenterOfMass();
    float bestSqr = SqrMagnitude(best - point);
    if (m_Actor != nullptr && !m_Actor->getShapes().empty())
    {
        // Drops the centre-of-mass distance, which serves only bodies without shapes; otherwise a
        // near centre could beat the real bounds. For a box from 0 to 1, the point (3, 0.5, 0.5)
        // gives (1, 0.5, 0.5) and a squared distance of 4. A point inside a box is its own nearest
        // point, at 0.
        bestSqr = INFINITY;
        for (const Shape* shape : m_Actor->getShapes())
        {
            Bounds bounds = shape->getWorldBounds();
            Vector3f closest(std::clamp(point.x, bounds.min.x, bounds.max.x),
                             std::clamp(point.y, bounds.min.y, bounds.max.y),
                             std::clamp(point.z, bounds.min.z, bounds.max.z));
            float sqr = SqrMagnitude(closest - point);
            if (sqr < bestSqr)
            {
                bestSqr = sqr;
                best = closest;
            }
        }
    }
    if (sqrDistance != nullptr)
        *sqrDistance = bestSqr;
    return best;
}

// Strength comes from the distance to the real centre, direction from a centre lowered by
// upwardsModifier, which lifts the body more. With force 500, radius 10 and the bounds 4 away, the
// falloff is 0.6 and the push 300. At the radius and beyond it is 0.
void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    if (m_Actor == nullptr || Kinematic())
        return;
    const float e = 1e-5f;
    Vector3f lowered(position.x, position.y - upwardsModifier, position.z);
    float sqrDistance = 0;
    Vector3f p = ClosestPointOnBounds(position, &sqrDistance);
    // Moves the point of attack to suit the lowered centre. The squared distance is not passed, so
    // the falloff still uses the real one.
    if (upwardsModifier != 0)
        p = ClosestPointOnBounds(lowered);
    float falloff = radius > e ? 1 - std::clamp(std::sqrt(sqrDistance) / radius, 0.0f, 1.0f) : 1;
    Vector3f direction = p - lowered;
    float length = Magnitude(direction);
    // If the centre lies within the bounds there is no direction to normalise, and dividing would
    // give NaN; the body is pushed straight up instead.
    direction = length > e ? direction / length : Vector3f::yAxis;
    AddForceAtPosition(direction * (force * falloff), p, mode);
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getPointVelocity(ToKit(worldPoint))) : Vector3f::zero;
}
Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getLocalPointVelocity(ToKit(localPoint))) : Vector3f::zero;
}
