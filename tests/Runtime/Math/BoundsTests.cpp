/*
 * Checks axis-aligned boxes, stored as a centre and a half size, against points, transforms,
 * spheres, other boxes, planes and rays. Most tests start from a small box whose faces lie on
 * whole numbers, so results can be worked out by hand and boundary cases are exact in float. The
 * boundary rule differs by query: a point on a face is inside, while a sphere or box that merely
 * touches does not intersect. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"

namespace
{
// This is an absolute limit. Floats near 10 are about 9.5e-7 apart, so there it allows roughly one
// step of rounding; the matrix transform test, with a centre at x = 10, passes 1e-5 instead.
const float kTolerance = 1e-6f;

// Checks the components one by one, so a failure shows which axis is off.
void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The unit box around (1, 2, 3): x in [0, 2], y in [1, 3], z in [2, 4].
AABB UnitBox()
{
    return AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
}
} // namespace

TEST(AABB, FacesAreInsideAndAtDistanceZero)
{
    const AABB box = UnitBox();
    // The first three points lie on one face each; (2, 3, 4) is a corner, where three upper limits
    // are met at once.
    const Vector3f onFaces[] = {Vector3f(0, 2, 3), Vector3f(2, 2, 3), Vector3f(1, 1, 3), Vector3f(2, 3, 4)};
    for (const Vector3f& p : onFaces)
    {
        EXPECT_TRUE(box.IsInside(p));
        EXPECT_EQ(SqrDistancePointAABB(p, box), 0.0f);
    }
    // The outside points miss by far more than the spacing of floats near 2, so the literals
    // cannot round onto the face.
    EXPECT_FALSE(box.IsInside(Vector3f(2.0001f, 2, 3)));
    EXPECT_FALSE(box.IsInside(Vector3f(1, 2, 1.999f)));
}

TEST(AABB, SquaredDistanceAndClosestPoint)
{
    const AABB box = UnitBox();
    struct Case
    {
        Vector3f point;
        Vector3f closest;
        float sqrDistance;
    };
    const Case cases[] = {
        {Vector3f(5, 2, 3), Vector3f(2, 2, 3), 9.0f},    // beyond one face
        {Vector3f(-1, 0, 3), Vector3f(0, 1, 3), 2.0f},   // beyond an edge
        {Vector3f(3, 5, 0), Vector3f(2, 3, 2), 9.0f},    // beyond a corner: 1 + 4 + 4
        {Vector3f(0.5f, 2.5f, 3.25f), Vector3f(0.5f, 2.5f, 3.25f), 0.0f},
    };
    for (const Case& c : cases)
    {
        Vector3f closest;
        // A squared distance is never negative, so -1 exposes a call that leaves the output
        // unwritten.
        float sqrDistance = -1.0f;
        ClosestPointOnAABB(c.point, box, closest, sqrDistance);
        EXPECT_EQ(sqrDistance, c.sqrDistance);
        // The distance-only routine is held to the same table value, which keeps the two routines
        // in agreement.
        EXPECT_EQ(SqrDistancePointAABB(c.point, box), c.sqrDistance);
        ExpectVectorNear(closest, c.closest);
    }

    // Inside, the point comes back as it was, not rebuilt from the centre.
    const AABB offCentre(Vector3f(0.1f, 0, 0), Vector3f(10, 10, 10));
    // Subtracting the centre 0.1 from 0.3 and adding it back can change the last bit, so an inside
    // point has to be returned as given.
    const Vector3f inside(0.3f, 0.7f, -0.9f);
    Vector3f closest;
    float sqrDistance = -1.0f;
    ClosestPointOnAABB(inside, offCentre, closest, sqrDistance);
    EXPECT_EQ(closest, inside);
    EXPECT_EQ(sqrDistance, 0.0f);
}

TEST(AABB, EncapsulateGrowsOnlyForOutsidePoints)
{
    AABB box = UnitBox();
    box.Encapsulate(Vector3f(1.5f, 2.5f, 3.5f));
    EXPECT_EQ(box, UnitBox());

    // The x range grows from [0, 2] to [0, 4], giving centre 2 and half size 2; y and z already
    // cover the point.
    box.Encapsulate(Vector3f(4, 2, 3));
    ExpectVectorNear(box.m_Center, Vector3f(2, 2, 3));
    ExpectVectorNear(box.m_Extent, Vector3f(2, 1, 1));

    const MinMaxBox corners = AABBToMinMaxBox(box);
    ExpectVectorNear(corners.m_Min, Vector3f(0, 1, 2));
    ExpectVectorNear(corners.m_Max, Vector3f(4, 3, 4));
    // The way back is exact here: (0 + 4) / 2 = 2 and (4 - 0) / 2 = 2 need no rounding.
    EXPECT_EQ(MinMaxBoxToAABB(corners), box);
}

TEST(AABB, TransformsCarryCentreAndAbsoluteExtent)
{
    // Three different extents make a mixed-up axis visible.
    const AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    // A quarter turn about z swaps the x and y extents.
    const Quaternionf quarterZ(0, 0, std::sin(0.7853982f), std::cos(0.7853982f));

    Matrix4x4f matrix;
    // Scale acts first, then the turn, then the move: the centre goes (1, 0, 0), (2, 0, 0), (0, 2,
    // 0), (10, 2, 0), and the extent (1, 2, 3), (2, 4, 6), (4, 2, 6).
    matrix.MakeTRS(Vector3f(10, 0, 0), quarterZ, Vector3f(2, 2, 2));
    AABB moved;
    TransformAABBByMatrix(box, matrix, moved);
    ExpectVectorNear(moved.m_Center, Vector3f(10, 2, 0), 1e-5f);
    ExpectVectorNear(moved.m_Extent, Vector3f(4, 2, 6), 1e-5f);

    Matrix3x3f rotation;
    QuaternionToMatrix3x3(quarterZ, rotation);
    AABB turned;
    // The quarter turn holds a -1, so summing signed elements would give an x extent of -2;
    // absolute values give 2.
    TransformAABBByMatrix3x3(box, rotation, turned);
    ExpectVectorNear(turned.m_Center, Vector3f(0, 1, 0), 1e-6f);
    ExpectVectorNear(turned.m_Extent, Vector3f(2, 1, 3), 1e-6f);

    AABB posed;
    TransformAABBByPose(box, quarterZ, Vector3f(0, 0, 5), posed);
    ExpectVectorNear(posed.m_Center, Vector3f(0, 1, 5), 1e-6f);
    ExpectVectorNear(posed.m_Extent, Vector3f(2, 1, 3), 1e-6f);

    AABB back;
    // The extents come back only because a quarter turn lays axes onto axes. At an angle such as
    // 45 degrees both directions would enlarge the box.
    InverseTransformAABB(posed, quarterZ, Vector3f(0, 0, 5), back);
    ExpectVectorNear(back.m_Center, box.m_Center, 1e-6f);
    ExpectVectorNear(back.m_Extent, box.m_Extent, 1e-6f);

    // An eighth turn grows the extent to hold the rotated corners.
    const Quaternionf eighthZ(0, 0, std::sin(0.3926991f), std::cos(0.3926991f));
    AABB cube(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    AABB grown;
    TransformAABBByPose(cube, eighthZ, Vector3f(0, 0, 0), grown);
    // In x the half size becomes cos 45 + sin 45 = 1.414; z is the turning axis and stays 1.
    ExpectVectorNear(grown.m_Extent, Vector3f(std::sqrt(2.0f), std::sqrt(2.0f), 1), 1e-6f);
}

TEST(Intersection, SphereTouchingAFaceDoesNotIntersect)
{
    const AABB box = UnitBox();
    EXPECT_FALSE(IntersectSphereAABB(Sphere(Vector3f(4, 2, 3), 2.0f), box));  // distance 2 == radius
    EXPECT_TRUE(IntersectSphereAABB(Sphere(Vector3f(4, 2, 3), 2.001f), box));
    EXPECT_TRUE(IntersectSphereAABB(Sphere(Vector3f(1, 2, 3), 0.1f), box));   // centre inside
    EXPECT_FALSE(IntersectSphereAABB(Sphere(Vector3f(1, 2, 3), 0.0f), box));  // 0 < 0 is false
}

TEST(Intersection, BoxesOverlapStrictly)
{
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBAABB(a, AABB(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IntersectAABBAABB(a, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1))));  // sharing a face
    // The boxes overlap in x and y, but z spans [2, 4] against [-1, 1]; one separated axis is
    // enough.
    EXPECT_FALSE(IntersectAABBAABB(a, AABB(Vector3f(0.5f, 0.5f, 3), Vector3f(1, 1, 1))));
    // Full containment counts as overlap, although no faces cross.
    EXPECT_TRUE(IntersectAABBAABB(a, AABB(Vector3f(0, 0, 0), Vector3f(0.1f, 0.1f, 0.1f))));
}

TEST(Intersection, BoxAgainstPlanes)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const Plane touching(Vector3f(1, 0, 0), 1.0f);     // support distance exactly 0
    // A plane rejects the box when even the corner furthest along the normal is behind it, here 1
    // - 1.5 = -0.5.
    const Plane behind(Vector3f(1, 0, 0), -1.5f);      // box wholly behind
    const Plane front(Vector3f(0, 1, 0), 0.0f);
    const Plane diagonal(Vector3f(0.70710677f, 0.70710677f, 0), 1.4f);  // support 1.414 + 1.4 > 0
    Plane six[6] = {front, front, front, front, front, front};

    EXPECT_TRUE(AABBIntersectsPlanes(box, six));
    six[5] = touching;
    EXPECT_TRUE(AABBIntersectsPlanes(box, six));
    // The rejecting plane has passing planes on both sides, so checking just the first or last
    // slot would not find it.
    six[3] = behind;
    EXPECT_FALSE(AABBIntersectsPlanes(box, six));

    const Plane planes[4] = {front, behind, diagonal, touching};
    EXPECT_TRUE(AABBIntersectsPlanesMasked(box, planes, 0u));       // empty mask passes
    EXPECT_TRUE(AABBIntersectsPlanesMasked(box, planes, 0xDu));     // skips plane 1
    // Bit i of the mask selects planes[i], so 0x2 leaves just the plane that rejects the box.
    EXPECT_FALSE(AABBIntersectsPlanesMasked(box, planes, 0x2u));
    EXPECT_TRUE(AABBIntersectsPlaneCount(planes, 1, box));
    // The count takes planes from the front of the array: one covers the passing plane, two reach
    // the rejecting one, and zero tests nothing and passes.
    EXPECT_FALSE(AABBIntersectsPlaneCount(planes, 2, box));
    EXPECT_TRUE(AABBIntersectsPlaneCount(planes, 0, box));

    // A count above the limit is cut to it instead of shifting out of range.
    Plane many[40];
    for (Plane& p : many)
        p = front;
    // Index 35 must lie past the limit and index 30 within it, which pins the limit to between 31
    // and 35 planes.
    many[35] = behind;
    EXPECT_TRUE(AABBIntersectsPlaneCount(many, 40, box));
    many[30] = behind;
    EXPECT_FALSE(AABBIntersectsPlaneCount(many, 40, box));
}

TEST(Intersection, RayAgainstBox)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* what;
        Ray ray;
        bool hit;
        // Distances are multiples of the direction vector. In rows that miss, the zeros are
        // fillers and are not compared.
        float tmin;
        float tmax;
    };
    // From inside, the entry is (-1 - 0.5) / 1 = -1.5 and is not cut to 0. Past the corner, x
    // allows t from 4 to 6 but y allows 2 to 3, so no common range is left.
    const Case cases[] = {
        {"from outside", Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), true, 4.0f, 6.0f},
        {"units of the direction's length", Ray(Vector3f(-5, 0, 0), Vector3f(2, 0, 0)), true, 2.0f, 3.0f},
        {"from inside", Ray(Vector3f(0.5f, 0, 0), Vector3f(1, 0, 0)), true, -1.5f, 0.5f},
        {"box behind the origin", Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), false, 0, 0},
        {"parallel outside a slab", Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), false, 0, 0},
        {"parallel inside the slabs", Ray(Vector3f(-5, 0.5f, -0.5f), Vector3f(1, 0, 0)), true, 4.0f, 6.0f},
        {"past a corner", Ray(Vector3f(-5, -5, 0), Vector3f(1, 2, 0)), false, 0, 0},
    };
    for (const Case& c : cases)
    {
        float tmin = 99.0f, tmax = 99.0f;
        EXPECT_EQ(IntersectRayAABB(c.ray, box, &tmin, &tmax), c.hit) << c.what;
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(tmin, c.tmin) << c.what;
            EXPECT_FLOAT_EQ(tmax, c.tmax) << c.what;
        }
        else
        {
            // A miss leaves the outputs alone.
            EXPECT_EQ(tmin, 99.0f) << c.what;
            EXPECT_EQ(tmax, 99.0f) << c.what;
        }
        float entry = 99.0f;
        EXPECT_EQ(IntersectRayAABB(c.ray, box, &entry), c.hit) << c.what;
        // The form with one output must report the same entry distance, and likewise write nothing
        // on a miss.
        EXPECT_EQ(entry, c.hit ? tmin : 99.0f) << c.what;
    }

    // A zero direction component with the origin exactly on a face makes 0 * inf
    // (NaN) slab distances; the slab then sets no limit instead of poisoning the result.
    float tmin = 0.0f, tmax = 0.0f;
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 1, 0), Vector3f(1, 0, 0)), box, &tmin, &tmax));
    // The x slab alone sets 4 and 6: z runs from -inf to +inf, and y holds the NaN.
    EXPECT_FLOAT_EQ(tmin, 4.0f);
    EXPECT_FLOAT_EQ(tmax, 6.0f);
}
