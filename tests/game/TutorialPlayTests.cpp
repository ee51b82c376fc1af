// The first chapter's tutorial end to end on the game's data: each tip's
// picture at 960 x 640 and 480 x 320 against its golden
// (tests/game/Goldens/tutorial-tip-*, tests/game/plays/tutorial-tips.play)
// with its arrow whole on the screen; a tap during each camera glide acted
// on once; and a tap on the gold bar at the practice's end beginning the
// run and nothing else (tutorial.play without its release).
#include <gtest/gtest.h>

#include <regex>

#include "GamePlays.h"
#include "Support/SanitizerSkips.h"

namespace
{
struct TipSize
{
    const char* size;
    int width, height;
};
const TipSize kTipSizes[] = {
    {"960x640", 960, 640},
    {"480x320", 480, 320},
};

class TutorialPlayTest : public GamePlaysFixture
{
};

// The arrow's gold (#ffd339, give or take its shading).
bool ArrowGold(const ColorRGBA32& c)
{
    return std::abs(c.r - 0xff) <= 24 && std::abs(c.g - 0xd3) <= 24 && std::abs(c.b - 0x39) <= 24;
}

// The lines of the log equal to `line`.
size_t LinesEqual(const std::string& log, const std::string& line)
{
    return CountOccurrences("\n" + log + "\n", "\n" + line + "\n");
}
} // namespace

// Each tip stands as its golden shows it, and its arrow is drawn whole: its
// gold fills an arrow's area and reaches no edge of the screen (the HUD's
// coin, of a like gold, left out in its corner), nor the tutorial's box
// along the bottom (60 of the canvas's 640).
TEST_F(TutorialPlayTest, EachTipsArrowStandsWholeOnTheScreenAtBothSizes)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    for (const TipSize& tip : kTipSizes)
    {
        SCOPED_TRACE(tip.size);
        const PlayerRun run = RunPlay(PlayPath("tutorial-tips.play"), tip.size);
        ASSERT_TRUE(run.exited && run.status == 0) << run.output;
        const double scale = tip.width / 960.0;
        const int coin = int(80 * scale), boxTop = tip.height - int(60 * scale);
        for (const char* shot : {"tip-0", "tip-1", "tip-2", "tip-3", "tip-5", "tip-6"})
        {
            SCOPED_TRACE(shot);
            Picture picture;
            ASSERT_TRUE(ReadShot(shot, picture, tip.width, tip.height));
            int gold = 0, atEdge = 0, onBox = 0;
            for (int y = 0; y < tip.height; ++y)
                for (int x = 0; x < tip.width; ++x)
                {
                    if ((x < coin && y < coin) || !ArrowGold(picture.At(x, y)))
                        continue;
                    ++gold;
                    atEdge += x < 2 || y < 2 || x >= tip.width - 2;
                    onBox += y >= boxTop;
                }
            // The arrow's 16 units seen from the level camera: some 1,400
            // pixels of gold at 960 x 640.
            EXPECT_GT(gold, int(600 * scale * scale)) << "no arrow drawn";
            EXPECT_EQ(0, atEdge) << "the arrow runs off the screen";
            EXPECT_EQ(0, onBox) << "the arrow stands on the tutorial's box";
            EXPECT_TRUE(MatchesGolden(std::string(NIVEX_GAME_GOLDENS) + "/tutorial-" + shot + "-" + tip.size + ".png",
                                      picture.width, picture.height, picture.rgba));
        }
    }
}

// A tap while the camera glides to the gate's stop and one while it glides
// to the spot's, the second on the spot as drawn: each ends its glide at
// once and is the step's tap, once (the spot's menu opens), at both sizes.
TEST_F(TutorialPlayTest, ATapDuringEachGlideIsActedOnOnce)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string play = m_Folder + "/glide-taps.play";
    WriteFileBytes(play, "wait 1\nload-level ${scenes.chapterPrefix}00\nwait-log /^Tutorial step 0$/\nwait 5\n"
                         "tap-style TutorialBox\nwait-log /^Tutorial step 1$/\nwait 10\n"
                         "tap-style TutorialBox\nwait-log /^Tutorial step 2$/ max 3\nwait 10\n"
                         "tap-object Spot1\nwait-log /^Tutorial step 3$/ max 3\nwait 30\nexpect-no-errors\n");
    for (const TipSize& tip : kTipSizes)
    {
        SCOPED_TRACE(tip.size);
        const PlayerRun run = RunPlay(play, tip.size);
        ASSERT_TRUE(run.exited && run.status == 0) << run.output;
        for (const char* line : {"Tutorial step 1", "Tutorial step 2", "Tutorial step 3", "Tutorial: camera at stop 1",
                                 "Tutorial: camera at stop 2", "Spot Spot1: Menu-Chapter00-Spot1-Build opened"})
            EXPECT_EQ(1u, LinesEqual(run.output, line)) << line << "\n" << run.output;
        // Each glide ended by its tap, before the step it went on to.
        EXPECT_LT(run.output.find("\nTutorial: camera at stop 1\n"), run.output.find("\nTutorial step 2\n"));
        EXPECT_LT(run.output.find("\nTutorial: camera at stop 2\n"), run.output.find("\nTutorial step 3\n"));
        EXPECT_EQ(std::string::npos, run.output.find("\nTutorial step 4\n")) << "the tap bought a guard too";
    }
}

// tutorial.play with the special left unreleased: the bar is gold when
// "Practice over!" shows, and the tap on it begins the run alone. The bar
// saw the tap and kept its charge; the run then says the first guard's
// line at its start.
TEST_F(TutorialPlayTest, ATapOnTheGoldBarAtPracticeOverBeginsTheRunAndReleasesNothing)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    std::string script = ReadFileBytes(PlayPath("tutorial.play"));
    const std::string release = "tap-object Spot1+0,-31\n";
    const std::string released = "shot special-released\n";
    const size_t from = script.find(release), to = script.find(released);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << "tutorial.play releases no special";
    script.erase(from, to + released.size() - from);
    const std::string begin = "Tap to begin.\"\ntap 240,40\n";
    const size_t last = script.find(begin);
    ASSERT_NE(std::string::npos, last) << "tutorial.play has no last tap";
    script.replace(last, begin.size(), "Tap to begin.\"\ntap-object Spot1+0,-31\n");
    const std::string play = m_Folder + "/practice-over-bar.play";
    WriteFileBytes(play, script);
    const PlayerRun run = RunPlay(play, "480x320");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;

    const size_t usable = run.output.find("\nCharge bar of Guard-Archer-1");
    const size_t over = run.output.find("\nTutorial step 8\n");
    ASSERT_NE(std::string::npos, usable) << "the bar never turned gold";
    ASSERT_LT(usable, over) << "the bar turned gold after the practice's end";
    EXPECT_EQ(std::string::npos, run.output.find("\nSpecial of ")) << "the tap released the special";
    EXPECT_EQ(std::string::npos, run.output.find("\nHUD hint: Special released!\n"));
    const size_t tapped = run.output.find("\nCharge bar tapped with 0 walkers in play\n", over);
    EXPECT_NE(std::string::npos, tapped) << "the tap did not reach the bar";
    EXPECT_EQ(1u, LinesEqual(run.output, "Tutorial step 9")) << run.output;
    const size_t off = run.output.find("\nTutorial switched off: the profile has done it\n");
    ASSERT_NE(std::string::npos, off) << "the run did not begin";
    EXPECT_NE(std::string::npos, run.output.find("\nHUD hint: Build your first guard before the walkers come!\n", off))
        << "the run's start does not say the first guard's line";
}
