// A terminal's Ctrl-C, a closed terminal and the desktop's SIGTERM end the
// player as the window's close does: the quit runs at the end of the frame,
// the scripts' quit messages once, the last save keeps what the player saw,
// status 0; headless and in a window (on a virtual display of the test's
// own). A second signal before the quit is done ends the player at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "Platform/Prefs/FilePrefsStore.h"
#include "game/GamePlayRun.h"
#include "game/PlayerChild.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace fs = std::filesystem;

namespace
{
// A virtual display for the windowed rows, started once; its number is
// what it writes to the pipe -displayfd names.
class VirtualDisplay
{
public:
    ~VirtualDisplay()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }

    // ":N", empty when the server did not start.
    std::string Start()
    {
        int out[2];
        if (pipe(out) != 0)
            return std::string();
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(out[0]);
            const std::string fd = std::to_string(out[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string number;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(out[0]);
        return number.empty() ? std::string() : ":" + number;
    }

private:
    pid_t m_Pid = -1;
};

const std::string& DisplayName()
{
    static VirtualDisplay display;
    static const std::string name = display.Start();
    return name;
}

// The options page open and its music switched off: only the quit's save
// writes that switch. The store's answer marks the moment.
const char kOptionsPlay[] =
    "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
    "load-level ${scenes.menu}\nwait-log /^Screen MainMenuScreen$/\nwait 2\n"
    "tap-style ${screenStyles.secondaryButton}\nwait-log /^Screen OptionsScreen$/\nwait 2\n"
    "tap-style ${screenStyles.toggleOn} #2\nwait 2\n"
    "invoke Game#ProgressStore.GetCurrentProfile\nwait 100000\n";
const char kOptionsReady[] = "invoke Game#ProgressStore.GetCurrentProfile -> Pat";

struct SignalCase
{
    const char* name;
    int signalNumber;
    bool windowed;
};

void PrintTo(const SignalCase& row, std::ostream* out)
{
    *out << row.name;
}

// The player started on the game's data with a play of the test's folder.
bool StartPlayer(PlayerChild& player, const fs::path& folder, const std::string& play, bool windowed)
{
    WriteFileBytes(folder / "run.play", play);
    std::vector<std::string> arguments = {NIVEX_PLAYER_PATH, "--size", "480x320", "--frame-time", "0.0333333",
                                          "--seed", "1", "--prefs", (folder / "prefs").string(), "--shots",
                                          (folder / "shots").string(), "--play", (folder / "run.play").string(),
                                          NIVEX_GAME_DATA_FOLDER};
    if (windowed)
    {
        if (DisplayName().empty())
            return false;
        setenv("DISPLAY", DisplayName().c_str(), 1);
    }
    else
        arguments.insert(arguments.begin() + 1, "--headless");
    setenv("ALSOFT_DRIVERS", "null", 1);
    return player.Start(arguments, false);
}

class PlayerSignalTest : public ::testing::TestWithParam<SignalCase>
{
};

TEST_P(PlayerSignalTest, RunsTheQuitAndKeepsTheOptions)
{
    const SignalCase& row = GetParam();
    const fs::path folder(MakeScratchFolder(std::string("signal-") + row.name));
    ASSERT_FALSE(folder.empty());
    PlayerChild player;
    ASSERT_TRUE(StartPlayer(player, folder, kOptionsPlay, row.windowed));
    ASSERT_TRUE(player.WaitForLine(kOptionsReady)) << player.Output();
    ASSERT_EQ(kill(player.Pid(), row.signalNumber), 0);

    int status = 0;
    ASSERT_TRUE(player.WaitWithin(std::chrono::seconds(30), status)) << "still running 30 s after the signal\n"
                                                                      << player.Output();
    const std::string output = player.Output();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(CountOccurrences(output, "-> applicationWillTerminate()"), 1u) << output;
    EXPECT_EQ(CountOccurrences(output, "ProgressStore: application quit"), 1u) << output;

    // The game reads back what the quit saved.
    WriteFileBytes(folder / "relaunch.play", "wait 1\nwait-log /^Profile loaded: Pat$/\n"
                                             "expect-prefs Pat|Progress|0|f0|musicOn 0\nexpect-no-errors\n");
    const GamePlayRun relaunch = RunGamePlay((folder / "relaunch.play").string(), folder / "relaunch-shots",
                                             "0.0333333", "--prefs \"" + (folder / "prefs").string() + "\"");
    EXPECT_TRUE(relaunch.passed) << relaunch.output;
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PlayerSignalTest,
    ::testing::Values(SignalCase{"sigterm_headless", SIGTERM, false}, SignalCase{"sigint_headless", SIGINT, false},
                      SignalCase{"sighup_headless", SIGHUP, false}, SignalCase{"sigterm_window", SIGTERM, true},
                      SignalCase{"sigint_window", SIGINT, true}, SignalCase{"sighup_window", SIGHUP, true}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// Both signals reach the player while it is stopped, so neither is handled
// before the other has come: the quit never starts, and the status names
// whichever of the two was taken second.
TEST(PlayerSignalsInARowTest, EndThePlayerAtOnce)
{
    const struct
    {
        int first, second;
    } pairs[] = {{SIGTERM, SIGINT}, {SIGINT, SIGHUP}, {SIGHUP, SIGTERM}};
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(std::string(strsignal(pair.first)) + " then " + strsignal(pair.second));
        const fs::path folder(MakeScratchFolder("signals-in-a-row"));
        ASSERT_FALSE(folder.empty());
        PlayerChild player;
        ASSERT_TRUE(StartPlayer(player, folder, "wait 100000\n", false));
        ASSERT_TRUE(player.WaitForLine("-> applicationDidBecomeActive()")) << player.Output();
        ASSERT_EQ(kill(player.Pid(), SIGSTOP), 0);
        int stopped = 0;
        ASSERT_EQ(waitpid(player.Pid(), &stopped, WUNTRACED), player.Pid());
        ASSERT_TRUE(WIFSTOPPED(stopped));
        ASSERT_EQ(kill(player.Pid(), pair.first), 0);
        ASSERT_EQ(kill(player.Pid(), pair.second), 0);
        ASSERT_EQ(kill(player.Pid(), SIGCONT), 0);

        int status = 0;
        ASSERT_TRUE(player.WaitWithin(std::chrono::seconds(30), status)) << player.Output();
        const std::string output = player.Output();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output;
        EXPECT_TRUE(WEXITSTATUS(status) == 128 + pair.first || WEXITSTATUS(status) == 128 + pair.second)
            << "status " << WEXITSTATUS(status) << "\n" << output;
        EXPECT_EQ(CountOccurrences(output, "-> applicationWillTerminate()"), 0u) << output;
        fs::remove_all(folder);
    }
}
} // namespace
