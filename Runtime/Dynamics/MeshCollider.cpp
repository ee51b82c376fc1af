/*
 * Builds a collision shape from a mesh and rebuilds it when the mesh, the flags or the scale
 * change. CreateShape chooses between the mesh's shared kit mesh and one cooked for this collider,
 * then CreateShapeFromPhysicsMesh wraps it in a shape. m_UsesSharedPhysicsMesh records which kind
 * the current shape holds, so the old shape must be destroyed before that flag is set for a new
 * one. While a shape exists, m_MeshNode keeps the collider in the mesh's user list.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/KitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsMeshKit.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace physkit = nivex::physkit;
using namespace physkit::consts;

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(MeshCollider, &MeshCollider::InitializeClass, nullptr)

namespace
{
const int kScaleUniform = 2;
const int kScaleNonUniform = 4;

void OnMeshDeleted(Object* receiver, int, const MessageData&)
{
    static_cast<MeshCollider*>(receiver)->DestroyShape();
}
} // namespace

void MeshCollider::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kDidDeleteMesh, &OnMeshDeleted, 0);
}

MeshCollider::MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_MeshNode(this)
{
}

MeshCollider::~MeshCollider()
{
    // The shape has to go here: once the base destructor runs, this class's DestroyShape override
    // and its members are no longer available.
    m_MeshNode.RemoveFromList();
    DestroyShape();
}

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

void MeshCollider::Reset()
{
    Collider::Reset();
    // A collider that has no mesh yet adopts the one from a MeshFilter on the same object.
    if (GetGameObjectPtr() != nullptr && m_Mesh.GetInstanceID() == 0)
        if (MeshFilter* filter = GetGameObject().QueryComponent<MeshFilter>())
        {
            PPtr<Mesh> mesh = filter->GetSharedMesh();
            if (mesh.GetInstanceID() != m_Mesh.GetInstanceID())
            {
                m_Mesh = mesh;
                if (IsActive() && CanHaveShape())
                    CreateShape(nullptr);
            }
        }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::Awake(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Loading writes the fields without going through the setters, so a live shape may no
        // longer match them. Each setter can rebuild the shape and end up with none, hence the
        // second null check.
        if (m_Convex != (m_Shape->getType() == kShapeConvex))
            SetConvex(m_Convex);
        if (m_Shape != nullptr)
        {
            bool smooth = (m_Shape->getMeshFlags() & kMeshSmoothSphereCollisions) != 0;
            if (smooth != m_SmoothSphereCollisions)
                SetSmoothSphereCollisions(m_SmoothSphereCollisions);
            SetSharedMesh(m_Mesh);
        }
    }
    Collider::Awake(mode);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Compared with the ID CreateShape recorded, not with m_Mesh: Awake passes m_Mesh itself, so
    // that comparison would never notice a mesh changed by loading.
    if (mesh.GetInstanceID() == m_CurrentMeshID)
        return;
    m_Mesh = mesh;
    if (IsActive() && CanHaveShape())
        CreateShape(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (m_Shape != nullptr)
        CreateShape(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        CreateShape(nullptr);
}

PhysicsKitMesh* MeshCollider::KitMeshOfShape() const
{
    if (m_Shape == nullptr)
        return nullptr;
    // The shape's own type decides which accessor to use, because m_Convex may already hold the
    // value for the next shape.
    if (m_Shape->getType() == kShapeConvex)
        return reinterpret_cast<PhysicsKitMesh*>(m_Shape->getConvexMesh());
    return reinterpret_cast<PhysicsKitMesh*>(m_Shape->getTriangleMesh());
}

void MeshCollider::ReleaseOwnKitMesh(PhysicsKitMesh* kitMesh, bool convex)
{
    PhysicsMeshKit* kit = GetPhysicsMeshKit();
    if (kitMesh == nullptr || kit == nullptr)
        return;
    // Both kinds share one opaque handle type, so the caller has to say which release applies.
    if (convex)
        kit->ReleaseConvexMesh(kitMesh);
    else
        kit->ReleaseTriangleMesh(kitMesh);
}

void MeshCollider::CreateShape(Rigidbody* ignore)
{
    // Must come first: DestroyShape relies on m_UsesSharedPhysicsMesh still describing the old
    // shape.
    if (m_Shape != nullptr)
        DestroyShape();
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
    {
        m_CurrentMeshID = 0;
        return;
    }
    m_CurrentMeshID = mesh->GetInstanceID();
    // Fewer than three indices cannot form a single triangle.
    if (mesh->GetCollisionTriangles().size() <= 2 || mesh->GetVertexCount() == 0 || !CanHaveShape())
        return;
    Matrix4x4f scale;
    int kind = GetOwnTransform().GetScaleMatrix(scale);
    PhysicsKitMesh* kitMesh;
    // The shared kit mesh carries no scale, so either scale bit calls for a mesh cooked with this
    // matrix. A dirty collision mesh is cooked privately as well, even at unit scale.
    if ((kind & (kScaleUniform | kScaleNonUniform)) || mesh->IsCollisionMeshDirty())
    {
        m_UsesSharedPhysicsMesh = false;
        kitMesh = mesh->CreatePhysicsMesh(m_Convex, scale, kind);
    }
    else
    {
        m_UsesSharedPhysicsMesh = true;
        kitMesh = m_Convex ? mesh->GetSharedConvexMesh() : mesh->GetSharedTriangleMesh();
    }
    if (kitMesh == nullptr)
        return;
    // An earlier attempt that the kit refused leaves the node linked without a shape, so it is
    // unlinked before being added again.
    m_MeshNode.RemoveFromList();
    mesh->GetObjectUsers().PushBack(m_MeshNode);
    CreateShapeFromPhysicsMesh(kitMesh, ignore);
    // A mesh cooked for a shape the kit refused is held by nothing.
    if (m_Shape == nullptr && !m_UsesSharedPhysicsMesh)
        ReleaseOwnKitMesh(kitMesh, m_Convex);
}

void MeshCollider::CreateShapeFromPhysicsMesh(PhysicsKitMesh* kitMesh, Rigidbody* ignore)
{
    if (kitMesh == nullptr)
        return;
    physkit::ShapeDesc desc;
    if (m_Convex)
    {
        desc.type = kShapeConvex;
        desc.convexMesh = KitConvexMesh(kitMesh);
    }
    else
    {
        desc.type = kShapeMesh;
        desc.triangleMesh = KitTriangleMesh(kitMesh);
    }
    desc.meshFlags = m_SmoothSphereCollisions ? uint32_t(kMeshSmoothSphereCollisions) : 0u;
    FinishCreateShape(desc, true, ignore);
}

void MeshCollider::DestroyShape()
{
    m_MeshNode.RemoveFromList();
    if (m_Shape == nullptr)
        return;
    // Type and kit mesh are read while the shape still exists. The type comes from the shape
    // because SetConvex changes m_Convex before the old shape is destroyed; using the field would
    // release the mesh as the wrong kind.
    bool convex = m_Shape->getType() == kShapeConvex;
    PhysicsKitMesh* kitMesh = KitMeshOfShape();
    Collider::DestroyShape();
    if (!m_UsesSharedPhysicsMesh)
        ReleaseOwnKitMesh(kitMesh, convex);
}

void MeshCollider::RecreateShape()
{
    if (m_Shape == nullptr)
        return;
    // The same kit mesh again: no cooking, the user node stays linked.
    PhysicsKitMesh* kitMesh = KitMeshOfShape();
    bool convex = m_Shape->getType() == kShapeConvex;
    bool saved = m_Convex;
    // CreateShapeFromPhysicsMesh picks the descriptor type from m_Convex, so the field is set to
    // the kind this kit mesh was cooked as and restored afterwards.
    m_Convex = convex;
    // The base version is called on purpose: this class's override would unlink the node and
    // release the kit mesh that is about to be reused.
    Collider::DestroyShape();
    CreateShapeFromPhysicsMesh(kitMesh, nullptr);
    m_Convex = saved;
    // If no new shape came out, finish the cleanup that the override would have done.
    if (m_Shape == nullptr)
    {
        m_MeshNode.RemoveFromList();
        if (!m_UsesSharedPhysicsMesh)
            ReleaseOwnKitMesh(kitMesh, convex);
    }
}

bool MeshCollider::ComputeShapePose(Transform& own, Transform& body, physkit::Pose& out)
{
    // The offset is zero because the mesh's points already lie in the transform's own space.
    return ComputeShapePoseAt(own, body, Vector3f::zero, Quaternionf::identity, out);
}

void MeshCollider::UpdateShapePose()
{
    SetShapeGlobalPoseAt(Vector3f::zero, Quaternionf::identity);
}

void MeshCollider::UpdateShapeSize()
{
    // Scale is part of the cooked points, so a new size needs a new shape.
    CreateShape(nullptr);
}

void MeshCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    if (m_Shape == nullptr)
        return;
    if (Rigidbody* body = PoseShapeOnActor())
    {
        // A body on the same object moves together with the shape, so its mass is left alone
        // unless bit 8 is set. With the body on another object, the shape can shift relative to it
        // and the mass is recomputed.
        if (&body->GetGameObject() == &GetGameObject() && !(flags & 8))
            return;
        RecomputeBodyMass();
    }
    if (flags & 8)
        UpdateShapeSize();
}

Vector2f CalculateRaycastTexCoord(Collider* collider, const Vector2f& barycentric, int faceIndex, int channel)
{
    MeshCollider* meshCollider = dynamic_cast<MeshCollider*>(collider);
    if (meshCollider == nullptr)
        return Vector2f(0, 0);
    Mesh* mesh = meshCollider->GetSharedMesh();
    if (mesh == nullptr || faceIndex < 0)
        return Vector2f(0, 0);
    const ObjectVector<uint32_t>& triangles = mesh->GetCollisionTriangles();
    // Each face takes three indices: face 2 reads entries 6, 7 and 8 and needs at least nine. The
    // negative check above must precede the cast to size_t.
    if (size_t(faceIndex) * 3 + 2 >= triangles.size())
        return Vector2f(0, 0);
    // Channel 1 falls back to the first set when the second is empty; other channel values use the
    // first set.
    const ObjectVector<Vector2f>& uv = channel == 1 && !mesh->GetUV1().empty() ? mesh->GetUV1() : mesh->GetUV();
    uint32_t i0 = triangles[size_t(faceIndex) * 3], i1 = triangles[size_t(faceIndex) * 3 + 1],
             i2 = triangles[size_t(faceIndex) * 3 + 2];
    if (uv.empty() || i0 >= uv.size() || i1 >= uv.size() || i2 >= uv.size())
        return Vector2f(0, 0);
    float u = barycentric.x, v = barycentric.y;
    // The first corner gets the remaining weight: u = 0.25 and v = 0.5 leave 0.25 for i0.
    return uv[i0] * (1 - u - v) + uv[i1] * u + uv[i2] * v;
}
