// The charge bar's states on real pixels at 960 x 640 in two chapters
// (tutorial.play up to the archer's upgrade, its two fixed taps at this
// size; Mountain Pass's bomber), the three crops set side by side against
// tests/game/Goldens/charge-bar-states*.png; the armed sell slot beside the
// slot before; the bar as a fingertip's control at 480 x 320; and the
// special's hint on its strip in each chapter (hint-strip-chapter*.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "GamePlays.h"
#include "Support/SanitizerSkips.h"

namespace
{
// tutorial.play's fixed taps are points of its 480 x 320 window.
std::string TutorialToTheUpgradeAt960x640()
{
    const std::string script = ReadFileBytes(std::string(NIVEX_GAME_PLAYS) + "/tutorial.play");
    const std::string upgraded = "wait-log /^Guard Guard-Archer-1 upgraded";
    const size_t at = script.find(upgraded);
    if (at == std::string::npos)
        return std::string();
    std::string play = script.substr(0, script.find('\n', at) + 1);
    play = std::regex_replace(play, std::regex("\ntap 240,40\n"), "\ntap 480,80\n");
    return std::regex_replace(play, std::regex("\ntap 240,295\n"), "\ntap 480,590\n");
}

const char kBar[] = "Spot1/ChargeBar(Clone)#ChargeBar";

bool Near(const ColorRGBA32& c, int r, int g, int b)
{
    return std::abs(c.r - r) <= 24 && std::abs(c.g - g) <= 24 && std::abs(c.b - b) <= 24;
}

class ChargeBarPlayTest : public GamePlaysFixture
{
public:
    using GamePlaysFixture::ReadShot;
    using GamePlaysFixture::RunPlay;
};

// The pictures side by side, each a crop of `width` x `height` round (cx, cy)
// of its 960 x 640 shot, held against the golden.
testing::AssertionResult CropsMatchGolden(const std::vector<const Picture*>& shots, int cx, int cy, int width,
                                          int height, const std::string& golden)
{
    const int left = std::max(0, cx - width / 2), top = std::max(0, cy - height / 2);
    if (left + width > 960 || top + height > 640)
        return testing::AssertionFailure() << "the crop round " << cx << "," << cy << " leaves the shot";
    const int count = int(shots.size());
    std::vector<unsigned char> strip(size_t(count * width * height * 4));
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 4; ++k)
                    strip[size_t(4 * (y * count * width + i * width + x) + k)] =
                        shots[size_t(i)]->rgba[size_t(4 * ((top + y) * 960 + left + x) + k)];
    return MatchesGolden(std::string(NIVEX_GAME_GOLDENS) + "/" + golden + ".png", count * width, height, strip);
}

// The play, then the bar charging, made usable once full and spent by its
// tap, each shot at 960 x 640 and held against the golden; the bar is found
// by its usable gold. A usable bar reads as gold, a spent one as orange, a
// charging one as neither, whatever the chapter's sky and ground behind it.
// `untilFull` waits for the bar to fill: a bar made usable before it is
// full goes back to charging.
void ExpectBarStates(ChargeBarPlayTest& test, const std::string& folder, std::string play, const char* bar,
                     const std::string& untilFull, const std::string& golden)
{
    // A bar made usable and then tapped stays spent for the boost's 5 s.
    play += "wait 20\nshot charging\n" + untilFull + "invoke " + bar + ".SetState 4\nwait 1\nshot usable\n" +
            "invoke " + bar + ".Activate\nwait 1\nshot in-use\nexpect-no-errors\n";
    const std::string playPath = folder + "/" + golden + ".play";
    WriteFileBytes(playPath, play);
    const PlayerRun run = test.RunPlay(playPath, "960x640");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;

    Picture charging, usable, inUse;
    ASSERT_TRUE(test.ReadShot("charging", charging, 960, 640));
    ASSERT_TRUE(test.ReadShot("usable", usable, 960, 640));
    ASSERT_TRUE(test.ReadShot("in-use", inUse, 960, 640));
    // The bar's fill: usable gold (#ffd030) where the spent bar is orange
    // (#e86018); nothing else on the screen changes so. Its box gives the
    // crop round its middle.
    int x0 = 960, y0 = 640, x1 = -1, y1 = -1;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 960; ++x)
            if (Near(usable.At(x, y), 0xff, 0xd0, 0x30) && Near(inUse.At(x, y), 0xe8, 0x60, 0x18))
            {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    // The fill: 24 x 9 units, some 88 x 33 pixels from the level camera.
    ASSERT_GT(x1 - x0, 80) << "no bar gold when usable and orange when spent, 24 units wide";
    ASSERT_GT(y1 - y0, 28) << "the usable and spent fill is a band, not the bar";
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    EXPECT_FALSE(Near(charging.At(cx, cy), 0xff, 0xd0, 0x30)) << "the charging bar is gold";
    EXPECT_FALSE(Near(charging.At(cx, cy), 0xe8, 0x60, 0x18)) << "the charging bar is orange";
    EXPECT_TRUE(CropsMatchGolden({&charging, &usable, &inUse}, cx, cy, 140, 64, golden));
}
} // namespace

// Meadow Road's tutorial archer, upgraded.
TEST_F(ChargeBarPlayTest, ChargingUsableAndInUseEachShowTheirOwnColour)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string play = TutorialToTheUpgradeAt960x640();
    ASSERT_FALSE(play.empty()) << "tutorial.play has no upgrade line";
    // The archer's first fill takes its 16 s.
    ExpectBarStates(*this, m_Folder, play, kBar, "wait 500\n", "charge-bar-states");
}

// Mountain Pass's bomber, upgraded at once by a call, as Pat.
TEST_F(ChargeBarPlayTest, TheStatesShowTheirOwnColoursOnMountainPassToo)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string play = "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
                             "load-level ${scenes.chapterPrefix}02\nwait-log /^Wave 0 started/\nwait 5\n"
                             "tap-object Spot1\nwait 2\ndrag-object Spot1 -> Spot1-14,0 frames 8\n"
                             "wait-log /^Guard Guard-Bomber-0 placed on Spot1/\n"
                             "invoke Spot1#BuildSpot.FinishUpgrade\nwait-log /^Guard Guard-Bomber-1 upgraded on Spot1/\n";
    // The bomber's fill is longer: its own usable line.
    ExpectBarStates(*this, m_Folder, play, kBar, "wait-log /^Charge bar of Guard-Bomber-1\\S* usable at/ max 1500\n",
                    "charge-bar-states-chapter02");
}

// The sell slot asks for a second tap: Meadow Road's archer bought by
// touch, its spot's menu opened (the sell slot where the archer's was) and
// the slot chosen once; side by side, the slot before and armed (a red
// tile with a tick), each with "+42" hung under it, at 960 x 640.
TEST_F(ChargeBarPlayTest, TheArmedSellSlotShowsItsTickAndRefund)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string play = "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
                             "load-level ${scenes.chapterPrefix}00\nwait-log /^Wave 0 started/\nwait 5\n"
                             "tap-object Spot1\nwait 2\ndrag-object Spot1 -> Spot1+20,-10 frames 8\n"
                             "wait-log /^Guard Guard-Archer-0 placed on Spot1: money 150 -> 80$/\nwait 2\n"
                             "tap-object Spot1\nwait 2\nshot sell\ndrag-object Spot1 -> Spot1+20,-10 frames 8\n"
                             "wait 2\nshot armed\nexpect-no-errors\n";
    const std::string playPath = m_Folder + "/sell-armed.play";
    WriteFileBytes(playPath, play);
    const PlayerRun run = RunPlay(playPath, "960x640");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(" sold on ")) << "the first choice sold";

    Picture sell, armed;
    ASSERT_TRUE(ReadShot("sell", sell, 960, 640));
    ASSERT_TRUE(ReadShot("armed", armed, 960, 640));
    // The armed tile's red (#c83c28, as the range ring's veil lightens it),
    // not in the shot before.
    int x0 = 960, y0 = 640, x1 = -1, y1 = -1;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 960; ++x)
            if (Near(armed.At(x, y), 0xd6, 0x5d, 0x52) && !Near(sell.At(x, y), 0xd6, 0x5d, 0x52))
            {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    ASSERT_GT(x1 - x0, 44) << "no armed slot, a fingertip wide, in red";
    // The slot and the refund hung under it, shown before the first tap
    // and kept after it, the tick clear of it.
    EXPECT_TRUE(CropsMatchGolden({&sell, &armed}, (x0 + x1) / 2, (y0 + y1) / 2 + 20, 120, 160, "sell-slot-armed"));
}

// The bar is a fingertip's control at 480 x 320 (charge-bar-taps.play): an
// upgraded archer's bar tapped at its tap box's middle, 20 pixels right of
// it and 20 above it releases the special each time, and a tap on the spot
// above still opens the spot's menu, not the special.
TEST_F(ChargeBarPlayTest, AFingertipOnTheBarReleasesTheSpecialAndTheSpotStillOpensItsMenu)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const PlayerRun run = RunPlay(PlayPath("charge-bar-taps.play"), "480x320");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;
    const std::regex released("Special of Guard-Archer-1\\S* released at");
    const auto count = std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), released),
                                     std::sregex_iterator());
    EXPECT_EQ(3, count) << run.output;
    const size_t opened = run.output.find("Spot Spot1: Menu-Chapter00-Spot1-Special opened");
    ASSERT_NE(std::string::npos, opened) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("released at", opened)) << "the spot's tap released the special";
}

// The special's first line on its strip, at 480 x 320 in each chapter as
// Pat: the HUD told a bar is charging, the strip is the box of the rows
// where a hundred pixels or more turned its backdrop's navy (#182839; a
// walker coming in changes a few), and that box, the backdrop with its
// whole line and a rim of the chapter round it, is held against the
// chapter's golden.
TEST_F(ChargeBarPlayTest, TheSpecialsHintStandsOnItsStripInEachChapter)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    std::string play = "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n";
    const char* chapters[] = {"00", "01", "02"};
    for (const char* chapter : chapters)
        play += std::string("load-level ${scenes.chapterPrefix}") + chapter + "\nwait-log /^Wave 0 started/\nwait 2\n" +
                "shot before-" + chapter + "\ninvoke HUD#HudDisplay.OnSpecialCharging\nwait 2\nshot hint-" +
                chapter + "\n";
    play += "expect-no-errors\n";
    const std::string playPath = m_Folder + "/hint-strips.play";
    WriteFileBytes(playPath, play);
    const PlayerRun run = RunPlay(playPath, "480x320");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;
    for (const char* chapter : chapters)
    {
        SCOPED_TRACE(chapter);
        Picture before, hint;
        ASSERT_TRUE(ReadShot(std::string("before-") + chapter, before));
        ASSERT_TRUE(ReadShot(std::string("hint-") + chapter, hint));
        // The rows the strip crosses: a hundred pixels or more newly navy.
        int x0 = 480, y0 = 320, x1 = -1, y1 = -1;
        for (int y = 0; y < 320; ++y)
        {
            int first = 480, last = -1, count = 0;
            for (int x = 0; x < 480; ++x)
                if (Near(hint.At(x, y), 0x18, 0x28, 0x39) && !Near(before.At(x, y), 0x18, 0x28, 0x39))
                    first = std::min(first, x), last = std::max(last, x), ++count;
            if (count >= 100)
                x0 = std::min(x0, first), x1 = std::max(x1, last), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        // A strip a line high or two, narrower than the screen.
        ASSERT_GT(x1 - x0, 100) << "no strip shown";
        EXPECT_LT(y1 - y0, 60) << "the strip is more than two lines high: " << x0 << "," << y0 << " to " << x1 << "," << y1;
        // With 6 pixels of the chapter round it.
        x0 = std::max(0, x0 - 6), y0 = std::max(0, y0 - 6), x1 = std::min(479, x1 + 6), y1 = std::min(319, y1 + 6);
        const int width = x1 - x0 + 1, height = y1 - y0 + 1;
        std::vector<unsigned char> crop(size_t(width * height * 4));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 4; ++k)
                    crop[size_t(4 * (y * width + x) + k)] = hint.rgba[size_t(4 * ((y0 + y) * 480 + x0 + x) + k)];
        EXPECT_TRUE(MatchesGolden(std::string(NIVEX_GAME_GOLDENS) + "/hint-strip-chapter" + chapter + ".png", width,
                                  height, crop));
    }
}
