// The whole game from a first start to a first win, First Watch won three
// times, its second stage, and the screens and the HUD at two window sizes:
// tests/game/plays/s1-first-win.play, first-watch.play, stages.play and
// s7-sizes.play.
#include <gtest/gtest.h>

#include <regex>

#include "GamePlays.h"
#include "Support/SanitizerSkips.h"

namespace
{
class GamePlaysTest : public GamePlaysFixture
{
};

TEST_F(GamePlaysTest, AFirstStartEndsInAFirstWinBookedOnTheNewProfile)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const PlayerRun run = RunPlay(PlayPath("s1-first-win.play"));
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;

    // The run's damage total and lives give its score: two guards placed,
    // difficulty 0, divisor 10.
    std::smatch won;
    ASSERT_TRUE(std::regex_search(
        run.output, won,
        std::regex("\nLevel won: score ([0-9.]+) reward ([0-9]+) lives ([0-9]+) damage ([0-9.]+)\n")))
        << run.output;
    const long lives = std::stol(won[3]);
    const double damage = std::stod(won[4]);
    EXPECT_GT(lives, 0);
    EXPECT_GT(damage, 0.0);
    std::smatch results;
    ASSERT_TRUE(std::regex_search(
        run.output, results, std::regex("\nResults: won True score ([0-9]+) best ([0-9]+) .* stages 1,0,0 ")))
        << run.output;
    const long score = std::stol(results[1]);
    EXPECT_EQ(long(0.019 * damage * double(lives)), score) << "damage " << damage << ", lives " << lives;
    EXPECT_EQ(long(std::stod(won[1])), score);
    EXPECT_EQ(std::to_string(score), won[2]) << "the reward is the score, whole";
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
    // No upgrade bought: the score counts once, whole.
    EXPECT_EQ(std::to_string(10 + score), RecordField(prefs, "Ann", "bonusPoints"));

    for (const char* shot : {"intro-stage-2", "profile-creation", "tutorial-last", "main-menu", "loading", "tutorial-step-3",
                             "hud-mid-wave", "results-won"})
        ExpectShotMatchesGolden(shot, std::string("s1-") + shot);
}

// First Watch is fair: two archers built in its first 20 s win it with
// lives to spare, and each win books its score, whole, as bonus points;
// three wins buy a Damage level. Built nothing, it is lost one escape a
// life.
TEST_F(GamePlaysTest, TwoEarlyArchersWinFirstWatchAndThreeWinsBuyAnUpgrade)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const PlayerRun run = RunPlay(PlayPath("first-watch.play"));
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;

    const std::regex won("\nLevel won: score ([0-9.]+) reward [0-9]+ lives ([0-9]+) damage [0-9.]+\n");
    const std::regex results("\nResults: won True score [0-9]+ best [0-9]+ reward [0-9]+ bonus ([0-9]+) ");
    long bonus = 10, rewards = 0;
    std::string::const_iterator from = run.output.begin();
    for (int win = 1; win <= 3; ++win)
    {
        SCOPED_TRACE("win " + std::to_string(win));
        std::smatch level, booked;
        ASSERT_TRUE(std::regex_search(from, run.output.end(), level, won)) << run.output;
        EXPECT_GE(std::stol(level[2]), 3) << "lives left";
        const long reward = long(std::stod(level[1]));
        EXPECT_GE(reward, 30);
        EXPECT_LE(reward, 100);
        ASSERT_TRUE(std::regex_search(level[0].second, run.output.end(), booked, results)) << run.output;
        EXPECT_EQ(bonus + reward, std::stol(booked[1])) << "the bonus goes up by the score";
        bonus = std::stol(booked[1]);
        rewards += reward;
        from = booked[0].second;
    }

    const std::map<std::string, std::string> prefs = StoredPrefs();
    EXPECT_EQ((std::vector<std::string>{"1", "0", "0", "0", "0"}),
              StoredArray(RecordField(prefs, "Pat", "upgradeLevels")));
    EXPECT_EQ(std::to_string(10 + rewards - 50), RecordField(prefs, "Pat", "bonusPoints"));

    // The last run builds nothing: five escapes, one life each, the last of
    // which ends the level (its line comes after the loss).
    const size_t start = run.output.find("\nScreen UpgradeScreen\n");
    ASSERT_NE(std::string::npos, start) << run.output;
    size_t at = start;
    for (int lives = 4; lives >= 1; --lives)
    {
        const std::string line = "\nWalker escaped: lives " + std::to_string(lives) + "\n";
        at = run.output.find(line, at);
        ASSERT_NE(std::string::npos, at) << line << run.output;
    }
    const size_t lost = run.output.find("\nLevel lost\n", at);
    ASSERT_NE(std::string::npos, lost) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("\nWalker escaped: lives 0\n", lost)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("\nLevel won", lost)) << run.output;
}

// The menu starts the first chapter's second stage on its table
// (stages.play checks the walkers to beat: 18).
TEST_F(GamePlaysTest, TheSecondStageOfTheFirstChapterStartsOnItsTable)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const PlayerRun run = RunPlay(PlayPath("stages.play"));
    EXPECT_TRUE(run.exited && run.status == 0) << run.output;
}

// The screens lay out on a 960 x 640 canvas stretched onto the window, each
// side on its own; the play button's canvas rectangle is (340, 518, 280, 88)
// and the HUD's buttons are 96 canvas units square.
struct WindowSize
{
    const char* size;
    int width, height;
    const char* playButtonRect;
    const char* hudFont;
    const char* pauseRect;
    const char* fastRect;
};
const WindowSize kWindowSizes[] = {
    {"480x320", 480, 320, "170,259,140,44", "HudSmall", "422.4,8,48,48", "297.6,1,48,48"},
    {"960x640", 960, 640, "340,518,280,88", "HudLarge", "844.8,16,96,96", "595.2,2,96,96"},
    {"1024x768", 1024, 768, "362.667,621.6,298.667,105.6", "HudLarge", "901.12,19.2,102.4,115.2", "634.88,2.4,102.4,115.2"},
};

TEST_F(GamePlaysTest, TheMenuStretchesOntoTheWindowAndTheHudFontFollowsItsWidth)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string script = ReadFileBytes(PlayPath("s7-sizes.play"));
    ASSERT_NE(std::string::npos, script.find("{{playButtonRect}}"));
    for (const WindowSize& window : kWindowSizes)
    {
        SCOPED_TRACE(window.size);
        const std::string play = m_Folder + "/s7-sizes-" + window.size + ".play";
        std::string filled = script;
        for (const auto& [hole, value] : {std::pair<const char*, const char*>{"playButtonRect", window.playButtonRect},
                                          {"hudFont", window.hudFont},
                                          {"pauseRect", window.pauseRect},
                                          {"fastRect", window.fastRect}})
            filled = std::regex_replace(filled, std::regex(std::string("\\{\\{") + hole + "\\}\\}"), value);
        WriteFileBytes(play, filled);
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
