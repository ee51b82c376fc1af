// The player on the game's data, driven by tests/game/plays/scenery.play in
// a 480 x 320 landscape window: each chapter's scenery on real pixels.
#include <gtest/gtest.h>

#include "GamePlayRun.h"
#include "SceneryColours.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
const int kWidth = 480, kHeight = 320;

TEST(SceneryPlayTest, EveryChapterShowsItsRoadSpotsAndSky)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path shots = fs::current_path() / "scenery-shots";
    const GamePlayRun run = RunGamePlay(NIVEX_SCENERY_PLAY, shots, "0.0333333");
    const std::string& output = run.output;
    ASSERT_TRUE(run.passed) << output;
    EXPECT_NE(output.find(": done at frame "), std::string::npos) << output;

    std::vector<Picture> chapters(3);
    for (int i = 0; i < 3; ++i)
    {
        const fs::path file = shots / ("chapter0" + std::to_string(i) + ".png");
        Picture& picture = chapters[size_t(i)];
        ASSERT_TRUE(picture.Read(file)) << file;
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        ASSERT_TRUE(HasNoMagenta(picture)) << file;
        // The sky, above everything else, at 78% of its height: the row 60 of
        // 320 meets the plane at z 100 there, seen from z -150 at 60 degrees.
        EXPECT_TRUE(Near(picture.At(240, 60), GradientAt(Textures()["Sky"]["gradient"]["stops"], 0.78f))) << file;
    }
    // The first chapter's road midway between N09 and N10, in the sand of its
    // clear middle, and the slab of Spot2's base on N06.
    EXPECT_TRUE(Near(chapters[0].At(84, 174), ParseColour(Textures()["Road"]["vars"]["sand"])));
    EXPECT_TRUE(Near(chapters[0].At(231, 123), ParseColour(Textures()["SpotBase"]["vars"]["stone"])));
    EXPECT_NE(chapters[0].rgba, chapters[1].rgba);
    EXPECT_NE(chapters[1].rgba, chapters[2].rgba);
}
} // namespace
