// The Presets scene end to end: the player on the game's data with a fresh
// preferences file, driven by tests/game/plays/presets.play.
#include <gtest/gtest.h>

#include <filesystem>

#include "GamePlayRun.h"
#include "Support/TestWorkingDirectory.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
TEST(PresetsPlayTest, ThePresetsAreWrittenAndTheGameRestartsOnPat)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("presets"));
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/presets.play", folder / "shots",
                                        "0.0333333", "--prefs \"" + (folder / "prefs.txt").string() + "\"");
    ASSERT_TRUE(run.passed) << run.output;
    const std::string& output = run.output;

    // The fresh store's first start makes Guest; the restart finds Pat's
    // record and makes nobody.
    const size_t guest = output.find("Default profile Guest created (the first named profile replaces it)");
    const size_t writing = output.find("Writing preset profiles");
    const size_t pat = output.find("Profile loaded: Pat");
    ASSERT_NE(guest, std::string::npos) << output;
    ASSERT_NE(writing, std::string::npos) << output;
    ASSERT_NE(pat, std::string::npos) << output;
    EXPECT_LT(guest, writing);
    EXPECT_LT(writing, pat);
    EXPECT_EQ(output.find("Profile created:"), std::string::npos) << output;
    EXPECT_EQ(output.find("Default profile", guest + 1), std::string::npos) << output;
    EXPECT_EQ(output.find("starts afresh"), std::string::npos) << output;
    // Only Odd's chapters were out of shape.
    const std::string odd = "Preset Odd: completedStages reset to 3 chapters";
    const size_t warned = output.find(odd);
    ASSERT_NE(warned, std::string::npos) << output;
    EXPECT_EQ(output.find("completedStages reset"), warned + odd.find("completedStages")) << output;
    EXPECT_EQ(output.find("completedStages reset", warned + odd.size()), std::string::npos) << output;
    EXPECT_EQ(output.find("upgradeLevels reset"), std::string::npos) << output;
}
} // namespace
