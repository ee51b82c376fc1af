// The menu screens end to end: the player on the game's data with fresh
// preferences and seed 1, driven by tests/game/plays/menu-screens.play and
// results.play.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "GamePlayRun.h"
#include "Support/TestWorkingDirectory.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
// A file that cannot be opened reads as an empty string, not as an error, so a caller comparing
// the text sees a missing file as a mismatch.
std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every shot the play took is a picture of the whole screen that is not one
// flat colour.
void ExpectShots(const fs::path& shots, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        // A failed ASSERT returns from this helper only: the names after it go unchecked, while
        // the calling test is marked failed and carries on.
        Picture picture;
        ASSERT_TRUE(picture.Read(shots / (std::string(name) + ".png"))) << name;
        EXPECT_EQ(480, picture.width) << name;
        EXPECT_EQ(320, picture.height) << name;
        const ColorRGBA32 corner = picture.At(0, 0);
        bool varied = false;
        // Every seventh pixel each way is compared with the top left corner, at 480 x 320 a grid
        // of 69 x 46 points, and both loops end at the first that differs. Detail lying wholly
        // between those points does not count as variety.
        for (int y = 0; y < picture.height && !varied; y += 7)
            for (int x = 0; x < picture.width && !varied; x += 7)
                varied = !(picture.At(x, y) == corner);
        EXPECT_TRUE(varied) << name << " is one colour";
    }
}

TEST(MenuPlayTest, AFirstStartMakesTwoProfilesKeepsOneAndReachesTheFirstChapter)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("menu-screens"));
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/menu-screens.play", folder / "shots",
                                        "0.0333333", "--seed 1 --prefs \"" + (folder / "prefs.txt").string() + "\"");
    ASSERT_TRUE(run.passed) << run.output;
    // Each new profile did the options tutorial once.
    const std::regex created("Profile created: (Ann|Bob)");
    // The distance from the first match to the default-constructed end iterator is the number of
    // matches, so a third creation fails the test just as a missing one does.
    EXPECT_EQ(2, std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), created),
                               std::sregex_iterator()))
        << run.output;
    ExpectShots(folder / "shots", {"creation", "german-options", "question"});
}

TEST(MenuPlayTest, TwoRunsAreBookedSharedIntoTheRecordAndReviewed)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("results"));
    const fs::path record = folder / "social.tsv";
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/results.play", folder / "shots",
                                        "0.0333333",
                                        "--seed 1 --prefs \"" + (folder / "prefs.txt").string() +
                                            "\" --social-record \"" + record.string() + "\"");
    ASSERT_TRUE(run.passed) << run.output;
    std::smatch won;
    // The match keeps iterators into run.output, which therefore has to outlive it. "True" passes
    // over the results line of a run that was lost.
    ASSERT_TRUE(std::regex_search(run.output, won, std::regex("Results: won True score (\\d+) best (\\d+) ")))
        << run.output;
    EXPECT_EQ(won[1], won[2]) << "the won run's score is the best";
    // One post, with that best score.
    EXPECT_EQ("post\tnivex-local-app\tI am defending the valley in Nivex! Best score: " + won[1].str() +
                  ". Latest award: -\thttps://nivex.invalid/share/result.html\tNivex the Game\n",
              ReadText(record));
    ExpectShots(folder / "shots", {"results"});
}
} // namespace
