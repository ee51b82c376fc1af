// A mesh's collision data: cooking its collision triangles through the
// physics kit, the two cached kit meshes, and their part in loading and
// destruction.

#include <vector>

#include "Runtime/Dynamics/PhysicsMeshKit.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

namespace
{
// Bits tested one by one in scaleKind. The unit kind 1 matches none of them, so the points are
// cooked unscaled; 10 (2 + 8) both scales the points and flips the normals.
const int kScaleUniform = 2;
const int kScaleNonUniform = 4;
const int kScaleFlipped = 8;

// Bits of m_MeshUsageFlags. They combine: 6 makes the loading thread cook both a triangle and a
// convex stream.
const int kUsageTriangleCollision = 4;
const int kUsageConvexCollision = 2;
} // namespace

// Fills a kit description that points at the mesh's own arrays where it can, and at local copies
// only for scaled points or a lone triangle. Every early return comes before the stream is used.
bool Mesh::CookCollisionMesh(bool convex, const Matrix4x4f& scaleMatrix, int scaleKind, MemoryStream& stream) const
{
    if (m_CollisionTriangles.size() < 3 || m_CollisionVertexCount <= 0)
        return false;
    PhysicsMeshKit* kit = GetPhysicsMeshKit();
    if (kit == nullptr)
        return false;

    const size_t pointCount = size_t(m_CollisionVertexCount);
    std::vector<Vector3f> scaled;
    const Vector3f* points = m_Vertices.data();
    if (scaleKind & (kScaleUniform | kScaleNonUniform))
    {
        // Only the leading m_CollisionVertexCount vertices are transformed, since the collision
        // triangles use no others. The copy keeps m_Vertices unscaled.
        scaled.resize(pointCount);
        for (size_t i = 0; i < pointCount; ++i)
            scaled[i] = scaleMatrix.MultiplyVector3(m_Vertices[i]);
        points = scaled.data();
    }

    // The kit refuses a single triangle; the same triangle twice cooks the same shape.
    uint32_t triangleCount = uint32_t(m_CollisionTriangles.size() / 3);
    const uint32_t* triangles = m_CollisionTriangles.data();
    // Declared outside the branch because the description still points here when the kit cooks.
    uint32_t doubled[6];
    if (triangleCount == 1)
    {
        // i % 3 runs 0, 1, 2, 0, 1, 2, so both triangles have the same winding.
        for (int i = 0; i < 6; ++i)
            doubled[i] = m_CollisionTriangles[size_t(i % 3)];
        triangles = doubled;
        triangleCount = 2;
    }

    PhysicsMeshDescription description;
    description.pointCount = uint32_t(pointCount);
    description.triangleCount = triangleCount;
    // Three 4-byte floats per point and three 4-byte indices per triangle, both tightly packed.
    description.pointStrideBytes = 12;
    description.triangleStrideBytes = 12;
    description.points = points;
    description.triangles = triangles;
    description.flags = (convex ? uint32_t(kPhysicsMeshComputeConvex) : 0u) |
                        ((scaleKind & kScaleFlipped) ? uint32_t(kPhysicsMeshFlipNormals) : 0u);
    return convex ? kit->CookConvexMesh(description, stream) : kit->CookTriangleMesh(description, stream);
}

// Cooks into a temporary stream and caches nothing, so each call makes another kit mesh.
PhysicsKitMesh* Mesh::CreatePhysicsMesh(bool convex, const Matrix4x4f& scaleMatrix, int scaleKind) const
{
    MemoryStream stream(nullptr, 0);
    if (!CookCollisionMesh(convex, scaleMatrix, scaleKind, stream))
        return nullptr;
    // Not checked for null: cooking has already returned false if there is no kit.
    PhysicsMeshKit* kit = GetPhysicsMeshKit();
    return convex ? kit->CreateConvexMesh(stream) : kit->CreateTriangleMesh(stream);
}

PhysicsKitMesh* Mesh::GetSharedConvexMesh()
{
    if (m_SharedConvexMesh == nullptr)
        m_SharedConvexMesh = CreatePhysicsMesh(true, Matrix4x4f::identity, 1);
    return m_SharedConvexMesh;
}

PhysicsKitMesh* Mesh::GetSharedTriangleMesh()
{
    if (m_SharedTriangleMesh == nullptr)
        m_SharedTriangleMesh = CreatePhysicsMesh(false, Matrix4x4f::identity, 1);
    return m_SharedTriangleMesh;
}

void Mesh::ThreadAwake()
{
    // Data that breaks the invariants is not cooked: awakening reports and clears it.
    if ((m_MeshUsageFlags & (kUsageTriangleCollision | kUsageConvexCollision)) == 0 ||
        !FindInvariantViolation().empty())
        return;
    // An existing stream is kept, so a repeated call neither cooks again nor leaks it.
    if ((m_MeshUsageFlags & kUsageTriangleCollision) && m_CookedTriangleStream == nullptr)
    {
        m_CookedTriangleStream = new MemoryStream(nullptr, 0);
        CookCollisionMesh(false, Matrix4x4f::identity, 1, *m_CookedTriangleStream);
    }
    if ((m_MeshUsageFlags & kUsageConvexCollision) && m_CookedConvexStream == nullptr)
    {
        m_CookedConvexStream = new MemoryStream(nullptr, 0);
        CookCollisionMesh(true, Matrix4x4f::identity, 1, *m_CookedConvexStream);
    }
}

void Mesh::AwakeCollisionData(AwakeFromLoadMode mode)
{
    // Must run before the streams are consumed below, because a waiting stream also counts as
    // cached collision data.
    if (HasCachedCollisionMesh() && (mode & kDidLoadFromDisk) == 0)
        m_CollisionMeshDirty = true;
    if ((mode & kCreatedByAssetBundle) == 0)
        return;
    // Without a physics kit the streams stay until one can use them.
    PhysicsMeshKit* kit = GetPhysicsMeshKit();
    if (kit == nullptr)
        return;
    if (m_CookedTriangleStream != nullptr)
    {
        // A kit mesh already in the slot wins. The stream is deleted either way, so a later
        // awakening does not use it again.
        if (m_SharedTriangleMesh == nullptr)
            m_SharedTriangleMesh = kit->CreateTriangleMesh(*m_CookedTriangleStream);
        delete m_CookedTriangleStream;
        m_CookedTriangleStream = nullptr;
    }
    if (m_CookedConvexStream != nullptr)
    {
        if (m_SharedConvexMesh == nullptr)
            m_SharedConvexMesh = kit->CreateConvexMesh(*m_CookedConvexStream);
        delete m_CookedConvexStream;
        m_CookedConvexStream = nullptr;
    }
}

// Drops the pointers without releasing them, because the kit frees the meshes itself; a pointer
// left here would later be released a second time. The next shared request cooks a new mesh.
void Mesh::ForgetKitMeshes()
{
    m_SharedTriangleMesh = nullptr;
    m_SharedConvexMesh = nullptr;
}

void Mesh::ReleaseCollisionData()
{
    PhysicsMeshKit* kit = GetPhysicsMeshKit();
    if (kit != nullptr && m_SharedTriangleMesh != nullptr)
        kit->ReleaseTriangleMesh(m_SharedTriangleMesh);
    if (kit != nullptr && m_SharedConvexMesh != nullptr)
        kit->ReleaseConvexMesh(m_SharedConvexMesh);
    // Cleared even without a kit. With every pointer null, a second call does nothing.
    m_SharedTriangleMesh = nullptr;
    m_SharedConvexMesh = nullptr;
    delete m_CookedTriangleStream;
    delete m_CookedConvexStream;
    m_CookedTriangleStream = nullptr;
    m_CookedConvexStream = nullptr;
}
