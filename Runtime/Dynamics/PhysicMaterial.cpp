/*
 * Holds friction and bounce settings as serialized fields and mirrors them into a kit material in
 * the dynamic scene, found by m_MaterialIndex. Awake creates that kit material on first use, and
 * PushDescription copies the fields into it, both there and after each setter. An index of -1
 * means no kit material exists yet, so changes stay in the fields until Awake runs. RefreshDefault
 * covers the case where this material also serves as the physics manager's default.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include <algorithm>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace physkit = nivex::physkit;
using physkit::Actor; using physkit::Pose; using physkit::Shape; using physkit::Scene; using physkit::Sdk; using physkit::ShapeDesc; using physkit::ActorDesc; using physkit::BodyDesc; using physkit::SweepHit; using physkit::CCDSkeleton; using physkit::Material; using physkit::MaterialDesc; using physkit::SimpleTriangleMesh; using physkit::Bounds; using physkit::SceneDesc; using physkit::SdkDesc; using physkit::ContactPair; using physkit::ContactPoint; using physkit::OutputStream; using physkit::Allocator; using physkit::TriggerReport; using physkit::ContactReport;
using namespace physkit::consts;

IMPLEMENT_OBJECT_CLASS(PhysicMaterial)

PhysicMaterial::PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

PhysicMaterial::~PhysicMaterial()
{
    // Index 0 is the scene's default material and must not be released from here. Without a scene
    // there is nothing to release.
    if (m_MaterialIndex > 0 && GetDynamicsScene() != nullptr)
        GetDynamicsScene()->releaseMaterial(uint16_t(m_MaterialIndex));
}

template <class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(dynamicFriction, "dynamicFriction", 0x800);
    transfer.Transfer(staticFriction, "staticFriction", 0x800);
    transfer.Transfer(bounciness, "bounciness", 0x800);
    transfer.Transfer(frictionCombine, "frictionCombine");
    transfer.Transfer(bounceCombine, "bounceCombine");
    transfer.Transfer(frictionDirection2, "frictionDirection2");
    transfer.Transfer(dynamicFriction2, "dynamicFriction2");
    transfer.Transfer(staticFriction2, "staticFriction2");
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

void PhysicMaterial::Reset()
{
    // Only the fields change here; the kit material keeps its old values until the next push.
    frictionDirection2 = Vector3f::zero;
    frictionCombine = bounceCombine = 0;
    dynamicFriction = staticFriction = 0.4f;
    bounciness = dynamicFriction2 = staticFriction2 = 0;
}

void PhysicMaterial::PushDescription()
{
    Scene* scene = GetDynamicsScene();
    // The index is tested before the cast, since -1 would turn into 65535 as a uint16_t.
    if (scene == nullptr || m_MaterialIndex < 0)
        return;
    Material* m = scene->getMaterialFromIndex(uint16_t(m_MaterialIndex));
    if (m == nullptr)
        return;
    m->desc.dynamicFriction = dynamicFriction;
    m->desc.staticFriction = staticFriction;
    m->desc.restitution = bounciness;
    m->desc.dynamicFrictionV = dynamicFriction2;
    m->desc.staticFrictionV = staticFriction2;
    m->desc.frictionCombineMode = frictionCombine;
    m->desc.restitutionCombineMode = bounceCombine;
    // A direction shorter than 0.1 counts as none and gives the same friction in all directions.
    // Longer ones are normalized: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    if (Magnitude(frictionDirection2) < 0.1f)
    {
        m->desc.dirOfAnisotropy = {0, 0, 0};
        // Only the anisotropic bit is touched, so other flags on the kit material survive.
        m->desc.flags &= ~kMaterialAnisotropic;
    }
    else
    {
        Vector3f n = frictionDirection2 / Magnitude(frictionDirection2);
        m->desc.dirOfAnisotropy = {n.x, n.y, n.z};
        m->desc.flags |= kMaterialAnisotropic;
    }
}

void PhysicMaterial::RefreshDefault()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // Other materials leave the manager alone. The manager may also not exist, in which case
    // nothing happens.
    if (manager != nullptr && manager->GetCachedDefaultMaterial() == this)
        manager->SetupDefaultMaterial();
}

void PhysicMaterial::Awake(AwakeFromLoadMode)
{
    Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    // Runs once per kit material: later calls reuse the index, and DropKitMaterial resets it so
    // that a new scene gets a new material. If creation fails, the index stays negative and a
    // later Awake tries again.
    if (m_MaterialIndex < 0)
    {
        // Default values are enough here because PushDescription overwrites them below.
        MaterialDesc desc;
        Material* m = scene->createMaterial(desc);
        if (m == nullptr)
            return;
        m_MaterialIndex = m->index;
    }
    // The clamp applies only to what is pushed: a stored bounciness of 1.5 reaches the kit as 1,
    // while GetBounciness and serialization still see 1.5.
    float stored = bounciness;
    bounciness = std::max(0.0f, std::min(1.0f, bounciness));
    PushDescription();
    bounciness = stored;
    RefreshDefault();
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    // The field is set first because PushDescription reads its values from the fields; the other
    // setters follow the same order.
    dynamicFriction = value;
    PushDescription();
}
void PhysicMaterial::SetStaticFriction(float value)
{
    staticFriction = value;
    PushDescription();
}
void PhysicMaterial::SetBounciness(float value)
{
    bounciness = value;
    PushDescription();
    RefreshDefault();
}
void PhysicMaterial::SetFrictionCombine(int mode)
{
    frictionCombine = mode;
    PushDescription();
    RefreshDefault();
}
void PhysicMaterial::SetBounceCombine(int mode)
{
    bounceCombine = mode;
    PushDescription();
    RefreshDefault();
}
void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    frictionDirection2 = direction;
    PushDescription();
    RefreshDefault();
}
void PhysicMaterial::SetDynamicFriction2(float value)
{
    dynamicFriction2 = value;
    PushDescription();
    RefreshDefault();
}
void PhysicMaterial::SetStaticFriction2(float value)
{
    staticFriction2 = value;
    PushDescription();
    RefreshDefault();
}

PhysicMaterial* PhysicMaterial::GetInstantiated(PhysicMaterial* source, const Object* owner)
{
    // A null owner counts as ID 0, which is also the owner ID of a material that was never
    // instantiated, so such a source is returned as it is. With owner 12, a source owned by 0 or
    // by 7 is copied, and one owned by 12 is returned.
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (source != nullptr && source->m_OwnerInstanceID == ownerID)
        return source;
    PhysicMaterial* copy = Object::Produce<PhysicMaterial>();
    copy->Reset();
    if (source != nullptr)
    {
        // The suffix is added on each copy, so copying "Ice (Instance)" for another owner gives
        // "Ice (Instance) (Instance)".
        copy->SetName((std::string(source->GetName()) + " (Instance)").c_str());
        copy->dynamicFriction = source->dynamicFriction;
        copy->staticFriction = source->staticFriction;
        copy->bounciness = source->bounciness;
        copy->frictionCombine = source->frictionCombine;
        copy->bounceCombine = source->bounceCombine;
        copy->frictionDirection2 = source->frictionDirection2;
        copy->dynamicFriction2 = source->dynamicFriction2;
        copy->staticFriction2 = source->staticFriction2;
    }
    else
        copy->SetName("Default (Instance)");
    // The kit index is not copied, so source and copy never share a kit material.
    copy->m_OwnerInstanceID = ownerID;
    // Comes last because Awake creates the copy's kit material and pushes the fields as they stand
    // at that moment.
    copy->Awake(kDefaultAwakeFromLoad);
    return copy;
}
