/*
 * Keeps one kit shape in step with a component's transform, layer, material and trigger flag.
 * FinishCreateShape turns a filled descriptor into a shape, either on the actor of the nearest
 * active Rigidbody or on an actor made for this shape alone; which of the two it is decides how
 * the shape is posed and how DestroyShape frees it. The messages registered in InitializeClass
 * bring in later changes. m_Shape is null while there is no shape, so the methods that use it test
 * it or rely on a caller that did.
 */
#include "Runtime/Dynamics/Collider.h"

#include <cmath>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Dynamics/KitConversions.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace physkit = nivex::physkit;
using physkit::Actor; using physkit::Pose; using physkit::Shape; using physkit::Scene; using physkit::Sdk; using physkit::ShapeDesc; using physkit::ActorDesc; using physkit::BodyDesc; using physkit::SweepHit; using physkit::CCDSkeleton; using physkit::Material; using physkit::MaterialDesc; using physkit::SimpleTriangleMesh; using physkit::Bounds; using physkit::SceneDesc; using physkit::SdkDesc; using physkit::ContactPair; using physkit::ContactPoint; using physkit::OutputStream; using physkit::Allocator; using physkit::TriggerReport; using physkit::ContactReport;
using namespace physkit::consts;

IMPLEMENT_ABSTRACT_OBJECT_CLASS_WITH_CALLBACKS(Collider, &Collider::InitializeClass, nullptr)

namespace
{
void OnLayersChangedMessage(Object* receiver, int, const MessageData&)
{
    Collider* c = static_cast<Collider*>(receiver);
    if (c->GetShape() != nullptr)
        c->GetShape()->setGroup(uint16_t(c->GetGameObject().GetLayer()));
}
void OnForceRecreateMessage(Object* receiver, int, const MessageData&)
{
    static_cast<Collider*>(receiver)->CreateShape(nullptr);
}
bool FinitePose(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            if (!std::isfinite(m.Get(row, col)))
                return false;
    return std::isfinite(m.Get(3, 3));
}
} // namespace

void Collider::OnTransformChangedMessage(Object* receiver, int, const MessageData& data)
{
    // The physics manager switches this off for every collider class while
    // it writes simulated poses back.
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}

// Places the shape again after a change: relative to the body if it hangs on one, else through
// UpdateShapePose. If no valid pose can be computed, the shape keeps its old one. Returns the
// body, or null.
Rigidbody* Collider::PoseShapeOnActor()
{
    Rigidbody* body = GetAttachedRigidbody();
    if (body != nullptr)
    {
        Pose pose;
        if (ComputeShapePose(GetOwnTransform(), *body->GetGameObject().QueryComponent<Transform>(), pose))
            m_Shape->setLocalPose(pose);
    }
    else
        UpdateShapePose();
    return body;
}

void Collider::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &OnTransformChangedMessage, 100000);
    GameObject::AddMessageCallback(kClassID, kLayersChanged, &OnLayersChangedMessage, 0);
    GameObject::AddMessageCallback(kClassID, kForceRecreateCollider, &OnForceRecreateMessage, 0);
}

Collider::Collider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_Shape(nullptr), m_IsTrigger(false)
{
}

Collider::~Collider() { DestroyShape(); }

template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Material, "m_Material", 0x800);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0x800);
}

IMPLEMENT_OBJECT_SERIALIZE(Collider)

Transform& Collider::GetOwnTransform() { return *GetGameObject().QueryComponent<Transform>(); }

bool Collider::CanHaveShape()
{
    return GetGameObjectPtr() != nullptr && GetGameObject().QueryComponent<Transform>() != nullptr &&
           GetDynamicsScene() != nullptr;
}

void Collider::Awake(AwakeFromLoadMode)
{
    if (!IsActive())
    {
        DestroyShape();
        return;
    }
    if (m_Shape != nullptr)
    {
        // The fields may have been loaded anew since the shape was made, so both setters run with
        // the current values just to pass them to the kit.
        SetMaterial(GetMaterial());
        SetIsTrigger(m_IsTrigger);
    }
    EnsureShape();
}

void Collider::MakeInactive(int) { DestroyShape(); }

void Collider::OnMessageInterestChanged(uint32_t mask)
{
    if (m_Shape == nullptr || m_Shape->getActor().isDynamic())
        return;
    // Bit 1 of the mask wins over bit 2: a mask of 3 or 1 gives group 2, a mask of 2 gives group
    // 1, and neither bit gives 0. A dynamic actor is left alone above, as it belongs to a
    // Rigidbody and may carry other colliders' shapes.
    m_Shape->getActor().setGroup(mask & 1 ? 2 : (mask & 2 ? 1 : 0));
}

AABB Collider::WorldBounds()
{
    if (GetGameObjectPtr() == nullptr || GetGameObject().QueryComponent<Transform>() == nullptr)
        return AABB(Vector3f::zero, Vector3f::zero);
    // Without a shape the box has no size and sits at the transform's position.
    if (m_Shape == nullptr)
        return AABB(GetOwnTransform().GetPosition(), Vector3f::zero);
    Bounds b = m_Shape->getWorldBounds();
    Vector3f mn = FromKit(b.min), mx = FromKit(b.max);
    // Turns corners into centre and half size: (0, 0, 0) and (2, 4, 2) give centre (1, 2, 1) and
    // extent (1, 2, 1).
    return AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f);
}

void Collider::DestroyShape()
{
    if (m_Shape == nullptr)
        return;
    // Both are read while the shape still exists; the skeleton itself is released only after the
    // shape that used it.
    CCDSkeleton* skeleton = m_Shape->getCCDSkeleton();
    Actor& actor = m_Shape->getActor();
    // A dynamic actor is the Rigidbody's and stays, losing just this shape. Any other actor was
    // made for this shape alone and goes with it.
    if (actor.isDynamic())
        actor.releaseShape(*m_Shape);
    else
        actor.getScene().releaseActor(actor);
    if (skeleton != nullptr && GetPhysicsSDK() != nullptr)
        GetPhysicsSDK()->releaseCCDSkeleton(*skeleton);
    m_Shape = nullptr;
}

void Collider::RecreateShape()
{
    if (m_Shape == nullptr)
        return;
    DestroyShape();
    CreateShape(nullptr);
}

void Collider::TransformChanged(int flags)
{
    if (m_Shape != nullptr && (flags & 0x20))
        RecreateShape();
}

// Looks on the object itself first, then up through the parents, and passes over inactive bodies
// and the one to ignore. With an inactive body on the parent and an active one on the grandparent,
// the grandparent's is returned.
Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignore)
{
    Rigidbody* own = GetGameObject().QueryComponent<Rigidbody>();
    if (own != nullptr && own->IsActive() && own != ignore)
        return own;
    for (Transform* t = GetOwnTransform().GetParent(); t != nullptr; t = t->GetParent())
    {
        Rigidbody* body = t->GetGameObject().QueryComponent<Rigidbody>();
        if (body != nullptr && body->IsActive() && body != ignore)
            return body;
    }
    return nullptr;
}

// Answers the body the shape hangs on now, which can differ from what FindAttachedRigidbody would
// find. An actor made for a single shape gets no userData in FinishCreateShape.
Rigidbody* Collider::GetAttachedRigidbody() const
{
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->getActor().userData) : nullptr;
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    bool hitTriggers = manager == nullptr || manager->GetRaycastsHitTriggers();
    m_Shape->setFlag(kShapeTriggerMask, trigger);
    // Rays pass through a trigger only if the manager says so; a solid collider is never excluded
    // here, and without a manager triggers are hit too.
    m_Shape->setFlag(kShapeDisableRaycasting, trigger && !hitTriggers);
    RecomputeBodyMass();
}

void Collider::SetMaterial(PhysicMaterial* material)
{
    m_Material = material;
    if (m_Shape != nullptr)
        m_Shape->setMaterial(uint16_t(GetMaterialIndex()));
}

PhysicMaterial* Collider::GetMaterial() const { return m_Material; }

// A missing material or an index below 1 gives 0. This also keeps a negative index from the
// callers' uint16_t cast, where -1 would become 65535.
int Collider::GetMaterialIndex() const
{
    PhysicMaterial* material = m_Material;
    return material != nullptr && material->GetMaterialIndex() > 0 ? material->GetMaterialIndex() : 0;
}

void Collider::RecomputeBodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->RecomputeMass();
}

bool Collider::GetLocalBoundsOfGameObject(AABB& bounds)
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && GetLocalAABBOfGameObject(*gameObject, bounds);
}

Shape* Collider::EnsureShape()
{
    if (m_Shape == nullptr && IsActive() && CanHaveShape())
        CreateShape(nullptr);
    return m_Shape;
}

bool Collider::Raycast(const Ray& ray, float distance, RaycastHit& hit)
{
    if (m_Shape == nullptr)
        return false;
    nivex::physkit::RaycastHit kitHit;
    // An endless ray is given the largest finite float, so the kit's test gets a finite length.
    float length = std::isinf(distance) && distance > 0 ? 3.4028235e38f : distance;
    if (!m_Shape->raycast(ToKit(ray.origin), ToKit(ray.direction), length, kitHit))
        return false;
    hit.point = FromKit(kitHit.worldImpact);
    hit.normal = FromKit(kitHit.worldNormal);
    hit.faceID = kitHit.faceID;
    hit.distance = kitHit.distance;
    hit.barycentric = Vector2f(kitHit.u, kitHit.v);
    hit.collider = this;
    return true;
}

// Computes the shape's pose in the body's space; local is the shape's centre in the collider's own
// space and extra a rotation added to the transform's. For an unrotated body at (10, 0, 0) and an
// unrotated collider at (12, 0, 0) with unit scale and local (0, 1, 0), the result is at (2, 1,
// 0).
bool Collider::ComputeShapePoseAt(Transform& own, Transform& body, const Vector3f& local, const Quaternionf& extra,
                                  Pose& out)
{
    // On the body's own object with no offset only extra remains, so the matrix work and its
    // rounding are skipped.
    if (&own == &body && local.x == 0 && local.y == 0 && local.z == 0)
    {
        out = ToKit(Vector3f::zero, extra);
        return true;
    }
    Matrix4x4f world;
    world.MakeRotationTranslation(own.TransformPoint(local), own.GetRotation() * extra);
    // Unscaled because a pose holds only position and rotation; the collider's own scale has
    // already entered through TransformPoint.
    Matrix4x4f toBody = body.GetUnscaledWorldToLocalMatrix();
    Matrix4x4f relative;
    MultiplyMatrices4x4(&toBody, &world, &relative);
    // On failure out is left untouched, and FinishCreateShape then creates no shape.
    if (!FinitePose(relative))
    {
        ErrorStringObject("Invalid parameter because it was infinity or nan.", GetInstanceID());
        return false;
    }
    out = ToKit(relative.GetTranslation(), QuaternionFromRotationMatrix(Matrix3x3f::FromMatrix4x4f(relative)));
    return true;
}

void Collider::SetShapeGlobalPoseAt(const Vector3f& local, const Quaternionf& extra)
{
    Transform& t = GetOwnTransform();
    Vector3f position = t.TransformPoint(local);
    Quaternionf rotation = t.GetRotation() * extra;
    Pose pose = ToKit(position, rotation);
    // Tested before the kit sees the pose: on a bad position the actor stays where it was.
    if (!(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z)))
    {
        ErrorStringObject("Invalid parameter because it was infinity or nan.", GetInstanceID());
        return;
    }
    m_Shape->getActor().setGlobalPose(pose);
}

// Completes a descriptor and creates the shape from it. Every early return leaves m_Shape as it
// was, so a caller learns of a failure only by testing m_Shape.
void Collider::FinishCreateShape(ShapeDesc& desc, bool setMaterial, Rigidbody* ignore)
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    if (m_IsTrigger)
    {
        desc.shapeFlags |= kShapeTriggerMask;
        if (manager != nullptr && !manager->GetRaycastsHitTriggers())
            desc.shapeFlags |= kShapeDisableRaycasting;
    }
    Rigidbody* body = FindAttachedRigidbody(ignore);
    desc.userData = this;
    if (setMaterial)
        desc.materialIndex = uint16_t(GetMaterialIndex());
    desc.group = uint16_t(GetGameObject().GetLayer() & 31);
    // Comes before any actor is touched, so illegal parameters do not make the body create an
    // actor for nothing.
    if (!IsValidShapeDesc(desc))
    {
        ErrorStringObject("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.",
                          GetInstanceID());
        return;
    }
    if (body != nullptr)
    {
        // The body may have no actor yet, and the shape needs one to be added to.
        body->CreateOrMoveActor(true);
        if (body->GetActor() == nullptr)
        {
            ErrorString("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?");
            return;
        }
        Transform& bodyTransform = *body->GetGameObject().QueryComponent<Transform>();
        if (!ComputeShapePose(GetOwnTransform(), bodyTransform, desc.localPose))
            return;
        m_Shape = body->GetActor()->createShape(desc);
        if (m_Shape != nullptr && !m_IsTrigger && ClassID() != 140)
            body->RecomputeMass();
        return;
    }
    ActorDesc actor;
    actor.shapes.push_back(desc);
    Transform& t = GetOwnTransform();
    actor.globalPose = ToKit(t.GetPosition(), t.GetRotation());
    Actor* created = scene->createActor(actor);
    if (created == nullptr)
    {
        ErrorString("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?");
        return;
    }
    // The descriptor held just this shape, so it is the first. m_Shape must be set before the two
    // calls below, which work on it.
    m_Shape = created->getShapes()[0];
    UpdateShapePose();
    GameObject& go = GetGameObject();
    uint32_t mask = go.GetSupportedMessages();
    // The object's mask may not have been worked out yet. It is needed now because the new actor
    // gets its group from it.
    if (mask == GameObject::kSupportedMessagesNotComputed)
        mask = go.CollectSupportedMessages();
    OnMessageInterestChanged(mask);
}
