// The renderer's atlas rectangles and frame choice.
#include "ParticleTestSupport.h"

TEST(ParticleUVTest, RectanglesFromTileCounts)
{
    std::vector<Rectf> rects;
    GenerateParticleUVRects(4, 2, rects);
    ASSERT_EQ(rects.size(), 8u);
    EXPECT_EQ(rects[0], Rectf(0, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(rects[5], Rectf(0.25f, 0, 0.25f, 0.5f));
    GenerateParticleUVRects(1, 1, rects);
    EXPECT_TRUE(rects.empty());
    LogCapture log;
    GenerateParticleUVRects(100000, 100000, rects);
    EXPECT_TRUE(rects.empty());
    EXPECT_EQ(log.Entries().size(), 1u);
    GenerateParticleUVRects(-3, 0, rects);
    EXPECT_TRUE(rects.empty());
}

TEST(ParticleUVTest, FrameOverLife)
{
    struct Case { int count; float cycles, energy, startEnergy; int frame; };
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
