// A small game of tests/examples (gui-tap-game) built by the one command and
// played headless at the phone's two screen sizes: a tap on a GUI button,
// then a tap on a box's collider, which hears OnMouseDown; a tap on a button
// over a second box and one on a GUI box over a third, which hear nothing
// (they log an error if they do); the first box again after each.
#include <gtest/gtest.h>

#include <filesystem>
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
} // namespace

TEST(GUITapGamePlayTest, NoTapIsLostBetweenTheButtonsAndTheBoxesAtBothScreenSizes)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = fs::current_path() / "gui-tap-game";
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path data = work / "GameData";
    const RunResult built = RunTool("build " + Quoted(kGame / "content") + " --scripts " + Quoted(kGame / "scripts") +
                                    " --out " + Quoted(data));
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(built.output, "");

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
