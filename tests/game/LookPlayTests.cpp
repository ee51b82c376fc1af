// The game's look end to end at 960 x 640 and 480 x 320: the player on
// tests/game/plays/look.play, each shot against its golden in
// tests/game/Goldens/look-*, and what a newcomer reads off the pixels: the
// main menu's glyph faces without their captions on the first frame, the
// music switch's OFF face under the pointer (its own red, not the built-in
// grey), the radial menu's items at least 20 pixels across on the small
// screen, the HUD's coin at the screen's scale; the tutorial's first and
// last pages with their pictures, the stage list with its won stage marked
// and its heads round, the upgrades with a plus's note, the profile, the
// continue tile's caption and a won run's results at both sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "GamePlays.h"
#include "Support/SanitizerSkips.h"

namespace
{
struct LookSize
{
    const char* size;
    int width, height;
    // The music switch's centre: canvas (784, 184) on the window.
    const char* musicSwitch;
};
const LookSize kLookSizes[] = {
    {"960x640", 960, 640, "784,184"},
    {"480x320", 480, 320, "392,92"},
};

class LookPlayTest : public GamePlaysFixture
{
protected:
    void ExpectGolden(const Picture& picture, const std::string& golden) const
    {
        EXPECT_TRUE(MatchesGolden(std::string(NIVEX_GAME_GOLDENS) + "/" + golden + ".png", picture.width,
                                  picture.height, picture.rgba));
    }
};

// Pixels of the rectangle within tolerance of the colour.
int CountNear(const Picture& picture, int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const ColorRGBA32 p = picture.At(x, y);
            count += std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
        }
    return count;
}
// The box round the pixels of the rectangle within tolerance of the colour
// (empty when there are none).
struct Box
{
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};
Box BoxNear(const Picture& picture, int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance)
{
    Box box;
    bool any = false;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const ColorRGBA32 p = picture.At(x, y);
            if (std::abs(p.r - r) > tolerance || std::abs(p.g - g) > tolerance || std::abs(p.b - b) > tolerance)
                continue;
            box.x0 = any ? std::min(box.x0, x) : x;
            box.y0 = any ? std::min(box.y0, y) : y;
            box.x1 = any ? std::max(box.x1, x) : x;
            box.y1 = any ? std::max(box.y1, y) : y;
            any = true;
        }
    return box;
}
} // namespace

TEST_F(LookPlayTest, EachScreenShowsWhatItsControlsDoAtBothSizes)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string script = ReadFileBytes(PlayPath("look.play"));
    for (const LookSize& look : kLookSizes)
    {
        SCOPED_TRACE(look.size);
        const std::string play = m_Folder + "/look-" + look.size + ".play";
        WriteFileBytes(play, std::regex_replace(script, std::regex("\\{\\{musicSwitch\\}\\}"), look.musicSwitch));
        const PlayerRun run = RunPlay(play, look.size);
        ASSERT_TRUE(run.exited && run.status == 0) << run.output;
        const double scale = look.width / 960.0;
        for (const char* shot : {"look-menu-first", "look-main-menu", "look-options-switch", "look-tutorial-1",
                                 "look-tutorial-8", "look-chapter-list", "look-stage-list", "look-awards",
                                 "look-upgrades", "look-profile", "look-build-menu", "look-quit-question", "look-continue-tile", "look-results-won"})
        {
            Picture picture;
            ASSERT_TRUE(ReadShot(shot, picture, look.width, look.height)) << shot;
            ExpectGolden(picture, std::string(shot) + "-" + look.size);
            if (std::string(shot) == "look-options-switch")
            {
                // The switch (canvas 684-860 x 137-225) in its OFF red; no
                // grey of the built-in button's hover image.
                const int x0 = int(692 * scale), x1 = int(852 * scale), y0 = int(145 * scale), y1 = int(217 * scale);
                EXPECT_GT(CountNear(picture, x0, y0, x1, y1, 0xb0, 0x48, 0x48, 24), (x1 - x0) * (y1 - y0) / 3)
                    << "the tapped music switch under the pointer is not its OFF face";
            }
            if (std::string(shot) == "look-stage-list")
            {
                // The second stage's card (canvas 356-604 x 190-490) draws
                // its left walker's head (#e8c49a) round: the picture keeps
                // its aspect in the card, as wide as it is high.
                const Box head = BoxNear(picture, int(356 * scale), int(190 * scale), int(480 * scale),
                                         int(400 * scale), 0xe8, 0xc4, 0x9a, 24);
                EXPECT_GT(head.Height(), int(60 * scale)) << "no head on the second stage's card";
                EXPECT_LE(std::abs(head.Width() - head.Height()), 1)
                    << "the head is " << head.Width() << " x " << head.Height() << " pixels";
            }
            if (std::string(shot) == "look-build-menu")
            {
                // The HUD's coin (#f0c040) follows the screen: a disc some
                // 33 canvas units across in the top left corner, where the
                // old fixed 26-pixel icon drew a disc of 18 pixels at any size.
                const int corner = int(80 * scale);
                EXPECT_GT(CountNear(picture, 0, 0, corner, corner, 0xf0, 0xc0, 0x40, 40), int(500 * scale * scale))
                    << "the HUD's coin does not grow with the screen";
            }
            if (std::string(shot) == "look-build-menu" && look.width == 480)
            {
                // The sword's blue disc (#4a72b0, its item up and to the right
                // of Spot1): at least 20 pixels across, so over 250 pixels.
                EXPECT_GT(CountNear(picture, 0, 0, 480, 320, 0x4a, 0x72, 0xb0, 24), 250)
                    << "the sword item is smaller than 20 pixels across";
            }
        }
    }
}

// The main menu on a first start and on the next start on the preferences
// the first left: each against its golden, and the restart's drawn as the
// first start's.
TEST_F(LookPlayTest, TheMainMenuAfterARestartIsDrawnAsOnTheFirstStart)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    for (const LookSize& look : kLookSizes)
    {
        SCOPED_TRACE(look.size);
        const PlayerRun first = RunPlay(PlayPath("menu-start.play"), look.size);
        ASSERT_TRUE(first.exited && first.status == 0) << first.output;
        // The same preferences and shots: only the play differs.
        const PlayerRun again = Run("--headless --size " + std::string(look.size) +
                                    " --frame-time 0.0333333 --seed 1 --prefs '" + PrefsPath() + "' --shots '" +
                                    ShotsFolder() + "' --play '" + PlayPath("menu-restart.play") + "' '" +
                                    NIVEX_GAME_DATA_FOLDER + "'");
        ASSERT_TRUE(again.exited && again.status == 0) << again.output;
        Picture start, restart;
        ASSERT_TRUE(ReadShot("menu-start", start, look.width, look.height));
        ASSERT_TRUE(ReadShot("menu-restart", restart, look.width, look.height));
        ExpectGolden(start, std::string("look-menu-start-") + look.size);
        ExpectGolden(restart, std::string("look-menu-restart-") + look.size);
        EXPECT_TRUE(MatchesGolden(std::string(NIVEX_GAME_GOLDENS) + "/look-menu-start-" + look.size + ".png",
                                  restart.width, restart.height, restart.rgba))
            << "the restart's menu is not drawn as the first start's";
    }
}
