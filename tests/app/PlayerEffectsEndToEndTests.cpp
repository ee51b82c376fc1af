// The player draws the sample level's effects: the camera's six-sided sky
// behind the scene, the lamp's halo and the line across the front of the
// ground, each found at the place worked out from the level.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "PlayerProcessFixture.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/GoldenImage.h"

class PlayerEffectsEndToEndTest : public PlayerProcessFixture
{
protected:
    PlayerEffectsEndToEndTest() : PlayerProcessFixture("nivex-player-effects") {}
};

TEST_F(PlayerEffectsEndToEndTest, TheSampleSceneShowsItsSkyHaloAndLine)
{
    const int width = 128, height = 192;
    const std::string shot = PathJoin(m_Folder, "effects.png");
    PlayerRun run = Run("--headless --frames 3 --size 128x192 --screenshot 2:'" + shot + "' '" +
                        std::string(NIVEX_SAMPLE_DATA_FOLDER) + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(ReadPNGFile(shot, w, h, rgba));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);

    // The camera at (0, 1, -10) looks along +z with 60 degrees of view.
    const float t = std::tan(30.0f * 3.14159265f / 180.0f), aspect = float(width) / float(height);
    auto pixel = [&](float x, float y, float z)
    {
        const float depth = z + 10.0f;
        const int column = int(((x / depth) / (t * aspect) + 1.0f) * 0.5f * float(width));
        const int row = int((((y - 1.0f) / depth) / t + 1.0f) * 0.5f * float(height));
        return PixelOf(rgba, width, height, column, row);
    };
    const int kTolerance = 8; // what a 565 colour buffer keeps
    auto near = [&](const ColorRGBA32& c, int r, int g, int b)
    {
        return std::abs(int(c.r) - r) <= kTolerance && std::abs(int(c.g) - g) <= kTolerance &&
               std::abs(int(c.b) - b) <= kTolerance;
    };

    // The sky's front face fills the top corners (its texels hold the old background).
    EXPECT_TRUE(near(PixelOf(rgba, width, height, 1, height - 2), 49, 77, 121));
    EXPECT_TRUE(near(PixelOf(rgba, width, height, width - 2, height - 2), 49, 77, 121));
    // The halo of the lamp at (-3, 2, -1) brightens the sky most at its centre
    // (probed above it: the monitor stands behind its right side, the screen's
    // edge is close on its left).
    const ColorRGBA32 halo = pixel(-3.0f, 2.0f, -1.0f), beside = pixel(-3.0f, 2.0f + 0.6f, -1.0f);
    EXPECT_GT(int(halo.r), 49 + 60) << "the halo's centre";
    EXPECT_GT(int(halo.r), int(beside.r));
    EXPECT_GT(int(beside.r), 49 + kTolerance);
    // The line at z = -3 runs from red at x = -2.5 to yellow at 2.5.
    EXPECT_TRUE(near(pixel(-2.2f, 0.1f, -3.0f), 255, 52, 40));
    EXPECT_TRUE(near(pixel(0.0f, 0.1f, -3.0f), 255, 130, 40));
    EXPECT_TRUE(near(pixel(2.2f, 0.1f, -3.0f), 255, 208, 40));
}
