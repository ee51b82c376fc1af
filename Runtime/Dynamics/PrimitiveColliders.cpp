/*
 * Turns the local sizes and centres of three collider types into kit shapes and keeps a live shape
 * in line with them and with the transform's scale. CreateShape fills a descriptor, adds a
 * collision skeleton if the body asks for one, and hands it to FinishCreateShape. After that the
 * setters store their field first and push it to the shape if there is one, while transform
 * changes go through the shared PrimitiveTransformChanged. The fields hold unscaled values; scale
 * is applied afresh whenever a size goes to the kit, so it never accumulates.
 */
#include "Runtime/Dynamics/PrimitiveColliders.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Dynamics/KitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace physkit = nivex::physkit;
using physkit::Actor; using physkit::Pose; using physkit::Shape; using physkit::Scene; using physkit::Sdk; using physkit::ShapeDesc; using physkit::ActorDesc; using physkit::BodyDesc; using physkit::SweepHit; using physkit::CCDSkeleton; using physkit::Material; using physkit::MaterialDesc; using physkit::SimpleTriangleMesh; using physkit::Bounds; using physkit::SceneDesc; using physkit::SdkDesc; using physkit::ContactPair; using physkit::ContactPoint; using physkit::OutputStream; using physkit::Allocator; using physkit::TriggerReport; using physkit::ContactReport;
using namespace physkit::consts;

IMPLEMENT_OBJECT_CLASS(BoxCollider)
IMPLEMENT_OBJECT_CLASS(SphereCollider)
IMPLEMENT_OBJECT_CLASS(CapsuleCollider)

namespace
{
// Lower limit for the sphere's radius and the capsule's radius and height, so that a zero scale
// still gives the kit a positive size.
const float kMinSize = 0.00001f;
const float kDegToRad = 3.14159265358979323846f / 180.0f;
// Passed by the setters along with the ordinary change flags, to force a mass update even when the
// collider sits on the body's own object.
const int kGeometryChanged = 1 << 31;

// Null without an SDK, which leaves the descriptor with no skeleton. Three indices make one
// triangle, so the box's 36 give 12. The kit gets pointers into the caller's vectors, which live
// only until the caller returns.
CCDSkeleton* MakeSkeleton(const std::vector<Vector3f>& points, const std::vector<uint32_t>& triangles)
{
    if (GetPhysicsSDK() == nullptr)
        return nullptr;
    SimpleTriangleMesh mesh;
    mesh.numVertices = uint32_t(points.size());
    mesh.numTriangles = uint32_t(triangles.size() / 3);
    mesh.points = points.data();
    mesh.triangles = triangles.data();
    return GetPhysicsSDK()->createCCDSkeleton(mesh);
}

// The common part of transform changes of the three primitives.
template <class C>
void PrimitiveTransformChanged(C& c, int flags)
{
    // The base step comes first and the shape is looked up only afterwards, so the rest acts on
    // whatever shape that step left.
    c.Collider::TransformChanged(flags);
    if (c.GetShape() == nullptr)
        return;
    Rigidbody* body = c.PoseShapeOnActor();
    // A collider on the body's own object keeps its place relative to the body when the object
    // moves, so there only flag 8 or new geometry calls for new mass. On another object any change
    // may shift it relative to the body, so the mass is always recomputed.
    if (body != nullptr && (&body->GetGameObject() != &c.GetGameObject() || (flags & 8) || (flags & kGeometryChanged)))
        c.RecomputeBodyMass();
    if (flags & 8)
        c.UpdateShapeSize();
}

// The collider's continuous-detection skeleton when its body asks for one.
template <class C>
void AttachSkeleton(C& c, ShapeDesc& desc)
{
    Rigidbody* body = c.FindAttachedRigidbody(nullptr);
    if (body == nullptr || body->GetCollisionDetectionMode() == 0)
        return;
    // Mode 0 has already returned. Other modes get a skeleton built with factor 0.5, and mode 2
    // alone also turns on detection between two dynamic shapes.
    desc.ccdSkeleton = c.CookConvexApproximation(0.5f);
    if (body->GetCollisionDetectionMode() == 2)
        desc.shapeFlags |= kShapeDynamicDynamicCCD;
}
} // namespace

// ---- Box ----

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    transfer.Align();
    transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

void BoxCollider::Reset()
{
    m_Center = Vector3f::zero;
    m_Size = Vector3f(1, 1, 1);
}

// Fits the box to the object's local bounds, or falls back to a unit cube. Extents are half sizes,
// hence the doubling: (1, 0.5, 2) becomes a size of (2, 1, 4). Unlike Reset, this uses the
// setters, so an existing shape follows at once.
void BoxCollider::ContextReset()
{
    AABB bounds;
    if (GetLocalBoundsOfGameObject(bounds))
    {
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize(Vector3f(1, 1, 1));
    SetCenter(Vector3f::zero);
}

// A shape that already exists may still have the old values, so the current fields are sent
// through the setters again before the base class wakes.
void BoxCollider::Awake(AwakeFromLoadMode mode)
{
    if (GetShape() != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::Awake(mode);
}

// Half sizes under the transform's scale. The absolute value keeps them positive when a scale
// mirrors the object: size 1 under scale -2 gives 1.
Vector3f BoxCollider::GetGlobalExtents()
{
    Vector3f s = GetOwnTransform().GetLossyScale();
    return Vector3f(std::fabs(s.x * m_Size.x * 0.5f), std::fabs(s.y * m_Size.y * 0.5f), std::fabs(s.z * m_Size.z * 0.5f));
}

// The old shape goes before CanHaveShape is asked, so a collider that may no longer have one ends
// up without any. The skeleton must be in the descriptor before FinishCreateShape uses it.
void BoxCollider::CreateShape(Rigidbody* ignore)
{
    if (GetShape() != nullptr)
        DestroyShape();
    if (!CanHaveShape())
        return;
    ShapeDesc desc;
    desc.type = kShapeBox;
    desc.dimensions = ToKit(GetGlobalExtents());
    AttachSkeleton(*this, desc);
    FinishCreateShape(desc, true, ignore);
}

void BoxCollider::UpdateShapeSize()
{
    if (GetShape() != nullptr)
        GetShape()->setDimensions(ToKit(GetGlobalExtents()));
}

// The centre is passed in local, unscaled units. UpdateShapePose must use the same centre and
// rotation, or the two ways of posing the shape would disagree.
bool BoxCollider::ComputeShapePose(Transform& own, Transform& body, Pose& out)
{
    return ComputeShapePoseAt(own, body, m_Center, Quaternionf::identity, out);
}

void BoxCollider::TransformChanged(int flags) { PrimitiveTransformChanged(*this, flags); }

void BoxCollider::UpdateShapePose() { SetShapeGlobalPoseAt(m_Center, Quaternionf::identity); }

// Without a shape the size is just stored, and CreateShape reads it later. With one, the mass is
// recomputed after the new dimensions are set, since it depends on them.
void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (GetShape() == nullptr)
        return;
    GetShape()->setDimensions(ToKit(GetGlobalExtents()));
    RecomputeBodyMass();
}

// Handled as a move: the shape is posed again and the mass recomputed. Flag 8 is left out because
// a new centre does not change the size.
void BoxCollider::SetCenter(const Vector3f& centre)
{
    m_Center = centre;
    if (GetShape() != nullptr)
        TransformChanged(1 | 2 | kGeometryChanged);
}

// Eight corners around the centre, scaled by k: size 2 with k 0.5 puts them 0.5 from the centre on
// each axis, where the real faces are at 1.
CCDSkeleton* BoxCollider::CookConvexApproximation(float k)
{
    Vector3f h = m_Size * (0.5f * k);
    const int signs[8][3] = {{1, -1, -1}, {1, -1, 1}, {1, 1, -1}, {1, 1, 1},
                             {-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1}};
    std::vector<Vector3f> points;
    for (auto& s : signs)
        points.push_back(m_Center + Vector3f(s[0] * h.x, s[1] * h.y, s[2] * h.z));
    // Two triangles for each of the six faces. The numbers index the rows of signs, so reordering
    // those rows breaks the faces.
    return MakeSkeleton(points, {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                 4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6});
}

// ---- Sphere ----

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

void SphereCollider::Reset()
{
    m_Radius = 0.5f;
    m_Center = Vector3f::zero;
}

void SphereCollider::ContextReset()
{
    AABB bounds;
    if (GetLocalBoundsOfGameObject(bounds))
    {
        // The longest half extent becomes the radius: (1, 2, 0.5) gives 2. The sphere thus reaches
        // the bounds along every axis, though not necessarily the corners.
        const Vector3f& e = bounds.m_Extent;
        SetRadius(std::max(e.x, std::max(e.y, e.z)));
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f::zero);
}

void SphereCollider::Awake(AwakeFromLoadMode mode)
{
    if (GetShape() != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Collider::Awake(mode);
}

// A sphere cannot be stretched, so the largest absolute axis scale is used for all directions:
// radius 0.5 under scale (1, -3, 2) gives 1.5.
float SphereCollider::GetScaledRadius()
{
    Vector3f s = GetOwnTransform().GetLossyScale();
    float scale = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    return std::max(std::fabs(m_Radius * scale), kMinSize);
}

// Worked out from the fields and the transform rather than from the kit shape, so it does not need
// a shape to exist yet.
AABB SphereCollider::WorldBounds()
{
    if (!CanHaveShape())
        return Collider::WorldBounds();
    float r = GetScaledRadius();
    return AABB(GetOwnTransform().TransformPoint(m_Center), Vector3f(r, r, r));
}

void SphereCollider::CreateShape(Rigidbody* ignore)
{
    if (GetShape() != nullptr)
        DestroyShape();
    if (!CanHaveShape())
        return;
    ShapeDesc desc;
    desc.type = kShapeSphere;
    desc.radius = GetScaledRadius();
    AttachSkeleton(*this, desc);
    FinishCreateShape(desc, true, ignore);
}

void SphereCollider::UpdateShapeSize()
{
    if (GetShape() != nullptr)
        GetShape()->setRadius(GetScaledRadius());
}

bool SphereCollider::ComputeShapePose(Transform& own, Transform& body, Pose& out)
{
    return ComputeShapePoseAt(own, body, m_Center, Quaternionf::identity, out);
}

void SphereCollider::TransformChanged(int flags) { PrimitiveTransformChanged(*this, flags); }

void SphereCollider::UpdateShapePose() { SetShapeGlobalPoseAt(m_Center, Quaternionf::identity); }

// The kit is given the scaled radius, never the raw field, and the mass follows once the shape has
// its new size.
void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (GetShape() == nullptr)
        return;
    GetShape()->setRadius(GetScaledRadius());
    RecomputeBodyMass();
}

void SphereCollider::SetCenter(const Vector3f& centre)
{
    m_Center = centre;
    if (GetShape() != nullptr)
        TransformChanged(1 | 2 | kGeometryChanged);
}

// An octahedron: point 0 is the bottom, 1 to 4 the ring and 5 the top, joined by eight triangles.
// Radius 0.5 with k 0.5 puts each point 0.25 from the centre.
CCDSkeleton* SphereCollider::CookConvexApproximation(float k)
{
    float a = k * m_Radius;
    std::vector<Vector3f> points = {m_Center + Vector3f(0, -a, 0), m_Center + Vector3f(-a, 0, 0),
                                    m_Center + Vector3f(0, 0, -a), m_Center + Vector3f(a, 0, 0),
                                    m_Center + Vector3f(0, 0, a),  m_Center + Vector3f(0, a, 0)};
    return MakeSkeleton(points, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4});
}

// ---- Capsule ----

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

void CapsuleCollider::Reset()
{
    m_Radius = 0.5f;
    m_Height = 1;
    // Direction 1 is the local Y axis, 0 is X and 2 is Z; AxisRotation turns the number into a
    // rotation.
    m_Direction = 1;
    m_Center = Vector3f::zero;
}

void CapsuleCollider::ContextReset()
{
    // The direction stays as it is: the fit always stands the capsule on Y.
    AABB bounds;
    if (GetLocalBoundsOfGameObject(bounds))
    {
        const Vector3f& e = bounds.m_Extent;
        // The wider of X and Z sets the radius: extents (0.5, 1, 0.3) give radius 0.5 and height
        // 2. SetHeight comes after SetRadius because the kit height it sends has twice the stored
        // radius taken off.
        SetRadius(std::max(e.x, e.z));
        SetHeight(2 * e.y);
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetHeight(1);
    SetCenter(Vector3f::zero);
}

void CapsuleCollider::Awake(AwakeFromLoadMode mode)
{
    if (GetShape() != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        SetDirection(m_Direction);
    }
    Collider::Awake(mode);
}

// Twice the scaled radius comes off the height to leave the part between the caps: radius 0.5 and
// height 2 under scale (1, 2, 3) give radius 1.5 and height 4 - 3 = 1. When the caps take up the
// whole height the difference is zero or negative, and the minimum leaves almost a sphere.
void CapsuleKitExtents(float radius, float height, const Vector3f& s, float& kitRadius, float& kitHeight)
{
    float r = radius * std::max(std::fabs(s.x), std::fabs(s.z));
    float h = std::max(std::fabs(height * s.y), kMinSize) - 2 * r;
    kitRadius = std::max(r, kMinSize);
    kitHeight = std::max(h, kMinSize);
}

void CapsuleCollider::GetGlobalExtents(float& radius, float& height)
{
    CapsuleKitExtents(m_Radius, m_Height, GetOwnTransform().GetLossyScale(), radius, height);
}

// The kit capsule lies along Y, so X needs a quarter turn about Z, and Z a quarter turn about X.
// Any other direction gets a half turn about X, which swaps the two equal caps and leaves the
// capsule on Y.
Quaternionf CapsuleCollider::AxisRotation() const
{
    Quaternionf q;
    if (m_Direction == 0)
        q.SetAxisAngle(Vector3f(0, 0, 1), 90 * kDegToRad);
    else if (m_Direction == 2)
        q.SetAxisAngle(Vector3f(1, 0, 0), 90 * kDegToRad);
    else
        q.SetAxisAngle(Vector3f(1, 0, 0), 180 * kDegToRad);
    return q;
}

AABB CapsuleCollider::WorldBounds()
{
    if (!CanHaveShape())
        return Collider::WorldBounds();
    float r, h;
    GetGlobalExtents(r, h);
    Transform& t = GetOwnTransform();
    Quaternionf rotation = t.GetRotation() * AxisRotation();
    Vector3f centre = t.TransformPoint(m_Center);
    // The two cap centres lie half the kit height either way along the turned axis. The box around
    // them, grown by the radius on every side, holds the whole capsule: upright with height 1 and
    // radius 0.5, its extents are (0.5, 1, 0.5).
    Vector3f axis = Quaternionf::RotateVector(rotation, Vector3f(0, h / 2, 0));
    Vector3f a = centre + axis, b = centre - axis;
    Vector3f mn(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    Vector3f mx(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    return AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f + Vector3f(r, r, r));
}

void CapsuleCollider::CreateShape(Rigidbody* ignore)
{
    if (GetShape() != nullptr)
        DestroyShape();
    if (!CanHaveShape())
        return;
    ShapeDesc desc;
    desc.type = kShapeCapsule;
    GetGlobalExtents(desc.radius, desc.height);
    AttachSkeleton(*this, desc);
    FinishCreateShape(desc, true, ignore);
}

// Radius and height are sent together because the kit height depends on the scaled radius as well
// as on the Y scale.
void CapsuleCollider::UpdateShapeSize()
{
    if (GetShape() == nullptr)
        return;
    float r, h;
    GetGlobalExtents(r, h);
    GetShape()->setRadius(r);
    GetShape()->setHeight(h);
}

bool CapsuleCollider::ComputeShapePose(Transform& own, Transform& body, Pose& out)
{
    return ComputeShapePoseAt(own, body, m_Center, AxisRotation(), out);
}

void CapsuleCollider::TransformChanged(int flags) { PrimitiveTransformChanged(*this, flags); }

void CapsuleCollider::UpdateShapePose() { SetShapeGlobalPoseAt(m_Center, AxisRotation()); }

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (GetShape() == nullptr)
        return;
    float r, h;
    GetGlobalExtents(r, h);
    GetShape()->setRadius(r);
    RecomputeBodyMass();
}

// The total height has no part in the kit radius, so only the kit height is sent.
void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (GetShape() == nullptr)
        return;
    float r, h;
    GetGlobalExtents(r, h);
    GetShape()->setHeight(h);
    RecomputeBodyMass();
}

// The kit capsule keeps its size and is only turned, so posing it again with the new AxisRotation
// is enough. The base step runs even without a shape; the rest then stops early.
void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    TransformChanged(kGeometryChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& centre)
{
    m_Center = centre;
    if (GetShape() != nullptr)
        TransformChanged(1 | 2 | kGeometryChanged);
}

// Two rings of four points and a tip at each end, laid out along Y. Radius 0.5 and height 2 with k
// 0.5 give rings at 0.5 above and below the centre and tips at 0.75.
CCDSkeleton* CapsuleCollider::CookConvexApproximation(float k)
{
    float a = k * m_Radius, b = k * m_Height / 2;
    const Vector3f raw[10] = {Vector3f(0, -a - b, 0), Vector3f(-a, -b, 0), Vector3f(0, -b, -a), Vector3f(a, -b, 0),
                              Vector3f(0, -b, a),     Vector3f(-a, b, 0),  Vector3f(0, b, -a),  Vector3f(a, b, 0),
                              Vector3f(0, b, a),      Vector3f(0, a + b, 0)};
    Quaternionf axis = AxisRotation();
    std::vector<Vector3f> points;
    // Each point is turned before the centre is added; the other way round, the centre itself
    // would swing about the origin.
    for (const Vector3f& p : raw)
        points.push_back(Quaternionf::RotateVector(axis, p) + m_Center);
    // Four triangles close the bottom tip 0, eight join the rings 1 to 4 and 5 to 8, and four
    // close the top tip 9.
    return MakeSkeleton(points, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                 3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8});
}
