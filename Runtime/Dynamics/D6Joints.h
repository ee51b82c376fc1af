/*
 * Declares two joint components that keep their settings as plain values and hand them to the kit
 * through the machinery of the Joint base class. Both override the base's hooks for axis, anchor,
 * world frame and creation, so shared code such as Joint::SetupAxes picks up their frames by
 * virtual call. Each adds a second axis to the single one in the base. The private helpers that
 * take a JointDesc are const: they write settings into the descriptor and leave the component as
 * it was.
 */
#pragma once
// The two joints on the kit's six-degree-of-freedom joint: the ragdoll
// character joint and the fully configurable joint.
#include "Runtime/Dynamics/Joint.h"

class CharacterJoint : public Joint
{
    DECLARE_OBJECT_CLASS(CharacterJoint, Joint, 144)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Joint::Joint;
    void Reset() override;
    // Replaces the base check, which drops a connection to the joint's own rigidbody.
    // ConfigurableJoint has no override and keeps the base version.
    void CheckConsistency() override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    // Joint::SetupAxes calls this and then converts the results into the space of both bodies, so
    // the three outputs must be in world space.
    void CalculateWorldAnchorAndAxis(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    // The base calls this on Awake and on a change of connected body while active, so it can run
    // when a kit joint already exists.
    void CreateJoint() override;
    virtual void SetSwingAxis(const Vector3f& axis);

    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);
    void SetRotationDrive(const JointDrive& drive);
    void SetTargetAngularVelocity(const Vector3f& velocity);
    void SetTargetRotation(const Quaternionf& rotation);
    // The getters from here on return references to the stored members, so a held reference sees
    // later changes and must not outlive the component.
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }

private:
    void FillLimitsAndDrives(nivex::physkit::JointDesc& desc) const;
    void Reload(int axesFlags);
    void ApplyDriveOrientation();

    bool m_RotationDriveSwitch = false;
    Quaternionf m_TargetRotation = Quaternionf::identity;
    Vector3f m_TargetAngularVelocity;
    Quaternionf m_ConfigurationRotation = Quaternionf::identity;
    // Y is perpendicular to the base's default axis, X, so the two default axes span a plane.
    Vector3f m_SwingAxis = Vector3f(0, 1, 0);
    // The last zero replaces JointDrive's own default for maximumForce, the largest float, so a
    // new drive starts with no force allowed as well as no spring or damper.
    JointDrive m_RotationDrive{0, 0, 0, 0};
    SoftJointLimit m_LowTwistLimit, m_HighTwistLimit, m_Swing1Limit, m_Swing2Limit;
};

// Holds motions and drives in two six-entry tables whose indices differ: 3 is angular x among the
// motions but angular Y-Z among the drives, and 4 is angular y against angular X. An index from
// one table must not be reused for the other.
class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint, 153)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Joint::Joint;
    void Reset() override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void CalculateWorldAnchorAndAxis(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void CreateJoint() override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // Motions: 0 x, 1 y, 2 z, 3 angular x, 4 angular y, 5 angular z.
    void SetMotion(int which, int motion);
    // The index goes straight into the array, so it must be 0 to 5.
    int GetMotion(int which) const { return m_Motions[which]; }
    void SetLinearLimit(const SoftJointLimit& l);
    void SetLowAngularXLimit(const SoftJointLimit& l);
    void SetHighAngularXLimit(const SoftJointLimit& l);
    void SetAngularYLimit(const SoftJointLimit& l);
    void SetAngularZLimit(const SoftJointLimit& l);
    // Drives: 0 x, 1 y, 2 z, 3 angular Y-Z, 4 angular X, 5 slerp.
    void SetDrive(int which, const JointDrive& drive);
    // Takes 0 to 5 in the drive order, with no range check.
    const JointDrive& GetDrive(int which) const { return m_Drives[which]; }
    void SetProjectionMode(int mode);
    void SetProjectionDistance(float distance);
    void SetProjectionAngle(float degrees);
    void SetRotationDriveMode(int mode);
    void SetConfiguredInWorldSpace(bool worldSpace);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    void SetTargetPosition(const Vector3f& p);
    void SetTargetRotation(const Quaternionf& q);
    void SetTargetVelocity(const Vector3f& v);
    void SetTargetAngularVelocity(const Vector3f& w);
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    int GetProjectionMode() const { return m_ProjectionMode; }
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }

private:
    void SetupD6Desc(nivex::physkit::JointDesc& desc) const;
    void ApplyToKitJoint();
    void Reload(int axesFlags);

    int m_Motions[6] = {2, 2, 2, 2, 2, 2};
    SoftJointLimit m_LinearLimit, m_LowAngularXLimit, m_HighAngularXLimit, m_AngularYLimit, m_AngularZLimit;
    // These keep JointDrive's defaults: spring and damper are zero, but the force limit is the
    // largest float, unlike the zero limit of CharacterJoint's drive.
    JointDrive m_Drives[6];
    int m_ProjectionMode = 0;
    // The distance is a length, while the angle is in degrees, as the setter's parameter says.
    float m_ProjectionDistance = 0.1f, m_ProjectionAngle = 5;
    int m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation = Quaternionf::identity;
    Vector3f m_TargetVelocity, m_TargetAngularVelocity;
    Vector3f m_SecondaryAxis = Vector3f(0, 1, 0);
};
