// The peripheral screens end to end: the player on the game's data, driven
// by tests/game/plays/first-launch.play, story-off.play, upgrade.play and
// gallery.play.
#include <gtest/gtest.h>

#include <string>

#include "GamePlayRun.h"
#include "Support/GoldenImage.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
const char* const kFrameTime = "0.0333333";

// Seeded, on a preferences file of its own that starts empty.
GamePlayRun RunFresh(const std::string& name)
{
    const fs::path work = fs::current_path() / (name + "-play");
    const fs::path prefs = work / "player.prefs";
    fs::create_directories(work);
    fs::remove(prefs);
    return RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/" + name + ".play", work / "shots", kFrameTime,
                       "--seed 1 --prefs \"" + prefs.string() + "\"");
}

fs::path Shot(const std::string& name, const std::string& shot)
{
    return fs::current_path() / (name + "-play") / "shots" / (shot + ".png");
}

struct Mean
{
    double r = 0, g = 0, b = 0;
};

Mean MeanColour(const Picture& picture, int x0, int y0, int x1, int y1)
{
    Mean mean;
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const ColorRGBA32 p = picture.At(x, y);
            mean.r += p.r;
            mean.g += p.g;
            mean.b += p.b;
            ++count;
        }
    mean.r /= count;
    mean.g /= count;
    mean.b /= count;
    return mean;
}

// Where each line first stands in the output; npos when it is missing.
size_t At(const std::string& output, const std::string& line)
{
    return output.find("\n" + line + "\n");
}
} // namespace

// The story's stages in order, each once, into the menu's profile screen;
// the language picture is the green one, and mid-fade the first story
// picture is still dim over the black behind it.
TEST(ScreensPlayTest, AFirstLaunchPlaysTheStoryIntoTheMenu)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const GamePlayRun run = RunFresh("first-launch");
    ASSERT_TRUE(run.passed) << run.output;
    size_t last = 0;
    for (int stage = 1; stage <= 5; ++stage)
    {
        const std::string line = "Story stage " + std::to_string(stage);
        const size_t at = At(run.output, line);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_GT(at, last) << line << " in order";
        EXPECT_EQ(run.output.find("\n" + line + "\n", at + 1), std::string::npos) << line << " once";
        last = at;
    }
    EXPECT_GT(At(run.output, "Screen ProfileScreen"), last) << "the menu after the story";

    Picture language, fade;
    ASSERT_TRUE(language.Read(Shot("first-launch", "story-language")));
    ASSERT_TRUE(fade.Read(Shot("first-launch", "story-fade")));
    const Mean green = MeanColour(language, 0, 200, 480, 320);
    EXPECT_GT(green.g, green.r + 10) << "the language picture's green";
    EXPECT_GT(green.g, green.b + 5);
    // Four frames into the half-second fade the first story picture is
    // dimmed but not gone: its lower half between a third of its full
    // strength and a little under it.
    Picture first;
    ASSERT_TRUE(first.Read(Shot("first-launch", "story-first")));
    const Mean full = MeanColour(first, 0, 200, 480, 320);
    const Mean dim = MeanColour(fade, 0, 200, 480, 320);
    EXPECT_LT(dim.r + dim.g + dim.b, 0.95 * (full.r + full.g + full.b)) << "mid-fade";
    EXPECT_GT(dim.r + dim.g + dim.b, (full.r + full.g + full.b) / 3) << "yet lit";
    // Each story page's picture with its caption, against its golden.
    for (const char* shot : {"story-first", "story-second", "story-third"})
    {
        Picture page;
        ASSERT_TRUE(page.Read(Shot("first-launch", shot))) << shot;
        EXPECT_TRUE(MatchesGolden(std::string(NIVEX_GAME_GOLDENS) + "/" + shot + ".png", page.width, page.height,
                                  page.rgba))
            << shot;
    }
}

// A known player with the story off reaches the main menu from the second
// opening picture.
TEST(ScreensPlayTest, WithTheStoryOffTheIntroGoesStraightToTheMainMenu)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const GamePlayRun run = RunFresh("story-off");
    ASSERT_TRUE(run.passed) << run.output;
    EXPECT_EQ(At(run.output, "Story stage 2"), std::string::npos) << "no language picture";
}

TEST(ScreensPlayTest, BonusPointsBuyUpgradeLevelsThatStayBooked)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const GamePlayRun run = RunFresh("upgrade");
    EXPECT_TRUE(run.passed) << run.output;
}

// The Gallery's counts, showcase and status screen; switching the styles
// window off clears its corner of the screen.
TEST(ScreensPlayTest, TheGalleryShowsEveryPeripheralScreen)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const GamePlayRun run = RunFresh("gallery");
    ASSERT_TRUE(run.passed) << run.output;
    Picture on, off;
    ASSERT_TRUE(on.Read(Shot("gallery", "styles-on")));
    ASSERT_TRUE(off.Read(Shot("gallery", "styles-off")));
    // The corner's pixels, not its mean: the window's dark faces and the
    // page behind them are close in their average colour.
    int changed = 0;
    for (int y = 230; y < 320; ++y)
        for (int x = 410; x < 480; ++x)
        {
            const ColorRGBA32 a = on.At(x, y), b = off.At(x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60 ? 1 : 0;
        }
    EXPECT_GT(changed, 70 * 90 / 8) << "the styles window's corner changed";
    // The switches window stays; the tap only gives it the focused look.
    const Mean switchesBefore = MeanColour(on, 310, 40, 400, 100);
    const Mean switchesAfter = MeanColour(off, 310, 40, 400, 100);
    EXPECT_NEAR(switchesBefore.g, switchesAfter.g, 12.0);
}
