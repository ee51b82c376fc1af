#pragma once
// Inside the physics kit only: exact ray intersections with spheres,
// capsules and boxes. Bullet's ray test against convex shapes is an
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

}  // namespace nivex::physkit
