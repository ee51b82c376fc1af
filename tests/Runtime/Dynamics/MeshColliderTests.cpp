// Mesh colliders over the real kit: shared and own kit meshes, scale and
// winding, the mesh's user list, and texture coordinates of hits.
#include <thread>

#include "Runtime/Dynamics/PhysicsMeshKit.h"
#include "Support/LogCapture.h"
#include "tests/Runtime/Dynamics/PhysicsFixture.h"

namespace
{
// A 10 x 10 quad at local height h with one uv per corner.
Mesh* NewQuadMesh(std::vector<int>& objects, float h = 0)
{
    Mesh* mesh = Object::Produce<Mesh>();
    // The recorded ID lets TearDown destroy the mesh if the test has not done so.
    objects.push_back(mesh->GetInstanceID());
    const Vector3f v[] = {{-5, h, -5}, {5, h, -5}, {5, h, 5}, {-5, h, 5}};
    // The coordinates follow the position: u = (x + 5) / 10 and v = (z + 5) / 10, which the
    // texture test relies on.
    const Vector2f uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both triangles wind so that the cross product of their edges points up. For (0, 2, 1) the
    // edges are (10, 0, 10) and (10, 0, 0), whose product is (0, 100, 0).
    const int t[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(v, 4);
    mesh->SetUV(uv, 4);
    mesh->SetTriangles(t, 6, 0, false);
    return mesh;
}
} // namespace

// Floor puts a mesh collider on an object, HitY finds out by raycast where its surface really is,
// and LiveTriangleMeshes shows whether kit meshes are shared, cooked anew or released.
class MeshColliderTest : public PhysicsTest
{
protected:
    // Convex is set before the mesh because the mesh is what creates the shape. In the other order
    // a collider on a moving body would first try a triangle mesh, which the kit refuses there.
    MeshCollider& Floor(GameObject& go, Mesh* mesh, bool convex = false)
    {
        MeshCollider& c = Add<MeshCollider>(go);
        c.SetConvex(convex);
        c.SetSharedMesh(mesh);
        return c;
    }
    // Where a vertical ray through (x, z) meets anything, from above or below.
    bool HitY(float x, float z, bool fromAbove, float& y, RaycastHit* out = nullptr)
    {
        RaycastHit hit;
        // The ray starts 50 units away and is 100 long, so it covers heights from 50 to -50. On a
        // miss, y and out keep their old values.
        Ray ray(Vector3f(x, fromAbove ? 50.0f : -50.0f, z), Vector3f(0, fromAbove ? -1.0f : 1.0f, 0));
        if (!m_Manager->Raycast(ray, 100, hit, -1))
            return false;
        y = hit.point.y;
        if (out)
            *out = hit;
        return true;
    }
    // Counts the triangle meshes of the whole kit, not of one collider. Exact counts work because
    // TearDown restarts the kit, so a test begins with none.
    uint32_t LiveTriangleMeshes() { return GetPhysicsSDK()->getNbTriangleMeshes(); }
};

TEST_F(MeshColliderTest, CollidersOfOneMeshAtUnitScaleShareOneKitMesh)
{
    Mesh* mesh = NewQuadMesh(m_Objects);
    GameObject& a = Make("A", Vector3f(0, 0, 0));
    GameObject& b = Make("B", Vector3f(20, 0, 0));
    MeshCollider& ca = Floor(a, mesh);
    MeshCollider& cb = Floor(b, mesh);
    ASSERT_NE(ca.GetShape(), nullptr);
    ASSERT_NE(cb.GetShape(), nullptr);
    EXPECT_TRUE(ca.GetUsesSharedPhysicsMesh());
    // Two colliders, one kit mesh: the second collider found the mesh already cooked by the first.
    EXPECT_EQ(LiveTriangleMeshes(), 1u);
    // The shared kit mesh belongs to the Mesh, so destroying one of its colliders removes that
    // collider's shape but must leave the other floor and the count of 1 alone.
    DestroyObjectImmediate(&ca);
    float y;
    ASSERT_TRUE(HitY(20, 1, true, y));
    EXPECT_NEAR(y, 0, 1e-4f);
    EXPECT_FALSE(HitY(0, 1, true, y));
    EXPECT_EQ(LiveTriangleMeshes(), 1u);
    // Re-creation after a rigidbody arrives above reuses the kit mesh: no cooking.
    cb.RecreateShape();
    EXPECT_EQ(LiveTriangleMeshes(), 1u);
    ASSERT_TRUE(HitY(20, 1, false, y));
}

TEST_F(MeshColliderTest, ScaledCollidersCookTheirOwnAndNegativeScaleFlipsTheWinding)
{
    struct Case
    {
        Vector3f parentScale;
        float expectedY;
    };
    // The quad lies at local height 1, so the expected height is the y scale: 2, 1 and 2. The last
    // case shows that a uniform scale other than 1 also needs its own kit mesh.
    const Case cases[] = {{{1, 2, 1}, 2.0f}, {{-1, 1, 1}, 1.0f}, {{2, 2, 2}, 2.0f}};
    Mesh* mesh = NewQuadMesh(m_Objects, 1.0f);
    for (const Case& c : cases)
    {
        GameObject& parent = Make("Parent", Vector3f(0, 0, 0));
        GameObject& child = Make("Floor", Vector3f(0, 0, 0));
        child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
        // The scale sits on the parent and is set before the collider gets its mesh, so the shape
        // has to be cooked with the scale inherited through the hierarchy.
        parent.QueryComponent<Transform>()->SetLocalScale(c.parentScale);
        MeshCollider& collider = Floor(child, mesh);
        ASSERT_NE(collider.GetShape(), nullptr);
        EXPECT_FALSE(collider.GetUsesSharedPhysicsMesh());
        // Only the collider's own mesh is alive; no shared one was cooked beside it.
        EXPECT_EQ(LiveTriangleMeshes(), 1u);
        float y = 0;
        ASSERT_TRUE(HitY(1, 2, true, y));
        EXPECT_NEAR(y, c.expectedY, 1e-3f);
        // The hit from below checks that the surface is found from both sides, whatever its
        // winding.
        ASSERT_TRUE(HitY(1, 2, false, y));
        EXPECT_NEAR(y, c.expectedY, 1e-3f);
        if (c.parentScale.x < 0)
        {
            // Mirrored in x, with every triangle's winding reversed.
            const nivex::physkit::TriangleMesh* kit = collider.GetShape()->getTriangleMesh();
            // The last two indices of each triangle are swapped: (0, 2, 1) becomes (0, 1, 2) and
            // (0, 3, 2) becomes (0, 2, 3). Mirroring in x alone would turn the faces downwards;
            // the swap keeps them pointing up.
            EXPECT_EQ(kit->triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        }
        DestroyObjectImmediate(&parent);
        // Child and parent were the last two IDs recorded, so two pops drop exactly these and
        // leave the mesh's ID for TearDown.
        m_Objects.pop_back();
        m_Objects.pop_back();
        EXPECT_EQ(LiveTriangleMeshes(), 0u) << "an own kit mesh is released with its collider";
    }
}

TEST_F(MeshColliderTest, SettersAndMeshLifetime)
{
    Mesh* mesh = NewQuadMesh(m_Objects);
    GameObject& go = Make("Floor", Vector3f(0, 0, 0));
    MeshCollider& c = Floor(go, mesh);
    nivex::physkit::Shape* first = c.GetShape();
    ASSERT_NE(first, nullptr);

    c.SetSharedMesh(mesh);  // the same mesh: nothing happens
    EXPECT_EQ(c.GetShape(), first);
    c.SetConvex(true);
    ASSERT_NE(c.GetShape(), nullptr);
    EXPECT_EQ(c.GetShape()->getType(), nivex::physkit::kShapeConvex);
    c.SetConvex(true);  // the same value still re-creates
    EXPECT_EQ(c.GetShape()->getType(), nivex::physkit::kShapeConvex);
    c.SetSmoothSphereCollisions(true);
    EXPECT_EQ(c.GetShape()->getMeshFlags(), 1u);
    c.SetConvex(false);

    // New vertices: the shape keeps the old ones; the next creation cooks its own.
    const Vector3f raised[] = {{-5, 3, -5}, {5, 3, -5}, {5, 3, 5}, {-5, 3, 5}};
    mesh->SetVertices(raised, 4);
    float y;
    ASSERT_TRUE(HitY(1, 1, true, y));
    EXPECT_NEAR(y, 0, 1e-4f);
    // Setting the same value is used here just to force a new shape, which then picks up the
    // raised vertices.
    c.SetConvex(false);
    EXPECT_FALSE(c.GetUsesSharedPhysicsMesh());
    ASSERT_TRUE(HitY(1, 1, true, y));
    EXPECT_NEAR(y, 3, 1e-4f);

    // Destroying the mesh destroys the shape; the collider keeps the mesh's ID.
    int meshID = mesh->GetInstanceID();
    LogCapture log;
    DestroyObjectImmediate(mesh);
    EXPECT_EQ(c.GetShape(), nullptr);
    EXPECT_EQ(c.GetCurrentMeshID(), meshID);
    // Neither the collider's own kit mesh nor a shared one outlives the mesh.
    EXPECT_EQ(LiveTriangleMeshes(), 0u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MeshColliderTest, MeshesThatCannotMakeAShapeGiveNoShapeAndNoMessage)
{
    Mesh* line = Object::Produce<Mesh>();
    m_Objects.push_back(line->GetInstanceID());
    const Vector3f v[] = {{0, 0, 0}, {1, 0, 0}};
    line->SetVertices(v, 2);
    // Two indices do not make up a single triangle, so there is nothing to cook.
    const int t[] = {0, 1};
    line->SetTriangles(t, 2, 0, false);
    LogCapture log;
    GameObject& go = Make("Line", Vector3f(0, 0, 0));
    MeshCollider& c = Floor(go, line);
    EXPECT_EQ(c.GetShape(), nullptr);
    // The collider remembers the mesh it was given even though no shape came of it; only the null
    // mesh below brings the ID to 0.
    EXPECT_EQ(c.GetCurrentMeshID(), line->GetInstanceID());
    c.SetSharedMesh(PPtr<Mesh>());
    EXPECT_EQ(c.GetCurrentMeshID(), 0);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MeshColliderTest, CookingThroughTheKitKeepsTheMeshDescription)
{
    // One triangle cooks as two; triangles over vertices 0-9 of 100 cook 10 points.
    Mesh* one = Object::Produce<Mesh>();
    m_Objects.push_back(one->GetInstanceID());
    const Vector3f tri[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const int oneTriangle[] = {0, 1, 2};
    one->SetVertices(tri, 3);
    one->SetTriangles(oneTriangle, 3, 0, false);
    PhysicsKitMesh* kitOne = one->GetSharedTriangleMesh();
    ASSERT_NE(kitOne, nullptr);
    EXPECT_EQ(KitTriangleMesh(kitOne)->getNbTriangles(), 2u);

    Mesh* many = Object::Produce<Mesh>();
    m_Objects.push_back(many->GetInstanceID());
    std::vector<Vector3f> points;
    // The remainders by 7, 3 and 5 repeat together only after 105 steps, so all 100 points differ.
    // A count of 10 therefore comes from leaving out unused vertices, not from merging equal ones.
    for (int i = 0; i < 100; ++i)
        points.push_back(Vector3f(float(i % 7), float(i % 3), float(i % 5)));
    std::vector<int> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 5};
    many->SetVertices(points.data(), points.size());
    many->SetTriangles(indices.data(), indices.size(), 0, false);
    EXPECT_EQ(KitConvexMesh(many->GetSharedConvexMesh())->getNbPoints(), 10u);
    EXPECT_EQ(KitTriangleMesh(many->GetSharedTriangleMesh())->getNbPoints(), 10u);

    // Usage flags 6: both kit meshes after loading; destruction releases both.
    Mesh* loaded = NewQuadMesh(m_Objects);
    // The meshes cooked above are still alive, so the checks below compare with this count instead
    // of with zero.
    uint32_t before = GetPhysicsSDK()->getNbTriangleMeshes() + GetPhysicsSDK()->getNbConvexMeshes();
    loaded->SetMeshUsageFlags(6);
    // Cooking runs on the loading thread: it touches no world.
    std::thread loader([&] { loaded->ThreadAwake(); });
    // The counts are read only after the join, so they cannot race with the cooking thread.
    loader.join();
    // The thread only prepares the data; the kit meshes appear in the Awake call below, one
    // triangle mesh and one convex mesh.
    EXPECT_EQ(GetPhysicsSDK()->getNbTriangleMeshes() + GetPhysicsSDK()->getNbConvexMeshes(), before);
    loaded->Awake(kDidLoadThreaded);
    EXPECT_EQ(GetPhysicsSDK()->getNbTriangleMeshes() + GetPhysicsSDK()->getNbConvexMeshes(), before + 2);
    DestroyObjectImmediate(loaded);
    EXPECT_EQ(GetPhysicsSDK()->getNbTriangleMeshes() + GetPhysicsSDK()->getNbConvexMeshes(), before);
}

TEST_F(MeshColliderTest, TriangleMeshOnAMovingBodyIsRefusedButConvexIsNot)
{
    Mesh* mesh = NewQuadMesh(m_Objects);
    GameObject& go = Make("Crate", Vector3f(0, 5, 0));
    // The rigidbody is there before the collider, so the shape is meant for a moving body from the
    // start.
    Add<Rigidbody>(go);
    LogCapture log;
    MeshCollider& c = Floor(go, mesh);
    EXPECT_EQ(c.GetShape(), nullptr);
    EXPECT_TRUE(log.Contains("A triangle mesh shape goes on a static actor or a kinematic body only"));
    EXPECT_EQ(LiveTriangleMeshes(), 1u) << "the shared mesh stays with the mesh";
    // SetConvex makes no shape where none exists; a convex collider does go on the body.
    c.SetConvex(true);
    EXPECT_EQ(c.GetShape(), nullptr);
    GameObject& other = Make("Ball", Vector3f(0, 9, 0));
    Add<Rigidbody>(other);
    MeshCollider& convex = Floor(other, mesh, true);
    ASSERT_NE(convex.GetShape(), nullptr);
    EXPECT_NE(convex.GetAttachedRigidbody(), nullptr);
}

TEST_F(MeshColliderTest, TextureCoordinatesOfHits)
{
    Mesh* mesh = NewQuadMesh(m_Objects);
    GameObject& floor = Make("Floor", Vector3f(0, 0, 0));
    MeshCollider& c = Floor(floor, mesh);
    float y;
    RaycastHit hit;
    // (1, 3) is in triangle 1 (0, 3, 2) of the collision list.
    ASSERT_TRUE(HitY(1, 3, true, y, &hit));
    EXPECT_EQ(hit.faceID, 1u);
    // The point (1, 3) weighs corners 0, 3 and 2 by 0.2, 0.2 and 0.6, so the result is 0.2 x (0,
    // 0) + 0.2 x (0, 1) + 0.6 x (1, 1) = (0.6, 0.8).
    Vector2f uv = CalculateRaycastTexCoord(hit.collider, hit.barycentric, int(hit.faceID), 0);
    EXPECT_NEAR(uv.x, 0.6f, 1e-4f);
    EXPECT_NEAR(uv.y, 0.8f, 1e-4f);
    // Channel 1 without a second set uses the first.
    Vector2f uv1 = CalculateRaycastTexCoord(hit.collider, hit.barycentric, int(hit.faceID), 1);
    EXPECT_EQ(uv1.x, uv.x);
    EXPECT_EQ(uv1.y, uv.y);
    // A face past the list, a box collider, no collider: (0, 0).
    GameObject& crate = Make("Box", Vector3f(30, 0, 0));
    BoxCollider& box = Add<BoxCollider>(crate);
    // The quad has faces 0 and 1, so index 2 is the first one out of range.
    for (Vector2f r : {CalculateRaycastTexCoord(&c, Vector2f(0.2f, 0.2f), 2, 0),
                       CalculateRaycastTexCoord(&box, Vector2f(0.2f, 0.2f), 0, 0),
                       CalculateRaycastTexCoord(nullptr, Vector2f(0.2f, 0.2f), 0, 0)})
    {
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
    }
}
