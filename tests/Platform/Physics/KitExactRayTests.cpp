// Rays against spheres, capsules and boxes: every query answers the exact
// intersection (point, normal and distance within 1e-4 of the closed form).
#include <cmath>

#include "Platform/Physics/KitFixture.h"

namespace nivex::physkit::test {

namespace {
Quat AboutAxis(float x, float y, float z, float degrees) {
    float half = degrees * 3.14159265358979f / 360.0f, s = std::sin(half);
    return {x * s, y * s, z * s, std::cos(half)};
}

struct RayCase {
    const char* what;
    ShapeDesc shape;
    Pose pose;
    Vec3 origin, direction;
    bool hits;
    Vec3 point, normal;
    float distance;
};

// Just inside and just outside a silhouette.
const float kGraze = 5e-4f;
const float kInside = 1 - kGraze, kOutside = 1 + kGraze;
const float kCos30 = 0.8660254f;

std::vector<RayCase> Cases() {
    // A sphere of radius 1 grazed at height h meets z = 10 - sqrt(1 - h^2).
    float gz = std::sqrt(1 - kInside * kInside);
    // The capsule's side grazed at h (radius 0.5) meets z = 5 - sqrt(0.25 - h^2).
    float ch = 0.5f - kGraze, cz = std::sqrt(0.25f - ch * ch);
    Pose capsulePose{AboutAxis(0, 0, 1, 90), {0, 0, 5}};  // the axis lies along X, caps at x = +-1
    Pose turnedBox{AboutAxis(0, 1, 0, 30), {0, 0, 10}};
    return {
        {"sphere head-on", Sphere(1), At(5, 0, 0), {0, 0, 0}, {1, 0, 0}, true, {4, 0, 0}, {-1, 0, 0}, 4},
        // The ray from the review: 3.3 degrees off through Bullet's convex cast.
        {"sphere oblique", Sphere(0.5f), At(0, -50, 40), {0, -49.7f, 30}, {0, 0, 1}, true, {0, -49.7f, 39.6f},
         {0, 0.6f, -0.8f}, 9.6f},
        {"sphere along an unnormalised direction", Sphere(1), At(0, 0, -6), {0, 0, 0}, {0, 0, -7}, true,
         {0, 0, -5}, {0, 0, 1}, 5},
        {"sphere grazed", Sphere(1), At(0, 0, 10), {0, kInside, 0}, {0, 0, 1}, true, {0, kInside, 10 - gz},
         {0, kInside, -gz}, 10 - gz},
        {"sphere just missed", Sphere(1), At(0, 0, 10), {0, kOutside, 0}, {0, 0, 1}, false, {}, {}, 0},
        {"sphere from inside", Sphere(1), At(0, 0, 0), {0.2f, 0, 0}, {1, 0, 0}, false, {}, {}, 0},
        {"sphere behind the origin", Sphere(1), At(0, 0, -5), {0, 0, 0}, {0, 0, 1}, false, {}, {}, 0},
        {"capsule side", Capsule(0.5f, 2), capsulePose, {0.7f, 0, 0}, {0, 0, 1}, true, {0.7f, 0, 4.5f},
         {0, 0, -1}, 4.5f},
        {"capsule cap, oblique to its surface", Capsule(0.5f, 2), capsulePose, {1.3f, 0, 0}, {0, 0, 1}, true,
         {1.3f, 0, 4.6f}, {0.6f, 0, -0.8f}, 4.6f},
        {"capsule end-on", Capsule(0.5f, 2), capsulePose, {-10, 0, 5}, {1, 0, 0}, true, {-1.5f, 0, 5}, {-1, 0, 0},
         8.5f},
        {"capsule side grazed", Capsule(0.5f, 2), capsulePose, {0, ch, 0}, {0, 0, 1}, true, {0, ch, 5 - cz},
         {0, ch / 0.5f, -cz / 0.5f}, 5 - cz},
        {"capsule from inside", Capsule(0.5f, 2), capsulePose, {0.9f, 0, 5}, {0, 0, 1}, false, {}, {}, 0},
        {"capsule bounds crossed beside its cap", Capsule(0.5f, 2), capsulePose, {1.45f, 0.3f, 0},
         {0, 0, 1}, false, {}, {}, 0},
        // Local -z face at 10 - 0.5 / cos 30 along the world z axis.
        {"turned box", Box(1, 2, 0.5f), turnedBox, {0, 0, 0}, {0, 0, 1}, true, {0, 0, 10 - 0.5f / kCos30},
         {-0.5f, 0, -kCos30}, 10 - 0.5f / kCos30},
        {"flat box from above", Box(3, 0, 2), At(0, 1, 0), {1, 10, -1}, {0, -1, 0}, true, {1, 1, -1}, {0, 1, 0}, 9},
        {"box grazed along a face", Box(1, 1, 1), At(0, 0, 5), {0, kInside, 0}, {0, 0, 1}, true,
         {0, kInside, 4}, {0, 0, -1}, 4},
        {"box just missed", Box(1, 1, 1), At(0, 0, 5), {0, kOutside, 0}, {0, 0, 1}, false, {}, {}, 0},
        {"box from inside", Box(1, 1, 1), At(0, 0, 0), {0.5f, 0.5f, 0}, {0, 1, 0}, false, {}, {}, 0},
        {"box beyond the ray's length", Box(1, 1, 1), At(0, 0, 200), {0, 0, 0}, {0, 0, 1}, false, {}, {}, 0},
    };
}

void ExpectHit(const RayCase& c, const RaycastHit& hit, const char* path) {
    SCOPED_TRACE(std::string(c.what) + " through " + path);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4);
    EXPECT_NEAR(hit.worldImpact.x, c.point.x, 1e-4);
    EXPECT_NEAR(hit.worldImpact.y, c.point.y, 1e-4);
    EXPECT_NEAR(hit.worldImpact.z, c.point.z, 1e-4);
    EXPECT_NEAR(hit.worldNormal.x, c.normal.x, 1e-4);
    EXPECT_NEAR(hit.worldNormal.y, c.normal.y, 1e-4);
    EXPECT_NEAR(hit.worldNormal.z, c.normal.z, 1e-4);
}
}  // namespace

// Every case on a static actor and on a body whose shape sits off its
// centre of mass, through the closest, any, all-hits and one-shape casts.
TEST_F(KitTest, RaysMeetSpheresCapsulesAndBoxesExactly) {
    for (bool onBody : {false, true}) {
        for (const RayCase& c : Cases()) {
            SCOPED_TRACE(onBody ? "on a body" : "static");
            Actor* actor;
            if (onBody) {
                // The body's frame is 2 below the shape, and a second shape
                // far away moves its centre of mass off both.
                ShapeDesc shape = c.shape;
                Quat q = c.pose.q;
                shape.localPose = {q, {0, 2, 0}};
                BodyDesc body;
                ActorDesc d;
                d.globalPose = At(c.pose.p.x, c.pose.p.y - 2, c.pose.p.z);
                d.body = &body;
                d.shapes = {shape, Sphere(0.1f, At(40, 0, 40))};
                actor = scene->createActor(d);
                ASSERT_NE(actor, nullptr) << c.what;
                actor->updateMassFromShapes(0, 1);
                actor->raiseBodyFlag(kBodyDisableGravity);
            } else {
                actor = Static(c.shape, c.pose);
                ASSERT_NE(actor, nullptr) << c.what;
            }
            Shape* shape = actor->getShapes()[0];
            RaycastHit hit;
            Shape* closest = scene->raycastClosestShape(c.origin, c.direction, kAllShapes, hit, 0xFFFFFFFF, 100);
            EXPECT_EQ(closest != nullptr, c.hits) << c.what;
            if (closest) {
                EXPECT_EQ(closest, shape) << c.what;
                ExpectHit(c, hit, "the closest cast");
            }
            EXPECT_EQ(scene->raycastAnyShape(c.origin, c.direction, kAllShapes, 0xFFFFFFFF, 100), c.hits) << c.what;
            uint32_t all = scene->raycastAllShapes(c.origin, c.direction, kAllShapes, 0xFFFFFFFF, 100,
                                                   [&](const RaycastHit& h) {
                                                       ExpectHit(c, h, "the all-hits cast");
                                                       return true;
                                                   });
            EXPECT_EQ(all, c.hits ? 1u : 0u) << c.what;
            RaycastHit own;
            EXPECT_EQ(shape->raycast(c.origin, c.direction, 100, own), c.hits) << c.what;
            if (c.hits)
                ExpectHit(c, own, "the shape's own cast");
            scene->releaseActor(*actor);
        }
    }
    EXPECT_TRUE(output.lines.empty());
}

// The nearer of two shapes wins whichever the broadphase reports first, and
// a hit exactly at the maximum distance counts.
TEST_F(KitTest, ClosestCastKeepsTheNearestOfSeveralShapes) {
    Static(Sphere(1), At(0, 0, 20));
    Static(Box(1, 1, 1), At(0, 0, 8));
    Static(Capsule(0.5f, 1), At(0, 0, 14));
    RaycastHit hit;
    ASSERT_NE(scene->raycastClosestShape({0, 0, 0}, {0, 0, 1}, kAllShapes, hit, 0xFFFFFFFF, 100), nullptr);
    EXPECT_NEAR(hit.distance, 7, 1e-4);
    ASSERT_NE(scene->raycastClosestShape({0, 0, 30}, {0, 0, -1}, kAllShapes, hit, 0xFFFFFFFF, 100), nullptr);
    EXPECT_NEAR(hit.distance, 9, 1e-4);
    EXPECT_NE(scene->raycastClosestShape({0, 0, 0}, {0, 0, 1}, kAllShapes, hit, 0xFFFFFFFF, 7), nullptr);
    EXPECT_EQ(scene->raycastClosestShape({0, 0, 0}, {0, 0, 1}, kAllShapes, hit, 0xFFFFFFFF, 6.99f), nullptr);
}

// Rays that cannot be cast are refused with a message before any shape is
// tested: none of them reports a hit on the box straddling the origin's path.
TEST_F(KitTest, RaysWithoutAUsableDirectionAreRefused) {
    Shape* box = Static(Box(1, 1, 1), At(0, 0, 5))->getShapes()[0];
    const float nan = std::nanf(""), inf = INFINITY;
    struct Refused {
        const char* what;
        Vec3 origin, direction;
        float distance;
        const char* message;
    } cases[] = {
        {"zero direction", {0, 0, 0}, {0, 0, 0}, 100, "Ray direction has no length"},
        {"NaN direction", {0, 0, 0}, {nan, 0, 1}, 100, "Ray is not finite"},
        {"infinite direction", {0, 0, 0}, {0, 0, inf}, 100, "Ray is not finite"},
        {"NaN origin", {0, nan, 0}, {0, 0, 1}, 100, "Ray is not finite"},
        {"NaN distance", {0, 0, 0}, {0, 0, 1}, nan, "Ray is not finite"},
        {"negative distance", {0, 0, 0}, {0, 0, 1}, -1, "Ray is not finite"},
    };
    for (const Refused& c : cases) {
        output.lines.clear();
        RaycastHit hit;
        EXPECT_EQ(scene->raycastClosestShape(c.origin, c.direction, kAllShapes, hit, 0xFFFFFFFF, c.distance),
                  nullptr)
            << c.what;
        EXPECT_FALSE(scene->raycastAnyShape(c.origin, c.direction, kAllShapes, 0xFFFFFFFF, c.distance)) << c.what;
        EXPECT_EQ(scene->raycastAllShapes(c.origin, c.direction, kAllShapes, 0xFFFFFFFF, c.distance,
                                          [](const RaycastHit&) { return true; }),
                  0u)
            << c.what;
        EXPECT_FALSE(box->raycast(c.origin, c.direction, c.distance, hit)) << c.what;
        ASSERT_EQ(output.lines.size(), 4u) << c.what;
        for (const auto& line : output.lines) {
            EXPECT_EQ(line.code, kErrInvalidParameter) << c.what;
            EXPECT_EQ(line.text, c.message) << c.what;
        }
    }
}

// Sweeps of spheres and capsules against spheres, capsules and boxes, in
// closed form: head-on, oblique, ends, edges and corners, grazes and near
// misses, turned shapes, and capsules lying along a face, an edge or another
// capsule (met in the middle of the shared stretch). Point (where the two
// touch), normal and travel within 1e-4, through the closest and the
// all-hits sweep.
TEST_F(KitTest, SphereAndCapsuleSweepsTouchWhereTheClosedFormSays) {
    struct SweepCase {
        const char* what;
        ShapeDesc shape;
        Pose pose;
        Vec3 p0, p1;
        float radius;
        bool hits;
        Vec3 point, normal;
        float distance;
    };
    Pose capsulePose{AboutAxis(0, 0, 1, 90), {0, 0, 5}};  // the axis along X, caps at x = +-1
    Pose turnedBox{AboutAxis(0, 1, 0, 30), {0, 0, 10}};
    // A sphere of radius 0.5 passing a box's edge (y = 1, z = 4) at height h
    // touches it when its centre is sqrt(0.25 - (h - 1)^2) short of z = 4.
    const float graze = 1.5f - kGraze, gy = graze - 1, gz = std::sqrt(0.25f - gy * gy);
    const float cornerZ = std::sqrt(0.25f - 0.08f);
    // A capsule's end 0.3 (and 0.3 beside the cap) off the other's axis
    // touches 0.75 from it; a graze 0.75 - 5e-4 off.
    const float endZ = std::sqrt(0.5625f - 0.09f), capZ = std::sqrt(0.5625f - 0.18f);
    const float grazeZ = std::sqrt(0.5625f - (0.75f - kGraze) * (0.75f - kGraze));
    // A segment along (0, 2, 1) crossing one along X: their common normal is
    // (0, 1, -2) / sqrt 5, and along z they touch sqrt 5 / 2 times the reach
    // apart.
    const float kRoot5 = std::sqrt(5.0f), kRoot2 = std::sqrt(2.0f);
    const Vec3 kTilt{0, 1 / kRoot5, -2 / kRoot5};
    const float side = 0.1f * kRoot2, sideZ = std::sqrt(0.25f - 2 * side * side);
    const Pose edgeOn{AboutAxis(1, 0, 0, 45), {0, 0, 5}};
    const SweepCase cases[] = {
        {"sphere on sphere head-on", Sphere(1), At(0, 0, 5), {0, 0, 0}, {0, 0, 0}, 0.5f, true, {0, 0, 4},
         {0, 0, -1}, 3.5f},
        {"sphere on sphere oblique", Sphere(1), At(0, 0, 10), {0, 0.9f, 0}, {0, 0.9f, 0}, 0.5f, true,
         {0, 0.6f, 9.2f}, {0, 0.6f, -0.8f}, 8.8f},
        {"sphere on a capsule's side", Capsule(0.5f, 2), capsulePose, {0.3f, 0, 0}, {0.3f, 0, 0}, 0.25f, true,
         {0.3f, 0, 4.5f}, {0, 0, -1}, 4.25f},
        {"sphere on a capsule's cap", Capsule(0.5f, 2), capsulePose, {1.45f, 0, 0}, {1.45f, 0, 0}, 0.25f, true,
         {1.3f, 0, 4.6f}, {0.6f, 0, -0.8f}, 4.4f},
        {"sphere on a box's face", Box(1, 1, 1), At(0, 0, 5), {0.3f, 0.2f, 0}, {0.3f, 0.2f, 0}, 0.5f, true,
         {0.3f, 0.2f, 4}, {0, 0, -1}, 3.5f},
        {"sphere on a box's edge", Box(1, 1, 1), At(0, 0, 5), {0, 1.3f, 0}, {0, 1.3f, 0}, 0.5f, true, {0, 1, 4},
         {0, 0.6f, -0.8f}, 3.6f},
        {"sphere on a box's corner", Box(1, 1, 1), At(0, 0, 5), {1.2f, 1.2f, 0}, {1.2f, 1.2f, 0}, 0.5f, true,
         {1, 1, 4}, {0.4f, 0.4f, -cornerZ / 0.5f}, 4 - cornerZ},
        {"sphere grazing a box's edge", Box(1, 1, 1), At(0, 0, 5), {0, graze, 0}, {0, graze, 0}, 0.5f, true,
         {0, 1, 4}, {0, gy / 0.5f, -gz / 0.5f}, 4 - gz},
        {"sphere just past a box's edge", Box(1, 1, 1), At(0, 0, 5), {0, 1.5f + kGraze, 0}, {0, 1.5f + kGraze, 0},
         0.5f, false, {}, {}, 0},
        // The local -z face's plane lies 0.5 / cos 30 before the centre along
        // z; the sphere's centre stops a further 0.5 / cos 30 short.
        {"sphere on a turned box", Box(1, 2, 0.5f), turnedBox, {0, 0, 0}, {0, 0, 0}, 0.5f, true,
         {0.25f, 0, 10 - 1 / kCos30 + 0.5f * kCos30}, {-0.5f, 0, -kCos30}, 10 - 1 / kCos30},
        {"capsule on a sphere", Sphere(0.5f), At(0.5f, 0, 5), {-1, 0, 0}, {1, 0, 0}, 0.25f, true, {0.5f, 0, 4.5f},
         {0, 0, -1}, 4.25f},
        {"capsule's end on a sphere", Sphere(0.5f), At(1.45f, 0, 5), {-1, 0, 0}, {1, 0, 0}, 0.25f, true,
         {1.15f, 0, 4.6f}, {-0.6f, 0, -0.8f}, 4.4f},
        {"capsule passing a sphere", Sphere(0.5f), At(2.8f, 0, 5), {-1, 0, 0}, {1, 0, 0}, 0.25f, false, {}, {}, 0},
        // Capsules of radius 0.25 against the capsule along X (radius 0.5):
        // the segments touch 0.75 apart.
        {"capsule across a capsule", Capsule(0.5f, 2), capsulePose, {0, -1, 0}, {0, 1, 0}, 0.25f, true,
         {0, 0, 4.5f}, {0, 0, -1}, 4.25f},
        {"capsule along a capsule, met in the middle of the shared stretch", Capsule(0.5f, 2), capsulePose,
         {-0.5f, 0, 0}, {1.5f, 0, 0}, 0.25f, true, {0.25f, 0, 4.5f}, {0, 0, -1}, 4.25f},
        {"tilted capsule across a capsule", Capsule(0.5f, 2), capsulePose, {0, -1, -0.5f}, {0, 1, 0.5f}, 0.25f,
         true, {0, 0.5f * kTilt.y, 5 + 0.5f * kTilt.z}, kTilt, 5 - 0.375f * kRoot5},
        {"capsule's end on a capsule's side", Capsule(0.5f, 2), capsulePose, {0, 0.3f, 0}, {0, 2, 0}, 0.25f, true,
         {0, 0.2f, 5 - 0.5f * endZ / 0.75f}, {0, 0.4f, -endZ / 0.75f}, 5 - endZ},
        {"capsule's end on a capsule's cap", Capsule(0.5f, 2), capsulePose, {1.3f, 0.3f, 0}, {1.3f, 2, 0}, 0.25f,
         true, {1.2f, 0.2f, 5 - 0.5f * capZ / 0.75f}, {0.4f, 0.4f, -capZ / 0.75f}, 5 - capZ},
        {"capsule's end grazing a capsule", Capsule(0.5f, 2), capsulePose, {0, 0.75f - kGraze, 0}, {0, 2, 0},
         0.25f, true, {0, 0.5f * (0.75f - kGraze) / 0.75f, 5 - 0.5f * grazeZ / 0.75f},
         {0, (0.75f - kGraze) / 0.75f, -grazeZ / 0.75f}, 5 - grazeZ},
        {"capsule's end just past a capsule", Capsule(0.5f, 2), capsulePose, {0, 0.75f + kGraze, 0}, {0, 2, 0},
         0.25f, false, {}, {}, 0},
        // Capsules of radius 0.5 against boxes.
        {"capsule flat on a box's face, met in the middle of the shared stretch", Box(1, 1, 1), At(0, 0, 5),
         {-3, 0.2f, 0}, {0.5f, 0.2f, 0}, 0.5f, true, {-0.25f, 0.2f, 4}, {0, 0, -1}, 3.5f},
        {"capsule along a box's edge", Box(1, 1, 1), At(0, 0, 5), {-0.5f, 1.3f, 0}, {2, 1.3f, 0}, 0.5f, true,
         {0.25f, 1, 4}, {0, 0.6f, -0.8f}, 3.6f},
        {"capsule grazing a box's edge", Box(1, 1, 1), At(0, 0, 5), {-0.5f, graze, 0}, {2, graze, 0}, 0.5f, true,
         {0.25f, 1, 4}, {0, gy / 0.5f, -gz / 0.5f}, 4 - gz},
        {"capsule just past a box's edge", Box(1, 1, 1), At(0, 0, 5), {-0.5f, 1.5f + kGraze, 0},
         {2, 1.5f + kGraze, 0}, 0.5f, false, {}, {}, 0},
        {"capsule's end on a box's corner", Box(1, 1, 1), At(0, 0, 5), {1.2f, 1.2f, 0}, {1.2f, 3, 0}, 0.5f, true,
         {1, 1, 4}, {0.4f, 0.4f, -cornerZ / 0.5f}, 4 - cornerZ},
        // The segment x + y = 2 + 0.2 sqrt 2 passes 0.2 from the corner (1, 1).
        {"capsule's side on a box's corner", Box(1, 1, 1), At(0, 0, 5), {1 + side + 1, 1 + side - 1, 0},
         {1 + side - 1, 1 + side + 1, 0}, 0.5f, true, {1, 1, 4}, {side / 0.5f, side / 0.5f, -sideZ / 0.5f},
         4 - sideZ},
        // A box turned 45 degrees about X meets the motion with an edge along
        // X at z = 5 - sqrt 2.
        {"capsule across a turned box's edge", Box(1, 1, 1), edgeOn, {0, -1, 0}, {0, 1, 0}, 0.5f, true,
         {0, 0, 5 - kRoot2}, {0, 0, -1}, 4.5f - kRoot2},
        {"tilted capsule across a turned box's edge", Box(1, 1, 1), edgeOn, {0, -1, -0.5f}, {0, 1, 0.5f}, 0.5f,
         true, {0, 0, 5 - kRoot2}, kTilt, 5 - kRoot2 - 0.25f * kRoot5},
    };
    const Vec3 motion{0, 0, 100};
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.what);
        Actor* actor = Static(c.shape, c.pose);
        for (uint32_t flags : {kSweepStatics | kSweepDynamics, kSweepStatics | kSweepDynamics | kSweepAllHits}) {
            SweepHit hit;
            const uint32_t found = scene->linearCapsuleSweep(c.p0, c.p1, c.radius, motion, flags, 1, &hit, 0xFFFFFFFF);
            ASSERT_EQ(found, c.hits ? 1u : 0u) << "flags " << flags;
            if (!c.hits)
                continue;
            EXPECT_NEAR(hit.t * 100, c.distance, 1e-4);
            EXPECT_NEAR(hit.point.x, c.point.x, 1e-4);
            EXPECT_NEAR(hit.point.y, c.point.y, 1e-4);
            EXPECT_NEAR(hit.point.z, c.point.z, 1e-4);
            EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4);
            EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4);
            EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-4);
        }
        scene->releaseActor(*actor);
    }
}

}  // namespace nivex::physkit::test
