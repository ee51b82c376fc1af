/*
 * Converts boxes between centre and corner form, measures points against them and moves them
 * between spaces. The distance functions share one clamping helper. The four transforms share one
 * extent helper and differ in how they move the centre and which matrix they pass.
 */
#include "Runtime/Math/AABB.h"

#include <cmath>

bool AABB::IsInside(const Vector3f& point) const
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (point[axis] < m_Center[axis] - m_Extent[axis])
            return false;
        if (point[axis] > m_Center[axis] + m_Extent[axis])
            return false;
    }
    return true;
}

// Corners let one side move alone: on an axis with centre 0 and extent 1, the point 3 gives
// corners -1 and 3, so centre 1 and extent 2.
void AABB::Encapsulate(const Vector3f& point)
{
    MinMaxBox corners = AABBToMinMaxBox(*this);
    corners.ExtendByPoint(point);
    *this = MinMaxBoxToAABB(corners);
}

// The two tests are independent, so a box started inverted, with min above max, can take both
// corners from its first point.
void MinMaxBox::ExtendByPoint(const Vector3f& point)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (point[axis] < m_Min[axis])
            m_Min[axis] = point[axis];
        if (point[axis] > m_Max[axis])
            m_Max[axis] = point[axis];
    }
}

MinMaxBox AABBToMinMaxBox(const AABB& box)
{
    return MinMaxBox(box.m_Center - box.m_Extent, box.m_Center + box.m_Extent);
}

AABB MinMaxBoxToAABB(const MinMaxBox& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

namespace
{
// Sum of the squared excesses beyond the faces; offset ends as the clamped
// offset of the nearest point from the centre.
float SqrDistanceAndClampedOffset(const Vector3f& point, const AABB& box, Vector3f& offset)
{
    // For centre 0, extent 1 on each axis and the point (3, 0, -2), the excesses are 2 and -1, the
    // result is 4 + 1 = 5 and the offset ends as (1, 0, -1).
    offset = point - box.m_Center;
    float sqrDistance = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float extent = box.m_Extent[axis];
        if (offset[axis] < -extent)
        {
            const float excess = offset[axis] + extent;
            sqrDistance += excess * excess;
            offset[axis] = -extent;
        }
        else if (offset[axis] > extent)
        {
            const float excess = offset[axis] - extent;
            sqrDistance += excess * excess;
            offset[axis] = extent;
        }
    }
    return sqrDistance;
}

// e'[i] = |R(i,0) e.x| + |R(i,1) e.y| + |R(i,2) e.z|: the half size of the
// box that holds the rotated (and scaled) box.
Vector3f AbsoluteTransformExtent(const Matrix3x3f& m, const Vector3f& extent)
{
    Vector3f result;
    for (int row = 0; row < 3; ++row)
    {
        // The absolute value is taken per term, because signed terms could cancel: a 45 degree
        // turn of extents (1, 1) would give 0 on one axis instead of about 1.41.
        result[row] = std::fabs(m.Get(row, 0) * extent.x) + std::fabs(m.Get(row, 1) * extent.y) +
                      std::fabs(m.Get(row, 2) * extent.z);
    }
    return result;
}
} // namespace

float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    Vector3f offset;
    return SqrDistanceAndClampedOffset(point, box, offset);
}

void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f offset;
    outSqrDistance = SqrDistanceAndClampedOffset(point, box, offset);
    // Inside, the point itself, exactly (centre + offset could round).
    outPoint = outSqrDistance == 0.0f ? point : box.m_Center + offset;
}

// The result may be the same object as the box: each field is computed in full before it is
// stored, and neither needs the other.
void TransformAABBByMatrix(const AABB& box, const Matrix4x4f& matrix, AABB& result)
{
    const Vector3f center = matrix.MultiplyPoint3(box.m_Center);
    result.m_Extent = AbsoluteTransformExtent(Matrix3x3f::FromMatrix4x4f(matrix), box.m_Extent);
    result.m_Center = center;
}

void TransformAABBByMatrix3x3(const AABB& box, const Matrix3x3f& rotation, AABB& result)
{
    const Vector3f center = rotation.MultiplyVector3(box.m_Center);
    result.m_Extent = AbsoluteTransformExtent(rotation, box.m_Extent);
    result.m_Center = center;
}

void TransformAABBByPose(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& result)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    const Vector3f center = m.MultiplyVector3(box.m_Center) + position;
    result.m_Extent = AbsoluteTransformExtent(m, box.m_Extent);
    result.m_Center = center;
}

// Undoes the pose in reverse order, translation first. The conjugate is the inverse only for a
// unit quaternion. A box sent through a pose and back can come out larger, since each step
// encloses the turned box: extents (1, 1) turned by 45 degrees and back become (2, 2).
void InverseTransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& result)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(Quaternionf::Conjugate(rotation), m);
    const Vector3f center = m.MultiplyVector3(box.m_Center - position);
    result.m_Extent = AbsoluteTransformExtent(m, box.m_Extent);
    result.m_Center = center;
}
