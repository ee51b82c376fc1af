#pragma once
// The base of every collider: owns at most one kit shape, hung on the actor
// of the nearest active rigidbody on its game object or up its parents, or
// on a static actor of its own.
#include "Runtime/Dynamics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeMacros.h"

class PhysicMaterial;
class Rigidbody;
class Transform;

class Collider : public Component
{
    DECLARE_OBJECT_CLASS(Collider, Component, 56)
    DECLARE_OBJECT_SERIALIZE()
public:
    Collider(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Collider() override;
    static void InitializeClass();
    // The "OnTransformChanged" handler (int mask); classes with a handler of
    // their own register this same one for their class.
    static void OnTransformChangedMessage(Object* receiver, int messageID, const MessageData& data);

    void Awake(AwakeFromLoadMode mode) override;
    void MakeInactive(int mode) override;
    void OnMessageInterestChanged(uint32_t mask) override;

    virtual AABB WorldBounds();
    // The concrete colliders fill these; the base makes no shape.
    virtual void CreateShape(Rigidbody* /*ignore*/) {}
    virtual void UpdateShapeSize() {}
    virtual void DestroyShape();
    virtual void RecreateShape();
    virtual bool ComputeShapePose(Transform& /*own*/, Transform& /*body*/, nivex::physkit::Pose& /*out*/) { return false; }
    virtual void TransformChanged(int flags);
    virtual void UpdateShapePose() {}

    nivex::physkit::Shape* GetShape() const { return m_Shape; }
    Rigidbody* FindAttachedRigidbody(Rigidbody* ignore);
    Rigidbody* GetAttachedRigidbody() const;
    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetMaterial(PhysicMaterial* material);
    PhysicMaterial* GetMaterial() const;
    int GetMaterialIndex() const;
    void RecomputeBodyMass();
    nivex::physkit::Shape* EnsureShape();
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit);
    Transform& GetOwnTransform();
    // Poses the live shape again: relative to its body when it has one (the
    // body, or null, is answered), else in the world.
    Rigidbody* PoseShapeOnActor();
    // A shape needs a game object with a transform and a running kit.
    bool CanHaveShape();

protected:
    // The local bounds of the game object (renderer, else mesh) that the
    // colliders fit themselves to; false without an object or bounds.
    bool GetLocalBoundsOfGameObject(AABB& bounds);
    void FinishCreateShape(nivex::physkit::ShapeDesc& desc, bool setMaterial, Rigidbody* ignore);
    // Pose of a local point's frame relative to the body (the body's unscaled
    // world-to-local times the collider's world frame); false with the
    // "Invalid parameter" error when not finite.
    bool ComputeShapePoseAt(Transform& own, Transform& body, const Vector3f& local, const Quaternionf& extra,
                            nivex::physkit::Pose& out);
    void SetShapeGlobalPoseAt(const Vector3f& local, const Quaternionf& extra);

    PPtr<PhysicMaterial> m_Material;
    nivex::physkit::Shape* m_Shape;
    bool m_IsTrigger;
};
