// Trigger and contact reports, contact forces and materials.
#include <algorithm>
#include <cstring>

#include "Platform/Physics/KitFixture.h"

namespace nivex::physkit::test {

namespace {
// Keeps the statuses alone, not the shapes, so a test can read the sequence only if a single pair
// reports.
struct Triggers : TriggerReport {
    std::vector<uint32_t> statuses;
    void onTrigger(Shape&, Shape&, uint32_t status) override { statuses.push_back(status); }
};
// Copies each pair as it is reported, so a test can examine it after the step has ended. Both
// vectors grow together, one entry per notification.
struct Contacts : ContactReport {
    std::vector<uint32_t> events;
    std::vector<ContactPair> pairs;
    void onContactNotify(ContactPair& pair, uint32_t e) override {
        events.push_back(e);
        pairs.push_back(pair);
    }
};
// Each group has its own wishes and a pair gets the union of both: (0, 0) reports nothing, (1, 1)
// start and end, (1, 2) also touch. Both orders of a pair are set.
void UseEngineGroups(Scene& scene) {
    const uint32_t t[3] = {0, kNotifyStartTouch | kNotifyEndTouch, kNotifyStartTouch | kNotifyEndTouch | kNotifyTouch};
    for (uint16_t i = 0; i < 3; ++i)
        for (uint16_t j = 0; j < 3; ++j)
            scene.setActorGroupPairFlags(i, j, t[i] | t[j]);
}
}  // namespace

TEST_F(KitTest, SphereThroughStaticTriggerEntersOnceStaysPerStepLeavesOnce) {
    Triggers report;
    scene->setUserTriggerReport(&report);
    ShapeDesc trigger = Box(4, 0.75f, 2);
    trigger.shapeFlags = kShapeTriggerMask;
    Static(trigger, At(0, 0, 0));
    Static(Box(0.5f, 0.5f, 0.5f), At(3, 0, 0));  // a static shape inside it reports nothing
    scene->setGravity({0, 0, 0});
    // The ball touches the trigger while its centre is between y = 1 and y = -1, that is 0.75 +
    // 0.25 on either side. In 60 steps it travels 6 units, from 3 to -3, so it is well clear
    // before the test reads the list.
    Actor* ball = Dynamic(Sphere(0.25f), At(0, 3, 0));
    ball->setLinearVelocity({0, -5, 0});
    Step(60);
    ASSERT_FALSE(report.statuses.empty());
    EXPECT_EQ(report.statuses.front(), kTriggerEnter);
    EXPECT_EQ(report.statuses.back(), kTriggerLeave);
    EXPECT_EQ(std::count(report.statuses.begin(), report.statuses.end(), kTriggerEnter), 1);
    EXPECT_EQ(std::count(report.statuses.begin(), report.statuses.end(), kTriggerLeave), 1);
    // 2 units of trigger at 5 units/s and 50 steps/s: about 20 stays in between.
    auto stays = std::count(report.statuses.begin(), report.statuses.end(), kTriggerStay);
    EXPECT_GE(stays, 15);
    // One enter, one leave and the stays must account for the whole list, so no other status can
    // slip in.
    EXPECT_EQ(report.statuses.size(), size_t(stays + 2));
}

TEST_F(KitTest, ContactGroupsReportStartEndAndTouchAsAsked) {
    Contacts report;
    scene->setUserContactReport(&report);
    UseEngineGroups(*scene);
    struct Case {
        uint16_t g0, g1;
        int starts, ends;
        bool touches;
    } cases[] = {{1, 1, 1, 1, false}, {1, 2, 1, 1, true}, {0, 0, 0, 0, false}};
    for (const Case& c : cases) {
        report.events.clear();
        scene->setGravity({0, 0, 0});
        Actor* a = Dynamic(Sphere(0.5f), At(-2, 10, 0), 1, c.g0);
        Actor* b = Dynamic(Sphere(0.5f), At(2, 10, 0), 1, c.g1);
        // The surfaces are 3 units apart and close at 2 per second, so they meet after about 75 of
        // the 100 steps. The rest is needed for them to part and the end to be reported.
        a->setLinearVelocity({2, 0, 0});
        Step(100);  // they meet, bounce apart and separate
        int starts = 0, ends = 0, touches = 0;
        for (uint32_t e : report.events) {
            // An event is a set of bits and may hold several at once, so each flag is counted by
            // itself.
            starts += (e & kNotifyStartTouch) ? 1 : 0;
            ends += (e & kNotifyEndTouch) ? 1 : 0;
            touches += (e & kNotifyTouch) ? 1 : 0;
        }
        EXPECT_EQ(starts, c.starts) << c.g0 << "," << c.g1;
        EXPECT_EQ(ends, c.ends) << c.g0 << "," << c.g1;
        EXPECT_EQ(touches > 0, c.touches) << c.g0 << "," << c.g1;
        // Both go before the next case, which puts its spheres in the same places.
        scene->releaseActor(*a);
        scene->releaseActor(*b);
    }
}

TEST_F(KitTest, RestingBoxReportsItsWeightAsNormalForceFromTheOtherShape) {
    Contacts report;
    scene->setUserContactReport(&report);
    scene->setActorGroupPairFlags(1, 0, kNotifyTouch);
    Ground();
    // Mass 2 in group 1, placed just touching the ground. Only the pair of groups 1 and 0 was
    // asked to report.
    Actor* box = Dynamic(Box(0.5f, 0.5f, 0.5f), At(0, 0.5f, 0), 2, 1);
    Step(30);
    ASSERT_FALSE(report.pairs.empty());
    const ContactPair& pair = report.pairs.back();
    // The ground came first: actor 0 is the ground, the normal points at it.
    ASSERT_EQ(pair.actors[1], box);
    // The weight is 2 * 9.81 = 19.62, with a tolerance of a tenth. The absolute value is taken, so
    // this line does not depend on which way the force is signed.
    EXPECT_NEAR(std::fabs(pair.sumNormalForce.y), 19.62f, 1.962f);
    EXPECT_NEAR(pair.sumNormalForce.x, 0, 0.5f);
    ASSERT_FALSE(pair.points.empty());
    EXPECT_NEAR(pair.points[0].normal.y, -1, 1e-3);
}

TEST_F(KitTest, ReleasedShapeEndsItsPairsSilently) {
    Contacts report;
    scene->setUserContactReport(&report);
    UseEngineGroups(*scene);
    Ground();
    // Group 2 against the ground's group 0 asks for start, end and touch, so an end event would be
    // heard if the release produced one.
    Actor* box = Dynamic(Box(0.5f, 0.5f, 0.5f), At(0, 0.5f, 0), 1, 2);
    Step(5);
    ASSERT_FALSE(report.events.empty());
    // Cleared before the release, so that an event sent from within the release counts as well as
    // one from the later steps.
    report.events.clear();
    box->releaseShape(*box->getShapes()[0]);
    Step(5);
    EXPECT_TRUE(report.events.empty());
}

// Drops a ball with its lowest point 5 above the ground and returns the greatest height that point
// reaches after the first bounce. The ground's material keeps its default combine mode, so the
// mode passed in is set on the ball alone.
float BounceHeight(KitTest& t, Scene& scene, float restitution, int combine, float groundRestitution) {
    MaterialDesc ballMat;
    ballMat.restitution = restitution;
    ballMat.restitutionCombineMode = combine;
    Material* m = scene.createMaterial(ballMat);
    MaterialDesc groundMat;
    groundMat.restitution = groundRestitution;
    Material* g = scene.createMaterial(groundMat);
    ShapeDesc ground = Box(50, 0.5f, 50);
    ground.materialIndex = g->index;
    ActorDesc gd;
    gd.globalPose = At(0, -0.5f, 0);
    gd.shapes = {ground};
    scene.createActor(gd);
    ShapeDesc ball = Sphere(0.5f);
    ball.materialIndex = m->index;
    BodyDesc body;
    ActorDesc bd;
    bd.body = &body;
    bd.globalPose = At(0, 5.5f, 0);
    bd.shapes = {ball};
    Actor* a = scene.createActor(bd);
    float best = 0;
    bool falling = true;
    // Two seconds in all: the fall takes about 1.01 s and a full rebound as long again, so the
    // loop ends very close to the top. Fewer steps would measure too little height.
    for (int i = 0; i < 200; ++i) {
        scene.simulate(0.01f);
        scene.fetchResults(true);
        // Heights count only once the ball has moved upwards; otherwise the starting height of 5
        // would be taken for the bounce. A ball that never rises gives 0.
        if (a->getLinearVelocity().y > 0)
            falling = false;
        if (!falling)
            best = std::max(best, a->getGlobalPosition().y - 0.5f);
    }
    (void)t;
    return best;
}

TEST_F(KitTest, RestitutionCombinesByTheLargerMode) {
    // max(1, 0) = 1: the ball comes back to most of its 5 m drop.
    EXPECT_GT(BounceHeight(*this, *scene, 1, kCombineMax, 0), 0.9f * 5);
}

// min(1, 0) = 0, so the same ball that bounces fully in the larger mode must stay down here.
TEST_F(KitTest, RestitutionMinAgainstZeroDoesNotBounce) {
    EXPECT_LT(BounceHeight(*this, *scene, 1, kCombineMin, 0), 0.05f);
}

TEST_F(KitTest, StaticFrictionHoldsOnASlopeAndDynamicFrictionLetsAPushedBoxSlide) {
    // A 30 degree slope: tan 30 = 0.577.
    const float half = 0.2617994f;  // 15 degrees
    // A quaternion holds the sine and cosine of half the angle, so 15 degrees here turns the slope
    // by 30 about z. The +x side goes up, which makes downhill point to -x.
    Quat tilt{0, 0, std::sin(half), std::cos(half)};
    MaterialDesc desc;
    // 0.7 is above tan 30, so a crate at rest holds; the dynamic 0.1 is below it, so a crate that
    // is already sliding speeds up.
    desc.staticFriction = 0.7f;
    desc.dynamicFriction = 0.1f;
    desc.frictionCombineMode = kCombineMax;
    Material* mat = scene->createMaterial(desc);
    ShapeDesc slope = Box(20, 0.5f, 20);
    slope.materialIndex = mat->index;
    Static(slope, {tilt, {0, 0, 0}});
    // Up the slope's normal by 1 from the slope centre.
    Vec3 normal{-std::sin(2 * half), std::cos(2 * half), 0};
    Vec3 downhill{-std::cos(2 * half), -std::sin(2 * half), 0};
    ShapeDesc crate = Box(0.5f, 0.5f, 0.5f);
    crate.materialIndex = mat->index;
    BodyDesc body;
    ActorDesc d;
    d.body = &body;
    // The distance of 1 is the slope's half thickness plus the crate's half height, so the crate
    // starts in contact without a drop that could set it sliding.
    d.globalPose = {tilt, {normal.x * 1.0f, normal.y * 1.0f, 0}};
    d.shapes = {crate};
    Actor* held = scene->createActor(d);
    Step(100);
    Vec3 p = held->getGlobalPosition();
    EXPECT_LT(std::fabs(p.x - normal.x) + std::fabs(p.y - normal.y), 0.05f);

    // The crate may have gone to sleep during the hundred still steps, so it is woken before the
    // push.
    held->wakeUp();
    held->setLinearVelocity({downhill.x, downhill.y, 0});
    Step(5);
    float before = held->getLinearVelocity().x * downhill.x + held->getLinearVelocity().y * downhill.y;
    // Sliding gains about 9.81 * (0.5 - 0.1 * 0.866) = 4.1 per second. These 25 steps are half a
    // second, so about 2 is expected and more than 1 required.
    Step(25);
    float after = held->getLinearVelocity().x * downhill.x + held->getLinearVelocity().y * downhill.y;
    EXPECT_GT(after, before + 1.0f);
}

}  // namespace nivex::physkit::test
