/*
 * Gives a game object mass, damping, velocity and forces through a kit actor, and keeps fields for
 * the settings needed to build that actor anew. Getters such as GetMass and GetConstraints ask the
 * actor while there is one and otherwise return the field. State without a field, such as
 * velocity, reads as a neutral value without an actor, and setting it then has no effect. The
 * interpolation node and the manager's entry are tied to the actor, so m_Actor should change only
 * through CreateOrMoveActor and ReleaseActor.
 */
#pragma once
// A simulated body: owns one dynamic kit actor (in the dynamic scene while
// active, in the holding scene otherwise); colliders of its game object and
// of children without a body of their own hang their shapes on it.
#include <vector>

#include "Runtime/Dynamics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

struct InterpolationNode;

class Rigidbody : public Component
{
    DECLARE_OBJECT_CLASS(Rigidbody, Component, 54)
    DECLARE_OBJECT_SERIALIZE()
public:
    Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Rigidbody() override;
    static void InitializeClass();

    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MakeInactive(int mode) override;
    void OnMessageInterestChanged(uint32_t mask) override;

    // May be null, and the pointer is valid only until the body next changes scene or is released,
    // as both destroy the actor.
    nivex::physkit::Actor* GetActor() const { return m_Actor; }
    void CreateOrMoveActor(bool active);
    void ReleaseActor(bool recreateColliders);
    void SyncPoseToActor();
    void RecomputeMass();
    void TransformChanged(int flags);

    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float drag);
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const;
    void SetUseGravity(bool use);
    bool GetUseGravity() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const;
    void SetConstraints(int constraints);
    int GetConstraints() const;
    void SetFreezeRotation(bool freeze);
    // True only when all three rotation axes are frozen: constraints of 0x30 give false.
    bool GetFreezeRotation() const { return (GetConstraints() & 0x70) == 0x70; }
    void SetCollisionDetectionMode(int mode);
    // Reads the field, as the mode is never written to the actor in this class; changing it has
    // the colliders rebuild their shapes.
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetInterpolation(uint8_t mode);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetVelocity(const Vector3f& v);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& w);
    Vector3f GetAngularVelocity() const;
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetCenterOfMass() const;
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& inertia);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& p);
    void SetRotation(const Quaternionf& q);
    void MovePosition(const Vector3f& p);
    void MoveRotation(const Quaternionf& q);
    void AddForce(const Vector3f& f, int mode);
    void AddRelativeForce(const Vector3f& f, int mode);
    void AddTorque(const Vector3f& t, int mode);
    void AddRelativeTorque(const Vector3f& t, int mode);
    void AddForceAtPosition(const Vector3f& f, const Vector3f& p, int mode);
    bool SweepTest(const Vector3f& direction, float distance, RaycastHit& hit);
    // Up to 128 hits, in a vector every call reuses.
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float distance);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode);
    // Nearest point of the shapes' world bounds; sqrDistance gets its squared distance.
    Vector3f ClosestPointOnBounds(const Vector3f& point, float* sqrDistance = nullptr) const;
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;
    Vector3f GetWorldCenterOfMass() const;
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& q);
    void SetDensity(float density);
    // The body's own solver count. The kit solves a scene with one count,
    // the largest any of its bodies asks, so a body gets at least its own.
    void SetSolverIterationCount(int count);
    int GetSolverIterationCount() const;
    void SetMaxAngularVelocity(float w);
    float GetMaxAngularVelocity() const;
    void SetSleepVelocity(float v);
    float GetSleepVelocity() const;
    void SetSleepAngularVelocity(float w);
    float GetSleepAngularVelocity() const;
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const;
    void SetUseConeFriction(bool use);
    bool GetUseConeFriction() const;

    // Lets a caller tell a target set from the Transform from one given by MovePosition or
    // MoveRotation, which leave this false.
    bool GetMovedAsKinematicTarget() const { return m_MovedAsKinematicTarget != 0; }
    void ClearMovedAsKinematicTarget() { m_MovedAsKinematicTarget = 0; }
    InterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }

private:
    void UpdateInterpolationNode();
    void SkipInterpolation();
    bool Kinematic() const;

    // Owned by this body; null before the first creation and after a release, so methods test it
    // before use.
    nivex::physkit::Actor* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    // Says which scene m_Actor was created in, and means something only while there is an actor.
    bool m_InDynamicScene;
    // True until a centre of mass, an inertia tensor or its rotation is set by hand on an existing
    // actor.
    bool m_AutomaticMassProperties;
    bool m_UseGravity;
    bool m_IsKinematic;
    // Freeze bits within 0x7E, with the same values as the kit's body flags.
    int m_Constraints;
    int m_CollisionDetection;
    // The mode the present shapes count as built for. It can lag behind m_CollisionDetection after
    // deserialization, which is how the setter notices that a rebuild is due.
    int m_AppliedCollisionDetection;
    // Zero means no interpolation, and then no node exists.
    uint8_t m_Interpolate;
    int m_MovedAsKinematicTarget;
    // Owned here and known to the manager by address, so it must be taken off there before it is
    // deleted.
    InterpolationNode* m_InterpolationNode;
    bool m_InBucket;
};
