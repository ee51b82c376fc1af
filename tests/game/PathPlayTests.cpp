// The path follower and graph end to end: the player on the game's data,
// driven by tests/game/plays/path-walk.play and chapter-paths.play.
#include <gtest/gtest.h>

#include <cmath>

#include "GamePlayRun.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
struct Centroid
{
    int pixels = 0;
    float x = 0, y = 0;
};

// Where the probe's body is drawn: the pixels within 8 per channel of its
// colour (0.1, 0.9, 0.9), which nothing else in the Gallery shows.
Centroid ProbeCentroid(const Picture& picture)
{
    Centroid c;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const ColorRGBA32 p = picture.At(x, y);
            if (std::abs(p.r - 26) <= 8 && std::abs(p.g - 230) <= 8 && std::abs(p.b - 230) <= 8)
            {
                ++c.pixels;
                c.x += float(x);
                c.y += float(y);
            }
        }
    if (c.pixels > 0)
    {
        c.x /= float(c.pixels);
        c.y /= float(c.pixels);
    }
    return c;
}

// The probe starts on W0 (20, 0), is 16 units along towards W1 (0, 0) in
// the second shot and past the corner at (0, -12) in the third; the first
// 16 units give the pixels per unit.
TEST(PathPlayTest, TheProbeWalksRoundTheCornerAtItsSpeed)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path shots = fs::current_path() / "path-walk-shots";
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/path-walk.play", shots, "0.03125");
    ASSERT_TRUE(run.passed) << run.output;

    Centroid at[3];
    const char* names[3] = {"walk-start.png", "walk-16.png", "walk-32.png"};
    for (int i = 0; i < 3; ++i)
    {
        Picture picture;
        ASSERT_TRUE(picture.Read(shots / names[i])) << names[i];
        at[i] = ProbeCentroid(picture);
        ASSERT_GT(at[i].pixels, 50) << "no probe drawn in " << names[i];
        // One probe, the same size in every shot: a second copy or a lost
        // half would change the count.
        EXPECT_NEAR(at[i].pixels, at[0].pixels, at[0].pixels / 5) << names[i];
    }
    // Left along the first leg, on the screen's horizontal.
    EXPECT_LT(at[1].x, at[0].x);
    EXPECT_NEAR(at[1].y, at[0].y, 1.0f);
    const float pixelsPerUnit = std::hypot(at[1].x - at[0].x, at[1].y - at[0].y) / 16.0f;
    ASSERT_GT(pixelsPerUnit, 0.5f);
    // (0, -12) from (20, 0): 20 units left, 12 down (screen y grows down).
    const float expectedX = at[0].x - 20.0f * pixelsPerUnit;
    const float expectedY = at[0].y + 12.0f * pixelsPerUnit;
    EXPECT_NEAR(at[2].x, expectedX, 3.0f) << run.output;
    EXPECT_NEAR(at[2].y, expectedY, 3.0f) << run.output;
}

// Each chapter's spawns reach its goal by the road it was drawn for: the
// play expects those lengths from the graph's search.
TEST(PathPlayTest, EveryChapterRoutesItsSpawnsAlongTheirRoad)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/chapter-paths.play",
                                        fs::current_path() / "chapter-paths-shots", "0.03125");
    EXPECT_TRUE(run.passed) << run.output;
    EXPECT_NE(run.output.find(": done at frame "), std::string::npos) << run.output;
}
} // namespace
