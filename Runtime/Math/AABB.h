#pragma once
// Axis-aligned boxes: centre and half size, bounds included. Culling,
// picking, collider sizing and the moving of boxes between spaces all go
// through these helpers.

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class MinMaxBox;

class AABB
{
public:
    Vector3f m_Center;
    // Half size; each component >= 0 for a valid box.
    Vector3f m_Extent;

    AABB() {}
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // center - extent <= p <= center + extent on every axis: the faces are inside.
    bool IsInside(const Vector3f& point) const;
    // Grows the box (through its min-max form) until it holds the point.
    void Encapsulate(const Vector3f& point);

    bool operator==(const AABB& other) const { return m_Center == other.m_Center && m_Extent == other.m_Extent; }
    bool operator!=(const AABB& other) const { return !(*this == other); }

    // Serialized as type "AABB" with "m_Center" then "m_Extent".
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    static const AABB zero;
};

inline const AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

// The same box held as its two corners, for growing it point by point.
class MinMaxBox
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxBox() {}
    MinMaxBox(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}

    void ExtendByPoint(const Vector3f& point);
};

MinMaxBox AABBToMinMaxBox(const AABB& box);
// center = (min + max) * 0.5, extent = (max - min) * 0.5.
AABB MinMaxBoxToAABB(const MinMaxBox& box);

// Squared distance from the point to the box; 0 inside and on the faces.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);
// The nearest point of the box and the squared distance to it; a point inside
// comes back unchanged with distance 0.
void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance);

// The box that holds the transformed box: the centre goes through the matrix,
// the extent through the absolute values of its upper-left 3x3.
void TransformAABBByMatrix(const AABB& box, const Matrix4x4f& matrix, AABB& result);
// The same without translation.
void TransformAABBByMatrix3x3(const AABB& box, const Matrix3x3f& rotation, AABB& result);
// Rotation then translation (a pose), and its inverse.
void TransformAABBByPose(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& result);
void InverseTransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& result);
