// The charge bar's states on real pixels at 960 x 640: tutorial.play up to
// the archer's upgrade (its two fixed taps at this size), then the bar
// charging, made usable once full and spent by its tap, each shot; the bar
// is found by its usable gold and the three crops set side by side are held
// against tests/game/Goldens/charge-bar-states.png. A usable bar reads as
// gold, a spent one as orange, a charging one as neither.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "GamePlays.h"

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
};
} // namespace

TEST_F(ChargeBarPlayTest, ChargingUsableAndInUseEachShowTheirOwnColour)
{
    std::string play = TutorialToTheUpgradeAt960x640();
    ASSERT_FALSE(play.empty()) << "tutorial.play has no upgrade line";
    // The first fill takes the archer's 16 s; a bar made usable and then
    // tapped stays spent for the boost's 5 s.
    play += std::string("wait 20\nshot charging\nwait 500\ninvoke ") + kBar + ".SetState 4\nwait 1\nshot usable\n" +
            "invoke " + kBar + ".Activate\nwait 1\nshot in-use\nexpect-no-errors\n";
    const std::string playPath = m_Folder + "/charge-bar.play";
    WriteFileBytes(playPath, play);
    const PlayerRun run = RunPlay(playPath, "960x640");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;

    Picture charging, usable, inUse;
    ASSERT_TRUE(ReadShot("charging", charging, 960, 640));
    ASSERT_TRUE(ReadShot("usable", usable, 960, 640));
    ASSERT_TRUE(ReadShot("in-use", inUse, 960, 640));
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
    ASSERT_GT(x1 - x0, 20) << "no bar gold when usable and orange when spent";
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    EXPECT_FALSE(Near(charging.At(cx, cy), 0xff, 0xd0, 0x30)) << "the charging bar is gold";
    EXPECT_FALSE(Near(charging.At(cx, cy), 0xe8, 0x60, 0x18)) << "the charging bar is orange";

    const int width = 120, height = 60, left = std::max(0, cx - width / 2), top = std::max(0, cy - height / 2);
    ASSERT_LE(left + width, 960);
    ASSERT_LE(top + height, 640);
    std::vector<unsigned char> states(size_t(3 * width * height * 4));
    const Picture* shots[] = {&charging, &usable, &inUse};
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 4; ++k)
                    states[size_t(4 * (y * 3 * width + i * width + x) + k)] =
                        shots[i]->rgba[size_t(4 * ((top + y) * 960 + left + x) + k)];
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_GAME_GOLDENS) + "/charge-bar-states.png", 3 * width, height, states));
}

// The bar is a fingertip's control at 480 x 320 (charge-bar-taps.play): an
// upgraded archer's bar tapped at its tap box's middle, 20 pixels right of
// it and 20 above it releases the special each time, and a tap on the spot
// above still opens the spot's menu, not the special.
TEST_F(ChargeBarPlayTest, AFingertipOnTheBarReleasesTheSpecialAndTheSpotStillOpensItsMenu)
{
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
