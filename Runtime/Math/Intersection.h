#pragma once
// Geometric tests on boxes, used by culling (box against planes), picking
// (ray against box) and overlap queries.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"

// n . p + d >= 0 in front. Arrays of planes are consecutive records of four floats.
struct Plane
{
    Vector3f normal;
    float distance;

    Plane() : distance(0.0f) {}
    Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}

    float GetDistanceToPoint(const Vector3f& point) const { return Dot(normal, point) + distance; }
};

struct Sphere
{
    Vector3f center;
    float radius;

    Sphere() : radius(0.0f) {}
    Sphere(const Vector3f& inCenter, float inRadius) : center(inCenter), radius(inRadius) {}
};

// The direction need not be unit length; distances along the ray are in units
// of its length.
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    Ray() {}
    Ray(const Vector3f& inOrigin, const Vector3f& inDirection) : origin(inOrigin), direction(inDirection) {}
};

// The plane-array tests take at most this many planes (bits 0 to 30 of a mask).
const int kMaxPlaneCount = 31;

// Squared distance from the centre to the box below radius squared: a sphere
// that only touches a face does not intersect.
bool IntersectSphereAABB(const Sphere& sphere, const AABB& box);
// False as soon as the box lies wholly behind one of the six planes.
bool AABBIntersectsPlanes(const AABB& box, const Plane* planes);
// The same test, for plane i only when bit i of the mask is set; an empty
// mask passes.
bool AABBIntersectsPlanesMasked(const AABB& box, const Plane* planes, unsigned int mask);
// All count planes (at most kMaxPlaneCount).
bool AABBIntersectsPlaneCount(const Plane* planes, int count, const AABB& box);
// Overlap on all three axes, strict: boxes sharing a face do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Slab test. On a hit tmin is the entry distance (negative when the ray starts
// inside) and tmax the exit distance; a miss leaves both untouched.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tmin, float* tmax);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tmin);
