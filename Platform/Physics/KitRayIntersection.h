#pragma once
// Inside the physics kit only: exact ray intersections with spheres,
// capsules and boxes, and the sphere and capsule sweeps against them. Bullet's ray test against convex shapes is an
// iterative convex cast whose normals can be degrees off; these are closed
// forms, worked in double precision in the shape's own frame.
#include "Runtime/Dynamics/PhysicsKit.h"

namespace nivex::physkit {

struct Vec3d {
    double x = 0, y = 0, z = 0;
};

// A ray in world space: origin and unit direction.
struct WorldRay {
    Vec3d origin, direction;
};

// The primitive a ray is tested against, in its own frame: a sphere about
// the origin, a capsule along Y whose cap centres lie at +-halfHeight, or a
// box of the given half extents (a zero extent is a flat box).
struct Primitive {
    ShapeType type = kShapeSphere;
    double radius = 0;
    double halfHeight = 0;
    Vec3d halfExtents;
};

struct PrimitiveHit {
    double distance = 0;
    Vec3d point, normal;  // world space; the normal has unit length
};

// The first entry of the ray into the primitive at `pose` within
// maxDistance. A ray that starts inside the primitive reports nothing; one
// that starts on its surface and points inwards hits at distance 0.
bool IntersectPrimitive(const Primitive& primitive, const Pose& pose, const WorldRay& ray, double maxDistance,
                        PrimitiveHit& hit);

// A sphere (a == b) or a capsule (the segment from a to b) of the radius, in
// world space, moving along a unit direction.
struct SweptCore {
    Vec3d a, b;
    double radius = 0;
};

// The first touch within maxDistance of travel of a swept sphere or capsule
// with a sphere, capsule or box: two capsules touch where their segments
// come within the sum of the radii, and a capsule touches a box where an
// end's sphere meets the box rounded by the radius or its segment comes
// within the radius of an edge. `exact` tells whether the pair has such a
// form; other shapes, and pairs already in contact (which Bullet's convex
// sweep reports at no travel), answer false with `exact` false. The hit's
// point is where the two touch (the middle of the shared stretch when they
// lie along each other), its normal the primitive's surface normal there,
// and its distance the travel.
bool SweepPrimitive(const Primitive& primitive, const Pose& pose, const SweptCore& core, const Vec3d& direction,
                    double maxDistance, PrimitiveHit& hit, bool& exact);

}  // namespace nivex::physkit
