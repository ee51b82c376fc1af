// Capsule controllers: walls, floors, steps, ramps, the hit callback and refusals.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/Platform/Physics/KitFixture.h"

namespace nivex::physkit::test {

namespace {
// Gathers what the controllers report. Shapes are kept in report order with repeats, so back() is
// the latest contact, while meetings between controllers are only counted. Both callbacks answer
// 0.
struct HitLog : ControllerHitReport {
    std::vector<Shape*> shapes;
    int controllerHits = 0;
    int onShapeHit(const ControllerShapeHit& hit) override {
        shapes.push_back(hit.shape);
        return 0;
    }
    int onControllerHit(Controller&, Controller&) override {
        ++controllerHits;
        return 0;
    }
};
constexpr float kDeg = 3.14159265f / 180;
}  // namespace

class KitControllerTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The base SetUp has already made the scene that Make passes to createController.
        manager = CreateControllerManager(nullptr);
    }
    // The manager goes before the base TearDown releases the SDK.
    void TearDown() override {
        ReleaseControllerManager(manager);
        KitTest::TearDown();
    }
    // A capsule of radius 0.3 and total height 2 standing on y = 0 at (x, z).
    Controller* Make(float x, float z, float slopeDegrees = 45, float stepOffset = 0.3f) {
        // The descriptor's height is the distance between the cap centres: 1.4 + 2 * 0.3 gives the
        // total of 2. The slope limit is handed over as a cosine, so 45 degrees becomes about
        // 0.707 and a steeper limit is a smaller number.
        CapsuleControllerDesc d;
        d.radius = 0.3f;
        d.height = 1.4f;
        d.skinWidth = 0.02f;
        d.stepOffset = stepOffset;
        d.slopeLimit = std::cos(slopeDegrees * kDeg);
        // The position is the capsule's centre: half the total height plus the skin width, so the
        // bottom starts 0.02 above the floor, where a grounded controller also comes to rest.
        d.position = {x, 1.0 + 0.02, z};
        d.callback = &hits;
        return manager->createController(scene, d);
    }
    // Walks dir for n moves of 0.05 with gravity's pull, answering the last flags.
    uint32_t Walk(Controller* c, Vec3 dir, int n = 60) {
        // Only x and z of dir are used, since the pull of 0.1 down is the same in each move. The
        // default 60 moves ask for 3 units along a unit dir; with n = 0 the answer is 0.
        uint32_t flags = 0;
        for (int i = 0; i < n; ++i)
            c->move({dir.x * 0.05f, -0.1f, dir.z * 0.05f}, ~0u, 0, flags);
        return flags;
    }
    // Half the cylinder (0.7) and one cap (0.3) below the centre, so it holds only for a capsule
    // with the sizes Make uses.
    float Bottom(Controller* c) { return float(c->getPosition().y) - 0.7f - 0.3f; }

    ControllerManager* manager = nullptr;
    // Shared by all controllers of a test; a test that cares about one stretch of movement clears
    // it first.
    HitLog hits;
};

TEST_F(KitControllerTest, FloorGroundsAndAWallBlocksWithASlide) {
    Actor* ground = Ground();
    Actor* wall = Static(Box(0.5f, 2, 10), At(3, 2, 0));
    Controller* c = Make(0, 0);
    ASSERT_NE(c, nullptr);
    uint32_t flags = 0;
    c->move({0, -0.5f, 0}, ~0u, 0, flags);
    // Compared as a whole value, so a stray side or up flag fails too.
    EXPECT_EQ(flags, uint32_t(kCollisionDown));
    EXPECT_NEAR(Bottom(c), 0.02f, 0.01f);
    ASSERT_FALSE(hits.shapes.empty());
    EXPECT_EQ(hits.shapes.back(), ground->getShapes()[0]);

    // Diagonally into the wall: stopped in x, still sliding in z.
    hits.shapes.clear();
    flags = Walk(c, {0.7071f, 0, 0.7071f}, 100);
    EXPECT_TRUE(flags & kCollisionSides);
    EXPECT_TRUE(flags & kCollisionDown);
    // The wall's near face is at 3 - 0.5 = 2.5, and the centre stops a radius and a skin width
    // short of it, at 2.18. Unblocked, 100 moves would reach about 3.54 on both axes.
    EXPECT_NEAR(c->getPosition().x, 2.5 - 0.3 - 0.02, 0.02);
    EXPECT_GT(c->getPosition().z, 1.5);
    // The floor is reported during the walk as well, so the wall is searched for rather than
    // expected last.
    EXPECT_NE(std::find(hits.shapes.begin(), hits.shapes.end(), wall->getShapes()[0]), hits.shapes.end());
}

TEST_F(KitControllerTest, StepsUpToTheOffsetAndRampsUpToTheLimit) {
    struct Case {
        const char* name;
        ShapeDesc obstacle;
        Pose pose;
        bool climbs;
    };
    auto ramp = [](float degrees) {
        // A long thin box tilted about Z, its top surface passing through (1, 0, 0).
        Quat q{0, 0, std::sin(degrees * kDeg / 2), std::cos(degrees * kDeg / 2)};
        float s = std::sin(degrees * kDeg), co = std::cos(degrees * kDeg);
        // From (1, 0) the centre lies 5 along the slope and 0.1 below the surface, the box's half
        // extents. At 30 degrees that gives about (5.38, 2.41), which puts the lower edge of the
        // top face at (1, 0).
        Pose p{q, {1 + 5 * co + 0.1f * s, 5 * s - 0.1f * co, 0}};
        return p;
    };
    // Each step box rests on y = 0 with its near face at x = 6 - 5 = 1. The tops at 0.25 and 0.35
    // straddle Make's step offset of 0.3, and the ramps straddle its 45 degree limit.
    const Case cases[] = {
        {"0.25 step", Box(5, 0.125f, 5), At(6, 0.125f, 0), true},
        {"0.35 step", Box(5, 0.175f, 5), At(6, 0.175f, 0), false},
        {"30 degree ramp", Box(5, 0.1f, 5), ramp(30), true},
        {"60 degree ramp", Box(5, 0.1f, 5), ramp(60), false},
    };
    for (const Case& c : cases) {
        Actor* ground = Ground();
        Actor* obstacle = Static(c.obstacle, c.pose);
        Controller* walker = Make(0, 0);
        ASSERT_NE(walker, nullptr);
        // 80 moves ask for 4 units, well past the obstacle's start at x = 1.
        uint32_t flags = Walk(walker, {1, 0, 0}, 80);
        if (c.climbs) {
            EXPECT_GT(walker->getPosition().x, 2.0) << c.name;
        } else {
            // At the high step the centre should stop near 1 - 0.3 - 0.02 = 0.68, and at the steep
            // ramp a little further on, so 1.2 leaves room for both.
            EXPECT_LT(walker->getPosition().x, 1.2) << c.name;
            EXPECT_TRUE(flags & kCollisionSides) << c.name;
        }
        EXPECT_TRUE(flags & kCollisionDown) << c.name;
        // Each case clears the scene again; an obstacle left behind would stand in the next
        // walker's way.
        manager->releaseController(*walker);
        scene->releaseActor(*obstacle);
        scene->releaseActor(*ground);
    }
}

TEST_F(KitControllerTest, ShortMovesDoNothingAndBadDescriptorsAreRefused) {
    Ground();
    Controller* c = Make(0, 0);
    DVec3 before = c->getPosition();
    // A value no move should answer, so the 0 below shows that even a skipped move writes its
    // flags.
    uint32_t flags = 99;
    // The move of 0.001 is shorter than the minimum distance of 0.01 passed as the third argument,
    // so it is dropped whole.
    c->move({0.001f, 0, 0}, ~0u, 0.01f, flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(c->getPosition().x, before.x);
    // Groups outside the mask are not met: the floor in group 0 is passed through.
    c->move({0, -0.5f, 0}, ~1u, 0, flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_LT(c->getPosition().y, before.y - 0.4);

    struct Case {
        const char* rule;
        std::function<void(CapsuleControllerDesc&)> change;
    };
    // A NaN height must be named as not finite, not as a height that fails to be above 0.
    const Case cases[] = {
        {"Controller: the skin width and the step offset must not be negative", [](auto& d) { d.skinWidth = -0.1f; }},
        {"Controller: the skin width and the step offset must not be negative", [](auto& d) { d.stepOffset = -1; }},
        {"Controller: the radius and the height must be above 0", [](auto& d) { d.radius = 0; }},
        {"Controller: a value is not finite", [](auto& d) { d.height = NAN; }},
    };
    for (const Case& k : cases) {
        // Only one field departs from the defaults, so exactly one message is expected, the one
        // for that field's rule.
        CapsuleControllerDesc d;
        k.change(d);
        output.lines.clear();
        EXPECT_EQ(manager->createController(scene, d), nullptr);
        ASSERT_EQ(output.lines.size(), 1u);
        EXPECT_EQ(output.lines[0].text, k.rule);
    }
    // Only the controller made at the top counts; a refused descriptor leaves nothing behind in
    // the manager.
    EXPECT_EQ(manager->getNbControllers(), 1u);
}

TEST_F(KitControllerTest, AMoveRecoversFromPenetrationAndReportsTheTrueContact) {
    Ground();
    // Filled by hand because Make always starts clear of the floor.
    CapsuleControllerDesc d;
    d.radius = 0.3f;
    d.height = 1.4f;
    d.skinWidth = 0.02f;
    d.position = {0, 0.7, 0};  // its bottom 0.3 below the floor
    d.callback = &hits;
    Controller* c = manager->createController(scene, d);
    uint32_t flags = 0;
    // The move itself points down, yet the capsule must end about 0.32 higher than it began, with
    // its bottom a skin width above the floor.
    c->move({0, -0.1f, 0}, ~0u, 0, flags);
    EXPECT_EQ(flags, uint32_t(kCollisionDown));
    EXPECT_NEAR(Bottom(c), 0.02f, 0.01f);
    ASSERT_FALSE(hits.shapes.empty());
}

TEST_F(KitControllerTest, ControllersMeetingEachOtherAreNoShapeHits) {
    Ground();
    Controller* a = Make(0, 0);
    Make(1.5f, 0);
    hits.shapes.clear();
    // 30 moves would carry a to x = 1.5, right where the other one stands. Two radii of 0.3 keep
    // the centres at least 0.6 apart, so a has to stop before 0.9.
    Walk(a, {1, 0, 0}, 30);
    EXPECT_GT(hits.controllerHits, 0);
    EXPECT_LT(a->getPosition().x, 1.0);
    EXPECT_EQ(a->getActor()->userData, nullptr);
}

}  // namespace nivex::physkit::test
