// The player on the game's data with a fresh preferences file, driven by
// tests/game/plays/store-survives.play: Intro's saved-progress store lives
// on through the Menu's load and alone answers the quit.
#include <gtest/gtest.h>

#include <filesystem>

#include "GamePlayRun.h"
#include "Support/TestWorkingDirectory.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
TEST(StoreSurvivesPlayTest, OneStoreQuitsAfterTheMenuLoadAndNoSecondOneAppears)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("store-survives"));
    const GamePlayRun run = RunGamePlay(NIVEX_STORE_SURVIVES_PLAY, folder / "shots", "0.0333333",
                                        "--prefs \"" + (folder / "prefs.txt").string() + "\"");
    ASSERT_TRUE(run.passed) << run.output;
    EXPECT_NE(run.output.find(": done at frame "), std::string::npos) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "ProgressStore: application quit"), 1u) << run.output;
    EXPECT_EQ(run.output.find("Only one save manager may exist"), std::string::npos) << run.output;
}
} // namespace
