/*
 * Moves a capsule for scripts through a kit controller that CreateShape gets from one process-wide
 * manager; until that manager exists no controller is made and Move returns 0. Move runs the kit's
 * move, which fills one shared hit report, delivers the hits as messages, then updates the
 * velocity and the transform. SimpleMove adds gravity and goes through Move. UpdateControllerPoses
 * later writes the kit's filtered positions to the transforms. Components holding a controller are
 * linked in one list, which the pose update and the cleanup walk.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/CollisionConversion.h"
#include "Runtime/Dynamics/KitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace physkit = nivex::physkit;
using namespace physkit::consts;

IMPLEMENT_OBJECT_CLASS(CharacterController)

namespace
{
const float kDegToRad = 3.14159265358979323846f / 180.0f;

class ControllerManagerAllocator : public physkit::Allocator
{
public:
    void* malloc(size_t size) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

// Collects the hits of one move for the object's scripts; shared by every
// controller and emptied after each move.
class ControllerHitReport : public physkit::ControllerHitReport
{
public:
    // Called while the kit's move runs, so it only stores a record; Move sends the messages once
    // the kit has returned. An object without a receiver for the message stores nothing, which
    // also spares Move the whole delivery.
    int onShapeHit(const physkit::ControllerShapeHit& hit) override
    {
        auto* component = static_cast<CharacterController*>(hit.controller->userData);
        if (component == nullptr || component->GetGameObjectPtr() == nullptr ||
            !component->GetGameObject().HasMessageReceiver(kControllerColliderHit))
            return 0;
        ControllerHitRecord record;
        // The shape's userData is the owning collider, as set when the shape was created; a hit
        // without a shape gives a record with a null collider.
        record.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
        record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
        record.normal = FromKit(hit.worldNormal);
        record.moveDirection = FromKit(hit.dir);
        record.moveLength = hit.length;
        records.push_back(record);
        return 0;
    }
    int onControllerHit(physkit::Controller&, physkit::Controller&) override { return 0; }
    std::vector<ControllerHitRecord> records;
};

// Keeps the allocator beside the manager created with it: the manager is released first and this
// state deleted after, so the allocator outlives every use the manager makes of it.
struct ControllerManagerState
{
    ControllerManagerAllocator allocator;
    physkit::ControllerManager* manager = nullptr;
};
ControllerManagerState* gControllerManager = nullptr;
ControllerHitReport gControllerHitReport;
} // namespace

IntrusiveList& CharacterController::Controllers()
{
    static IntrusiveList list;
    return list;
}

void CharacterController::InitializeControllerManager()
{
    if (gControllerManager != nullptr)
        return;
    gControllerManager = new ControllerManagerState();
    gControllerManager->manager = physkit::CreateControllerManager(&gControllerManager->allocator);
}

void CharacterController::CleanupControllerManager()
{
    if (gControllerManager == nullptr)
        return;
    // The manager releases every kit controller it still holds: components forget theirs.
    IntrusiveList& list = Controllers();
    // Each pass unlinks the first node, so the loop ends with an empty list. With the pointers
    // cleared, a later DestroyShape returns at once and does not release a controller that went
    // with the manager.
    while (IntrusiveListNode* node = list.GetFirst())
    {
        CharacterController* c = static_cast<ListNode*>(node)->owner;
        node->RemoveFromList();
        c->m_Controller = nullptr;
        c->m_Shape = nullptr;
    }
    physkit::ReleaseControllerManager(gControllerManager->manager);
    delete gControllerManager;
    gControllerManager = nullptr;
}

physkit::ControllerManager* CharacterController::GetControllerManager()
{
    return gControllerManager != nullptr ? gControllerManager->manager : nullptr;
}

void CharacterController::UpdateControllerPoses()
{
    if (gControllerManager == nullptr)
        return;
    MessageHandler& handler = GetMessageHandler();
    // Off while positions are written: TransformChanged would otherwise push the filtered position
    // back into the kit controller and clear the fall speed.
    handler.SetMessageCallback(kClassID, kTransformChanged.GetMessageID(), false);
    gControllerManager->manager->updateControllers();
    IntrusiveList& list = Controllers();
    for (IntrusiveListNode* node = list.GetFirst(); node != nullptr && node != list.end().GetNode();
         node = node->GetNext())
    {
        CharacterController* c = static_cast<ListNode*>(node)->owner;
        if (c->m_Controller == nullptr)
            continue;
        Transform& t = c->GetOwnTransform();
        physkit::DVec3 f = c->m_Controller->getFilteredPosition();
        // The kit positions the capsule's centre, the transform its own origin. With m_Center (0,
        // 1, 0), no rotation and unit scale, a filtered position of (5, 3, 0) puts the transform
        // at (5, 2, 0).
        Vector3f offset = c->WorldCentre() - t.GetPosition();
        t.SetPosition(Vector3f(float(f.x), float(f.y), float(f.z)) - offset);
    }
    handler.SetMessageCallback(kClassID, kTransformChanged.GetMessageID(), true);
}

CharacterController::CharacterController(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode)
    , m_Controller(nullptr)
    , m_DetectCollisions(true)
    , m_VerticalSpeed(0)
    , m_LastCollisionFlags(0)
    , m_ControllerNode(this)
{
}

CharacterController::~CharacterController()
{
    // Must be called here: from the base destructor the call reaches Collider's own version, which
    // knows nothing of the kit controller. That later call finds m_Shape null and does nothing.
    DestroyShape();
    m_ControllerNode.RemoveFromList();
}

template <class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Goes straight to Component, so Collider's material and trigger flag are not part of this
    // class's data.
    TransferBaseClassFields<Component>(*this, transfer);
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 0x800);
    transfer.Transfer(m_StepOffset, "m_StepOffset", 0x800);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", 0x800);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

void CharacterController::Reset()
{
    Collider::Reset();
    m_MinMoveDistance = 0;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45;
    m_StepOffset = 0.3f;
    m_Height = 2;
    m_Radius = 0.3f;
    m_Center = Vector3f::zero;
}

void CharacterController::ContextReset()
{
    // Sized to reach the box's sides and top from the transform's origin;
    // the centre is left where it is.
    AABB bounds;
    if (GetLocalBoundsOfGameObject(bounds))
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        // Bounds centred at (0, 1, 0) with extent (0.5, 1, 0.4) give a radius of max(0.5, 0.4) =
        // 0.5 and a height of 2 * (1 + 1) = 4.
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2 * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2);
}

void CharacterController::Awake(AwakeFromLoadMode mode)
{
    // Done before the base Awake, which then finds m_Shape set and only applies the material and
    // trigger flag to it. An inactive component skips this, and the base destroys any controller
    // it had.
    if (IsActive())
        CreateShape(nullptr);
    Collider::Awake(mode);
}

void CharacterController::GetGlobalExtents(float& radius, float& height)
{
    CapsuleKitExtents(m_Radius, m_Height, GetOwnTransform().GetLossyScale(), radius, height);
}

Vector3f CharacterController::WorldCentre() { return GetOwnTransform().TransformPoint(m_Center); }

// Builds the controller from the current fields, replacing one that exists, so SetSlopeLimit and
// SetCenter call it to apply their value. Run-time state such as the vertical speed is kept.
void CharacterController::CreateShape(Rigidbody*)
{
    if (!CanHaveShape() || gControllerManager == nullptr)
        return;
    physkit::CapsuleControllerDesc desc;
    Vector3f p = WorldCentre();
    desc.position = {p.x, p.y, p.z};
    // The kit takes the limit as a cosine: 45 degrees gives about 0.707. Beyond 90 degrees the
    // cosine turns negative and 0 is used.
    desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit * kDegToRad));
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &gControllerHitReport;
    desc.interactionFlag = 2;
    desc.userData = this;
    GetGlobalExtents(desc.radius, desc.height);
    if (m_Controller != nullptr)
    {
        gControllerManager->manager->releaseController(*m_Controller);
        m_Controller = nullptr;
        m_Shape = nullptr;
    }
    m_Controller = gControllerManager->manager->createController(GetDynamicsScene(), desc);
    if (m_Controller == nullptr)
    {
        // Both pointers are null here, so the node must leave the list too: only components with a
        // controller stay linked.
        m_ControllerNode.RemoveFromList();
        return;
    }
    m_Shape = m_Controller->getActor()->getShapes()[0];
    m_Shape->userData = this;
    m_Shape->setGroup(uint16_t(GetGameObject().GetLayer() & 31));
    m_Controller->setCollision(m_DetectCollisions);
    // On a rebuild the node is still linked from the last time, so it is taken out before it is
    // appended.
    m_ControllerNode.RemoveFromList();
    Controllers().PushBack(m_ControllerNode);
}

// Releases through the manager, not through the scene as Collider's version does, because the
// manager made the controller and its actor.
void CharacterController::DestroyShape()
{
    if (m_Controller == nullptr)
        return;
    if (gControllerManager != nullptr)
        gControllerManager->manager->releaseController(*m_Controller);
    m_Controller = nullptr;
    m_ControllerNode.RemoveFromList();
    // The shape belonged to the kit controller's actor and went with it.
    m_Shape = nullptr;
}

void CharacterController::UpdateShapeSize()
{
    if (m_Controller == nullptr)
        return;
    float radius, height;
    // Both extents are set even if one field changed: the kit height runs between the cap centres,
    // so it depends on the radius too.
    GetGlobalExtents(radius, height);
    m_Controller->setRadius(radius);
    m_Controller->setHeight(height);
}

void CharacterController::TransformChanged(int flags)
{
    // On flag 0x20 the base rebuilds the shape through the virtual DestroyShape and CreateShape,
    // so m_Controller may be a new one, or null, when the next line tests it.
    Collider::TransformChanged(flags);
    if (m_Controller == nullptr)
        return;
    if (flags & 8)
        UpdateShapeSize();
    if (flags & 1)
    {
        Vector3f p = WorldCentre();
        m_Controller->setPosition({p.x, p.y, p.z});
        // A position set from outside ends the fall: SimpleMove gathers speed from 0 again.
        m_VerticalSpeed = 0;
    }
}

int CharacterController::Move(const Vector3f& motion)
{
    if (m_Controller == nullptr)
        return 0;
    // Taken before the move; the velocity below comes from the distance really covered, not from
    // the motion asked for.
    physkit::DVec3 old = m_Controller->getPosition();
    m_Controller->reportSceneChanged();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    int layer = GetGameObject().GetLayer() & 31;
    // The matrix row of this object's layer goes to the kit as the groups to collide with; without
    // a physics manager all 32 bits are set.
    uint32_t groups = manager != nullptr ? manager->GetLayerCollisionMatrix()[size_t(layer)] : 0xFFFFFFFFu;
    uint32_t flags = 0;
    m_Controller->move(ToKit(motion), groups, m_MinMoveDistance, flags, 1.0f);

    // The records leave the shared array before delivery: a handler may move
    // another controller (filling it again) or free this one.
    std::vector<ControllerHitRecord> records;
    records.swap(gControllerHitReport.records);
    if (!records.empty())
    {
        const int selfID = GetInstanceID();
        // The earlier setting is put back afterwards, not simply cleared, because this Move may
        // itself run inside the handler of another controller's Move.
        bool wasForbidden = IsImmediateDestroyForbidden();
        SetImmediateDestroyForbidden(true);
        for (const ControllerHitRecord& record : records)
        {
            // An earlier handler may have destroyed this object. The lookup uses the ID saved
            // before the first message, and members are read only once it has returned this
            // object.
            if (dynamic_pptr_cast<CharacterController>(InstanceIDToObjectIfLoaded(selfID)) != this ||
                GetGameObjectPtr() == nullptr)
                break;
            MonoObject* hit = CreateControllerColliderHit(*this, record);
            GetGameObject().SendMessage(kControllerColliderHit,
                                        MessageData(MessageIdentifier::kControllerHitParameter, intptr_t(hit)));
        }
        SetImmediateDestroyForbidden(wasForbidden);
        records.clear();
        if (gControllerHitReport.records.empty())
            gControllerHitReport.records.swap(records);  // keep the capacity for the next move
        // A handler may have removed the controller, whose position is read below. The last flags
        // and the velocity then keep their values from the move before.
        if (m_Controller == nullptr)
            return int(flags);
    }

    m_LastCollisionFlags = flags;
    // Landing stops the fall, while an upward speed is kept.
    if ((flags & 4) && m_VerticalSpeed < 0)
        m_VerticalSpeed = 0;
    physkit::DVec3 now = m_Controller->getPosition();
    TimeManager* time = TimeManagerInstanceIfExists();
    float inverseDt = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    // A step of 0.1 in a frame of 0.02 seconds gives 0.1 * 50 = 5 units a second. Without a time
    // manager the velocity is zero.
    m_Velocity = Vector3f(float(now.x - old.x), float(now.y - old.y), float(now.z - old.z)) * inverseDt;
    Transform& t = GetOwnTransform();
    Vector3f offset = WorldCentre() - t.GetPosition();
    // With a notification, TransformChanged would set the controller's position again and clear
    // m_VerticalSpeed after each move.
    t.SetPositionWithoutNotification(Vector3f(float(now.x), float(now.y), float(now.z)) - offset);
    return int(flags);
}

// Takes a speed in units per second and ignores its y, since gravity supplies the vertical part.
// Answers whether the capsule is on the ground after the move.
bool CharacterController::SimpleMove(const Vector3f& speed)
{
    TimeManager* time = TimeManagerInstanceIfExists();
    float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    float g = manager != nullptr ? manager->GetGravity().y : -9.81f;
    // Gathers from call to call: with gravity -9.81 and a frame of 0.02 seconds each call adds
    // -0.1962.
    m_VerticalSpeed += g * dt;
    Vector3f motion;
    // These are the flags of the previous Move. In the air the horizontal speed last used on the
    // ground is kept, so the argument has no effect until landing.
    if (m_LastCollisionFlags & 4)
    {
        motion = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_LastGroundedVelocity = motion;
    }
    else
        motion = Vector3f(m_LastGroundedVelocity.x, m_VerticalSpeed, m_LastGroundedVelocity.z);
    Move(motion * dt);
    return (m_LastCollisionFlags & 4) != 0;
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    UpdateShapeSize();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    UpdateShapeSize();
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    // The slope limit is passed on only in the creation descriptor, hence a rebuild. Without a
    // controller the value waits for the next CreateShape.
    if (m_Controller != nullptr)
        CreateShape(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    if (m_Controller != nullptr)
        m_Controller->setStepOffset(offset);
}

void CharacterController::SetCenter(const Vector3f& centre)
{
    m_Center = centre;
    if (m_Controller != nullptr)
        CreateShape(nullptr);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Stored even without a controller; CreateShape applies it to each new one.
    m_DetectCollisions = detect;
    if (m_Controller != nullptr)
        m_Controller->setCollision(detect);
}
