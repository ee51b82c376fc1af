#include "Runtime/Math/Intersection.h"

#include <cmath>

namespace
{
// n . c + d plus the box's support along |n|: below 0 the whole box is behind.
bool IsBoxBehindPlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const float support = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y +
                          std::fabs(n.z) * box.m_Extent.z;
    return Dot(n, box.m_Center) + plane.distance + support < 0.0f;
}
} // namespace

bool IntersectSphereAABB(const Sphere& sphere, const AABB& box)
{
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

bool AABBIntersectsPlanes(const AABB& box, const Plane* planes)
{
    for (int i = 0; i < 6; ++i)
    {
        if (IsBoxBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

bool AABBIntersectsPlanesMasked(const AABB& box, const Plane* planes, unsigned int mask)
{
    // One plane per bit, from bit 0 up while the bit does not exceed the mask.
    int index = 0;
    for (unsigned int bit = 1; bit <= mask && index < kMaxPlaneCount; bit <<= 1, ++index)
    {
        if ((mask & bit) != 0 && IsBoxBehindPlane(box, planes[index]))
            return false;
    }
    return true;
}

bool AABBIntersectsPlaneCount(const Plane* planes, int count, const AABB& box)
{
    if (count <= 0)
        return true;
    if (count > kMaxPlaneCount)
        count = kMaxPlaneCount;
    const unsigned int mask = count == 6 ? 63u : (1u << count) - 1u;
    return AABBIntersectsPlanesMasked(box, planes, mask);
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!(std::fabs(a.m_Center[axis] - b.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    }
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* outTMin, float* outTMax)
{
    float tmin = -kInfinity;
    float tmax = kInfinity;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A zero component divides to an infinity: outside the slab the ray
        // then misses, inside it the slab sets no limit.
        const float inverse = 1.0f / ray.direction[axis];
        float nearDistance = ((box.m_Center[axis] - box.m_Extent[axis]) - ray.origin[axis]) * inverse;
        float farDistance = ((box.m_Center[axis] + box.m_Extent[axis]) - ray.origin[axis]) * inverse;
        if (farDistance < nearDistance)
        {
            const float swap = nearDistance;
            nearDistance = farDistance;
            farDistance = swap;
        }
        // Written so that a NaN slab distance (zero component on a face)
        // leaves the bounds as they are.
        if (nearDistance > tmin)
            tmin = nearDistance;
        if (farDistance < tmax)
            tmax = farDistance;
        if (tmin > tmax || tmax < 0.0f)
            return false;
    }
    if (outTMin != nullptr)
        *outTMin = tmin;
    if (outTMax != nullptr)
        *outTMax = tmax;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* outTMin)
{
    return IntersectRayAABB(ray, box, outTMin, nullptr);
}
