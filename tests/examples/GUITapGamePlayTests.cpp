// A small game of tests/examples (gui-tap-game) built by the one command and
// played headless at the phone's two screen sizes: a tap on a GUI button,
// then a tap on a box's collider, which hears OnMouseDown; a tap on a button
// over a second box and one on a GUI box over a third, which hear nothing
// (they log an error if they do); the first box again after each. Taps off
// its screen fail their line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Support/SanitizerSkips.h"
#include "tools/GameData/GameDataToolRun.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kGame = NIVEX_GUI_TAP_GAME;

std::string Quoted(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

// The game built into a fresh folder of the test's own; its data folder.
fs::path BuildGame(const std::string& name)
{
    const fs::path work = fs::current_path() / name;
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path data = work / "GameData";
    const RunResult built = RunTool("build " + Quoted(kGame / "content") + " --scripts " + Quoted(kGame / "scripts") +
                                    " --out " + Quoted(data));
    EXPECT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(built.output, "");
    return data;
}
} // namespace

TEST(GUITapGamePlayTest, NoTapIsLostBetweenTheButtonsAndTheBoxesAtBothScreenSizes)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path data = BuildGame("gui-tap-game");
    const fs::path work = data.parent_path();
    ASSERT_FALSE(testing::Test::HasFailure());

    for (const char* size : {"960x640", "480x320"})
    {
        SCOPED_TRACE(size);
        const RunResult run = RunTool(std::string("--headless --size ") + size +
                                          " --frame-time 0.0333333 --frames 200 --prefs " + Quoted(work / "prefs") +
                                          " --play " + Quoted(kGame / "plays" / "button-then-box.play") + " " +
                                          Quoted(data),
                                      NIVEX_PLAYER_PATH);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("play " + (kGame / "plays" / "button-then-box.play").string() + ": done at frame"),
                  std::string::npos)
            << run.output;
        // A landscape game's screen is the window, unturned.
        std::string screen(size);
        screen.replace(screen.find('x'), 1, " x ");
        EXPECT_NE(run.output.find("\nscreen " + screen + "\n"), std::string::npos) << run.output;
    }
}

// On the landscape screen of 960 x 640, a tap or a drag at a point off it
// fails its line (status 3) with the point and the screen's size.
TEST(GUITapGamePlayTest, ATapOffTheScreenFailsItsLineWithTheScreensSize)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path data = BuildGame("gui-tap-game-off");
    ASSERT_FALSE(testing::Test::HasFailure());
    const fs::path play = data.parent_path() / "off.play";
    const struct
    {
        const char* line;
        const char* failure;
    } cases[] = {
        {"tap 2000,2000", "off.play:1: tap: the point 2000,2000 is off the screen of 960 x 640 pixels"},
        {"tap -5,10", "off.play:1: tap: the point -5,10 is off the screen of 960 x 640 pixels"},
        {"tap 960,320", "off.play:1: tap: the point 960,320 is off the screen of 960 x 640 pixels"},
        {"drag 10,10 -> 10,640 frames 2", "off.play:1: drag: the point 10,640 is off the screen of 960 x 640 pixels"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        {
            std::ofstream out(play);
            out << c.line << "\n";
        }
        const RunResult run = RunTool("--headless --size 960x640 --frame-time 0.0333333 --frames 30 --prefs " +
                                          Quoted(data.parent_path() / "prefs") + " --play " + Quoted(play) + " " +
                                          Quoted(data),
                                      NIVEX_PLAYER_PATH);
        EXPECT_EQ(run.status, 3) << run.output;
        EXPECT_NE(run.output.find(c.failure), std::string::npos) << run.output;
    }
}
