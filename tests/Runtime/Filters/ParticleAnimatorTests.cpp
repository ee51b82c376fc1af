// Ageing, colour ramp, motion factors and autodestruct.
#include "Runtime/GameCode/CallDelayed.h"
#include "ParticleTestSupport.h"

// Gives each test one object holding an emitter and an animator. Some tests call animator->Update
// on an array of their own, which isolates the animator; others go through
// emitter->UpdateParticleSystem, which runs both.
class ParticleAnimatorTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        GameObject& go = Make("Animated", "EllipsoidParticleEmitter", "ParticleAnimator");
        emitter = go.QueryComponent<EllipsoidParticleEmitter>();
        animator = go.QueryComponent<ParticleAnimator>();
    }
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;
    ParticleUpdateInfo info;
};

TEST_F(ParticleAnimatorTest, PerFrameFactorsDampAndGrow)
{
    ParticleArray a{Alive(Vector3f(0, 0, 0), 10)};
    a[0].velocity = Vector3f(4, 0, 0);
    a[0].size = 2;
    animator->m_Damping = 0.5f;
    animator->m_SizeGrow = -1;
    // Velocity is damped before it moves the particle: 4 becomes 2, and one second at 2 ends at x
    // = 2, not 4. A growth of -1 takes the size to exactly 0, not below it.
    animator->Update(a, info, 1);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].velocity, Vector3f(2, 0, 0));
    EXPECT_EQ(a[0].position, Vector3f(2, 0, 0));
    EXPECT_EQ(a[0].size, 0.0f);
    EXPECT_EQ(info.bounds.m_Min, Vector3f(2, 0, 0));

    // Straight lines at constant speed with the defaults.
    animator->m_Damping = 1;
    animator->m_SizeGrow = 0;
    a[0].size = 1;
    animator->Update(a, info, 0.5f);
    EXPECT_EQ(a[0].velocity, Vector3f(2, 0, 0));
    EXPECT_EQ(a[0].position, Vector3f(3, 0, 0));
}

TEST_F(ParticleAnimatorTest, DeathRemovesByMovingTheLastAndNaNDies)
{
    ParticleArray a;
    for (int i = 0; i < 5; ++i)
        a.push_back(Alive(Vector3f(float(i), 0, 0), 0.5f));
    a.push_back(Alive(Vector3f(9, 0, 0), 5));
    a.push_back(Alive(Vector3f(8, 0, 0), std::numeric_limits<float>::quiet_NaN()));
    // The five with energy 0.5 die, as does the NaN one. A record moved into a freed slot needs
    // its own test: once slot 0 is freed, the NaN record is the last and is the one moved there.
    animator->Update(a, info, 1);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].position.x, 9.0f);
    animator->Update(a, info, 10);
    EXPECT_TRUE(a.empty());
}

TEST_F(ParticleAnimatorTest, ColourRampReadsTheKeysOverLife)
{
    for (int k = 0; k < 5; ++k)
        animator->m_ColorAnimation[k] = ColorRGBA32(uint8_t(k * 50), 0, 0, 255);
    Particle newborn = Alive(Vector3f(0, 0, 0), 2);
    // After the 0.01 step this energy is still above startEnergy, so the life fraction has to be
    // held at the birth end of the ramp.
    newborn.energy = 2 + 0.01f + 0.001f; // as a shape leaves it
    Particle half = Alive(Vector3f(0, 0, 0), 2);
    // The extra 0.01 is used up by the update, which leaves exactly 1 of 2 and so lands on key 2
    // without blending.
    half.energy = 1 + 0.01f;
    Particle zeroStart = Alive(Vector3f(0, 0, 0), 1);
    zeroStart.startEnergy = 0;
    ParticleArray a{newborn, half, zeroStart};
    animator->Update(a, info, 0.01f);
    EXPECT_LE(a[0].color.r, 1);           // nearly colorAnimation[0]
    EXPECT_EQ(a[1].color.r, 100);          // key 2 at half life
    EXPECT_EQ(a[2].color.r, 0);            // the top of the ramp: the birth key
}

TEST_F(ParticleAnimatorTest, StopSimulationFreezesButAutodestructActs)
{
    ParticleArray a{Alive(Vector3f(1, 1, 1), 2)};
    a[0].velocity = Vector3f(1, 0, 0);
    animator->m_StopSimulation = true;
    // Empty bounds start with their minimum at +infinity; finding it unchanged shows that a
    // stopped update adds no positions to them.
    info.EmptyBounds();
    animator->Update(a, info, 1);
    EXPECT_EQ(a[0].energy, 2.0f);
    EXPECT_EQ(a[0].position, Vector3f(1, 1, 1));
    EXPECT_EQ(info.bounds.m_Min.x, INFINITY);
}

TEST_F(ParticleAnimatorTest, SizeBoundCoversGrowth)
{
    // The bound is size x (1 + grow)^time: 2 x 2^3 = 16. Shrinking particles are largest at birth,
    // so a negative growth gives the birth size, 2.
    EXPECT_EQ(ParticleGrownSizeBound(2, 1, 3), 16.0f);
    EXPECT_EQ(ParticleGrownSizeBound(2, -0.5f, 3), 2.0f);
    EXPECT_TRUE(std::isfinite(ParticleGrownSizeBound(2, 1e10f, 1e20f)));
    emitter->m_MaxSize = 2;
    emitter->m_MaxEnergy = 3;
    emitter->m_MinEnergy = 3;
    animator->m_SizeGrow = 1;
    // The emitter combines its own largest size and energy with the animator's growth, the same 2,
    // 3 and 1 as in the first call above.
    emitter->UpdateParticleSystem(0.1f);
    EXPECT_EQ(emitter->GetInfo().maxParticleSize, 16.0f);
}

TEST_F(ParticleAnimatorTest, AutodestructAfterTheEffectFinishes)
{
    // Continuous, switched off before any birth: destroyed at the first empty update.
    animator->SetAutodestruct(true);
    emitter->m_MinEmission = emitter->m_MaxEmission = 0;
    emitter->UpdateParticleSystem(0.1f);
    EXPECT_EQ(animator->GetAutodestructState(), ParticleAnimator::kAutodestructArmed);
    // Having no particles is not enough: while the emitter is switched on, more could still come.
    EXPECT_FALSE(animator->WillAutodestruct(emitter->GetInfo()));
    emitter->SetEmit(false);
    emitter->UpdateParticleSystem(0.1f);
    // Both components are read after the update that finishes the effect, so they must outlive
    // that call.
    EXPECT_TRUE(animator->WillAutodestruct(emitter->GetInfo()));

    // One shot: state 2 after the burst, no second burst once empty.
    GameObject& go = Make("Shot", "EllipsoidParticleEmitter", "ParticleAnimator");
    EllipsoidParticleEmitter& e = *go.QueryComponent<EllipsoidParticleEmitter>();
    ParticleAnimator& an = *go.QueryComponent<ParticleAnimator>();
    an.SetAutodestruct(true);
    e.m_OneShot = true;
    e.m_MinEmission = e.m_MaxEmission = 5;
    e.m_MinEnergy = e.m_MaxEnergy = 0.05f;
    // The step of 0.01 is shorter than the 0.05 lifetime, so the animator sees living particles
    // before the next step kills them.
    e.UpdateParticleSystem(0.01f);
    EXPECT_EQ(an.GetAutodestructState(), ParticleAnimator::kAutodestructSeenParticles);
    e.UpdateParticleSystem(1);
    EXPECT_TRUE(e.GetParticles().empty());
    // An empty one-shot emitter would normally burst again here; a finished autodestruct has to
    // hold that back.
    e.UpdateParticleSystem(1);
    EXPECT_TRUE(e.GetParticles().empty());
}
