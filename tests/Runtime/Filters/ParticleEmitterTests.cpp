// Emission counts, capacity, the script-facing record calls and the list
// the player loop walks.
#include <limits>
#include <string>

#include "ParticleTestSupport.h"
#include "Support/LogCapture.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

// Capacity is part of the emission behaviour, because timed emission fills the array up to it.
// push_back doubles, reserve takes the exact count, and resize adds the larger of the current size
// and the shortfall.
TEST(ParticleArrayTest, CapacityFollowsItsOwnRules)
{
    ParticleArray a;
    a.push_back(Particle());
    EXPECT_EQ(a.capacity(), 1u);
    a.push_back(Particle());
    a.push_back(Particle());
    EXPECT_EQ(a.capacity(), 4u); // 1, 2, 4: doubling when full
    a.reserve(3);
    EXPECT_EQ(a.capacity(), 4u); // never shrinks
    a.reserve(9);
    EXPECT_EQ(a.capacity(), 9u); // exactly the count asked for
    a.resize(10);                // 3 records + 7 past capacity 9
    EXPECT_EQ(a.capacity(), 3u + 7u);
    a.resize(11);                // 10 + max(10, 1)
    EXPECT_EQ(a.capacity(), 20u);
    // Shrinking and clearing drop records but keep the memory, so an emitter whose particles die
    // does not have to allocate again.
    a.resize(2);
    a.clear();
    EXPECT_EQ(a.capacity(), 20u);
    ParticleArray b;
    b.resize(5);
    EXPECT_EQ(b.capacity(), 5u); // 0 + max(0, 5)
    // Records added by resize start zeroed, with no energy.
    EXPECT_EQ(b[4].energy, 0.0f);
}

// Growth past what memory can hold (here past what a size can count, so
// that no allocator is asked) fails, is reported once, and keeps the array.
TEST(ParticleArrayTest, GrowthThatFindsNoMemoryFailsAndKeepsTheRecords)
{
    // The capture has to exist before the failing calls, since their message is counted below.
    LogCapture log;
    ParticleArray a;
    Particle p;
    p.energy = 3.0f;
    ASSERT_TRUE(a.push_back(p));
    // This is the smallest count whose size in bytes no longer fits in size_t.
    const size_t tooMany = std::numeric_limits<size_t>::max() / sizeof(Particle) + 1;
    EXPECT_FALSE(a.reserve(tooMany));
    EXPECT_FALSE(a.resize(tooMany));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a.capacity(), 1u);
    EXPECT_EQ(a[0].energy, 3.0f);
    // reserve and resize both fail with the same count, yet the log holds a single line for the
    // two.
    EXPECT_EQ(log.Count("The memory for " + std::to_string(tooMany) +
                        " particles could not be had; emitters emit fewer particles."),
              1u);
    // The array is full at capacity 1, so this call has to grow it: an earlier failure must not
    // block later growth that can succeed.
    EXPECT_TRUE(a.push_back(p));
    EXPECT_EQ(a.size(), 2u);
}

TEST(Color32LerpTest, IntegerLanesFloorTowardsTheStart)
{
    struct Case { ColorRGBA32 a, b; unsigned w; ColorRGBA32 want; };
    // Each channel is a + floor((b - a) x w / 256). From 10 to 20 at 255 the step is 9.96, cut to
    // 9, giving 19; from 20 to 10 it is -9.96, which floors to -10, giving 10. At 128, 255 x 128 /
    // 256 = 127.5 becomes 127.
    const Case cases[] = {
        {{10, 10, 10, 10}, {20, 20, 20, 20}, 255, {19, 19, 19, 19}}, // rising stops one short
        {{20, 20, 20, 20}, {10, 10, 10, 10}, 255, {10, 10, 10, 10}}, // falling reaches b
        {{0, 100, 200, 255}, {255, 0, 100, 0}, 0, {0, 100, 200, 255}},
        {{0, 0, 0, 0}, {255, 255, 255, 255}, 128, {127, 127, 127, 127}},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 got = ColorRGBA32::Lerp(c.a, c.b, c.w);
        EXPECT_EQ(got, c.want) << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
    }
}

TEST(RandomFractionTest, LargestDrawIsExactlyOne)
{
    // The factor is slightly more than 1 / 8388608, so the largest 23-bit draw, 8388607, rounds to
    // 1. Code that scales this fraction to an index has to allow for 1.0 itself.
    EXPECT_EQ(float(0x7FFFFF) * 1.1920930e-7f, 1.0f);
    // Equal seeds keep the two generators in step, so s shows the raw bits behind each fraction of
    // r. This also fixes the cost of a fraction at one draw.
    XorshiftRandom r(7), s(7);
    for (int i = 0; i < 100; ++i)
    {
        uint32_t bits = s.NextUInt32() & 0x7FFFFFu;
        EXPECT_EQ(r.RandomFraction(), float(bits) * 1.1920930e-7f);
    }
    // The scripts' fraction keeps its own scale.
    XorshiftRandom a(9), b(9);
    EXPECT_NE(a.NextFloat01(), b.RandomFraction());
}

// Supplies emitters with fixed settings, so that particle counts can be worked out by hand. Tests
// that need only the emitter build it with Make and fetch it through Emitter; the others use
// Continuous.
class ParticleEmitterTest : public ParticleTest
{
protected:
    EllipsoidParticleEmitter& Emitter(GameObject& go) { return *go.QueryComponent<EllipsoidParticleEmitter>(); }
    // Minimum and maximum are set equal, so no random choice affects the rate or the lifetime. The
    // animator is added because it is what ages and removes the particles.
    EllipsoidParticleEmitter& Continuous(float emission, float energy)
    {
        GameObject& go = Make("Emitter", "EllipsoidParticleEmitter", "ParticleAnimator");
        EllipsoidParticleEmitter& e = Emitter(go);
        e.m_MinEmission = e.m_MaxEmission = emission;
        e.m_MinEnergy = e.m_MaxEnergy = energy;
        return e;
    }
};

TEST_F(ParticleEmitterTest, TimedEmissionCountsAndCeilings)
{
    {
        // Rate 10 at dt 0.25: 2.5 a frame, carried as a remainder.
        GameObject& go = Make("Rate", "EllipsoidParticleEmitter");
        EllipsoidParticleEmitter& e = Emitter(go);
        // The first frame gives 2 and carries 0.5, the second 0.5 + 2.5 = 3 and carries nothing.
        // With a lifetime of 100 nothing dies in four frames, so the change in size equals the
        // births.
        e.m_MinEmission = e.m_MaxEmission = 10;
        e.m_MinEnergy = e.m_MaxEnergy = 100;
        std::vector<size_t> births;
        size_t before = 0;
        for (int i = 0; i < 4; ++i)
        {
            e.UpdateParticleSystem(0.25f);
            births.push_back(e.GetParticles().size() - before);
            before = e.GetParticles().size();
        }
        EXPECT_EQ(births, (std::vector<size_t>{2, 3, 2, 3}));
    }
    {
        // 10 x 3 = 30 gives a capacity of 31, which steady emission never passes.
        EllipsoidParticleEmitter& e = Continuous(10, 3);
        // UpdateParticleSystem would emit and age in one call and hide the peak, so the two halves
        // are called separately below.
        size_t most = 0;
        ParticleAnimator& animator = *e.GetGameObject().QueryComponent<ParticleAnimator>();
        for (int i = 0; i < 20; ++i)
        {
            e.TimedEmit(1); // the count peaks between emission and ageing
            most = std::max(most, e.GetParticles().size());
            animator.Update(e.GetParticles(), e.GetInfo(), 1);
        }
        EXPECT_EQ(e.GetParticles().capacity(), 31u);
        EXPECT_EQ(most, 31u);
    }
    {
        // 2000 x 10 asks for 20000 particles, more than the ceiling. At 1000 births per step and a
        // lifetime of 20 steps, the count reaches the ceiling on the 17th step, before the first
        // particles die.
        EllipsoidParticleEmitter& e = Continuous(2000, 10);
        size_t most = 0;
        for (int i = 0; i < 30; ++i)
        {
            e.UpdateParticleSystem(0.5f);
            most = std::max(most, e.GetParticles().size());
        }
        EXPECT_EQ(most, kMaxParticleCount);
        EXPECT_EQ(e.GetParticles().capacity(), kMaxParticleCount + 1);
    }
}

TEST_F(ParticleEmitterTest, EmitRaisesCapacityThatTimedEmissionThenFills)
{
    EllipsoidParticleEmitter& e = Continuous(10, 3);
    // A step of 0 adds no particles but still reserves room for 10 x 3 + 1.
    e.TimedEmit(0); // reserves 31
    EXPECT_EQ(e.GetParticles().capacity(), 31u);
    // A direct Emit is not held to the 31 that timed emission reserved; it raises the capacity to
    // fit its own count.
    e.Emit(100, 0);
    EXPECT_EQ(e.GetParticles().size(), 100u);
    EXPECT_EQ(e.GetParticles().capacity(), 100u);
    // Timed emission (target still 31) now fills up to the raised capacity.
    e.GetParticles().resize(40);
    // Ten seconds at rate 10 ask for 100 births, but 40 records are present and the capacity is
    // 100, so only 60 are added.
    e.TimedEmit(10);
    EXPECT_EQ(e.GetParticles().size(), 100u);
}

TEST_F(ParticleEmitterTest, OneShotBurstsOnceUntilEmptyAndDtZeroStillBursts)
{
    GameObject& go = Make("Burst", "EllipsoidParticleEmitter");
    EllipsoidParticleEmitter& e = Emitter(go);
    e.m_OneShot = true;
    e.m_MinEmission = e.m_MaxEmission = 10.4f;
    // A burst does not depend on elapsed time, so it happens even at dt 0, and 10.4 comes out as
    // 10 whole particles.
    e.UpdateParticleSystem(0);
    EXPECT_EQ(e.GetParticles().size(), 10u);
    // While particles of the burst remain, further updates add none; clearing them below makes the
    // emitter ready to burst again.
    e.UpdateParticleSystem(0.1f);
    EXPECT_EQ(e.GetParticles().size(), 10u);
    e.ClearParticles();
    e.UpdateParticleSystem(0.1f);
    EXPECT_EQ(e.GetParticles().size(), 10u);

    // Continuous at dt 0: nothing.
    EllipsoidParticleEmitter& c = Continuous(100, 1);
    c.UpdateParticleSystem(0);
    EXPECT_EQ(c.GetParticles().size(), 0u);
}

TEST_F(ParticleEmitterTest, BadEmissionSettingsGiveNoBirths)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Covers negative and NaN rates, NaN and negative lifetimes, and a pair whose product is too
    // large for a float. Where the rate is positive and only the lifetime is bad, the test asks no
    // more than that the ceiling holds.
    const float cases[][2] = {{-10, 3}, {nan, 3}, {10, nan}, {10, -5}, {-1e30f, 1e30f}};
    for (const auto& c : cases)
    {
        EllipsoidParticleEmitter& e = Continuous(c[0], c[1]);
        for (int i = 0; i < 5; ++i)
            e.UpdateParticleSystem(0.1f);
        EXPECT_LE(e.GetParticles().size(), kMaxParticleCount) << c[0] << " " << c[1];
        // Written as a negation so that NaN, which fails every comparison, is checked too; c[0] <=
        // 0 would let it slip by.
        if (!(c[0] > 0))
        {
            EXPECT_EQ(e.GetParticles().size(), 0u) << c[0] << " " << c[1];
        }
    }
}

TEST_F(ParticleEmitterTest, EmissionAfterAJumpInheritsNoVelocity)
{
    EllipsoidParticleEmitter& e = Continuous(100, 5);
    e.m_Ellipsoid = Vector3f(0, 0, 0);
    // At scale 1 the emitter's own velocity passes in full to new particles, so a jump of 100
    // units taken as movement would show up clearly.
    e.m_EmitterVelocityScale = 1;
    e.UpdateParticleSystem(0.1f);
    Transform& t = *e.GetGameObject().QueryComponent<Transform>();
    t.SetPosition(Vector3f(100, 0, 0));
    e.ClearParticles();
    // The reset has to come after SetPosition and before Emit, so that the new place counts as the
    // starting point and not as distance travelled.
    e.ResetEmitterPosition();
    e.Emit(5, 0);
    for (const Particle& p : e.GetParticles())
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
}

TEST_F(ParticleEmitterTest, EmitParticleStopsAtTheCeiling)
{
    EllipsoidParticleEmitter& e = Continuous(0, 1);
    // Leaves room for exactly one more particle, so the first call below fits and the second does
    // not.
    e.GetParticles().resize(kMaxParticleCount - 1);
    e.EmitParticle(Vector3f(1, 2, 3), Vector3f(0, 0, 0), 1, 2, ColorRGBA32(1, 2, 3, 4), 180, 90);
    ASSERT_EQ(e.GetParticles().size(), kMaxParticleCount);
    const Particle& p = e.GetParticles().back();
    // Callers give rotation in degrees and the record holds radians: 180 becomes pi.
    EXPECT_FLOAT_EQ(p.rotation, 3.14159265f);
    EXPECT_EQ(p.startEnergy, 2.0f);
    e.EmitParticle(Vector3f(9, 9, 9), Vector3f(0, 0, 0), 1, 2, ColorRGBA32(), 0, 0);
    EXPECT_EQ(e.GetParticles().size(), kMaxParticleCount);
    // The last record is still the first call's, so the extra particle was dropped and did not
    // replace one.
    EXPECT_EQ(e.GetParticles().back().position, Vector3f(1, 2, 3));
}

TEST_F(ParticleEmitterTest, SetAndReadParticlesFromScripts)
{
    EllipsoidParticleEmitter& e = Continuous(0, 1);
    std::vector<ParticleEmitter::ScriptParticle> in(3);
    for (int i = 0; i < 3; ++i)
    {
        in[i] = ParticleEmitter::ScriptParticle();
        in[i].position = Vector3f(float(i), 0, 0);
        // Entry 1 has no energy left and counts as dead.
        in[i].energy = i == 1 ? 0.0f : 2.0f;
        in[i].startEnergy = 1;
        in[i].rotation = 90;
        in[i].color = ColorRGBAf(1, 0.5f, 2, -1);
    }
    e.SetParticles(in.data(), 3);
    ASSERT_EQ(e.GetParticles().size(), 2u);
    EXPECT_EQ(e.GetParticles()[1].position.x, 2.0f); // the dead one dropped, order kept
    // startEnergy was given as 1, below the energy of 2, and is raised to match so that a particle
    // never begins with more life than its start value.
    EXPECT_EQ(e.GetParticles()[0].startEnergy, 2.0f);
    // Float channels are limited to 0..1 and then rounded: 0.5 gives 127.5 and so 128, 2 gives 255
    // and -1 gives 0.
    EXPECT_EQ(e.GetParticles()[0].color, ColorRGBA32(255, 128, 255, 0));

    std::vector<ParticleEmitter::ScriptParticle> out(2);
    e.ReadParticles(out.data(), 0, 2);
    // The angle went to radians and back to degrees, so it is compared with a tolerance.
    EXPECT_NEAR(out[0].rotation, 90, 1e-4);
    EXPECT_EQ(out[1].position.x, 2.0f);

    LogCapture log;
    out[0].size = 77;
    // Two records from index 1 would need three, and only two exist. The whole read is refused,
    // not shortened, as the marker value 77 shows.
    e.ReadParticles(out.data(), 1, 2);
    EXPECT_TRUE(log.Contains("Reading out of bounds particles"));
    EXPECT_EQ(out[0].size, 77.0f);
    e.ReadParticles(out.data(), -1, 1);
    EXPECT_EQ(log.Count("Reading out of bounds particles"), 2u);

    std::vector<ParticleEmitter::ScriptParticle> many(kMaxParticleCount + 1);
    for (auto& p : many)
    {
        p = ParticleEmitter::ScriptParticle();
        // Entries without energy are dropped, so each one needs some for the ceiling to be what
        // limits the count.
        p.energy = 1;
    }
    e.SetParticles(many.data(), int(many.size()));
    EXPECT_TRUE(log.Contains("You are assigning more than 16250 particles"));
    EXPECT_EQ(e.GetParticles().size(), kMaxParticleCount);
}

TEST_F(ParticleEmitterTest, UpdateAllEmittersWalksActiveEmittersOnly)
{
    EllipsoidParticleEmitter& a = Continuous(100, 5);
    EllipsoidParticleEmitter& b = Continuous(100, 5);
    EXPECT_TRUE(a.IsListed());
    // Being listed follows the object's active state in both directions: going inactive takes the
    // emitter off the list and becoming active puts it back.
    b.GetGameObject().MakeInactive(0);
    EXPECT_FALSE(b.IsListed());
    a.UpdateParticleSystem(0.1f);
    EXPECT_GT(a.GetParticles().size(), 0u);
    b.GetGameObject().MakeActive();
    EXPECT_TRUE(b.IsListed());
}

TEST_F(ParticleEmitterTest, StoredFormKeepsTheTrailingBoolsUnaligned)
{
    GameObject& go = Make("Stored", "EllipsoidParticleEmitter", "MeshParticleEmitter");
    struct Case
    {
        Object* emitter;
        const char* type;
        std::vector<std::string> tail;
    };
    // The names and their order are the stored layout, base fields first and then those of the
    // shape, so renaming or moving a field changes what saved data means.
    const Case cases[] = {
        {go.QueryComponent<EllipsoidParticleEmitter>(), "EllipsoidParticleEmitter",
         {"rndRotation", "Simulate in Worldspace?", "m_OneShot", "m_Ellipsoid", "m_MinEmitterRange"}},
        {go.QueryComponent<MeshParticleEmitter>(), "MeshParticleEmitter",
         {"m_OneShot", "m_InterpolateTriangles", "m_Systematic", "m_MinNormalVelocity", "m_MaxNormalVelocity",
          "m_Mesh"}},
    };
    for (const Case& c : cases)
    {
        TypeTreeNode tree;
        GenerateTypeTree(*c.emitter, tree);
        EXPECT_EQ(tree.m_Type, c.type);
        EXPECT_EQ(tree.m_Version, 2);
        std::vector<std::string> names;
        for (const TypeTreeNode& child : tree.m_Children)
            names.push_back(child.m_Name);
        // Guards the iterator arithmetic below, which would step before the beginning if the tree
        // had fewer children than the tail.
        ASSERT_GE(names.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(names.end() - long(c.tail.size()), names.end()), c.tail) << c.type;
        // The base does not align after its last bool (the ellipsoid's own
        // alignment marks it); the mesh shape's bools follow it directly.
        const bool aligned = (FindTypeTreeChild(tree, "m_OneShot")->m_MetaFlag & kAlignAfterField) != 0;
        // The tail length stands in for the type: five names mean the ellipsoid. Adding a name to
        // either list means revisiting this test.
        EXPECT_EQ(aligned, c.tail.size() == 5) << c.type;
        // The byte image: 1 bool after the three at the end of the base, then
        // the shape's aligned fields; a round trip keeps every value.
        std::vector<uint8_t> bytes;
        ParticleEmitter& e = *static_cast<ParticleEmitter*>(c.emitter);
        e.m_OneShot = true;
        e.m_MaxEnergy = 7;
        WriteObjectToMemory(e, bytes, 0);
        // Both fields are overwritten between writing and reading, so the final checks can pass
        // only if the values came from the bytes.
        e.m_OneShot = false;
        e.m_MaxEnergy = 1;
        ASSERT_TRUE(ReadObjectFromMemory(e, bytes, 0));
        EXPECT_TRUE(e.m_OneShot);
        EXPECT_EQ(e.m_MaxEnergy, 7.0f);
    }
    const TypeTreeNode* flags = nullptr;
    TypeTreeNode mesh;
    GenerateTypeTree(*cases[1].emitter, mesh);
    // m_Systematic is the last of the mesh emitter's three bools in a row, so the alignment sits
    // on it, before the velocity floats.
    flags = FindTypeTreeChild(mesh, "m_Systematic");
    ASSERT_NE(flags, nullptr);
    EXPECT_NE(flags->m_MetaFlag & kAlignAfterField, 0);
}
