// A terminal's Ctrl-C and Ctrl-\, a closed terminal and the desktop's
// SIGTERM end the player as the window's close does: the quit runs at the
// end of the frame, the scripts' quit messages once, the last save keeps
// what the player saw, status 0; headless and in a window (on a virtual
// display of the test's own). A second signal before the quit is done ends
// the player at once, and so does a watchdog, a few seconds after the
// first, a player that never reaches the end of its frame.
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

#include "Support/SanitizerSkips.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "ScriptedPlayerFixture.h"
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

// Rich's music switched off on the options page (saved at once), then an
// upgrade bought on the upgrade screen, left open: only the quit's save
// books that purchase. The store's answer marks the moment.
const char kQuitPlay[] =
    "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
    "invoke Game#PersistentGameState.SelectProfile \"Rich\"\n"
    "wait-log /^Profile loaded: Rich$/\nwait-log /^Screen MainMenuScreen$/ max 120\nwait 2\n"
    "tap-style ${screenStyles.secondaryButton}\nwait-log /^Screen OptionsScreen$/\nwait 2\n"
    "tap-style ${screenStyles.toggleOn} #2\nwait 2\n"
    "tap-style ${screenStyles.backButton}\nwait-log /^Screen MainMenuScreen$/\nwait 2\n"
    "tap-style ${menuStyles.upgradesButton}\nwait-log /^Screen UpgradeScreen$/\nwait 2\n"
    "tap-style ${upgradeTexts.plusStyle}\nwait 2\n"
    "invoke Game#ProgressStore.GetCurrentProfile\nwait 100000\n";
const char kQuitPlayReady[] = "invoke Game#ProgressStore.GetCurrentProfile -> Rich";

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

TEST_P(PlayerSignalTest, RunsTheQuitAndItsSave)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const SignalCase& row = GetParam();
    const fs::path folder(MakeScratchFolder(std::string("signal-") + row.name));
    ASSERT_FALSE(folder.empty());
    PlayerChild player;
    ASSERT_TRUE(StartPlayer(player, folder, kQuitPlay, row.windowed));
    ASSERT_TRUE(player.WaitForLine(kQuitPlayReady)) << player.Output();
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
    WriteFileBytes(folder / "relaunch.play", "wait 1\nwait-log /^Profile loaded: Rich$/\n"
                                             "expect-prefs Rich|Progress|0|f0|musicOn 0\n"
                                             "expect-prefs Rich|Progress|0|f0|bonusPoints 70\nexpect-no-errors\n");
    const GamePlayRun relaunch = RunGamePlay((folder / "relaunch.play").string(), folder / "relaunch-shots",
                                             "0.0333333", "--prefs \"" + (folder / "prefs").string() + "\"");
    EXPECT_TRUE(relaunch.passed) << relaunch.output;
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PlayerSignalTest,
    ::testing::Values(SignalCase{"sigterm_headless", SIGTERM, false}, SignalCase{"sigint_headless", SIGINT, false},
                      SignalCase{"sighup_headless", SIGHUP, false}, SignalCase{"sigquit_headless", SIGQUIT, false},
                      SignalCase{"sigterm_window", SIGTERM, true}, SignalCase{"sigint_window", SIGINT, true},
                      SignalCase{"sighup_window", SIGHUP, true}, SignalCase{"sigquit_window", SIGQUIT, true}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// Started as nohup starts it, with SIGHUP ignored: a SIGHUP (sent while
// the player is stopped, so that a caught one would be taken as it goes
// on, and the quit run within that frame) leaves the game playing: thirty
// frames later the play goes on. A SIGTERM then quits it with its save.
TEST(PlayerIgnoredSignalTest, AHangUpItsParentIgnoredLeavesItPlaying)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("signal-ignored-hangup"));
    ASSERT_FALSE(folder.empty());
    std::string play = kQuitPlay;
    play.insert(play.rfind("wait 100000\n"), "wait 30\ninvoke Game#ProgressStore.GetCurrentProfile\n");
    PlayerChild player;
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &previous);
    const bool started = StartPlayer(player, folder, play, false);
    sigaction(SIGHUP, &previous, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(player.WaitForLine(kQuitPlayReady)) << player.Output();
    ASSERT_EQ(kill(player.Pid(), SIGSTOP), 0);
    int stopped = 0;
    ASSERT_EQ(waitpid(player.Pid(), &stopped, WUNTRACED), player.Pid());
    ASSERT_TRUE(WIFSTOPPED(stopped));
    ASSERT_EQ(kill(player.Pid(), SIGHUP), 0);
    ASSERT_EQ(kill(player.Pid(), SIGCONT), 0);
    ASSERT_TRUE(player.WaitForLines({kQuitPlayReady, kQuitPlayReady})) << player.Output();
    EXPECT_EQ(CountOccurrences(player.Output(), "-> applicationWillTerminate()"), 0u) << player.Output();

    ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(player.WaitWithin(std::chrono::seconds(30), status)) << player.Output();
    const std::string output = player.Output();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << output;
    EXPECT_EQ(CountOccurrences(output, "ProgressStore: application quit"), 1u) << output;
    WriteFileBytes(folder / "relaunch.play", "wait 1\nwait-log /^Profile loaded: Rich$/\n"
                                             "expect-prefs Rich|Progress|0|f0|bonusPoints 70\nexpect-no-errors\n");
    const GamePlayRun relaunch = RunGamePlay((folder / "relaunch.play").string(), folder / "relaunch-shots",
                                             "0.0333333", "--prefs \"" + (folder / "prefs").string() + "\"");
    EXPECT_TRUE(relaunch.passed) << relaunch.output;
    fs::remove_all(folder);
}

// Both signals reach the player while it is stopped, so neither is handled
// before the other has come: the quit never starts, and the status names
// whichever of the two was taken second.
TEST(PlayerSignalsInARowTest, EndThePlayerAtOnce)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const struct
    {
        int first, second;
    } pairs[] = {{SIGTERM, SIGINT}, {SIGINT, SIGHUP}, {SIGHUP, SIGQUIT}, {SIGQUIT, SIGTERM}};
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

// A script that never returns from Update: the frame never ends, so the
// quit the signal asks for never runs. The watchdog ends the player with
// the signal's status after saying so.
const char kEndlessUpdateScript[] = R"(
using NivexEngine;

public class EndlessUpdate : MonoBehaviour
{
    static volatile int spins;

    void Update()
    {
        System.Console.WriteLine("looping for ever");
        for (;;)
            ++spins;
    }
}
)";

class PlayerSignalWatchdogTest : public ScriptedPlayerFixture
{
protected:
    PlayerSignalWatchdogTest() : ScriptedPlayerFixture("nivex-player-watchdog", "EndlessUpdate", kEndlessUpdateScript)
    {
    }
};

TEST_F(PlayerSignalWatchdogTest, EndsAPlayerThatNeverReachesTheEndOfItsFrame)
{
    const std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    PlayerChild player;
    ASSERT_TRUE(player.Start({NIVEX_PLAYER_PATH, "--headless", "--frame-time", "0.02", data}, false));
    ASSERT_TRUE(player.WaitForLine("looping for ever\n")) << player.Output();
    ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);

    // The watchdog's own wait is 5 s of wall time; the bound leaves room
    // for a busy machine.
    int status = 0;
    ASSERT_TRUE(player.WaitWithin(std::chrono::seconds(8), status)) << "still running 8 s after the signal\n"
                                                                     << player.Output();
    const std::string output = player.Output();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << output;
    EXPECT_EQ(CountOccurrences(output, "Nivex did not reach the end of its frame after the quit signal; it ends now.\n"),
              1u)
        << output;
    EXPECT_EQ(CountOccurrences(output, "-> applicationWillTerminate()"), 0u) << output;
}
} // namespace
