/*
 * Defines the stored settings of joints and the base class that ties a component to one kit joint.
 * The value types keep angles in degrees and serialize themselves; the Convert functions turn them
 * into kit descriptors when a joint is created or changed. Joint owns the kit pointer and the
 * frame and actor logic, while a subclass supplies CreateJoint and its own fields. The pointer can
 * be null at many moments, such as while the component is inactive, so code tests it or IsLive
 * before use.
 */
#pragma once
// Joints: the shared base (anchor, axis, connected body, break limits and the
// lifetime of the kit joint), the fixed, spring and hinge joints, and the
// value types the joints store.
#include "Runtime/Dynamics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Rigidbody;
class Transform;

struct JointSpring
{
    // The target position is an angle in degrees; the hinge is the joint here that uses it.
    float spring = 0, damper = 0, targetPosition = 0;
    DECLARE_SERIALIZE(JointSpring)
};

struct JointMotor
{
    float targetVelocity = 0, force = 0;
    // Kept as an int, but read as a yes or no: a value other than zero counts as true.
    int freeSpin = 0;
    DECLARE_SERIALIZE(JointMotor)
};

struct JointLimits
{
    // min may be larger than max. The values are stored as given and ordered only when converted
    // for the kit.
    float min = 0, minBounce = 0, minHardness = 0, max = 0, maxBounce = 0, maxHardness = 0;
    DECLARE_SERIALIZE(JointLimits)
};

struct SoftJointLimit
{
    // The limit is degrees or a distance depending on where the structure is used;
    // ConvertSoftLimit is told which by its second argument.
    float limit = 0, bounciness = 0, spring = 0, damper = 0;
    DECLARE_SERIALIZE(SoftJointLimit)
};

struct JointDrive
{
    int mode = 0;
    // The default force is the largest finite float, which in practice means no limit.
    float positionSpring = 0, positionDamper = 0, maximumForce = 3.40282347e38f;
    DECLARE_SERIALIZE(JointDrive)
};

template <class TransferFunction> void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", 0x800);
    transfer.Transfer(damper, "damper", 0x800);
    transfer.Transfer(targetPosition, "targetPosition", 0x800);
}
template <class TransferFunction> void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", 0x800);
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", 0x100);
}
// Serialized order differs from memory order; the hardness values are not stored.
template <class TransferFunction> void JointLimits::Transfer(TransferFunction& transfer)
{
    // Hardness is left as it was by a load, which is zero in a newly made structure.
    transfer.Transfer(min, "min", 0x800);
    transfer.Transfer(max, "max", 0x800);
    transfer.Transfer(minBounce, "minBounce", 0x800);
    transfer.Transfer(maxBounce, "maxBounce", 0x800);
}
template <class TransferFunction> void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit", 0x800);
    transfer.Transfer(bounciness, "bounciness", 0x800);
    transfer.Transfer(spring, "spring", 0x800);
    transfer.Transfer(damper, "damper", 0x800);
}
template <class TransferFunction> void JointDrive::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(mode, "mode", 0x800);
    transfer.Transfer(positionSpring, "positionSpring", 0x800);
    transfer.Transfer(positionDamper, "positionDamper", 0x800);
    transfer.Transfer(maximumForce, "maximumForce", 0x800);
}

// Degrees to the kit's radians and back, and +infinity as the largest float.
float JointDegreesToRadians(float degrees);
float JointRadiansToDegrees(float radians);
float KitBreakLimit(float limit);
nivex::physkit::SpringDesc ConvertJointSpring(const JointSpring& spring);
nivex::physkit::MotorDesc ConvertJointMotor(const JointMotor& motor);
nivex::physkit::LimitPairDesc ConvertJointLimits(const JointLimits& limits);
nivex::physkit::SoftLimitDesc ConvertSoftLimit(const SoftJointLimit& limit, bool angular);
nivex::physkit::DriveDesc ConvertJointDrive(const JointDrive& drive);

class Joint : public Component
{
    // The number is the class ID under which the type is registered and known to files, so it must
    // stay unique and unchanged.
    DECLARE_OBJECT_CLASS(Joint, Component, 57)
public:
    Joint(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Joint() override;

    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MakeInactive(int mode) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void CalculateWorldAnchorAndAxis(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    // Subclasses use this both to make the kit joint and to bring an existing one up to date, so
    // it must allow repeated calls.
    virtual void CreateJoint() = 0;

    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetAxis() const { return m_Axis; }
    // Resolves the stored reference on each call and gives null when there is no connected body.
    Rigidbody* GetConnectedBody() const;
    void SetConnectedBody(int instanceID);
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    // Null while no kit joint exists. The pointer should not be kept, because CreateJoint may
    // release that joint and make another.
    nivex::physkit::Joint* GetKitJoint() const { return m_Joint; }
    // The kit broke and releases the joint itself: forget it.
    void ForgetBrokenKitJoint() { m_Joint = nullptr; }
    void Cleanup();

protected:
    // The two switches choose whether anchor and axis belong to the stored format of a subclass.
    // Changing them for a class changes the layout of its data.
    template <class TransferFunction> void TransferJointBase(TransferFunction& transfer, bool anchor, bool axis);
    template <class TransferFunction> void TransferBreakLimits(TransferFunction& transfer);
    // Local frames of the own actor (slot ownSlot) and the other; flags 1 axes, 2 anchors.
    void SetupAxes(nivex::physkit::JointDesc& desc, int flags, int ownSlot = 0);
    // Break limits, user data and the two actors; false when the own body has no actor.
    bool FinalizeCreateImpl(nivex::physkit::JointDesc& desc, bool swapActors);
    // The creation skeleton: read back a live joint, fill, finalise, load or create.
    void CreateOrLoad(nivex::physkit::JointDesc& desc, bool swapActors);
    nivex::physkit::JointDesc DescWithLiveFrames(int type);
    void ApplyAxesChange(int type, int flags, int ownSlot = 0);
    // Stricter than a null test: a joint that exists but has broken is not live, so its state is
    // neither read back nor changed through the paths that check this.
    bool IsLive() const { return m_Joint != nullptr && m_Joint->getState() == nivex::physkit::kJointSimulating; }

    // Owned by this component and released through the scene in Cleanup, except when the kit
    // releases a broken joint itself.
    nivex::physkit::Joint* m_Joint;
    // The scene the kit joint was made in. It is compared with the current scene before release,
    // since a joint goes away with its scene.
    nivex::physkit::Scene* m_JointScene;
    // In the local space of the joint's own object, like m_Axis below.
    Vector3f m_Anchor;
    Vector3f m_Axis;
    bool m_DidSetupAxes;
    // Infinity, the constructor's value for both limits, stands for a joint that does not break;
    // KitBreakLimit turns it into a finite number for the kit.
    float m_BreakForce;
    float m_BreakTorque;
    PPtr<Rigidbody> m_ConnectedBody;
};

template <class TransferFunction>
void Joint::TransferJointBase(TransferFunction& transfer, bool anchor, bool axis)
{
    // The component's base fields come first, then the connected body. Subclasses call this before
    // their own fields and TransferBreakLimits after them.
    TransferBaseClassFields<Component>(*this, transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 0x800);
    if (anchor)
        transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
    if (axis)
        transfer.Transfer(m_Axis, "m_Axis", 0x800);
}

template <class TransferFunction>
void Joint::TransferBreakLimits(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}

// Holds two bodies, or a body and the world, rigidly together by a six-degree-of-freedom kit joint
// with every motion locked. It adds no settings of its own.
class FixedJoint : public Joint
{
    DECLARE_OBJECT_CLASS(FixedJoint, Joint, 138)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Joint::Joint;
    void CreateJoint() override;
};

// Keeps the distance between the anchors within a range by a spring and damper. Its setters go
// through Reload, which rewrites the live joint's descriptor.
class SpringJoint : public Joint
{
    DECLARE_OBJECT_CLASS(SpringJoint, Joint, 145)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Joint::Joint;
    void Reset() override;
    void CreateJoint() override;
    void SetSpring(float spring);
    void SetDamper(float damper);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }

private:
    void FillDistances(nivex::physkit::JointDesc& desc) const;
    void Reload();
    // Reset sets these same four values, so the two places must be changed together.
    float m_MinDistance = 0, m_MaxDistance = 0.5f, m_Spring = 2, m_Damper = 0.2f;
};

// Turns about one axis, with an optional spring, motor and limits. Unlike SpringJoint, its setters
// call the kit's specific functions and do not reload the whole descriptor.
class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint, Joint, 59)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Joint::Joint;
    void CreateJoint() override;
    void SetSpring(const JointSpring& spring);
    void SetMotor(const JointMotor& motor);
    void SetLimits(const JointLimits& limits);
    void SetUseLimits(bool use);
    void SetUseMotor(bool use);
    void SetUseSpring(bool use);
    const JointSpring& GetSpring() const { return m_Spring; }
    const JointMotor& GetMotor() const { return m_Motor; }
    const JointLimits& GetLimits() const { return m_Limits; }
    bool GetUseLimits() const { return m_UseLimits; }
    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseSpring() const { return m_UseSpring; }
    float GetAngle() const;
    float GetVelocity() const;

private:
    void SetFlagBit(uint32_t bit, bool on);
    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    // These switches are separate from the values, so turning a feature off keeps its settings for
    // later.
    bool m_UseLimits = false, m_UseMotor = false, m_UseSpring = false;
};
