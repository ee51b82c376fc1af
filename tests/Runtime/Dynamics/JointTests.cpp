// Joints over the real kit: defaults and conversions into the kit's
// descriptor, simulated holding, motors, limits, springs and breaks.
#include <cmath>

#include "Support/LogCapture.h"
#include "tests/Runtime/Dynamics/PhysicsFixture.h"

namespace physkit = nivex::physkit;

// Drives each joint component through its public setters and checks the result in two ways: by
// reading the live kit joint's descriptor back, or by stepping the simulation and looking at
// positions, angles and messages. Body makes the jointed object, Join puts a joint with default
// values on it and builds the kit joint, and Desc copies out what the kit holds. A test calls them
// in that order, because Join needs a rigidbody to work on and Desc needs a kit joint to read.
class JointTest : public PhysicsTest
{
protected:
    // Makes a half-unit box with a rigidbody. A rigidbody already on the object is reused, so the
    // mass is set on the one that the joints will find.
    GameObject& Body(const char* name, Vector3f position, float mass = 1)
    {
        GameObject& go = Make(name, position);
        Add<BoxCollider>(go).SetSize(Vector3f(0.5f, 0.5f, 0.5f));
        Rigidbody* body = go.QueryComponent<Rigidbody>();
        if (body == nullptr)
            body = &Add<Rigidbody>(go);
        body->SetMass(mass);
        return go;
    }
    // Reset runs before CreateJoint so that the kit joint is built from the defaults. Setters
    // called on the returned reference therefore act on a joint that already exists in the kit.
    template <class J> J& Join(GameObject& go)
    {
        J& joint = Add<J>(go);
        joint.Reset();
        joint.CreateJoint();
        return joint;
    }
    // The null check uses EXPECT because googletest's ASSERT macros work only in functions that
    // return void. A missing kit joint is thus reported as a failure and the caller gets an
    // unfilled descriptor instead of a null dereference.
    static physkit::JointDesc Desc(Joint& joint)
    {
        physkit::JointDesc d;
        EXPECT_NE(joint.GetKitJoint(), nullptr);
        if (joint.GetKitJoint() != nullptr)
            joint.GetKitJoint()->saveToDesc(d);
        return d;
    }
};

TEST_F(JointTest, DefaultsAndConversionsReachTheKit)
{
    GameObject& go = Body("Body", Vector3f(0, 5, 0));
    SpringJoint& spring = Join<SpringJoint>(go);
    EXPECT_EQ(spring.GetMinDistance(), 0);
    EXPECT_EQ(spring.GetMaxDistance(), 0.5f);
    EXPECT_EQ(spring.GetSpring(), 2);
    EXPECT_FLOAT_EQ(spring.GetDamper(), 0.2f);
    EXPECT_TRUE(std::isinf(spring.GetBreakForce()));
    EXPECT_EQ(spring.GetAxis(), Vector3f(1, 0, 0));
    physkit::JointDesc d = Desc(spring);
    // The component reports an infinite break force, but the descriptor carries the largest finite
    // float in its place.
    EXPECT_EQ(d.maxForce, 3.40282347e38f);
    EXPECT_EQ(d.maxTorque, 3.40282347e38f);
    EXPECT_EQ(d.distanceFlags, 7u);
    spring.SetMinDistance(2);
    spring.SetMaxDistance(1);
    // Desc returns a copy, so it has to be read again after a setter before the change can show.
    d = Desc(spring);
    // A minimum of 2 over a maximum of 1 reaches the kit swapped, as 1 to 2, while the setters
    // accept either order.
    EXPECT_EQ(d.maxDistance, 2);
    EXPECT_EQ(d.minDistance, 1);

    HingeJoint& hinge = Join<HingeJoint>(go);
    JointLimits limits;
    limits.min = 30;
    limits.max = -30;
    limits.minBounce = 0.25f;
    limits.maxBounce = 0.75f;
    hinge.SetLimits(limits);
    d = Desc(hinge);
    // Limits given the wrong way round are sorted, and each bounce travels with its own angle: low
    // becomes -30 degrees (-0.5236 rad) with the 0.75 that was set as maxBounce, high becomes 30
    // degrees with 0.25.
    EXPECT_NEAR(d.limit.low.value, -0.5236f, 1e-4f);
    EXPECT_EQ(d.limit.low.restitution, 0.75f);
    EXPECT_NEAR(d.limit.high.value, 0.5236f, 1e-4f);
    EXPECT_EQ(d.limit.high.restitution, 0.25f);
    // NaN equals nothing, not even itself, so this comparison fails if the angle is NaN.
    EXPECT_EQ(hinge.GetAngle(), hinge.GetAngle());
    hinge.SetUseMotor(true);
    EXPECT_EQ(Desc(hinge).revoluteFlags, 2u);

    CharacterJoint& character = Join<CharacterJoint>(go);
    d = Desc(character);
    EXPECT_EQ(d.xMotion, physkit::kMotionLocked);
    EXPECT_EQ(d.twistMotion, physkit::kMotionLimited);
    EXPECT_NEAR(d.twistLimit.low.value, -20 * 3.1415927f / 180, 1e-5f);
    EXPECT_NEAR(d.twistLimit.high.value, 70 * 3.1415927f / 180, 1e-5f);
    EXPECT_NEAR(d.swing1Limit.value, 40 * 3.1415927f / 180, 1e-5f);
    EXPECT_EQ(d.slerpDrive.spring, 50);
    EXPECT_EQ(d.slerpDrive.damping, 5);
    EXPECT_EQ(d.slerpDrive.forceLimit, 20);
    EXPECT_EQ(d.slerpDrive.driveType, 0);
    character.SetLowTwistLimit(SoftJointLimit{50, 0.1f, 0, 0});
    character.SetHighTwistLimit(SoftJointLimit{-10, 0.2f, 0, 0});
    d = Desc(character);
    // The same sorting holds for twist limits: low 50 and high -10 arrive as -10 to 50 degrees,
    // and the bounce of 0.2 stays with the -10.
    EXPECT_NEAR(d.twistLimit.low.value, -10 * 3.1415927f / 180, 1e-5f);
    EXPECT_EQ(d.twistLimit.low.restitution, 0.2f);
    EXPECT_NEAR(d.twistLimit.high.value, 50 * 3.1415927f / 180, 1e-5f);
    character.SetSwing1Limit(SoftJointLimit{-15, 0, 0, 0});
    character.SetLowTwistLimit(SoftJointLimit{200, 0, 0, 0});
    // Out-of-range limits are clamped rather than refused: by the end of this call a swing of -15
    // has become 0 and a twist of 200 has become 180.
    character.CheckConsistency();
    EXPECT_EQ(character.GetSwing1Limit().limit, 0);
    EXPECT_EQ(character.GetLowTwistLimit().limit, 180);

    ConfigurableJoint& configurable = Join<ConfigurableJoint>(go);
    d = Desc(configurable);
    EXPECT_EQ(d.xMotion, physkit::kMotionFree);
    EXPECT_EQ(d.twistMotion, physkit::kMotionFree);
    EXPECT_EQ(d.slerpDrive.forceLimit, 3.40282347e38f);
    EXPECT_EQ(d.d6Flags, 0u);
    // 0.0873 rad is 5 degrees; the descriptor holds angles in radians.
    EXPECT_NEAR(d.projectionAngle, 0.0873f, 1e-4f);
    EXPECT_FLOAT_EQ(d.projectionDistance, 0.1f);
    configurable.SetRotationDriveMode(1);
    EXPECT_EQ(Desc(configurable).d6Flags, 1u);
    configurable.SetRotationDriveMode(0);
    EXPECT_EQ(Desc(configurable).d6Flags, 0u);
    physkit::Actor* own = go.QueryComponent<Rigidbody>()->GetActor();
    // d is still the copy taken right after Join, so it shows the actor order before world-space
    // configuration.
    EXPECT_EQ(d.actor[0], own);
    configurable.SetConfiguredInWorldSpace(true);
    d = Desc(configurable);
    // Configuring in world space swaps the two sides: the joint's own actor moves to slot 1 and
    // slot 0 becomes null, which stands for the world.
    EXPECT_EQ(d.actor[1], own);
    EXPECT_EQ(d.actor[0], nullptr);
}

TEST_F(JointTest, FixedJointHoldsAndSpringSettlesBelowItsAnchor)
{
    GameObject& held = Body("Held", Vector3f(3, 4, 0), 5);
    Join<FixedJoint>(held);
    GameObject& hanging = Make("Hanging", Vector3f(0, 5, 0));
    Add<SphereCollider>(hanging).SetRadius(0.1f);
    Add<Rigidbody>(hanging).SetMass(1);
    SpringJoint& spring = Join<SpringJoint>(hanging);
    spring.SetSpring(20);
    spring.SetDamper(2);
    EXPECT_EQ(spring.GetMaxDistance(), 0.5f);
    // 250 steps of 0.02 s are 5 seconds, which gives the damper time to still the bounce.
    Steps(250);
    EXPECT_LT(Magnitude(PositionOf(held) - Vector3f(3, 4, 0)), 1e-2f);
    // At rest the spring force equals the weight: with gravity near 9.8, mass 1 and spring 20 the
    // stretch is about 0.49. It starts only beyond the maximum distance of 0.5, so the body hangs
    // about 0.99 below the anchor.
    EXPECT_NEAR(5 - PositionOf(hanging).y, 0.99f, 0.05f);
}

TEST_F(JointTest, HingeMotorAndLimits)
{
    // Without gravity the motor is the only thing that moves the bodies, so speeds and angles can
    // be compared with its target directly.
    m_Manager->SetGravity(Vector3f::zero);
    GameObject& door = Body("Door", Vector3f(0, 2, 0));
    HingeJoint& hinge = Join<HingeJoint>(door);
    hinge.SetAxis(Vector3f(0, 1, 0));
    JointMotor motor;
    motor.targetVelocity = 90;
    motor.force = 1000;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    Steps(50);
    // The target of 90 is in degrees per second, and so is the velocity read back after one second
    // of steps.
    EXPECT_NEAR(hinge.GetVelocity(), 90, 5);

    // Limits of +/- 30 degrees hold against the motor, from rest.
    GameObject& gate = Body("Gate", Vector3f(5, 2, 0));
    HingeJoint& limited = Join<HingeJoint>(gate);
    limited.SetAxis(Vector3f(0, 1, 0));
    JointLimits limits;
    limits.min = -30;
    limits.max = 30;
    limited.SetLimits(limits);
    limited.SetUseLimits(true);
    // The motor struct is reused, so the target velocity of 90 stays and only the force drops.
    motor.force = 50;
    limited.SetMotor(motor);
    limited.SetUseMotor(true);
    // At 90 degrees per second the 30 degree limit is reached in about a third of a second; the
    // rest of the 2 seconds shows that it holds against the motor.
    Steps(100);
    EXPECT_NEAR(limited.GetAngle(), 30, 2);
    motor.targetVelocity = -90;
    limited.SetMotor(motor);
    // The gate now has 60 degrees to cover from one limit to the other, about 0.7 of the 2
    // seconds.
    Steps(100);
    EXPECT_NEAR(limited.GetAngle(), -30, 2);
}

TEST_F(JointTest, BreakingSendsOnJointBreakOnceAndDestroysTheJoint)
{
    std::vector<std::string> log;
    GameObject& crate = Body("Crate", Vector3f(0, 4, 0), 5);
    Recorder(crate, log);
    FixedJoint& joint = Join<FixedJoint>(crate);
    // The body's weight is about 5 x 9.8 = 49, well over 10, so gravity alone breaks the joint.
    joint.SetBreakForce(10);
    // The ID is taken while the joint lives; after the break the reference is dead and only a
    // lookup by ID may be made.
    int id = joint.GetInstanceID();
    Steps(3);
    ASSERT_EQ(log.size(), 1u);
    // The recorder writes label, message name and value with single spaces, so the number starts
    // right after this prefix.
    float impulse = std::stof(log[0].substr(std::string("Crate OnJointBreak ").size()));
    EXPECT_EQ(log[0].rfind("Crate OnJointBreak ", 0), 0u);
    // The message carries an impulse, not a force: holding the weight of 49 for one 0.02 s step
    // takes about 0.98, which lies between the two bounds.
    EXPECT_GT(impulse, 0.5f);
    EXPECT_LT(impulse, 2.0f);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);

    // The first break's message deactivates the object, so the second joint
    // (which takes the load next) goes without one.
    log.clear();
    GameObject& pair = Body("Pair", Vector3f(5, 4, 0), 5);
    MessageRecorder& r = Recorder(pair, log);
    FixedJoint& a = Join<FixedJoint>(pair);
    FixedJoint& b = Join<FixedJoint>(pair);
    a.SetBreakForce(10);
    b.SetBreakForce(10);
    int ida = a.GetInstanceID(), idb = b.GetInstanceID();
    // Record calls this hook after it has logged the line, so the first break is in the log before
    // the object goes inactive.
    r.onMessage = [&] { pair.SetActiveFlagInternal(false); };
    Steps(3);
    // One message, yet both joints are gone: a joint that breaks unheard is still destroyed.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(ida), nullptr);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(idb), nullptr);
}

TEST_F(JointTest, RefusalsAndMissingBodiesLeaveNoKitJoint)
{
    GameObject& go = Body("Body", Vector3f(0, 5, 0));
    HingeJoint& hinge = Join<HingeJoint>(go);
    LogCapture log;
    JointSpring bad;
    bad.spring = -1;
    hinge.SetSpring(bad);
    hinge.SetUseSpring(true);
    // The joint is torn down and built again so that creation itself meets the negative spring
    // that was stored and switched on above.
    hinge.Cleanup();
    hinge.CreateJoint();
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    EXPECT_TRUE(log.Contains("Joint: a negative spring, damper or force, or a bounce outside [0, 1]"));
    // With no kit joint to ask, the angle reads as 0.
    EXPECT_EQ(hinge.GetAngle(), 0);

    // The joint's object loses its rigidbody: no kit joint, no failure.
    GameObject& lone = Body("Lone", Vector3f(5, 5, 0));
    FixedJoint& fixed = Join<FixedJoint>(lone);
    // The kit joint is released before its rigidbody goes, so that only the new creation is tested
    // without a body.
    fixed.Cleanup();
    DestroyObjectImmediate(lone.QueryComponent<Rigidbody>(), true);
    fixed.CreateJoint();
    EXPECT_EQ(fixed.GetKitJoint(), nullptr);
    Steps(2);
}

TEST_F(JointTest, AnchorChangesOnlyAnchorsAndAnInactiveConnectedBodyMeansTheWorld)
{
    GameObject& a = Body("A", Vector3f(0, 5, 0));
    GameObject& b = Body("B", Vector3f(2, 5, 0));
    HingeJoint& hinge = Join<HingeJoint>(a);
    hinge.SetConnectedBody(b.QueryComponent<Rigidbody>()->GetInstanceID());
    physkit::JointDesc before = Desc(hinge);
    EXPECT_EQ(before.actor[1], b.QueryComponent<Rigidbody>()->GetActor());
    hinge.SetAnchor(Vector3f(1, 0, 0));
    physkit::JointDesc after = Desc(hinge);
    EXPECT_FLOAT_EQ(after.localAnchor[0].x, 1);
    // The anchor at local (1, 0, 0) of the body at x = 0 lies at world x = 1, which is -1 as seen
    // from the connected body at x = 2. Both anchors name the same world point.
    EXPECT_FLOAT_EQ(after.localAnchor[1].x, -1);
    EXPECT_EQ(after.localAxis[0].x, before.localAxis[0].x);
    EXPECT_EQ(after.localNormal[0].y, before.localNormal[0].y);
    EXPECT_EQ(after.actor[1], before.actor[1]);

    b.SetActiveFlagInternal(false);
    // Awake is run by hand so that the joint looks at its connected body again, now inactive.
    hinge.Awake(kDefaultAwakeFromLoad);
    physkit::JointDesc world = Desc(hinge);
    EXPECT_EQ(world.actor[1], nullptr);
    // The frames of actor 1 are still taken relative to the inactive body's transform.
    EXPECT_FLOAT_EQ(world.localAnchor[1].x, -1);
    b.SetActiveFlagInternal(true);
}
