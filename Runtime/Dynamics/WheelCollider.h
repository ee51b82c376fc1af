/*
 * Declares a Collider with its own saved size, suspension, mass and tyre settings, plus two plain
 * structs that cross its interface. WheelFrictionCurve goes in through the friction setters and is
 * also serialized on its own, while WheelGroundHit goes out through the reference argument of
 * GetGroundHit. The settings are kept in members that the inline getters return directly; torques,
 * steering angle and rpm have no member here, so their getters are defined out of line.
 */
#pragma once
// A vehicle wheel: the kit's ray-cast wheel shape on its rigidbody's actor,
// with suspension, two tyre curves, motor and brake torques and steering.
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"

struct WheelFrictionCurve
{
    // Two slip and value pairs: by default the curve has 20000 at slip 1 and 10000 at slip 2, with
    // a neutral factor of 1.
    float extremumSlip = 1, extremumValue = 20000, asymptoteSlip = 2, asymptoteValue = 10000, stiffnessFactor = 1;
    DECLARE_SERIALIZE(WheelFrictionCurve)
};

template <class TransferFunction> void WheelFrictionCurve::Transfer(TransferFunction& transfer)
{
    // These strings are the serialized field names, so renaming one changes the data format and
    // not just the code.
    transfer.Transfer(extremumSlip, "extremumSlip", 0x800);
    transfer.Transfer(extremumValue, "extremumValue", 0x800);
    transfer.Transfer(asymptoteSlip, "asymptoteSlip", 0x800);
    transfer.Transfer(asymptoteValue, "asymptoteValue", 0x800);
    transfer.Transfer(stiffnessFactor, "stiffnessFactor", 0x800);
}

struct WheelGroundHit
{
    Vector3f point, normal, forwardDir, sidewaysDir;
    float force = 0, forwardSlip = 0, sidewaysSlip = 0;
    // A plain pointer, null until filled in; the struct does not own the collider.
    Collider* collider = nullptr;
};

class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider, 146)
    DECLARE_OBJECT_SERIALIZE()
public:
    WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();

    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ContextReset() override;
    void CreateShape(Rigidbody* ignore) override;
    void UpdateShapeSize() override;
    bool ComputeShapePose(Transform& own, Transform& body, nivex::physkit::Pose& out) override;
    void TransformChanged(int flags) override;
    void UpdateShapePose() override;

    void SetCenter(const Vector3f& centre);
    // Refers to the member itself, so the reference must not outlive this component.
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    // The stored radius, without the scaling that GetScaledRadius is declared for.
    float GetRadius() const { return m_Radius; }
    void SetSuspensionDistance(float distance);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionSpring(const JointSpring& spring);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetMotorTorque(float torque);
    float GetMotorTorque() const;
    void SetBrakeTorque(float torque);
    float GetBrakeTorque() const;
    void SetSteerAngle(float degrees);
    float GetSteerAngle() const;
    float GetRpm() const;
    bool IsGrounded() const;
    bool GetGroundHit(WheelGroundHit& hit) const;
    float GetScaledRadius();
    float GetScaledSuspensionDistance();

private:
    void WakeActor();

    Vector3f m_Center;
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius = 1;
    float m_SuspensionDistance = 0.1f;
    float m_Mass = 1;
};
