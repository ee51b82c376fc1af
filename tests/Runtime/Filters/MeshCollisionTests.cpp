/*
 * Builds small meshes, asks them for collision meshes and inspects what reached a
 * RecordingPhysicsKit, which keeps the cooked input, the created meshes and the releases.
 * Constructing the kit is enough for meshes to find it, so each test creates it before the first
 * request that should cook. Shared meshes are cached by the Mesh and released when it is deleted,
 * while one from CreatePhysicsMesh is released by the test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MeshTestSupport.h"
#include "Support/RecordingPhysicsKit.h"

class MeshCollisionTest : public MeshTest
{
protected:
    // vertexCount vertices of a line; triangles over the first ones.
    Mesh* NewCollisionMesh(size_t vertexCount, const std::vector<int>& indices)
    {
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> v = Line(vertexCount);
        // Vertices go in before triangles, because the indices refer to them.
        mesh->SetVertices(v.data(), v.size());
        mesh->SetTriangles(indices.data(), indices.size(), 0, false);
        return mesh;
    }
};

TEST_F(MeshCollisionTest, OneTriangleCooksAsTwoCopiesOfItself)
{
    RecordingPhysicsKit kit;
    Mesh* mesh = NewCollisionMesh(3, {0, 1, 2});
    PhysicsKitMesh* shared = mesh->GetSharedTriangleMesh();
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(kit.cooked.size(), 1u);
    const RecordingPhysicsKit::Cooked& cooked = kit.cooked[0];
    EXPECT_FALSE(cooked.convex);
    // The mesh has one triangle, yet the list handed over holds it twice: 0, 1, 2 and again 0, 1,
    // 2.
    EXPECT_EQ(cooked.description.triangleCount, 2u);
    EXPECT_EQ(cooked.triangles, (std::vector<uint32_t>{0, 1, 2, 0, 1, 2}));
    // 12 bytes are three floats for a point and three 32-bit indices for a triangle.
    EXPECT_EQ(cooked.description.pointStrideBytes, 12u);
    EXPECT_EQ(cooked.description.triangleStrideBytes, 12u);
    EXPECT_EQ(cooked.description.flags, 0u);
    // Kept: a second request cooks nothing.
    EXPECT_EQ(mesh->GetSharedTriangleMesh(), shared);
    EXPECT_EQ(kit.cooked.size(), 1u);
}

TEST_F(MeshCollisionTest, OnlyTheVerticesTheTrianglesUseAreCooked)
{
    RecordingPhysicsKit kit;
    Mesh* mesh = NewCollisionMesh(100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 5});
    ASSERT_NE(mesh->GetSharedConvexMesh(), nullptr);
    ASSERT_EQ(kit.cooked.size(), 1u);
    EXPECT_TRUE(kit.cooked[0].convex);
    // The indices name vertices 0 to 9 only, so 10 of the 100 points remain; 12 indices make the 4
    // triangles.
    EXPECT_EQ(kit.cooked[0].description.pointCount, 10u);
    EXPECT_EQ(kit.cooked[0].description.flags, uint32_t(kPhysicsMeshComputeConvex));
    EXPECT_EQ(kit.cooked[0].description.triangleCount, 4u);
}

TEST_F(MeshCollisionTest, ScaledKindsCookTransformedPointsAndNegativeScaleFlips)
{
    RecordingPhysicsKit kit;
    Mesh* mesh = NewCollisionMesh(3, {0, 1, 2});
    Matrix4x4f scale = Matrix4x4f::identity;
    // Three negative factors give a negative determinant, -8, which mirrors the mesh and turns its
    // triangles inside out; hence the flip flag expected below.
    scale.Get(0, 0) = -2.0f;
    scale.Get(1, 1) = -2.0f;
    scale.Get(2, 2) = -2.0f;
    scale.Get(0, 3) = 5.0f;  // translation is not applied
    PhysicsKitMesh* own = mesh->CreatePhysicsMesh(false, scale, 12);
    ASSERT_NE(own, nullptr);
    const RecordingPhysicsKit::Cooked& cooked = kit.cooked.back();
    EXPECT_EQ(cooked.description.flags, uint32_t(kPhysicsMeshFlipNormals));
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(cooked.points[i].x, -2.0f * mesh->GetVertices()[i].x);
        EXPECT_EQ(cooked.points[i].y, -2.0f * mesh->GetVertices()[i].y);
    }
    kit.ReleaseTriangleMesh(own);
}

TEST_F(MeshCollisionTest, NothingIsCookedWithoutTrianglesOrWithoutAKit)
{
    Mesh* withoutKit = NewCollisionMesh(3, {0, 1, 2});
    EXPECT_EQ(withoutKit->GetSharedTriangleMesh(), nullptr);

    RecordingPhysicsKit kit;
    Mesh* empty = NewMesh();
    // Here a kit is present, so the null result comes from the mesh having no triangles.
    EXPECT_EQ(empty->GetSharedConvexMesh(), nullptr);
    EXPECT_TRUE(kit.cooked.empty());
}

TEST_F(MeshCollisionTest, LoadingCooksBothStreamsThatAwakeningTurnsIntoKitMeshes)
{
    RecordingPhysicsKit kit;
    Mesh* mesh = NewCollisionMesh(4, {0, 1, 2, 0, 2, 3});
    mesh->SetMeshUsageFlags(6);
    mesh->ThreadAwake();
    // ThreadAwake only cooks, leaving two streams and no kit mesh. Awake then creates the kit
    // meshes from them, and the getters below return those without cooking again.
    ASSERT_EQ(kit.cooked.size(), 2u);
    EXPECT_TRUE(kit.created.empty());

    mesh->Awake(kDidLoadThreaded);
    ASSERT_EQ(kit.created.size(), 2u);
    EXPECT_FALSE(mesh->IsCollisionMeshDirty());
    PhysicsKitMesh* triangle = mesh->GetSharedTriangleMesh();
    PhysicsKitMesh* convex = mesh->GetSharedConvexMesh();
    EXPECT_NE(triangle, nullptr);
    EXPECT_NE(convex, nullptr);
    EXPECT_EQ(kit.cooked.size(), 2u);

    // New geometry: colliders must not use the cached meshes any more.
    std::vector<Vector3f> moved = Line(4);
    moved[3].x = 42.0f;
    mesh->SetVertices(moved.data(), moved.size());
    EXPECT_TRUE(mesh->IsCollisionMeshDirty());

    DeleteObject(mesh);
    // The meshes cached before the geometry changed are still owned by the Mesh, so deleting it
    // must release each of them once.
    EXPECT_EQ(kit.releasedTriangle, std::vector<PhysicsKitMesh*>{triangle});
    EXPECT_EQ(kit.releasedConvex, std::vector<PhysicsKitMesh*>{convex});
}

TEST_F(MeshCollisionTest, CorruptCollisionDataIsNotCookedWhileLoading)
{
    RecordingPhysicsKit kit;
    Mesh* mesh = NewCollisionMesh(3, {0, 1, 2});
    // Resizing the array directly leaves 5 normals for 3 vertices, a mismatch that must keep both
    // streams from being cooked.
    mesh->GetNormals().resize(5);
    mesh->SetMeshUsageFlags(6);
    mesh->ThreadAwake();
    EXPECT_TRUE(kit.cooked.empty());
}
