// Where the ellipsoid and mesh shapes put their particles.
#include <cmath>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "ParticleTestSupport.h"

// Builds emitters of either shape and small meshes for them to use. The meshes are recorded by
// instance id and destroyed at the end of each test.
class ParticleShapeTest : public ParticleTest
{
protected:
    void TearDown() override
    {
        ParticleTest::TearDown();
        // Looking each mesh up by id, not through a kept pointer, lets one that has already been
        // destroyed be skipped.
        for (int id : m_Meshes)
            if (Object* o = InstanceIDToObjectIfLoaded(id))
                DestroyObjectImmediate(o);
    }
    EllipsoidParticleEmitter& Ellipsoid()
    {
        GameObject& go = Make("Ellipsoid", "EllipsoidParticleEmitter");
        return *go.QueryComponent<EllipsoidParticleEmitter>();
    }
    MeshParticleEmitter& MeshEmitter(Mesh* mesh)
    {
        GameObject& go = Make("MeshShape", "MeshParticleEmitter");
        MeshParticleEmitter& e = *go.QueryComponent<MeshParticleEmitter>();
        e.SetMesh(PPtr<Mesh>(mesh));
        return e;
    }
    // Puts one corner on each axis, at 1, 2 and 3, so that a point on the triangle can be tested
    // with a single plane equation. The optional normals all point along +y.
    Mesh* Triangle(bool normals)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Meshes.push_back(mesh->GetInstanceID());
        const Vector3f v[] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
        mesh->SetVertices(v, 3);
        if (normals)
        {
            const Vector3f n[] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
            mesh->SetNormals(n, 3);
        }
        const int t[] = {0, 1, 2};
        mesh->SetTriangles(t, 3, 0, false);
        return mesh;
    }
    std::vector<int> m_Meshes;
};

TEST_F(ParticleShapeTest, EllipsoidSurfaceCentreAndTangents)
{
    EllipsoidParticleEmitter& shell = Ellipsoid();
    shell.m_Ellipsoid = Vector3f(2, 3, 4);
    // A minimum range of 1 leaves no depth to choose from, so each position has to satisfy the
    // ellipsoid equation x²/4 + y²/9 + z²/16 = 1.
    shell.m_MinEmitterRange = 1;
    shell.Emit(50, 1);
    for (const Particle& p : shell.GetParticles())
    {
        const Vector3f& o = p.position;
        EXPECT_NEAR(o.x * o.x / 4 + o.y * o.y / 9 + o.z * o.z / 16, 1.0f, 1e-4f);
        EXPECT_EQ(p.color, ColorRGBA32(255, 255, 255, 255));
    }

    EllipsoidParticleEmitter& point = Ellipsoid();
    // With no extent there is no outward direction to take tangents from; the velocity has to stay
    // zero and not turn into NaN.
    point.m_Ellipsoid = Vector3f(0, 0, 0);
    point.m_TangentVelocity = Vector3f(5, 5, 5);
    point.Emit(10, 1);
    for (const Particle& p : point.GetParticles())
    {
        EXPECT_EQ(p.position, Vector3f(0, 0, 0));
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
    }

    // Straight up the y axis: ta zero, tb (0, 0, -1), tr up.
    EllipsoidParticleEmitter& up = Ellipsoid();
    up.m_Ellipsoid = Vector3f(0, 2, 0);
    up.m_MinEmitterRange = 1;
    // The 7 acts along the first tangent, which is zero here, so it must leave no trace in x. The
    // 1 acts along the second and gives z = -1 at the top and +1 at the bottom.
    up.m_TangentVelocity = Vector3f(7, 1, 0);
    up.Emit(20, 1);
    for (const Particle& p : up.GetParticles())
    {
        float sign = p.position.y > 0 ? 1.0f : -1.0f;
        EXPECT_NEAR(p.velocity.x, 0, 1e-6f);
        EXPECT_NEAR(p.velocity.z, -sign, 1e-5f);
    }
}

TEST_F(ParticleShapeTest, LocalSpaceParticleSitsAtItsOffset)
{
    EllipsoidParticleEmitter& e = Ellipsoid();
    e.m_UseWorldSpace = false;
    e.m_Ellipsoid = Vector3f(0, 0, 0);
    e.m_LocalVelocity = Vector3f(0, 10, 0);
    // In local space neither this offset nor the local velocity of 10 may show in the birth
    // position.
    e.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(5, 5, 5));
    e.Emit(3, 1);
    for (const Particle& p : e.GetParticles())
        EXPECT_EQ(p.position, Vector3f(0, 0, 0));
}

TEST_F(ParticleShapeTest, MeshModesPickVerticesAndTriangles)
{
    Mesh* mesh = Triangle(true);
    MeshParticleEmitter& sys = MeshEmitter(mesh);
    sys.m_Systematic = true;
    sys.Emit(5, 1);
    const Vector3f v[] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    const int order[] = {0, 1, 2, 0, 1};
    ASSERT_EQ(sys.GetParticles().size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sys.GetParticles()[size_t(i)].position, v[order[i]]) << i;
    // Five particles on three vertices leave the index at 5 mod 3 = 2. It lasts between calls, so
    // the next Emit continues with vertex 2.
    EXPECT_EQ(sys.GetSystematicIndex(), 2);
    sys.Emit(1, 1);
    EXPECT_EQ(sys.GetParticles().back().position, v[2]);

    MeshParticleEmitter& normal = MeshEmitter(mesh);
    // Equal limits fix the speed at 4 along the normal (0, 1, 0).
    normal.m_MinNormalVelocity = normal.m_MaxNormalVelocity = 4;
    normal.Emit(4, 1);
    for (const Particle& p : normal.GetParticles())
        EXPECT_EQ(p.velocity, Vector3f(0, 4, 0));

    // Without normals there is no direction for the normal velocity, so the setting of 4 has no
    // effect while the positions are still spread over the triangle.
    MeshParticleEmitter& bare = MeshEmitter(Triangle(false));
    bare.m_InterpolateTriangles = true;
    bare.m_MinNormalVelocity = bare.m_MaxNormalVelocity = 4;
    bare.Emit(20, 1);
    ASSERT_EQ(bare.GetParticles().size(), 20u);
    for (const Particle& p : bare.GetParticles())
    {
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
        // On the triangle's plane x + y/2 + z/3 = 1, inside it.
        EXPECT_NEAR(p.position.x + p.position.y / 2 + p.position.z / 3, 1.0f, 1e-5f);
        EXPECT_GE(p.position.x, -1e-6f);
    }

    MeshParticleEmitter& none = MeshEmitter(nullptr);
    none.Emit(5, 1);
    EXPECT_TRUE(none.GetParticles().empty());
}

TEST_F(ParticleShapeTest, UnusableMeshesKeepNoNewParticles)
{
    Mesh* wide = Triangle(true);
    // Moves the mesh to wider indices, which this emitter refuses: it logs the reason and keeps
    // none of the three particles.
    ASSERT_TRUE(wide->SetUse16BitIndices(false));
    MeshParticleEmitter& e = MeshEmitter(wide);
    LogCapture log;
    e.Emit(3, 1);
    EXPECT_TRUE(e.GetParticles().empty());
    EXPECT_TRUE(log.Contains("Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices."));

    // A strip without one non-degenerate triangle emits nothing and returns.
    Mesh* strip = Triangle(false);
    // The four windows (0,0,1), (0,1,1), (1,1,2) and (1,2,2) each repeat a vertex. A search that
    // kept drawing until it met a usable triangle would never end.
    const int degenerate[] = {0, 0, 1, 1, 2, 2};
    ASSERT_TRUE(strip->SetTriangles(degenerate, 6, 0, true));
    MeshParticleEmitter& s = MeshEmitter(strip);
    s.m_InterpolateTriangles = true;
    s.Emit(3, 1);
    EXPECT_TRUE(s.GetParticles().empty());
}
