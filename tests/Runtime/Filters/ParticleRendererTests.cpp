// The renderer's atlas rectangles and frame choice.
#include "ParticleTestSupport.h"

TEST(ParticleUVTest, RectanglesFromTileCounts)
{
    std::vector<Rectf> rects;
    GenerateParticleUVRects(4, 2, rects);
    ASSERT_EQ(rects.size(), 8u);
    // Frames run left to right from the top row, and y grows upwards: frame 0 of 4 x 2 starts at y
    // = 0.5, while frame 5 is column 1 of the lower row, at (0.25, 0).
    EXPECT_EQ(rects[0], Rectf(0, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(rects[5], Rectf(0.25f, 0, 0.25f, 0.5f));
    GenerateParticleUVRects(1, 1, rects);
    EXPECT_TRUE(rects.empty());
    LogCapture log;
    // The product, 10000000000, does not fit in 32 bits, so the request has to be refused with one
    // message and no rectangles.
    GenerateParticleUVRects(100000, 100000, rects);
    EXPECT_TRUE(rects.empty());
    EXPECT_EQ(log.Entries().size(), 1u);
    GenerateParticleUVRects(-3, 0, rects);
    EXPECT_TRUE(rects.empty());
}

TEST(ParticleUVTest, FrameOverLife)
{
    struct Case { int count; float cycles, energy, startEnergy; int frame; };
    // The frame is the share of life already spent, times the frame count, cut to a whole number:
    // 1 of 2 left gives 0.5 x 8 = 4, and 0.001 of 2 left gives 5.997, so 5.
    const Case cases[] = {
        {8, 1, 1, 2, 4},       // half life of a 4 x 2 atlas
        {6, 1, 2.011f, 2, 0},  // newborn: energy above start energy
        {6, 1.45f, 2, 2, 5},   // fractional cycles: the last frame, not a wrapped unsigned
        {6, 1, 0.001f, 2, 5},  // about to die
        {6, 1, 1, 0, 0},       // start energy 0 counts as 1
        {6, 1, std::numeric_limits<float>::quiet_NaN(), 2, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParticleUVFrame(c.count, c.cycles, c.energy, c.startEnergy), c.frame)
            << c.count << " " << c.cycles << " " << c.energy;
}

class ParticleRendererTest : public ParticleTest
{
};

TEST_F(ParticleRendererTest, DrawableWhileParticlesExistWithPaddedBounds)
{
    GameObject& go = Make("Drawn", "EllipsoidParticleEmitter", "ParticleRenderer");
    EllipsoidParticleEmitter& e = *go.QueryComponent<EllipsoidParticleEmitter>();
    ParticleRenderer& r = *go.QueryComponent<ParticleRenderer>();
    // IsDrawable reflects the last UpdateSceneNode, which is why the test repeats that call after
    // each change to the particles.
    r.UpdateSceneNode();
    EXPECT_FALSE(r.IsDrawable());
    e.GetInfo().maxParticleSize = 2;
    e.EmitParticle(Vector3f(1, 2, 3), Vector3f(0, 0, 0), 1, 5, ColorRGBA32(), 0, 0);
    e.EmitParticle(Vector3f(3, 2, 3), Vector3f(0, 0, 0), 1, 5, ColorRGBA32(), 0, 0);
    r.UpdateSceneNode();
    EXPECT_TRUE(r.IsDrawable());
    AABB world;
    r.GetWorldAABB(world);
    EXPECT_EQ(world.m_Center, Vector3f(2, 2, 3));
    // The positions span 1 to 3, a half-width of 1. The padding is half the diagonal of a square
    // of side 2, about 1.414, so a particle turned to any angle stays inside.
    EXPECT_NEAR(world.m_Extent.x, 1 + 2 * 0.70710677f, 1e-5f);
    EXPECT_NEAR(world.m_Extent.y, 2 * 0.70710677f, 1e-5f);
    e.ClearParticles();
    r.UpdateSceneNode();
    EXPECT_FALSE(r.IsDrawable());
}

TEST_F(ParticleRendererTest, AwakeBuildsTheAtlasFromTheStoredTiles)
{
    GameObject& go = Make("Atlas", "EllipsoidParticleEmitter", "ParticleRenderer");
    ParticleRenderer& r = *go.QueryComponent<ParticleRenderer>();
    r.m_UVAnimation.xTile = 0;
    r.m_UVAnimation.yTile = 3;
    r.m_UVAnimation.cycles = -1;
    // Consistency comes first, so that Awake builds from corrected counts: xTile becomes 1, and 1
    // x 3 gives three rectangles.
    r.CheckConsistency();
    EXPECT_EQ(r.m_UVAnimation.xTile, 1);
    EXPECT_EQ(r.m_UVAnimation.cycles, 0.0f);
    r.Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(r.GetUVRects().size(), 3u);
}
