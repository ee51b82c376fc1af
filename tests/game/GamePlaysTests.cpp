// The whole game from a first start to a first win, and the screens and the
// HUD at two window sizes: tests/game/plays/s1-first-win.play and
// s7-sizes.play.
#include <gtest/gtest.h>

#include <regex>

#include "GamePlays.h"

namespace
{
class GamePlaysTest : public GamePlaysFixture
{
};

TEST_F(GamePlaysTest, AFirstStartEndsInAFirstWinBookedOnTheNewProfile)
{
    const PlayerRun run = RunPlay(PlayPath("s1-first-win.play"));
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;

    // The run's damage total and lives give its score: two guards placed,
    // difficulty 0, divisor 10.
    std::smatch won;
    ASSERT_TRUE(std::regex_search(
        run.output, won,
        std::regex("\nLevel won: score ([0-9.]+) reward 0 lives ([0-9]+) damage ([0-9.]+)\n")))
        << run.output;
    const long lives = std::stol(won[2]);
    const double damage = std::stod(won[3]);
    EXPECT_GT(lives, 0);
    EXPECT_GT(damage, 0.0);
    std::smatch results;
    ASSERT_TRUE(std::regex_search(
        run.output, results, std::regex("\nResults: won True score ([0-9]+) best ([0-9]+) .* stages 1,0,0 ")))
        << run.output;
    const long score = std::stol(results[1]);
    EXPECT_EQ(long(0.019 * damage * double(lives)), score) << "damage " << damage << ", lives " << lives;
    EXPECT_EQ(long(std::stod(won[1])), score);
    EXPECT_EQ(results[1], results[2]) << "a first win is the best score";

    const std::map<std::string, std::string> prefs = StoredPrefs();
    // The default profile left the list when the forced creation opened.
    EXPECT_EQ(std::vector<std::string>{"Ann"}, StoredProfileNames(prefs));
    EXPECT_EQ("Ann", prefs.count("#profile|curr") ? prefs.at("#profile|curr") : "(none)");
    for (const auto& entry : prefs)
        EXPECT_NE(0u, entry.first.rfind("Guest|", 0)) << entry.first << " outlived the default profile";
    EXPECT_EQ((std::vector<std::string>{"1", "0", "0"}),
              StoredArray(RecordField(prefs, "Ann", "completedStages")));
    // Only a new profile's achievement: a first chapter's stage is not every chapter.
    const std::vector<std::string> achievements = StoredArray(RecordField(prefs, "Ann", "achievements"));
    ASSERT_FALSE(achievements.empty());
    EXPECT_EQ("True", achievements[0]);
    for (size_t i = 1; i < achievements.size(); ++i)
        EXPECT_EQ("False", achievements[i]) << "achievement " << i;
    EXPECT_EQ(double(score), std::stod(RecordField(prefs, "Ann", "bestScore")));
    // No upgrade bought: the score counts once.
    EXPECT_EQ(std::to_string(10 + score / 100), RecordField(prefs, "Ann", "bonusPoints"));

    for (const char* shot : {"intro-stage-2", "profile-creation", "main-menu", "loading", "tutorial-step-3",
                             "hud-mid-wave", "results-won"})
        ExpectShotMatchesGolden(shot, std::string("s1-") + shot);
}

// The screens lay out on a 960 x 640 canvas stretched onto the window, each
// side on its own; the play button's canvas rectangle is (374, 530, 212, 80).
struct WindowSize
{
    const char* size;
    int width, height;
    const char* playButtonRect;
    const char* hudFont;
};
const WindowSize kWindowSizes[] = {
    {"480x320", 480, 320, "187,265,106,40", "HudSmall"},
    {"1024x768", 1024, 768, "398.933,636,226.133,96", "HudLarge"},
};

TEST_F(GamePlaysTest, TheMenuStretchesOntoTheWindowAndTheHudFontFollowsItsWidth)
{
    const std::string script = ReadFileBytes(PlayPath("s7-sizes.play"));
    ASSERT_NE(std::string::npos, script.find("{{playButtonRect}}"));
    for (const WindowSize& window : kWindowSizes)
    {
        SCOPED_TRACE(window.size);
        const std::string play = m_Folder + "/s7-sizes-" + window.size + ".play";
        WriteFileBytes(play,
                       std::regex_replace(std::regex_replace(script, std::regex("\\{\\{playButtonRect\\}\\}"),
                                                             window.playButtonRect),
                                          std::regex("\\{\\{hudFont\\}\\}"), window.hudFont));
        const PlayerRun run = RunPlay(play, window.size);
        EXPECT_TRUE(run.exited && run.status == 0) << run.output;
        for (const char* shot : {"menu", "level"})
        {
            Picture picture;
            EXPECT_TRUE(ReadShot(shot, picture, window.width, window.height));
        }
    }
}
} // namespace
