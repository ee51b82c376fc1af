/*
 * Implements two joints on the kit's D6 joint: one with locked position and limited swing and
 * twist, and one whose six motions are set individually. The members hold the settings, and
 * CreateJoint translates them into a JointDesc. Most later changes store the member, read the live
 * joint back into a desc, overwrite the affected part and load it again. Drive targets skip that
 * round trip and go through dedicated kit setters. Settings made without a kit joint generally
 * wait in the members for the next creation.
 */
#include "Runtime/Dynamics/D6Joints.h"

#include <algorithm>

#include "Runtime/Dynamics/KitConversions.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace physkit = nivex::physkit;
using physkit::JointDesc;

IMPLEMENT_OBJECT_CLASS(CharacterJoint)
IMPLEMENT_OBJECT_CLASS(ConfigurableJoint)

namespace
{
// The twist pair with the two whole limits swapped when low lies above high.
physkit::SoftLimitPairDesc TwistPair(const SoftJointLimit& low, const SoftJointLimit& high)
{
    // The flag is true for the angular limits in this code and false for the linear one.
    physkit::SoftLimitPairDesc pair{ConvertSoftLimit(low, true), ConvertSoftLimit(high, true)};
    // Swapping whole limits keeps each angle with its other settings: low 30 and high -10 come out
    // as low -10 and high 30. The joint's own members keep the order they were given.
    if (pair.low.value > pair.high.value)
        std::swap(pair.low, pair.high);
    return pair;
}

void LimitSwingAndTwist(JointDesc& desc)
{
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = physkit::kMotionLimited;
}
} // namespace

// ---- Character joint ----

template <class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    TransferJointBase(transfer, true, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferBreakLimits(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)

void CharacterJoint::Reset()
{
    Joint::Reset();
    m_LowTwistLimit = SoftJointLimit{-20, 0, 0, 0};
    m_HighTwistLimit = SoftJointLimit{70, 0, 0, 0};
    m_Swing1Limit = SoftJointLimit{40, 0, 0, 0};
    m_Swing2Limit = SoftJointLimit{0, 0, 0, 0};
    m_RotationDrive.positionSpring = 50;
    m_RotationDrive.positionDamper = 5;
    m_RotationDrive.maximumForce = 20;
}

// Clamps twist angles to -180..180 and swing angles to 0..180, so a twist of 200 becomes 180 and a
// swing of -5 becomes 0. Low and high twist are not ordered here; TwistPair does that when the
// desc is filled.
void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    m_LowTwistLimit.limit = std::max(-180.0f, std::min(180.0f, m_LowTwistLimit.limit));
    m_HighTwistLimit.limit = std::max(-180.0f, std::min(180.0f, m_HighTwistLimit.limit));
    m_Swing1Limit.limit = std::max(0.0f, std::min(180.0f, m_Swing1Limit.limit));
    m_Swing2Limit.limit = std::max(0.0f, std::min(180.0f, m_Swing2Limit.limit));
}

void CharacterJoint::CalculateWorldAnchorAndAxis(Vector3f& worldAnchor, Vector3f& worldAxis, Vector3f& worldNormal)
{
    Transform& t = *GetGameObject().QueryComponent<Transform>();
    // An axis shorter than about 0.003 (squared length under 1e-5) is replaced by X, because a
    // near-zero vector gives OrthoNormalize no direction to work from. Both axes are local copies,
    // so the serialized members stay as entered.
    Vector3f axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    Vector3f swing = m_SwingAxis;
    Vector3f::OrthoNormalize(&axis, &swing);
    worldAnchor = t.TransformPoint(m_Anchor);
    worldAxis = t.TransformDirection(axis);
    worldNormal = t.TransformDirection(swing);
    Quaternionf r = QuaternionFromRotationMatrix(Matrix3x3f::FromColumns(worldAxis, worldNormal, Cross(worldAxis, worldNormal)));
    // Besides filling its outputs, this method refreshes the rotation that ApplyDriveOrientation
    // uses. It depends on the transform's rotation at the time of the call, so the frames must be
    // computed before a drive target is sent.
    m_ConfigurationRotation = Quaternionf::Conjugate(r) * Quaternionf::Conjugate(t.GetRotation());
}

// Shared by CreateJoint and Reload so that a live edit gives the same limits and drives as a new
// joint. It leaves the linear motions, the frames and the drive targets in the desc alone.
void CharacterJoint::FillLimitsAndDrives(JointDesc& desc) const
{
    LimitSwingAndTwist(desc);
    desc.twistLimit = TwistPair(m_LowTwistLimit, m_HighTwistLimit);
    desc.swing1Limit = ConvertSoftLimit(m_Swing1Limit, true);
    desc.swing2Limit = ConvertSoftLimit(m_Swing2Limit, true);
    // The drive's mode is stored and returned, never sent: the switch is the drive type.
    physkit::DriveDesc drive{m_RotationDriveSwitch ? 1 : 0, m_RotationDrive.positionSpring,
                             m_RotationDrive.positionDamper, m_RotationDrive.maximumForce};
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = drive;
}

void CharacterJoint::CreateJoint()
{
    JointDesc desc = DescWithLiveFrames(physkit::kJointD6);
    desc.xMotion = desc.yMotion = desc.zMotion = physkit::kMotionLocked;
    FillLimitsAndDrives(desc);
    desc.d6Flags = physkit::kD6SlerpDrive;
    desc.driveAngularVelocity = ToKit(m_TargetAngularVelocity);
    // The kit joint has to exist before the target is set below, since SetTargetRotation returns
    // early while m_Joint is null.
    CreateOrLoad(desc, false);
    // Every creation makes the body's present rotation the drive target.
    SetTargetRotation(GetGameObject().QueryComponent<Transform>()->GetRotation());
}

// Begins with the joint's saved desc so that whatever is not refilled here survives the load. A
// flag of 0 leaves the frames untouched, 1 is passed after an axis change and 2 after an anchor
// change.
void CharacterJoint::Reload(int axesFlags)
{
    if (!IsLive())
        return;
    JointDesc desc;
    m_Joint->saveToDesc(desc);
    FillLimitsAndDrives(desc);
    if (axesFlags != 0)
        SetupAxes(desc, axesFlags);
    m_Joint->loadFromDesc(desc);
}

// The limit is kept even when no joint is live; CreateJoint then picks it up through
// FillLimitsAndDrives. The other limit setters and the drive setter work the same way.
void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& l)
{
    m_LowTwistLimit = l;
    Reload(0);
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& l)
{
    m_HighTwistLimit = l;
    Reload(0);
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& l)
{
    m_Swing1Limit = l;
    Reload(0);
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& l)
{
    m_Swing2Limit = l;
    Reload(0);
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    m_RotationDrive = drive;
    Reload(0);
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    // The kit takes this value directly, so no reload is needed. CreateJoint sends the stored
    // value for a joint that is made later.
    if (IsLive())
        m_Joint->setDriveAngularVelocity(ToKit(velocity));
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // Without a kit joint the value is dropped.
    if (m_Joint == nullptr)
        return;
    m_TargetRotation = Quaternionf::NormalizeOrIdentity(rotation);
    ApplyDriveOrientation();
}

void CharacterJoint::ApplyDriveOrientation()
{
    if (!IsLive())
        return;
    const Quaternionf& c = m_ConfigurationRotation;
    // Carries the inverse of the target into the frame of the configuration rotation. For unit
    // quaternions the angle is kept: an identity target gives identity, and a 30 degree target
    // gives 30 degrees the other way about the axis turned by c.
    m_Joint->setDriveOrientation(ToKit(c * Quaternionf::Conjugate(m_TargetRotation) * Quaternionf::Conjugate(c)));
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    // An inactive joint only stores the axis. Otherwise the frames are rebuilt, and Reload writes
    // the limits and drives again as well.
    if (IsActive())
        Reload(1);
}

void CharacterJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    if (IsActive())
        Reload(1);
}

void CharacterJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    if (IsActive())
        Reload(2);
}

// ---- Configurable joint ----

template <class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    TransferJointBase(transfer, true, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    // The index order is fixed across the class: 0 to 2 are the linear X, Y and Z motions, 3 to 5
    // the angular ones. SetupD6Desc and SetMotion rely on it.
    const char* motionNames[6] = {"m_XMotion", "m_YMotion", "m_ZMotion",
                                  "m_AngularXMotion", "m_AngularYMotion", "m_AngularZMotion"};
    for (int i = 0; i < 6; ++i)
        transfer.Transfer(m_Motions[i], motionNames[i]);
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_Drives[0], "m_XDrive");
    transfer.Transfer(m_Drives[1], "m_YDrive");
    transfer.Transfer(m_Drives[2], "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    // Slot 4 is the angular X drive and slot 3 the shared YZ drive, so the transfer order here
    // differs from the array order.
    transfer.Transfer(m_Drives[4], "m_AngularXDrive");
    transfer.Transfer(m_Drives[3], "m_AngularYZDrive");
    transfer.Transfer(m_Drives[5], "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    // Realigns the stream after the single bool, before the break limits follow.
    transfer.Align();
    TransferBreakLimits(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

void ConfigurableJoint::Reset()
{
    Joint::Reset();
    // All six motions start free, so a reset joint restrains nothing until a motion is changed.
    for (int& m : m_Motions)
        m = physkit::kMotionFree;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    for (JointDrive& d : m_Drives)
        d = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f::zero;
    m_TargetRotation = Quaternionf::identity;
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

void ConfigurableJoint::CalculateWorldAnchorAndAxis(Vector3f& worldAnchor, Vector3f& worldAxis, Vector3f& worldNormal)
{
    Transform& t = *GetGameObject().QueryComponent<Transform>();
    Vector3f axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    Vector3f normal = m_SecondaryAxis;
    Vector3f::OrthoNormalize(&axis, &normal);
    worldAnchor = t.TransformPoint(m_Anchor);
    // In world space mode the axes are used as given, while the anchor above is still local to the
    // object. On a body turned 90 degrees about Z, axis X stays (1, 0, 0) in that mode and becomes
    // (0, 1, 0) otherwise.
    worldAxis = m_ConfiguredInWorldSpace ? axis : t.TransformDirection(axis);
    worldNormal = m_ConfiguredInWorldSpace ? normal : t.TransformDirection(normal);
}

// Writes every setting of this joint except the frames, so it can fill a new desc or be laid over
// one saved from a live joint. Angular X becomes the twist, Y swing 1 and Z swing 2.
void ConfigurableJoint::SetupD6Desc(JointDesc& d) const
{
    d.xMotion = m_Motions[0];
    d.yMotion = m_Motions[1];
    d.zMotion = m_Motions[2];
    d.twistMotion = m_Motions[3];
    d.swing1Motion = m_Motions[4];
    d.swing2Motion = m_Motions[5];
    // One linear limit serves all three linear axes.
    d.linearLimit = ConvertSoftLimit(m_LinearLimit, false);
    d.swing1Limit = ConvertSoftLimit(m_AngularYLimit, true);
    d.swing2Limit = ConvertSoftLimit(m_AngularZLimit, true);
    d.twistLimit = TwistPair(m_LowAngularXLimit, m_HighAngularXLimit);
    d.xDrive = ConvertJointDrive(m_Drives[0]);
    d.yDrive = ConvertJointDrive(m_Drives[1]);
    d.zDrive = ConvertJointDrive(m_Drives[2]);
    d.swingDrive = ConvertJointDrive(m_Drives[3]);
    d.twistDrive = ConvertJointDrive(m_Drives[4]);
    d.slerpDrive = ConvertJointDrive(m_Drives[5]);
    d.drivePosition = ToKit(m_TargetPosition);
    d.driveOrientation = ToKit(m_TargetRotation);
    d.driveLinearVelocity = ToKit(m_TargetVelocity);
    d.driveAngularVelocity = ToKit(m_TargetAngularVelocity);
    d.projectionMode = m_ProjectionMode;
    d.projectionDistance = m_ProjectionDistance;
    // The member is in degrees and the desc takes radians: the default of 5 becomes about 0.087.
    d.projectionAngle = JointDegreesToRadians(m_ProjectionAngle);
    // Any nonzero mode selects the slerp drive; zero clears the flags.
    d.d6Flags = m_RotationDriveMode != 0 ? physkit::kD6SlerpDrive : 0u;
}

void ConfigurableJoint::CreateJoint()
{
    JointDesc desc = DescWithLiveFrames(physkit::kJointD6);
    SetupD6Desc(desc);
    // In world space the own body is actor 1, the connected body or the world actor 0.
    CreateOrLoad(desc, m_ConfiguredInWorldSpace);
}

// Pushes all settings again after a single change. Starting from the saved desc preserves the
// frames, which SetupD6Desc does not write.
void ConfigurableJoint::ApplyToKitJoint()
{
    // A broken kit joint is left alone; the next creation replaces it.
    if (m_Joint == nullptr || m_Joint->getState() == physkit::kJointBroken)
        return;
    JointDesc desc;
    m_Joint->saveToDesc(desc);
    SetupD6Desc(desc);
    m_Joint->loadFromDesc(desc);
}

// Rebuilds only the frames; limits and drives need no refill because their setters have already
// pushed them through ApplyToKitJoint.
void ConfigurableJoint::Reload(int axesFlags)
{
    if (!IsActive() || !IsLive())
        return;
    JointDesc desc;
    m_Joint->saveToDesc(desc);
    // The last argument is the own body's actor index: 1 in world space mode, 0 otherwise,
    // matching the order chosen in CreateJoint.
    SetupAxes(desc, axesFlags, m_ConfiguredInWorldSpace ? 1 : 0);
    m_Joint->loadFromDesc(desc);
}

void ConfigurableJoint::SetMotion(int which, int motion)
{
    // An index outside 0 to 5 is ignored without changing anything.
    if (which < 0 || which >= 6)
        return;
    m_Motions[which] = motion;
    ApplyToKitJoint();
}

void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& l)
{
    m_LinearLimit = l;
    ApplyToKitJoint();
}

void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& l)
{
    m_LowAngularXLimit = l;
    ApplyToKitJoint();
}

void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& l)
{
    m_HighAngularXLimit = l;
    ApplyToKitJoint();
}

void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& l)
{
    m_AngularYLimit = l;
    ApplyToKitJoint();
}

void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& l)
{
    m_AngularZLimit = l;
    ApplyToKitJoint();
}

// Slots 0 to 2 drive linear X, Y and Z, 3 angular Y and Z together, 4 angular X, and 5 the slerp
// drive. Other indices are ignored.
void ConfigurableJoint::SetDrive(int which, const JointDrive& drive)
{
    if (which < 0 || which >= 6)
        return;
    m_Drives[which] = drive;
    ApplyToKitJoint();
}

void ConfigurableJoint::SetProjectionMode(int mode)
{
    m_ProjectionMode = mode;
    ApplyToKitJoint();
}

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = distance;
    ApplyToKitJoint();
}

void ConfigurableJoint::SetProjectionAngle(float degrees)
{
    m_ProjectionAngle = degrees;
    ApplyToKitJoint();
}

void ConfigurableJoint::SetRotationDriveMode(int mode)
{
    m_RotationDriveMode = mode;
    ApplyToKitJoint();
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool worldSpace)
{
    m_ConfiguredInWorldSpace = worldSpace;
    // The mode decides which actor the own body is, so the old joint is torn down first and a new
    // one made instead of reloading the live one.
    Cleanup();
    CreateJoint();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& p)
{
    m_TargetPosition = p;
    // Targets go to the kit alone, without rewriting limits and drives. With no kit joint the
    // stored value waits for SetupD6Desc.
    if (m_Joint != nullptr)
        m_Joint->setDrivePosition(ToKit(p));
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& q)
{
    // Unlike the character joint, this one keeps the target even without a kit joint and passes it
    // on as given, with no normalizing or change of frame.
    m_TargetRotation = q;
    if (m_Joint != nullptr)
        m_Joint->setDriveOrientation(ToKit(q));
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& v)
{
    m_TargetVelocity = v;
    if (m_Joint != nullptr)
        m_Joint->setDriveLinearVelocity(ToKit(v));
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& w)
{
    m_TargetAngularVelocity = w;
    if (m_Joint != nullptr)
        m_Joint->setDriveAngularVelocity(ToKit(w));
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    // The secondary axis shapes the same frame as the main axis, so both setters pass 1.
    Reload(1);
}

void ConfigurableJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    Reload(1);
}

void ConfigurableJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    // Passes 2 because only the anchor moved; the value is stored even when Reload returns early.
    Reload(2);
}
