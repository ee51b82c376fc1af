// World particle colliders against a real mesh-collider floor.
#include <cmath>

#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "tests/Runtime/Dynamics/PhysicsFixture.h"

// Calls the particle collider's Update by hand on small particle arrays and checks what it does to
// them, without stepping the physics world. SetUp builds a flat floor at y = 0 and an emitter
// object that carries the collider, and Falling supplies a particle that has just gone through
// that floor. Each test sets the collider's fields first, then calls Update with a 0.02 s step and
// reads the particles, the bounds in info or the recorded messages.
class ParticleCollisionTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, because the floor's shape can only be made once the physics
        // kit and its manager are running.
        PhysicsTest::SetUp();
        Mesh* mesh = Object::Produce<Mesh>();
        m_Objects.push_back(mesh->GetInstanceID());
        const Vector3f v[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        const int t[] = {0, 2, 1, 0, 3, 2};
        mesh->SetVertices(v, 4);
        mesh->SetTriangles(t, 6, 0, false);
        floor = &Make("Floor", Vector3f(0, 0, 0));
        Add<MeshCollider>(*floor).SetSharedMesh(mesh);
        emitter = &Make("Emitter", Vector3f(0, 3, 0));
        collider = &Add<WorldParticleCollider>(*emitter);
        // Gives the fields their default values; a test then overrides only those it depends on.
        collider->Reset();
    }
    // A particle falling at speed 5 that has just passed y = 0 at (1, 1).
    static Particle Falling(float size = 0.2f)
    {
        Particle p;
        // In a 0.02 s step a speed of 5 covers 0.1, so the particle came from y = 0.05 and its
        // path crosses the floor.
        p.position = Vector3f(1, -0.05f, 1);
        p.velocity = Vector3f(0, -5, 0);
        p.size = size;
        p.energy = p.startEnergy = 3;
        return p;
    }
    GameObject* floor = nullptr;
    GameObject* emitter = nullptr;
    WorldParticleCollider* collider = nullptr;
    // Passed to Update, which reads useWorldSpace from it and writes the particle bounds back.
    ParticleUpdateInfo info;
};

TEST_F(ParticleCollisionTest, BouncesDeathsAndMasks)
{
    struct Case
    {
        const char* name;
        float bounce, energyLoss, minKill;
        uint32_t mask;
        bool survives;
        // A signed y velocity, compared only for particles that survive.
        float speedAfter;
    };
    const Case cases[] = {
        {"factor 1 leaves straight up at 5", 1, 0, 0, 0xFFFFFFFFu, true, 5},
        {"factor 0 stops and dies", 0, 0, 0.1f, 0xFFFFFFFFu, false, 0},
        {"energy loss kills at the first hit", 1, 3, 0, 0xFFFFFFFFu, false, 0},
        {"mask 0 never collides", 1, 0, 0, 0, true, -5},
    };
    for (const Case& c : cases)
    {
        collider->m_BounceFactor = c.bounce;
        collider->m_CollisionEnergyLoss = c.energyLoss;
        collider->m_MinKillVelocity = c.minKill;
        collider->m_CollidesWith = BitField(c.mask);
        // Made anew for each case, since Update removes dead particles from the array. With a
        // bounce of 0 the speed of 0 is below the kill speed of 0.1; with a loss of 3 the energy
        // of 3 is used up.
        ParticleArray particles{Falling()};
        collider->Update(particles, info, 0.02f);
        ASSERT_EQ(particles.size(), c.survives ? 1u : 0u) << c.name;
        if (!c.survives)
            continue;
        EXPECT_NEAR(particles[0].velocity.y, c.speedAfter, 1e-4f) << c.name;
        EXPECT_NEAR(particles[0].velocity.x, 0, 1e-5f) << c.name;
        // A particle that hit is placed 0.51 of its size above the floor, 0.102 for size 0.2, just
        // clear of its radius of 0.1. One that did not hit keeps its position exactly, so Update
        // itself does not move particles along their velocity.
        if (c.mask != 0)
            EXPECT_NEAR(particles[0].position.y, 0.51f * 0.2f, 1e-4f) << c.name;
        else
            EXPECT_EQ(particles[0].position.y, -0.05f) << c.name;
    }
}

TEST_F(ParticleCollisionTest, BothObjectsHearOfTheCollisionThisOneFirst)
{
    std::vector<std::string> log;
    Recorder(*emitter, log);
    Recorder(*floor, log);
    collider->m_SendCollisionMessage = true;
    ParticleArray particles{Falling()};
    collider->Update(particles, info, 0.02f);
    // Each side is handed the other object, so the two names change places between the lines.
    EXPECT_EQ(log, (std::vector<std::string>{"Emitter OnParticleCollision Floor", "Floor OnParticleCollision Emitter"}));
}

TEST_F(ParticleCollisionTest, MessagesFollowTheLoopSoAHandlerMayClearTheParticles)
{
    std::vector<std::string> log;
    ParticleArray particles{Falling(), Falling(0.4f)};
    particles[1].position.x = 2;
    // Clears the array at the first message. If messages were sent while the particles were being
    // walked, the second hit would be lost and the loop would run over an emptied array.
    Recorder(*emitter, log).onMessage = [&] { particles.clear(); };
    Recorder(*floor, log);
    collider->m_SendCollisionMessage = true;
    // A full bounce keeps both particles at speed, so it is the handler that empties the array and
    // not the kill speed.
    collider->m_BounceFactor = 1;
    collider->Update(particles, info, 0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"Emitter OnParticleCollision Floor", "Floor OnParticleCollision Emitter",
                                             "Emitter OnParticleCollision Floor", "Floor OnParticleCollision Emitter"}));
    EXPECT_TRUE(particles.empty());
}

TEST_F(ParticleCollisionTest, LocalSpaceEmitterBouncesInWorldSpaceAndStoresLocally)
{
    // Turned -90 degrees about Z: local +X points down the world's -Y.
    Transform& t = *emitter->QueryComponent<Transform>();
    t.SetPosition(Vector3f(1, 3, 1));
    t.SetRotation(Quaternionf(0, 0, -0.70710678f, 0.70710678f));
    info.useWorldSpace = false;
    collider->m_BounceFactor = 1;
    Particle p = Falling();
    p.position = Vector3f(3.05f, 0, 0);  // world (1, -0.05, 1)
    p.velocity = Vector3f(5, 0, 0);      // world (0, -5, 0)
    ParticleArray particles{p};
    collider->Update(particles, info, 0.02f);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_NEAR(particles[0].velocity.x, -5, 1e-3f);
    EXPECT_NEAR(particles[0].velocity.y, 0, 1e-3f);
    // The particle ends at world y = 0.102, and along the emitter's downward local X axis that is
    // 3 - 0.102 = 2.898.
    EXPECT_NEAR(particles[0].position.x, 3 - 0.102f, 1e-3f);
    // With a single particle the upper bound equals its position, here in the emitter's local
    // space.
    EXPECT_NEAR(info.bounds.m_Max.x, particles[0].position.x, 1e-5f);
}
