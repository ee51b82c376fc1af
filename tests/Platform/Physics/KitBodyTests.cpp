// The kit's SDK, bodies, mass properties, damping, sleep and determinism.
#include <algorithm>
#include <cstring>

#include "Platform/Physics/KitFixture.h"

namespace nivex::physkit::test {

// A version other than kSdkVersion must yield null and a single report that is more than a debug
// warning. The same output then serves a valid creation.
TEST(KitSdk, AnotherVersionGivesNullAndOneOutputLine) {
    RecordingOutput output;
    EXPECT_EQ(CreatePhysicsSDK(0x02070000, nullptr, &output), nullptr);
    ASSERT_EQ(output.lines.size(), 1u);
    EXPECT_NE(output.lines[0].code, kErrDebugWarning);
    Sdk* sdk = CreatePhysicsSDK(kSdkVersion, nullptr, &output);
    ASSERT_NE(sdk, nullptr);
    ReleasePhysicsSDK(sdk);
}

TEST_F(KitTest, ParametersAreStoredAndReadBack) {
    for (int p : {1, 2, 3, 4, 7, 8, 73, 98}) {
        // Each parameter gets a value of its own, such as 0.5 for 2 and 1.75 for 7, so a mix-up of
        // two would show.
        sdk->setParameter(p, 0.25f * p);
        EXPECT_FLOAT_EQ(sdk->getParameter(p), 0.25f * p) << p;
    }
}

TEST_F(KitTest, SphereDroppedOnBoxRestsThenSleepsAndFallsThroughWithItsGroupPairOff) {
    Ground();
    Actor* ball = Dynamic(Sphere(0.5f), At(0, 5, 0));
    ASSERT_NE(ball, nullptr);
    Step(150);  // 3 s at 50 steps per second
    // The ground's top lies at y = 0, so a ball of radius 0.5 comes to rest with its centre at
    // 0.5. Sleep gets another 2 s, because it begins only after the ball has been at rest for a
    // while.
    EXPECT_NEAR(ball->getGlobalPosition().y, 0.5f, 0.02f);
    Step(100);
    EXPECT_TRUE(ball->isSleeping());

    // Ball and ground are both in group 0, so switching off the pair of the group with itself
    // removes their contact.
    scene->setGroupCollisionFlag(0, 0, false);
    // A sleeping body is not moved, so without this call the ball would stay in place although
    // nothing holds it.
    ball->wakeUp();
    Step(50);
    EXPECT_LT(ball->getGlobalPosition().y, -1.0f);
}

TEST_F(KitTest, BoxChildOffsetPutsTheCentreOfMassThereWhileTheActorStaysAtItsOrigin) {
    Actor* a = Dynamic(Box(0.5f, 0.5f, 0.5f, At(1, 0, 0)), At(0, 10, 0));
    ASSERT_NE(a, nullptr);
    // The only shape sits 1 along x from the actor's origin, so the centre of mass moves there
    // while the actor's own pose remains at x = 0.
    EXPECT_FLOAT_EQ(a->getCMassLocalPose().p.x, 1);
    EXPECT_FLOAT_EQ(a->getCMassGlobalPose().p.x, 1);
    EXPECT_FLOAT_EQ(a->getGlobalPosition().x, 0);
    EXPECT_FLOAT_EQ(a->getGlobalPosition().y, 10);
    EXPECT_FLOAT_EQ(a->getShapes()[0]->getGlobalPose().p.x, 1);
    // Falling keeps the frames apart.
    Step(10);
    EXPECT_NEAR(a->getGlobalPosition().x, 0, 1e-5);
    EXPECT_NEAR(a->getCMassGlobalPose().p.x, 1, 1e-5);
}

TEST_F(KitTest, MassFromShapesUsesClosedFormsAndTheParallelAxisSum) {
    Actor* capsule = Dynamic(Capsule(0.5f, 1), At(0, 0, 0), 1);
    ASSERT_NE(capsule, nullptr);
    Vec3 i = capsule->getMassSpaceInertiaTensor();
    // For mass 1 the volumes split it into 0.6 for the cylinder and 0.4 for the two caps. About y
    // that gives 0.6 * 0.25 / 2 + 0.4 * 0.4 * 0.25 = 0.075 + 0.04 = 0.115. About x and z the
    // cylinder adds 0.0875 and the caps 0.4 * (0.1 + 0.25 + 0.1875) = 0.215, together 0.3025.
    EXPECT_NEAR(i.x, 0.3025f, 1e-4);
    EXPECT_NEAR(i.y, 0.115f, 1e-4);
    EXPECT_NEAR(i.z, 0.3025f, 1e-4);

    BodyDesc body;
    ActorDesc d;
    d.body = &body;
    d.shapes = {Box(0.5f, 0.5f, 0.5f, At(-1, 0, 0)), Box(0.5f, 0.5f, 0.5f, At(1, 0, 0))};
    Actor* pair = scene->createActor(d);
    ASSERT_NE(pair, nullptr);
    // Density 1 with two boxes of volume 1 gives mass 2. Each box has 1/6 about its own centre:
    // along the line joining them 2/6 = 0.3333, and across it 2 * (1/6 + 1 * 1) = 2.3333, where
    // the added 1 is the mass times the squared offset.
    ASSERT_TRUE(pair->updateMassFromShapes(1, 0));
    Vec3 j = pair->getMassSpaceInertiaTensor();
    // The principal frame may order the axes differently: compare sorted.
    std::vector<float> got{j.x, j.y, j.z};
    std::sort(got.begin(), got.end());
    EXPECT_NEAR(got[0], 0.3333f, 1e-3);
    EXPECT_NEAR(got[1], 2.3333f, 1e-3);
    EXPECT_NEAR(got[2], 2.3333f, 1e-3);
    EXPECT_FLOAT_EQ(pair->getMass(), 2);

    // Triggers do not count.
    ShapeDesc trigger = Box(5, 5, 5);
    trigger.shapeFlags = kShapeTriggerMask;
    ActorDesc t;
    t.body = &body;
    t.shapes = {trigger};
    Actor* onlyTrigger = scene->createActor(t);
    ASSERT_NE(onlyTrigger, nullptr);
    // A total mass of 3 is asked for, but with only a trigger there is no volume to spread it
    // over, so the call fails.
    EXPECT_FALSE(onlyTrigger->updateMassFromShapes(0, 3));
}

TEST_F(KitTest, DragIsAppliedByTheLayerBeforeEachStep) {
    scene->setGravity({0, 0, 0});
    Actor* a = Dynamic(Sphere(0.5f), At(0, 0, 0));
    a->setLinearDamping(1);
    a->setLinearVelocity({10, 0, 0});
    // With both thresholds at 0 the body does not fall asleep as it slows, so damping alone
    // changes the velocity.
    a->setSleepLinearVelocity(0);
    a->setSleepAngularVelocity(0);
    Step(50);
    // Each step of 0.02 s divides the velocity by 1 + 1 * 0.02, so 50 steps leave 10 / 1.02^50 =
    // 3.7153. Multiplying by 0.98 instead would give 3.6417, outside the tolerance.
    EXPECT_NEAR(a->getLinearVelocity().x, 3.7153f, 1e-3);
}

TEST_F(KitTest, KinematicTargetsMoveTheBodyAndPushOthers) {
    scene->setGravity({0, 0, 0});
    Actor* pusher = Dynamic(Box(0.5f, 0.5f, 0.5f), At(0, 0, 0));
    pusher->raiseBodyFlag(kBodyKinematic);
    Actor* crate = Dynamic(Box(0.5f, 0.5f, 0.5f), At(1.2f, 0, 0));
    for (int i = 1; i <= 25; ++i) {
        // A new target 0.04 further on is set for each step, so 25 steps end at 1.0.
        pusher->moveGlobalPosition({0.04f * i, 0, 0});
        Step(1);
    }
    EXPECT_NEAR(pusher->getGlobalPosition().x, 1.0f, 1e-5);
    // The pusher's front face ends at 1.0 + 0.5 = 1.5, which puts the crate's centre near 2.0; the
    // bound allows 0.1 of overlap.
    EXPECT_GT(crate->getGlobalPosition().x, 1.9f);
    // Forces on a kinematic body do nothing.
    pusher->addForce({1000, 0, 0}, kImpulse);
    Step(1);
    EXPECT_NEAR(pusher->getGlobalPosition().x, 1.0f, 1e-5);
}

TEST_F(KitTest, WakeUpCounterDelaysSleep) {
    Ground();
    Actor* box = Dynamic(Box(0.5f, 0.5f, 0.5f), At(0, 0.5f, 0));
    Step(40);
    ASSERT_TRUE(box->isSleeping());
    // Asks for 2 s awake. After 50 steps, 1 s, the box is still awake although it does not move;
    // after 125 steps, 2.5 s, the time has run out.
    box->wakeUp(2.0f);
    Step(50);  // 1 s: still awake
    EXPECT_FALSE(box->isSleeping());
    Step(75);
    EXPECT_TRUE(box->isSleeping());
}

TEST_F(KitTest, SavedBodyStateCarriesVelocitiesIntoANewActor) {
    scene->setGravity({0, 0, 0});
    Actor* a = Dynamic(Sphere(0.5f), At(0, 0, 0), 3);
    a->setLinearVelocity({1, 2, 3});
    a->setAngularVelocity({0, 1, 0});
    BodyDesc saved;
    // Mass and velocities travel in the saved description alone: the new actor gets only a shape
    // besides it, and its mass is not computed again.
    a->saveBodyToDesc(saved);
    ActorDesc d;
    d.body = &saved;
    d.shapes = {Sphere(0.5f)};
    Actor* b = scene->createActor(d);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->getLinearVelocity().z, 3);
    EXPECT_FLOAT_EQ(b->getAngularVelocity().y, 1);
    EXPECT_FLOAT_EQ(b->getMass(), 3);
}

namespace {
// Builds its own SDK and scene on each call, so no state from one run can reach the next.
std::vector<float> RunPile() {
    RecordingOutput output;
    Sdk* sdk = CreatePhysicsSDK(kSdkVersion, nullptr, &output);
    SceneDesc desc;
    desc.gravity = {0, -9.81f, 0};
    Scene* scene = sdk->createScene(desc);
    ActorDesc ground;
    ground.globalPose = At(0, -0.5f, 0);
    ground.shapes = {Box(50, 0.5f, 50)};
    scene->createActor(ground);
    std::vector<Actor*> bodies;
    for (int i = 0; i < 120; ++i) {
        BodyDesc body;
        ActorDesc d;
        d.body = &body;
        // Five columns, a new layer every five bodies and a z shift that repeats every three. Body
        // 7 starts at x = 2 * 1.05 - 2 = 0.1, y = 1 + 1.1 = 2.1 and z = 0.3. Spheres begin at body
        // 100, so they form the top four of 24 layers.
        d.globalPose = At(float(i % 5) * 1.05f - 2, 1 + float(i / 5) * 1.1f, float(i % 3) * 0.3f);
        d.shapes = {i < 100 ? Box(0.5f, 0.5f, 0.5f) : Sphere(0.5f)};
        Actor* a = scene->createActor(d);
        a->updateMassFromShapes(0, 1);
        bodies.push_back(a);
    }
    for (int s = 0; s < 300; ++s) {
        scene->simulate(0.02f);
        scene->fetchResults(true);
    }
    std::vector<float> poses;
    for (Actor* a : bodies) {
        Pose p = a->getGlobalPose();
        // Seven numbers per body in order of creation, 840 in all, read before the SDK that owns
        // the actors is released.
        poses.insert(poses.end(), {p.p.x, p.p.y, p.p.z, p.q.x, p.q.y, p.q.z, p.q.w});
    }
    ReleasePhysicsSDK(sdk);
    return poses;
}
}  // namespace

TEST(KitDeterminism, TwoFreshSdksGiveBitIdenticalPoses) {
    std::vector<float> first = RunPile();
    std::vector<float> second = RunPile();
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes is stricter than comparing floats, as 0.0 and -0.0 would differ. The sizes
    // are asserted first because memcmp reads the first vector's length from both.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
}

}  // namespace nivex::physkit::test
