// Joints over Bullet: holding, motors, limits, the distance spring, breaks
// and the rules the layer refuses descriptors by.
#include <cmath>
#include <functional>

#include "tests/Platform/Physics/KitFixture.h"

namespace nivex::physkit::test {

namespace {
constexpr float kDeg = 3.14159265f / 180;

// Stores each break with its impulse and answers true; the break test then expects the joint to be
// gone from the scene.
struct BreakLog : Notify {
    std::vector<std::pair<float, Joint*>> breaks;
    bool onJointBreak(float impulse, void* joint) override {
        breaks.push_back({impulse, static_cast<Joint*>(joint)});
        return true;
    }
    void onWake(Actor**, uint32_t) override {}
    void onSleep(Actor**, uint32_t) override {}
};
}  // namespace

class KitJointTest : public KitTest {
protected:
    // A body joined to the world at its own origin, anchor in world space there too.
    JointDesc ToWorld(Actor* body, int type, Vec3 worldAnchor) {
        JointDesc d;
        d.type = type;
        // The second actor stays unset, which stands for the world, so its anchor is given in
        // world space.
        d.actor[0] = body;
        d.localAnchor[1] = worldAnchor;
        Vec3 p = body->getGlobalPosition();
        // Subtracting positions is enough only while the body is unrotated, as At() places it. A
        // bar at (1, 5, 0) with the world anchor (0, 5, 0) gets the local anchor (-1, 0, 0).
        d.localAnchor[0] = {worldAnchor.x - p.x, worldAnchor.y - p.y, worldAnchor.z - p.z};
        return d;
    }
    // Locks all six degrees of freedom at the body's own origin, which makes a D6 joint a fixed
    // one. Tests also use it as a valid descriptor to alter.
    JointDesc Locked(Actor* body) {
        JointDesc d = ToWorld(body, kJointD6, body->getGlobalPosition());
        d.xMotion = d.yMotion = d.zMotion = d.swing1Motion = d.swing2Motion = d.twistMotion = kMotionLocked;
        return d;
    }
};

TEST_F(KitJointTest, FixedJointHoldsItsBodyAgainstGravity) {
    Actor* body = Dynamic(Box(0.5f, 0.5f, 0.5f), At(1, 4, 0), 5);
    ASSERT_NE(scene->createJoint(Locked(body)), nullptr);
    // Five seconds, in which a free body would fall more than 100 units.
    Step(250);
    Vec3 p = body->getGlobalPosition();
    EXPECT_LT(std::fabs(p.y - 4) + std::fabs(p.x - 1), 1e-2f);
}

TEST_F(KitJointTest, HingeMotorReachesItsSpeedAndLimitsHold) {
    // A bar hinged about world Z at its end: gravity swings it, the motor spins it.
    Actor* bar = Dynamic(Box(1, 0.1f, 0.1f), At(1, 5, 0), 1);
    JointDesc d = ToWorld(bar, kJointRevolute, {0, 5, 0});
    d.localAxis[0] = d.localAxis[1] = {0, 0, 1};
    d.localNormal[0] = d.localNormal[1] = {1, 0, 0};
    // With gravity off, the motor alone decides the speed, so the bar's weight does not disturb
    // the reading.
    scene->setGravity({0, 0, 0});
    d.revoluteFlags = kRevoluteMotorEnabled;
    d.motor = {90 * kDeg, 1000, false};
    Joint* hinge = scene->createJoint(d);
    ASSERT_NE(hinge, nullptr);
    Step(50);
    EXPECT_NEAR(hinge->getVelocity() / kDeg, 90, 5);
    float before = hinge->getAngle();
    // The bar has turned about 90 degrees in the first second and these 0.2 seconds add about 18,
    // so the angle stays short of a half turn and can be compared directly.
    Step(10);
    EXPECT_GT(hinge->getAngle(), before);

    // Limits of +/- 30 degrees hold the motor back within 2 degrees.
    hinge->setLimits({{-30 * kDeg, 0, 1}, {30 * kDeg, 0, 1}});
    hinge->setFlags(kRevoluteMotorEnabled | kRevoluteLimitEnabled);
    // The bar stands near 108 degrees, outside the new limits, and has to come back through them
    // to -30. Two seconds at 90 degrees a second allow 180, more than the 138 or so needed.
    hinge->setMotor({-90 * kDeg, 50, false});
    Step(100);
    EXPECT_NEAR(hinge->getAngle() / kDeg, -30, 2);
    hinge->setMotor({90 * kDeg, 50, false});
    Step(100);
    EXPECT_NEAR(hinge->getAngle() / kDeg, 30, 2);
}

TEST_F(KitJointTest, DistanceJointSettlesAtMaxPlusTheSpringsStretch) {
    Actor* body = Dynamic(Sphere(0.1f), At(0, 5, 0), 1);
    JointDesc d = ToWorld(body, kJointDistance, {0, 5, 0});
    d.minDistance = 0;
    d.maxDistance = 0.5f;
    // Spring 20 and damper 2. The body starts on its anchor and drops freely to the maximum of 0.5
    // before the spring takes hold.
    d.distanceSpring = {20, 2, 0};
    d.distanceFlags = kDistanceMaxEnabled | kDistanceMinEnabled | kDistanceSpringEnabled;
    ASSERT_NE(scene->createJoint(d), nullptr);
    // Ten seconds let the bouncing die out before the position is read.
    Step(500);
    // At rest the spring carries the weight: 1 * 9.81 / 20 = 0.49 of stretch beyond the maximum of
    // 0.5 gives 0.99.
    EXPECT_NEAR(5 - body->getGlobalPosition().y, 0.99f, 0.05f);
}

TEST_F(KitJointTest, ABrokenJointReportsOnceWithItsImpulseAndIsReleased) {
    BreakLog log;
    scene->setUserNotify(&log);
    Actor* body = Dynamic(Box(0.5f, 0.5f, 0.5f), At(0, 4, 0), 5);
    JointDesc d = Locked(body);
    // Holding a mass of 5 takes about 49 of force, far over this limit, so gravity alone breaks
    // the joint.
    d.maxForce = 10;
    d.userData = &log;
    Joint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    Step(5);
    ASSERT_EQ(log.breaks.size(), 1u);
    // The bounds surround the impulse that holds the body for one step: 5 * 9.81 * 0.02 = 0.98. A
    // force reported in its place would be near 49 and fail.
    EXPECT_GT(log.breaks[0].first, 0.5f);
    EXPECT_LT(log.breaks[0].first, 2.0f);
    // Only the pointer's value is compared. The joint has been released by now, so it must not be
    // dereferenced.
    EXPECT_EQ(log.breaks[0].second, joint);
    EXPECT_EQ(scene->getNbJoints(), 0u);
    EXPECT_LT(body->getGlobalPosition().y, 4.0f);
}

TEST_F(KitJointTest, RefusedDescriptorsNameTheirRule) {
    Actor* a = Dynamic(Box(0.5f, 0.5f, 0.5f), At(0, 4, 0));
    Actor* ground = Ground();
    struct Case {
        const char* rule;
        std::function<void(JointDesc&)> change;
    };
    // Each entry spoils one thing in a valid locked joint. Clearing actor 0 leaves both sides
    // absent, since Locked sets no second actor, and the ground against the world leaves no
    // dynamic body.
    const Case cases[] = {
        {"both actors are the same or absent", [](JointDesc& d) { d.actor[0] = nullptr; }},
        {"both actors are the same or absent", [&](JointDesc& d) { d.actor[1] = a; }},
        {"neither actor is a dynamic body", [&](JointDesc& d) { d.actor[0] = ground; }},
        {"a break limit is 0 or below", [](JointDesc& d) { d.maxForce = 0; }},
        {"a break limit is 0 or below", [](JointDesc& d) { d.maxTorque = -1; }},
        {"a local axis or normal is not of unit length", [](JointDesc& d) { d.localAxis[0] = {2, 0, 0}; }},
        {"a slerp drive with a locked angular motion", [](JointDesc& d) { d.d6Flags = kD6SlerpDrive; }},
        {"a negative spring, damper or force, or a bounce outside [0, 1]", [](JointDesc& d) { d.twistDrive.spring = -1; }},
        {"a negative spring, damper or force, or a bounce outside [0, 1]", [](JointDesc& d) { d.swing1Limit.restitution = 1.5f; }},
        {"a negative spring, damper or force, or a bounce outside [0, 1]", [](JointDesc& d) { d.motor.maxForce = -3; }},
        {"a value is not finite", [](JointDesc& d) { d.localAnchor[0].x = std::nanf(""); }},
        {"a value is not finite", [](JointDesc& d) { d.distanceSpring.spring = INFINITY; }},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one change never carries over and a single message must
        // name the rule.
        JointDesc d = Locked(a);
        c.change(d);
        output.lines.clear();
        EXPECT_EQ(scene->createJoint(d), nullptr) << c.rule;
        ASSERT_EQ(output.lines.size(), 1u) << c.rule;
        EXPECT_EQ(output.lines[0].text, std::string("Joint: ") + c.rule);
    }
    EXPECT_EQ(scene->getNbJoints(), 0u);
}

TEST_F(KitJointTest, ReleasingAnActorLeavesItsJointsInert) {
    Actor* a = Dynamic(Box(0.5f, 0.5f, 0.5f), At(0, 4, 0));
    Actor* b = Dynamic(Box(0.5f, 0.5f, 0.5f), At(2, 4, 0));
    JointDesc d = Locked(a);
    d.actor[1] = b;
    // Both anchors must name the same world point: b stands at (2, 4, 0), so -2 along X is a's
    // origin.
    d.localAnchor[1] = {-2, 0, 0};
    Joint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    // The joint handle outlives the actor: it reads as broken, stepping the scene goes on working
    // and its angle answers 0.
    scene->releaseActor(*b);
    EXPECT_EQ(joint->getState(), kJointBroken);
    Step(10);
    EXPECT_EQ(joint->getAngle(), 0);
    // Losing an actor does not release the joint, so that is still left to the caller.
    scene->releaseJoint(*joint);
}

}  // namespace nivex::physkit::test
