/*
 * Physics work is split between process-wide state, reached through free and static functions, and
 * one manager object that holds settings, body lists and event queues. The player loop drives the
 * object through overridden hooks. What a step reports is queued in vectors as plain records, and
 * delivery is a separate private stage, so a step and the messages it causes stay apart. Scene
 * queries hang off the same object, and the list-returning ones hand out references instead of
 * fresh vectors.
 */
#pragma once
// The physics manager (manager slot 10): owns the kit, its two scenes and the
// global settings, runs the fixed step, writes poses back, interpolates and
// delivers trigger and collision messages; scene queries for engine code.
#include <memory>
#include <vector>

#include "Runtime/Dynamics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/ContactRecord.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Collider;
class PhysicMaterial;
class Rigidbody;

// No field of the manager holds the kit or either scene, so code can ask for these pointers
// without going through a manager object. The caller receives a plain pointer and must not delete
// it.
nivex::physkit::Sdk* GetPhysicsSDK();
nivex::physkit::Scene* GetDynamicsScene();
nivex::physkit::Scene* GetHoldingScene();

// A joint break the kit reported during a step; the joint resolves at delivery.
struct BrokenJointRecord
{
    float impulse = 0;
    // An ID is kept instead of a pointer because the joint may be destroyed between the step and
    // delivery; a stale ID can fail to resolve, whereas a stale pointer would dangle.
    int jointInstanceID = 0;
};

struct InterpolationNode
{
    Vector3f previousPosition;
    // Identity keeps a fresh node on a valid rotation, which an all-zero quaternion would not be.
    Quaternionf previousRotation = Quaternionf::identity;
    Rigidbody* body = nullptr;
    // A new node starts with the flag set, since its previous pose has not been recorded from a
    // body yet.
    int skipThisFrame = 1;
};

class PhysicsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55)
    DECLARE_OBJECT_SERIALIZE()
public:
    PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~PhysicsManager() override;
    // Static, so setup and teardown can run without a manager instance.
    static void InitializePhysics();
    static void CleanupPhysics();

    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;

    // Settings.
    void SetGravity(const Vector3f& gravity);
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetBounceThreshold(float value);
    // No field of this class backs the bounce, sleep, angular velocity and penetration values,
    // unlike gravity and the iteration count, whose getters return a member directly.
    float GetBounceThreshold() const;
    void SetSleepVelocity(float value);
    float GetSleepVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetMinPenetrationForPenalty(float value);
    float GetMinPenetrationForPenalty() const;
    void SetSolverIterationCount(int count);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    // Only the flag is stored here; nothing is pushed to a scene.
    void SetRaycastsHitTriggers(bool value) { m_RaycastsHitTriggers = value; }
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2);
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }
    // Colliders stop (false) or resume hearing "OnTransformChanged", so
    // the pose write-back does not move their shapes again.
    void SetTransformMessagesEnabled(bool enabled);
    const std::vector<int>& GetColliderClassIDs() const { return m_ColliderClassIDs; }
    // Returns the raw pointer as it stands and does not resolve m_DefaultMaterial, so it is only
    // as current as the last write to the cache.
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }
    void SetupDefaultMaterial();

    // Bodies in the dynamic scene, by hierarchy depth, and interpolated ones.
    void AddBodyToDepthBucket(int depth, Rigidbody& body);
    // The depth is not passed in, so the bucket has to be found from the body or by searching.
    void RemoveBody(Rigidbody& body);
    // The list holds node addresses, so a node must stay at one address while listed and be
    // removed before its memory is freed.
    void AddInterpolatedBody(InterpolationNode& node);
    void RemoveInterpolatedBody(InterpolationNode& node);

    // Player-loop hooks.
    void PausedFrameStep() override;
    void BeforeFixedSteps() override;
    void FixedStep() override;
    void AfterFixedSteps() override;
    void AfterBehaviourUpdate() override;
    void AfterLevelObjectsDestroyed() override;
    // Answers only whether something was hit; use Raycast when the hit details are needed.
    bool RaycastAny(const Ray& ray, float distance, int layerMask) override { return RaycastTest(ray, distance, layerMask); }
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask) override;

    // Scene queries.
    bool RaycastTest(const Ray& ray, float distance, int layerMask);
    // The result is a reference, so copy the vector if the hits must outlive another query.
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, int layerMask);
    bool CapsuleCast(const Vector3f& p1, const Vector3f& p2, float radius, const Vector3f& direction, RaycastHit& hit,
                     float distance, int layerMask);
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& p1, const Vector3f& p2, float radius,
                                                  const Vector3f& direction, float distance, int layerMask);
    bool CheckSphere(const Vector3f& centre, float radius, int layerMask);
    bool CheckCapsule(const Vector3f& p1, const Vector3f& p2, float radius, int layerMask);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, float radius, int layerMask);

    // For tests and the internal calls.
    const std::vector<TriggerEvent>& GetPendingTriggers() const { return m_TriggerEvents; }

private:
    // Lets the report object reach the private event queues directly.
    friend class PhysicsReports;
    void InstallReports();
    void ApplyLayerCollisionMatrix();
    void DispatchMessages();
    void WriteBackPoses();

    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers;
    bool m_TransformMessagesEnabled;
    std::vector<int> m_ColliderClassIDs;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    std::vector<Collider*> m_OverlapResults;
    std::vector<TriggerEvent> m_TriggerEvents;
    std::vector<ContactRecord> m_ContactEvents;
    std::vector<BrokenJointRecord> m_BrokenJoints;
    int m_SolverIterationCount;
    std::vector<InterpolationNode*> m_InterpolatedBodies;
    // Indexed by hierarchy depth, so valid indexes run from 0 to 63. Walking upwards from 0
    // reaches a parent's bucket before its children's.
    std::vector<Rigidbody*> m_BodyBuckets[64];
    std::vector<uint32_t> m_LayerCollisionMatrix;
    std::vector<RaycastHit> m_RaycastAllResults;
    std::vector<RaycastHit> m_CapsuleCastAllResults;
    // The type is only declared here, so the constructor and destructor must be defined where
    // PhysicsReports is complete, or unique_ptr cannot delete it.
    std::unique_ptr<class PhysicsReports> m_Reports;
};

PhysicsManager& GetPhysicsManager();
// Returns a pointer so that absence can be expressed as null; check it before use. The reference
// form above has no such way to report absence.
PhysicsManager* GetPhysicsManagerIfExists();
