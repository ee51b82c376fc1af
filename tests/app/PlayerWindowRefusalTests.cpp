// A player asked for a window where none can be made ends its start with
// one line naming the display and why, and status 1: it never plays on
// unseen. The X server's refusal and the Wayland library's complaints are
// in that line or nowhere.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PlayerProcessFixture.h"
#include "tests/Platform/GL/XvfbDisplay.h"

namespace
{
class PlayerWindowRefusalTest : public PlayerProcessFixture
{
protected:
    PlayerWindowRefusalTest() : PlayerProcessFixture("window-refusal") {}

    // The player without --headless on the sample data; `environment`
    // names the display. Frames are counted so that a player that did get
    // a surface (an unseen one) ends by itself and fails the test.
    PlayerRun RunWithDisplay(const std::string& environment)
    {
        return Run("--frames 30 --size 64x96 --prefs '" + PathJoin(m_Folder, "prefs") + "' '" +
                       std::string(NIVEX_SAMPLE_DATA_FOLDER) + "'",
                   std::string(),
                   "env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY -u DISPLAY MESA_SHADER_CACHE_DISABLE=true " +
                       environment);
    }

    static std::string LastLine(const std::string& output)
    {
        std::istringstream in(output);
        std::string line, last;
        while (std::getline(in, line))
            last = line;
        return last;
    }

    static void ExpectRefused(const PlayerRun& run, const std::string& line)
    {
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(LastLine(run.output), line) << run.output;
        // Said once, and nothing of the start's other failure lines.
        EXPECT_EQ(run.output.find("No window can be opened"), run.output.rfind("No window can be opened"))
            << run.output;
        EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("XDG_RUNTIME_DIR"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("-> applicationDidBecomeActive()"), std::string::npos) << run.output;
    }
};

// No server on that display number (the socket does not exist), a display
// named by a host no server answers on, and none named at all.
TEST_F(PlayerWindowRefusalTest, NoServerThereGivesTheLineAndStatus1)
{
    const std::string tail = "; run with --headless to play without one.";
    // A number far above what the suite's virtual displays take.
    ExpectRefused(RunWithDisplay("DISPLAY=:4097"),
                  "No window can be opened on display ':4097' (x11 not available: no display server accepted the "
                  "connection)" + tail);
    ExpectRefused(RunWithDisplay(""),
                  "No window can be opened without a display (neither DISPLAY nor WAYLAND_DISPLAY is set)" + tail);
}

// A server that is there and refuses this client (it holds no cookie).
TEST_F(PlayerWindowRefusalTest, ARefusingServerGivesTheLineWithItsReasonAndStatus1)
{
    XvfbOptions options;
    options.cookieFile = PathJoin(m_Folder, "server.cookies");
    XvfbDisplay server(options);
    ASSERT_TRUE(server.Running()) << server.Failure();
    const std::string display = getenv("DISPLAY");
    ExpectRefused(RunWithDisplay("DISPLAY=" + display + " XAUTHORITY='" + PathJoin(m_Folder, "no-cookies") + "'"),
                  "No window can be opened on display '" + display +
                      "' (x11 not available: Authorization required, but no authorization protocol specified); run "
                      "with --headless to play without one.");
}
} // namespace
