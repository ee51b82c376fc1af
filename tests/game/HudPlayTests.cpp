// The HUD end to end: a chapter lost with nothing built, one left through
// the pause menu, and a press on Pause over an open build menu, on the
// player with a fresh preferences file, driven by tests/game/plays/
// hud-lost.play, hud-pause-quit.play and hud-press.play.
#include <gtest/gtest.h>

#include <filesystem>

#include "GamePlayRun.h"
#include "Support/TestWorkingDirectory.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
GamePlayRun RunHudPlay(const std::string& name)
{
    const fs::path folder(MakeScratchFolder(name));
    return RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/" + name + ".play", folder / "shots", "0.0333333",
                       "--url-log --prefs \"" + (folder / "prefs.txt").string() + "\"");
}

// Lost once: the spawners halt, the menu is asked for, and it opens on the
// results; no second end follows.
TEST(HudPlayTest, ALevelWithoutGuardsIsLostAndTheMenuShowsTheResults)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const GamePlayRun run = RunHudPlay("hud-lost");
    ASSERT_TRUE(run.passed) << run.output;
    const std::string& output = run.output;
    const size_t halted = output.find("Spawner SpawnA halted\n");
    const size_t back = output.find("HUD: back to the menu\n");
    const size_t lost = output.find("Level lost\n");
    const size_t results = output.find("Screen ResultsScreen\n");
    ASSERT_NE(lost, std::string::npos) << output;
    EXPECT_LT(halted, back) << output;
    EXPECT_LT(back, lost) << output;
    EXPECT_LT(lost, results) << output;
    EXPECT_EQ(output.find("Level lost\n", lost + 1), std::string::npos) << output;
    // The escape that takes the last life is logged after the end check;
    // no walker escapes after it.
    EXPECT_EQ(output.find("Walker escaped: lives 0\n"), output.rfind("Walker escaped: lives ")) << output;
    EXPECT_EQ(output.find("Walker escaped: lives -"), std::string::npos) << output;
    EXPECT_EQ(output.find("Level won"), std::string::npos) << output;
}

// Quit and its confirmation save the automatic slot, then the menu comes.
TEST(HudPlayTest, QuittingFromThePauseMenuSavesTheLevelAndOpensTheMenu)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const GamePlayRun run = RunHudPlay("hud-pause-quit");
    ASSERT_TRUE(run.passed) << run.output;
    EXPECT_EQ(run.output.find("Level lost"), std::string::npos) << run.output;
}
// At 480 x 320 the buttons are 44 pixels square; a press on Pause with the
// build menu open pauses and buys nothing, and the game goes on from the
// speed control's place.
TEST(HudPlayTest, APressOnPauseOverTheBuildMenuSpendsNothing)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const GamePlayRun run = RunHudPlay("hud-press");
    ASSERT_TRUE(run.passed) << run.output;
    EXPECT_EQ(run.output.find(" placed on Spot1"), std::string::npos) << run.output;
}
} // namespace
