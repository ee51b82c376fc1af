// Rays, sweeps, overlaps and the refusal of bad input.
#include <algorithm>
#include <cstring>

#include "Platform/Physics/KitFixture.h"

namespace nivex::physkit::test {

// The near face is at 10001 - 1 = 10000. Floats there are about 0.00098 apart, so the tolerance of
// 1e-3 allows roughly one step of error. The length is the largest finite float, and squaring it
// anywhere on the way would give infinity.
TEST_F(KitTest, RayOfTheLargestLengthHitsABox10000AwayPrecisely) {
    Static(Box(1, 1, 1), At(10001, 0, 0));
    RaycastHit hit;
    Shape* s = scene->raycastClosestShape({0, 0, 0}, {1, 0, 0}, kAllShapes, hit, 0xFFFFFFFF, 3.4028235e38f);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(hit.distance, 10000.0f, 1e-3);
    EXPECT_NEAR(hit.worldNormal.x, -1, 1e-4);
    EXPECT_TRUE(scene->raycastAnyShape({0, 0, 0}, {1, 0, 0}, kAllShapes, 0xFFFFFFFF, 3.4028235e38f));
}

TEST_F(KitTest, LayerMasksSelectGroups) {
    ShapeDesc onEight = Box(1, 1, 1);
    onEight.group = 8;
    Static(onEight, At(5, 0, 0));
    Static(Box(1, 1, 1), At(0, 0, 5));
    RaycastHit hit;
    // Bit g of the mask selects group g: 1u << 8 finds the box in group 8, 1u finds the one left
    // in the default group, and 0 finds nothing.
    struct Case {
        Vec3 dir;
        uint32_t mask;
        bool hits;
    } cases[] = {{{1, 0, 0}, 0, false},       {{1, 0, 0}, 1u << 8, true}, {{0, 0, 1}, 1u << 8, false},
                 {{0, 0, 1}, 1u, true},        {{1, 0, 0}, 1u, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(scene->raycastClosestShape({0, 0, 0}, c.dir, kAllShapes, hit, c.mask, 100) != nullptr, c.hits)
            << c.mask;
        // The sphere is centred on the box that the direction points at, so the overlap query must
        // agree with the ray for the same mask.
        EXPECT_EQ(scene->checkOverlapSphere({c.dir.x * 5, 0, c.dir.z * 5}, 0.5f, kAllShapes, c.mask), c.hits) << c.mask;
    }
}

TEST_F(KitTest, RaycastAllReportsEveryBoxOnTheRay) {
    // The boxes are centred at x = 3, 6 and 9, which puts their near faces at 2.5, 5.5 and 8.5.
    for (int i = 0; i < 3; ++i)
        Static(Box(0.5f, 0.5f, 0.5f), At(3.0f + 3 * i, 0, 0));
    Static(Box(0.5f, 0.5f, 0.5f), At(3, 5, 0));  // off the ray
    std::vector<float> distances;
    scene->raycastAllShapes({0, 0, 0}, {1, 0, 0}, kAllShapes, 0xFFFFFFFF, 1000, [&](const RaycastHit& h) {
        distances.push_back(h.distance);
        return true;
    });
    // Sorted because the test does not rely on the order in which hits are reported.
    std::sort(distances.begin(), distances.end());
    ASSERT_EQ(distances.size(), 3u);
    EXPECT_NEAR(distances[0], 2.5f, 1e-3);
    EXPECT_NEAR(distances[2], 8.5f, 1e-3);
}

TEST_F(KitTest, RaysPassShapesThatRefuseRaycasts) {
    ShapeDesc hidden = Box(1, 1, 1);
    hidden.shapeFlags = kShapeTriggerMask | kShapeDisableRaycasting;
    Static(hidden, At(5, 0, 0));
    RaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape({0, 0, 0}, {1, 0, 0}, kAllShapes, hit, 0xFFFFFFFF, 100), nullptr);
    Shape* s = Static(Box(1, 1, 1), At(0, 5, 0))->getShapes()[0];
    // Asks this one shape directly. Its near face is 4 away, so a ray of length 10 hits and one of
    // length 3 ends short of it.
    EXPECT_TRUE(s->raycast({0, 0, 0}, {0, 1, 0}, 10, hit));
    EXPECT_NEAR(hit.distance, 4, 1e-3);
    EXPECT_FALSE(s->raycast({0, 0, 0}, {0, 1, 0}, 3, hit));
}

TEST_F(KitTest, SphereSweepStopsItsRadiusBeforeTheWall) {
    Static(Box(0.5f, 5, 5), At(5.5f, 0, 0));  // face at x = 5
    SweepHit hit;
    const float r = 0.5f;
    // A capsule whose two ends coincide is a sphere of the given radius.
    ASSERT_EQ(scene->linearCapsuleSweep({0, 0, 0}, {0, 0, 0}, r, {100, 0, 0}, kSweepStatics | kSweepDynamics, 1, &hit,
                                        0xFFFFFFFF),
              1u);
    // The hit time is a fraction of the whole motion: the sphere's centre stops at 4.5 of 100
    // units, so t is about 0.045.
    EXPECT_NEAR(hit.t * 100, 5 - r, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3);
}

TEST_F(KitTest, AllHitsSweepKeeps128Of200Boxes) {
    // The boxes stand at x = 2 to 201, all within the 1000 units swept, so there are more hits
    // than the buffer can take.
    for (int i = 0; i < 200; ++i)
        Static(Box(0.25f, 0.25f, 0.25f), At(2.0f + i, 0, 0));
    // As long as the maximum passed to the sweep; the two must stay equal, or the sweep could
    // write past the end.
    std::vector<SweepHit> hits(128);
    EXPECT_EQ(scene->linearCapsuleSweep({0, 0, 0}, {0, 0, 0}, 0.5f, {1000, 0, 0}, 11, 128, hits.data(), 0xFFFFFFFF),
              128u);
}

TEST_F(KitTest, OverlapSphereKeepsOnlyShapesThatReallyOverlap) {
    // A sphere whose bounds reach into the query but whose surface does not.
    Static(Sphere(1), At(1.6f, 1.6f, 0));
    // This box reaches to x = -0.7 and overlaps the query. The sphere above is about 2.26 away,
    // more than the two radii of 1 together, though its bounds begin at 0.6 on both axes.
    Static(Box(0.5f, 0.5f, 0.5f), At(-1.2f, 0, 0));
    std::vector<Shape*> found;
    EXPECT_EQ(scene->overlapSphereShapes({0, 0, 0}, 1, kAllShapes, 0xFFFFFFFF, found), 1u);
    EXPECT_TRUE(scene->checkOverlapCapsule({0, -3, 0}, {0, 3, 0}, 0.75f, kAllShapes, 0xFFFFFFFF));
    EXPECT_FALSE(scene->checkOverlapCapsule({0, 3, 0}, {0, 4, 0}, 0.1f, kAllShapes, 0xFFFFFFFF));
}

// The sweep starts inside the actor's own box, which would be hit at once if it were not skipped.
// The wall's face is at x = 10 and the box's front at 0.5, leaving 9.5 of the 20 units, or t =
// 0.475.
TEST_F(KitTest, ActorSweepSkipsItsOwnShapes) {
    Static(Box(0.5f, 5, 5), At(10.5f, 0, 0));
    Actor* a = Dynamic(Box(0.5f, 0.5f, 0.5f), At(0, 0, 0));
    SweepHit hit;
    ASSERT_EQ(a->linearSweep({20, 0, 0}, 3, 1, &hit), 1u);
    EXPECT_NEAR(hit.t * 20, 9.5f, 0.05f);
}

TEST_F(KitTest, ContinuousDetectionStopsAFastSphereAtAThinWall) {
    scene->setGravity({0, 0, 0});
    Static(Box(0.05f, 5, 5), At(5, 0, 0));
    // Fires the same sphere with or without a skeleton and returns its x after three steps. The
    // actor is released at the end, so the second run meets nothing but the wall.
    auto run = [&](bool ccd) {
        ShapeDesc bullet = Sphere(0.05f);
        if (ccd) {
            // A small octahedron reaching 0.025 from the centre, half the sphere's radius, so it
            // lies wholly inside the shape. The arrays last only to the end of this block, so the
            // skeleton is created within it.
            float pts[] = {0, -0.025f, 0, -0.025f, 0, 0, 0, 0, -0.025f, 0.025f, 0, 0, 0, 0, 0.025f, 0, 0.025f, 0};
            uint32_t tris[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
            SimpleTriangleMesh mesh;
            mesh.numVertices = 6;
            mesh.numTriangles = 8;
            mesh.points = pts;
            mesh.triangles = tris;
            bullet.ccdSkeleton = sdk->createCCDSkeleton(mesh);
        }
        Actor* a = Dynamic(bullet, At(0, 0, 0), 0.1f);
        // At 50 steps per second this is 10 units per step, while the wall is 0.1 thick. Without
        // continuous detection the sphere is never in touch with the wall at the end of a step.
        a->setLinearVelocity({500, 0, 0});
        Step(3);
        float x = a->getGlobalPosition().x;
        scene->releaseActor(*a);
        return x;
    };
    EXPECT_GT(run(false), 5.0f);
    EXPECT_LT(run(true), 5.0f);
}

TEST_F(KitTest, BadInputIsRefusedThroughTheOutputStream) {
    BodyDesc body;
    // Takes the description by value, so the pointer in the actor description refers to a copy
    // that lives until the call is over.
    auto refusedBody = [&](BodyDesc b) {
        ActorDesc d;
        d.body = &b;
        d.shapes = {Sphere(1)};
        return scene->createActor(d) == nullptr;
    };
    const float nan = std::nanf(""), inf = INFINITY;
    BodyDesc b = body;
    b.mass = 0;
    EXPECT_TRUE(refusedBody(b));
    b.mass = nan;
    EXPECT_TRUE(refusedBody(b));
    // Starts again from the defaults, so that each refusal comes from the one field changed next
    // and not from an earlier bad value.
    b = body;
    b.massSpaceInertia = {1, 0, 1};
    EXPECT_TRUE(refusedBody(b));
    b = body;
    b.solverIterationCount = 0;
    EXPECT_TRUE(refusedBody(b));

    struct ShapeCase {
        const char* what;
        ShapeDesc shape;
    } shapes[] = {{"nan pose", Sphere(1, At(nan, 0, 0))},
                  {"infinite size", Box(inf, 1, 1)},
                  {"negative size", Box(-1, 1, 1)},
                  {"radius 0", Sphere(0)},
                  {"negative radius", Capsule(-1, 1)},
                  {"nan height", Capsule(1, nan)}};
    for (const ShapeCase& c : shapes) {
        ActorDesc d;
        d.shapes = {c.shape};
        EXPECT_EQ(scene->createActor(d), nullptr) << c.what;
    }
    size_t refusals = output.lines.size();
    // Four bodies and six shapes were refused, and each must have written at least one line.
    EXPECT_GE(refusals, 10u);
    for (const auto& line : output.lines)
        EXPECT_NE(line.code, kErrDebugWarning);

    // A flat box is allowed.
    EXPECT_NE(Static(Box(1, 0, 1), At(0, 0, 0)), nullptr);

    Actor* a = Dynamic(Sphere(0.5f), At(0, 5, 0));
    a->addForce({nan, 0, 0});
    a->setLinearVelocity({0, inf, 0});
    a->setGlobalPose(At(0, nan, 0));
    a->moveGlobalPosition({0, 0, 0});  // not kinematic
    RaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape({nan, 0, 0}, {1, 0, 0}, kAllShapes, hit, 0xFFFFFFFF, 10), nullptr);
    EXPECT_FALSE(scene->checkOverlapSphere({0, 0, 0}, nan, kAllShapes, 0xFFFFFFFF));
    a->getShapes()[0]->setRadius(-1);
    // Stepping gives a bad value that had got into the body the chance to spread to its position
    // before that is checked.
    Step(10);
    Vec3 p = a->getGlobalPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_FLOAT_EQ(a->getShapes()[0]->getRadius(), 0.5f);
    // Seven calls since the count was taken must have complained: the force, the velocity, the
    // pose, the move, the ray, the overlap and the radius.
    EXPECT_GE(output.lines.size(), refusals + 7);
}

}  // namespace nivex::physkit::test
