// The rays the world particle collider casts, seen by a recording physics
// manager in slot 10 that answers from the plane y = 0 for layer 0.
// (Bounces, deaths and messages against real colliders are in
// tests/Runtime/Dynamics/ParticleCollisionTests.cpp.)
#include <cmath>

#include "ParticleTestSupport.h"
#include "Runtime/BaseClasses/SceneTestSupport.h"
#include "Runtime/Dynamics/RaycastHit.h"

namespace
{
struct RecordedRay
{
    Vector3f origin;
    Vector3f direction;
    float distance;
    int layerMask;
};

class RecordingRaycasts : public GameManager
{
public:
    using GameManager::GameManager;
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask) override
    {
        rays.push_back({ray.origin, ray.direction, distance, layerMask});
        if ((layerMask & 1) == 0 || ray.direction.y >= 0)
            return false;
        const float t = -ray.origin.y / ray.direction.y;
        if (t < 0 || t > distance)
            return false;
        hit.point = ray.origin + ray.direction * t;
        hit.normal = Vector3f(0, 1, 0);
        hit.distance = t;
        return true;
    }
    std::vector<RecordedRay> rays;
};

class WorldParticleColliderTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        m_Physics = NewTestObject<RecordingRaycasts>();
        GetGlobalManagerTable().managers[kPhysicsManagerSlot] = m_Physics;
        GameObject& go = Make("Emitter", "EllipsoidParticleEmitter", "WorldParticleCollider");
        m_Transform = go.QueryComponent<Transform>();
        m_Collider = go.QueryComponent<WorldParticleCollider>();
        m_Collider->Reset();
        m_Collider->m_BounceFactor = 1;
    }
    void TearDown() override
    {
        GetGlobalManagerTable().managers[kPhysicsManagerSlot] = nullptr;
        DeleteObject(m_Physics);
        ParticleTest::TearDown();
    }
    static Particle Moving(const Vector3f& position, const Vector3f& velocity, float size = 0.2f)
    {
        Particle p = Alive(position);
        p.velocity = velocity;
        p.size = size;
        return p;
    }

    RecordingRaycasts* m_Physics = nullptr;
    Transform* m_Transform = nullptr;
    WorldParticleCollider* m_Collider = nullptr;
    ParticleUpdateInfo m_Info;
};
} // namespace

TEST_F(WorldParticleColliderTest, OneRayFromTheStartOfTheFrameLengthenedByHalfTheSize)
{
    // Falling at 5 for 0.02 s: it covered 0.1 and has just passed the floor.
    ParticleArray particles{Moving(Vector3f(1, -0.05f, 1), Vector3f(0, -5, 0))};
    m_Collider->m_CollidesWith = BitField(5u);
    m_Collider->Update(particles, m_Info, 0.02f);
    ASSERT_EQ(m_Physics->rays.size(), 1u);
    const RecordedRay& ray = m_Physics->rays[0];
    EXPECT_NEAR(Magnitude(ray.origin - Vector3f(1, 0.05f, 1)), 0, 1e-6f);
    EXPECT_NEAR(Magnitude(ray.direction - Vector3f(0, -1, 0)), 0, 1e-6f);
    EXPECT_NEAR(ray.distance, 0.1f + 0.1f, 1e-6f);
    EXPECT_EQ(ray.layerMask, 5);
    // Bounced straight up at 5, placed 0.51 sizes above the contact.
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_NEAR(Magnitude(particles[0].velocity - Vector3f(0, 5, 0)), 0, 1e-5f);
    EXPECT_NEAR(particles[0].position.y, 0.51f * 0.2f, 1e-6f);
    EXPECT_EQ(m_Info.bounds.m_Max.y, particles[0].position.y);
}

TEST_F(WorldParticleColliderTest, MaskZeroAndResting)
{
    // Mask 0 still casts, with mask 0, and the manager hits nothing.
    ParticleArray falling{Moving(Vector3f(1, -0.05f, 1), Vector3f(0, -5, 0))};
    m_Collider->m_CollidesWith = BitField(0u);
    m_Collider->Update(falling, m_Info, 0.02f);
    ASSERT_EQ(m_Physics->rays.size(), 1u);
    EXPECT_EQ(m_Physics->rays[0].layerMask, 0);
    EXPECT_EQ(falling[0].velocity, Vector3f(0, -5, 0));

    // Under 0.00001 in the frame: no ray at all.
    m_Physics->rays.clear();
    m_Collider->m_CollidesWith = BitField(0xFFFFFFFFu);
    ParticleArray resting{Moving(Vector3f(1, 0.001f, 1), Vector3f(0, -0.0004f, 0))};
    m_Collider->Update(resting, m_Info, 0.02f);
    EXPECT_TRUE(m_Physics->rays.empty());
    EXPECT_EQ(resting[0].position, Vector3f(1, 0.001f, 1));
}

TEST_F(WorldParticleColliderTest, ALocalSpaceEmitterCastsInTheWorldAndStoresBackLocally)
{
    // Turned 90 degrees about z: local +x is the world's +y; placed at (2, 3, 0).
    m_Transform->SetPosition(Vector3f(2, 3, 0));
    m_Transform->SetLocalEulerAngles(Vector3f(0, 0, 90));
    m_Info.useWorldSpace = false;
    // Local (-3.05, 0, 0) is world (2, -0.05, 0); local velocity (-5, 0, 0) is world (0, -5, 0).
    ParticleArray particles{Moving(Vector3f(-3.05f, 0, 0), Vector3f(-5, 0, 0))};
    m_Collider->Update(particles, m_Info, 0.02f);
    ASSERT_EQ(m_Physics->rays.size(), 1u);
    EXPECT_NEAR(Magnitude(m_Physics->rays[0].origin - Vector3f(2, 0.05f, 0)), 0, 1e-5f);
    EXPECT_NEAR(Magnitude(m_Physics->rays[0].direction - Vector3f(0, -1, 0)), 0, 1e-5f);
    EXPECT_NEAR(Magnitude(particles[0].velocity - Vector3f(5, 0, 0)), 0, 1e-4f);
    EXPECT_NEAR(Magnitude(particles[0].position - Vector3f(-3 + 0.102f, 0, 0)), 0, 1e-4f);
}
