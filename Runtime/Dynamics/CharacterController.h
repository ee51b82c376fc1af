/*
 * Holds the capsule's settings and the outcome of its last move beside a pointer to the kit
 * controller that does the work. The settings are serialized and stay valid without a controller;
 * setters store them first and touch the kit only if a controller exists. Flags, velocities and
 * vertical speed are run-time state that one Move or SimpleMove leaves for the next.
 */
#pragma once
// An upright capsule moved by scripts through the kit's capsule controller:
// collide-and-slide moves, hits reported to the object's scripts, the
// positions written back to the transforms once per frame.
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/IntrusiveList.h"

class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController, Collider, 143)
    DECLARE_OBJECT_SERIALIZE()
public:
    CharacterController(BaseAllocator* allocator, ObjectCreationMode mode);
    ~CharacterController() override;

    // The process-wide controller manager, started and stopped with the kit.
    static void InitializeControllerManager();
    static void CleanupControllerManager();
    static void UpdateControllerPoses();
    static nivex::physkit::ControllerManager* GetControllerManager();

    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ContextReset() override;
    void CreateShape(Rigidbody* ignore) override;
    void UpdateShapeSize() override;
    void DestroyShape() override;
    void TransformChanged(int flags) override;

    int Move(const Vector3f& motion);
    bool SimpleMove(const Vector3f& speed);
    // Tells the state at the end of the last completed Move; setting the transform's position in
    // between does not change it.
    bool IsGrounded() const { return (m_LastCollisionFlags & 4) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    uint32_t GetCollisionFlags() const { return m_LastCollisionFlags; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetSlopeLimit(float degrees);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetStepOffset(float offset);
    float GetStepOffset() const { return m_StepOffset; }
    void SetCenter(const Vector3f& centre);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    nivex::physkit::Controller* GetController() const { return m_Controller; }
    // Kit radius and kit height (between the cap centres).
    void GetGlobalExtents(float& radius, float& height);
    Vector3f WorldCentre();

private:
    // A list node that knows its component, so a walk gets from node to owner with a static_cast.
    // Only nodes of this type may enter the Controllers list.
    struct ListNode : IntrusiveListNode
    {
        explicit ListNode(CharacterController* o) : owner(o) {}
        CharacterController* owner;
    };
    static IntrusiveList& Controllers();

    nivex::physkit::Controller* m_Controller;
    float m_MinMoveDistance = 0;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45;
    float m_StepOffset = 0.3f;
    float m_Height = 2;
    float m_Radius = 0.3f;
    Vector3f m_Center;
    bool m_DetectCollisions;
    // In units per second, negative while falling. SimpleMove adds gravity to it; landing or a
    // position set from outside clears it.
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    // Its x and z carry SimpleMove through the air after the capsule leaves the ground.
    Vector3f m_LastGroundedVelocity;
    uint32_t m_LastCollisionFlags;
    ListNode m_ControllerNode;
};
