// Every end of the player is orderly: a start-up refused in any of the
// files the player opens first ends with its line and status 1, never in
// an abort (the audio output's mixing thread once met OpenAL Soft's
// teardown); a quit signal at any moment of the start-up, or during a slow
// digest check, is held until the quit can run and then quits with status
// 0, never with the script runtime's thread dump, a core or a game playing
// on; and the watchdog also times the quit itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "ScriptedPlayerFixture.h"
#include "Support/SanitizerSkips.h"
#include "game/GamePlayRun.h"
#include "game/PlayerChild.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace fs = std::filesystem;

namespace
{
const int kQuitSignals[] = {SIGQUIT, SIGTERM, SIGINT, SIGHUP};

// The built game linked file by file into `data`; the file named is
// written anew with one byte inverted in its middle, keeping its time (the
// damage of a failing disk, not a newer build).
void LinkGameDataDamaging(const std::string& data, const std::string& file)
{
    ASSERT_EQ(std::system(("cp -al '" NIVEX_GAME_DATA_FOLDER "' '" + data + "'").c_str()), 0);
    if (file.empty())
        return;
    const std::string path = PathJoin(data, file);
    std::string bytes = ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty()) << path;
    const fs::file_time_type time = fs::last_write_time(path);
    ASSERT_EQ(unlink(path.c_str()), 0);
    bytes[bytes.size() / 2] = char(~bytes[bytes.size() / 2]);
    WriteFileBytes(path, bytes);
    fs::last_write_time(path, time);
}

// program: the player users run, or the tests' build of it, for the
// moments of the quit that only it can bring about.
// The built game linked into `data`, with an empty file at heldName listed
// in its digest list: its reads are held through the slow-read shim (a
// read of a hung mount), as long as a test holds the gate pipe (`data`
// with ".gate") open. HeldReads puts the shim in the environment of the
// players started while it lives.
void LinkGameDataWithHeldRead(const std::string& data, const std::string& heldName)
{
    LinkGameDataDamaging(data, "");
    WriteFileBytes(PathJoin(data, heldName), "");
    ASSERT_EQ(mkfifo((data + ".gate").c_str(), 0600), 0);
    const std::string list = PathJoin(data, kGameFileDigestsPath);
    std::string text = ReadFileBytes(list);
    ASSERT_EQ(unlink(list.c_str()), 0);
    text += "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  " + heldName + "\n";
    WriteFileBytes(list, text);
}

class HeldReads
{
public:
    HeldReads(const std::string& data, const std::string& heldName)
    {
        setenv("LD_PRELOAD", NIVEX_SLOW_READ_SHIM, 1);
        setenv("NIVEX_SHIM_SLOW_READ_FILE", PathJoin(data, heldName).c_str(), 1);
        setenv("NIVEX_SHIM_SLOW_READ_GATE", (data + ".gate").c_str(), 1);
        // A sanitizer build's runtime would refuse to come after the shim.
        const char* asan = getenv("ASAN_OPTIONS");
        m_HadAsanOptions = asan != nullptr;
        m_AsanOptions = asan != nullptr ? asan : "";
        setenv("ASAN_OPTIONS", (m_HadAsanOptions ? m_AsanOptions + ":" : std::string()).append("verify_asan_link_order=0").c_str(), 1);
    }
    ~HeldReads()
    {
        if (m_HadAsanOptions)
            setenv("ASAN_OPTIONS", m_AsanOptions.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
        unsetenv("LD_PRELOAD");
        unsetenv("NIVEX_SHIM_SLOW_READ_FILE");
        unsetenv("NIVEX_SHIM_SLOW_READ_GATE");
    }

private:
    bool m_HadAsanOptions = false;
    std::string m_AsanOptions;
};

// The writing end of such a gate, for the test to hold a check of the
// file: a check has begun once the player's read end is open, and it ends
// when the test closes the writing end (the empty file matches the list).
class PipeChecks
{
public:
    explicit PipeChecks(std::string path) : m_Path(std::move(path)) {}
    ~PipeChecks()
    {
        Release();
        m_Passing.store(false);
        if (m_Passer.joinable())
            m_Passer.join();
    }

    // Holds the next check to begin; false when none begins within `within`.
    bool HoldNext(std::chrono::milliseconds within)
    {
        const auto limit = std::chrono::steady_clock::now() + within;
        while ((m_Held = open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return m_Held >= 0;
    }

    void Release()
    {
        if (m_Held >= 0)
            close(m_Held);
        m_Held = -1;
    }

    // From here on every check ends at once.
    void PassAll()
    {
        Release();
        m_Passing.store(true);
        m_Passer = std::thread([this] {
            while (m_Passing.load())
            {
                const int later = open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (later < 0)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                close(later);
            }
        });
    }

private:
    std::string m_Path;
    int m_Held = -1;
    std::atomic<bool> m_Passing{false};
    std::thread m_Passer;
};

std::vector<std::string> PlayerArguments(const std::string& data, const std::string& prefs,
                                         const char* program = NIVEX_PLAYER_PATH)
{
    return {program, "--headless", "--frame-time", "0.0333333", "--seed", "1", "--prefs", prefs, data};
}

// The four quit signals blocked in the calling thread while it starts a
// player: the child inherits the mask through fork and exec, so a signal
// sent before the player's first line is held for it, as the player holds
// one from there on until its quit can run. What the kernel and the
// dynamic loader do before that line is no part of the player.
class QuitSignalsHeldForChildren
{
public:
    QuitSignalsHeldForChildren()
    {
        sigset_t quitSignals;
        sigemptyset(&quitSignals);
        for (int signalNumber : kQuitSignals)
            sigaddset(&quitSignals, signalNumber);
        pthread_sigmask(SIG_BLOCK, &quitSignals, &m_Previous);
    }
    ~QuitSignalsHeldForChildren() { pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr); }

private:
    sigset_t m_Previous;
};

struct Ended
{
    bool inTime = false;
    int status = 0;
    std::string output;
};

std::string Describe(const Ended& ended)
{
    if (!ended.inTime)
        return "still running\n" + ended.output;
    if (WIFSIGNALED(ended.status))
        return std::string("ended by ") + strsignal(WTERMSIG(ended.status)) +
               (WCOREDUMP(ended.status) ? " (core dumped)\n" : "\n") + ended.output;
    return "status " + std::to_string(WEXITSTATUS(ended.status)) + "\n" + ended.output;
}

// The player sent SIGTERM once it has printed line (or given up on it after
// a minute), and how it ended within limit.
Ended TerminateAfterLine(PlayerChild& player, const std::string& line, std::chrono::seconds limit)
{
    player.WaitForLine(line);
    kill(player.Pid(), SIGTERM);
    Ended ended;
    ended.inTime = player.WaitWithin(limit, ended.status);
    ended.output = player.Output();
    return ended;
}

// ---------------------------------------------------------------------------
// Refusals at start.

struct RefusalCase
{
    const char* name;
    const char* file;
    const char* line;
};

void PrintTo(const RefusalCase& row, std::ostream* out)
{
    *out << row.name;
}

class PlayerStartRefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

// Forty starts of one damaged folder for each audio output, ten at a time
// (each with its own preferences file): every one ends with the refusal's
// line and status 1.
// The refusals after the audio manager has started (the assemblies, the
// first level's shared assets) raced its mixing thread against OpenAL
// Soft's teardown and aborted a few runs in forty.
TEST_P(PlayerStartRefusalTest, FortyStartsEndWithTheLineAndStatusOne)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const RefusalCase& row = GetParam();
    const fs::path folder(MakeScratchFolder(std::string("refusal-") + row.name));
    ASSERT_FALSE(folder.empty());
    const std::string data = (folder / "Data").string();
    LinkGameDataDamaging(data, row.file);

    // Both outputs: OpenAL Soft's null device, mixed by its own thread, and
    // none at all (no driver answers), where the kit's thread mixes.
    const int kRuns = 40, kAtOnce = 10;
    for (const char* drivers : {"null", "none-available"})
    {
        setenv("ALSOFT_DRIVERS", drivers, 1);
        for (int first = 0; first < kRuns; first += kAtOnce)
        {
            std::vector<std::unique_ptr<PlayerChild>> players;
            for (int run = first; run < first + kAtOnce; ++run)
            {
                players.emplace_back(new PlayerChild());
                ASSERT_TRUE(players.back()->Start(
                    PlayerArguments(data, (folder / ("prefs-" + std::to_string(run))).string()), false));
            }
            for (size_t i = 0; i < players.size(); ++i)
            {
                SCOPED_TRACE(std::string(drivers) + " run " + std::to_string(first + int(i)));
                Ended ended;
                ended.inTime = players[i]->WaitWithin(std::chrono::seconds(120), ended.status);
                ended.output = players[i]->Output();
                ASSERT_TRUE(ended.inTime && WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 1)
                    << Describe(ended);
                EXPECT_EQ(CountOccurrences(ended.output, row.line), 1u) << ended.output;
                EXPECT_EQ(CountOccurrences(ended.output, "Assertion"), 0u) << ended.output;
                EXPECT_EQ(CountOccurrences(ended.output, "-> applicationDidBecomeActive()"), 0u) << ended.output;
            }
        }
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    FilesOpenedFirst, PlayerStartRefusalTest,
    ::testing::Values(
        RefusalCase{"digest_list", "Managed/digests", "The game's digest list Managed/digests is damaged"},
        RefusalCase{"mainData", "mainData", "The game file 'mainData' is damaged"},
        RefusalCase{"class_library", "Managed/mscorlib.dll", "The game's script file Managed/mscorlib.dll"},
        RefusalCase{"engine_scripts", "Managed/NivexEngine.dll", "The game's script file Managed/NivexEngine.dll"},
        RefusalCase{"game_scripts", "Managed/Assembly-CSharp.dll",
                    "The game's script file Managed/Assembly-CSharp.dll"},
        RefusalCase{"first_shared_assets", "sharedassets0.assets",
                    "The game file 'sharedassets0.assets' is damaged"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A start refused at any of its steps, or ended before its first frame,
// leaves a recording already at the --sound-file name byte for byte (the
// name with blanks, '#' and '$HOME' in it): no window on the display, no
// graphics (Mesa finds no driver), the first level's shared assets damaged (refused as they are first read,
// after the window stands), and, while the first level loads, a quit
// signal (the quit runs before the first frame) or a kill. Nothing else
// appears beside it.
// On either clock: the fixed frame time, and real time (no --frame-time).
class PlayerStartRefusalSoundFileTest : public ::testing::TestWithParam<bool>
{
};
INSTANTIATE_TEST_SUITE_P(BothClocks, PlayerStartRefusalSoundFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "RealTime" : "FixedFrameTime");
                         });

TEST_P(PlayerStartRefusalSoundFileTest, LeavesTheEarlierRecordingAsItWas)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const bool realTime = GetParam();
    const fs::path folder(MakeScratchFolder(realTime ? "refusal-sound-file-real-time" : "refusal-sound-file"));
    ASSERT_FALSE(folder.empty());
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string damaged = (folder / "Data").string();
    LinkGameDataDamaging(damaged, "sharedassets0.assets");
    // The first level's resource image held, whose check at the level's
    // first open the test holds while it sends the signal: the run is then
    // surely before its first frame.
    const std::string held = (folder / "Data-held").string();
    LinkGameDataWithHeldRead(held, "sharedassets0.assets.resourceImage");
    struct Row
    {
        const char* name;
        bool headless;
        std::string data;
        int signal; // sent during the first level's load; 0: the start refuses itself
        const char* line;
        const char* mesaDrivers = nullptr; // where Mesa looks for its drivers
    };
    const Row rows[] = {
        {"no window", false, NIVEX_GAME_DATA_FOLDER, 0, "No window can be opened without a display"},
        {"a graphics failure", true, NIVEX_GAME_DATA_FOLDER, 0, "   gfx device intialization failed\n",
         "/no-drivers-here"},
        {"damaged first level", true, damaged, 0, "The game file 'sharedassets0.assets' is damaged"},
        {"a quit signal", true, held, SIGTERM, "-> applicationWillTerminate()"},
        {"a kill", true, held, SIGKILL, "Creating OpenGLES1.x graphics device"},
    };
    const std::string recording = "RIFF an earlier recording, not to be lost\n";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const fs::path beside = folder / row.name;
        fs::create_directories(beside);
        const fs::path soundFile = beside / "take #1 of $HOME.wav";
        WriteFileBytes(soundFile, recording);

        std::vector<std::string> arguments = PlayerArguments(row.data, (folder / ("prefs-" + std::string(row.name))).string());
        arguments.insert(arguments.begin() + 1, {"--sound-file", soundFile.string()});
        if (realTime)
            arguments.erase(std::find(arguments.begin(), arguments.end(), "--frame-time"),
                            std::find(arguments.begin(), arguments.end(), "--frame-time") + 2);
        if (!row.headless)
            arguments.erase(std::find(arguments.begin(), arguments.end(), "--headless"));
        const char* display = getenv("DISPLAY");
        const std::string kept = display != nullptr ? display : "";
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (row.mesaDrivers != nullptr)
            setenv("LIBGL_DRIVERS_PATH", row.mesaDrivers, 1);
        PlayerChild player;
        std::optional<HeldReads> holding;
        if (row.data == held)
            holding.emplace(held, "sharedassets0.assets.resourceImage");
        const bool started = player.Start(arguments, false);
        holding.reset();
        unsetenv("LIBGL_DRIVERS_PATH");
        if (!kept.empty())
            setenv("DISPLAY", kept.c_str(), 1);
        ASSERT_TRUE(started);
        // Sent with the preferences locked and the device made, while the
        // first level's check is held: the start-up's own check of the
        // image ends at once, the level's waits for the signal.
        PipeChecks checks(held + ".gate");
        if (row.signal != 0)
        {
            ASSERT_TRUE(checks.HoldNext(std::chrono::seconds(60))) << player.Output();
            checks.Release();
            ASSERT_TRUE(player.WaitForLine("Creating OpenGLES1.x graphics device\n")) << player.Output();
            ASSERT_TRUE(checks.HoldNext(std::chrono::seconds(60))) << player.Output();
            ASSERT_EQ(kill(player.Pid(), row.signal), 0);
            checks.PassAll();
        }
        Ended ended;
        ended.inTime = player.WaitWithin(std::chrono::seconds(120), ended.status);
        ended.output = player.Output();
        ASSERT_TRUE(ended.inTime) << Describe(ended);
        EXPECT_NE(ended.output.find(row.line), std::string::npos) << ended.output;
        EXPECT_EQ(ended.output.find("-> applicationDidBecomeActive()"), std::string::npos) << ended.output;
        EXPECT_EQ(ReadFileBytes(soundFile.string()), recording) << ended.output;
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(beside))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{soundFile.filename().string()});
    }
    fs::remove_all(folder);
}

// ---------------------------------------------------------------------------
// Quit signals during the start-up.

// What every quit signal must come to: the quit ran once (status 0, the
// quit's line), no thread dump, no watchdog.
void ExpectAnOrderlyQuit(const Ended& ended)
{
    ASSERT_TRUE(ended.inTime && WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) << Describe(ended);
    EXPECT_EQ(CountOccurrences(ended.output, "-> applicationWillTerminate()"), 1u) << ended.output;
    EXPECT_EQ(CountOccurrences(ended.output, "Full thread dump"), 0u) << ended.output;
    EXPECT_EQ(CountOccurrences(ended.output, "it ends now"), 0u) << ended.output;
}

// Each moment's four signals go to four players started together; the
// players' own starts are the load. Each ends within 10 s of its signal.
void SignalEachAtAMoment(const std::string& round,
                         const std::function<std::chrono::steady_clock::time_point(
                             std::vector<std::unique_ptr<PlayerChild>>&)>& start,
                         int milliseconds)
{
    std::vector<std::unique_ptr<PlayerChild>> players;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i)
        players.emplace_back(new PlayerChild());
    const std::chrono::steady_clock::time_point from = start(players);
    std::this_thread::sleep_until(from + std::chrono::milliseconds(milliseconds));
    for (size_t i = 0; i < players.size(); ++i)
        ASSERT_EQ(kill(players[i]->Pid(), kQuitSignals[i]), 0);
    const auto signalled = std::chrono::steady_clock::now();
    for (size_t i = 0; i < players.size(); ++i)
    {
        SCOPED_TRACE(std::string(strsignal(kQuitSignals[i])) + " at " + std::to_string(milliseconds) + " ms " + round);
        Ended ended;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            signalled + std::chrono::seconds(10) - std::chrono::steady_clock::now());
        ended.inTime = players[i]->WaitWithin(std::max(left, std::chrono::milliseconds(0)), ended.status);
        ended.output = players[i]->Output();
        ExpectAnOrderlyQuit(ended);
    }
}

// The moments run from the players' start, the signals held for them until
// their first line. Then with the watchdog's thread made slowly (a test's
// stand-in for a loaded machine), nothing held by the test: each moment
// runs from the players' line that the making has begun, so the signals
// come while it is made, and wait for the handler and the watchdog instead
// of ending the player or leaving a core.
TEST(PlayerQuitSignalTable, EachSignalAtEachMomentOfTheStartQuits)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("signal-table"));
    ASSERT_FALSE(folder.empty());
    setenv("ALSOFT_DRIVERS", "null", 1);
    const int kMoments[] = {10, 30, 60, 100, 200, 400};
    auto startEach = [&](std::vector<std::unique_ptr<PlayerChild>>& players, const std::string& round,
                         const char* program) {
        for (size_t i = 0; i < players.size(); ++i)
        {
            const std::string prefs = "prefs-" + round + "-" + std::to_string(kQuitSignals[i]);
            if (!players[i]->Start(PlayerArguments(NIVEX_GAME_DATA_FOLDER, (folder / prefs).string(), program),
                                   false))
                ADD_FAILURE() << "the player did not start";
        }
    };
    for (int milliseconds : kMoments)
        SignalEachAtAMoment(
            "from the start",
            [&](std::vector<std::unique_ptr<PlayerChild>>& players) {
                QuitSignalsHeldForChildren held;
                const auto spawned = std::chrono::steady_clock::now();
                startEach(players, "start-" + std::to_string(milliseconds), NIVEX_PLAYER_PATH);
                return spawned;
            },
            milliseconds);

    setenv("NIVEX_TEST_WATCHDOG_SLOW_START", "1000", 1);
    for (int milliseconds : kMoments)
        SignalEachAtAMoment(
            "into the watchdog's slow start",
            [&](std::vector<std::unique_ptr<PlayerChild>>& players) {
                startEach(players, "slow-" + std::to_string(milliseconds), NIVEX_TEST_HOOKS_PLAYER_PATH);
                for (const std::unique_ptr<PlayerChild>& player : players)
                    EXPECT_TRUE(player->WaitForLine("The quit's watchdog is made slowly, for a test.\n"))
                        << player->Output();
                return std::chrono::steady_clock::now();
            },
            milliseconds);
    unsetenv("NIVEX_TEST_WATCHDOG_SLOW_START");
    fs::remove_all(folder);
}

// A listed file whose check the test keeps going: its read held (the
// slow-read shim, as a hung mount holds it) at start-up (a file of
// Managed, checked there) or at the first open of the first level's shared
// assets (a resource image of theirs, listed: the start-up checks it too,
// the loading thread again when it opens them). The check begun (the
// player's read reached the gate), each signal comes; the test holds the
// check past the watchdog's count, then ends it (the empty file is the
// listed digest), and lets every later check through at once. The
// quit waits for the check, then runs: status 0 within 10 s of the
// check's end, the watchdog never ends the player meanwhile, and the
// quit's save (the screen's settings of the start-up, saved first by the
// quit) is in the preferences file.
TEST(PlayerQuitSignalTable, ASignalDuringADigestCheckWaitsForIt)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("signal-digest-check"));
    ASSERT_FALSE(folder.empty());
    setenv("ALSOFT_DRIVERS", "null", 1);
    const struct
    {
        const char* name;
        const char* pipeName;
        int checkSignalled;
    } rows[] = {{"start-up", "Managed/slow-check", 1},
                {"first open", "sharedassets0.assets.resourceImage", 2}};
    for (const auto& row : rows)
    {
        const std::string data = (folder / ("Data-" + std::to_string(row.checkSignalled))).string();
        LinkGameDataWithHeldRead(data, row.pipeName);
        const std::string slowPath = data + ".gate";

        for (int signalNumber : kQuitSignals)
        {
            SCOPED_TRACE(std::string(row.name) + ", " + strsignal(signalNumber));
            const std::string prefs = (folder / (std::string("prefs-") + std::to_string(row.checkSignalled) + "-" +
                                                 std::to_string(signalNumber)))
                                          .string();
            PlayerChild player;
            {
                HeldReads holding(data, row.pipeName);
                ASSERT_TRUE(player.Start(PlayerArguments(data, prefs), false));
            }
            // The checks before the signalled one end at once.
            PipeChecks checks(slowPath);
            for (int check = 1; check <= row.checkSignalled; ++check)
            {
                if (check > 1)
                {
                    checks.Release();
                    // The check before reads its end and closes the pipe.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                ASSERT_TRUE(checks.HoldNext(std::chrono::seconds(60)))
                    << "check " << check << " never began\n" << player.Output();
            }
            ASSERT_EQ(kill(player.Pid(), signalNumber), 0);
            // Past the watchdog's five seconds.
            std::this_thread::sleep_for(std::chrono::seconds(6));
            int status = 0;
            ASSERT_EQ(waitpid(player.Pid(), &status, WNOHANG), 0) << "ended during the check\n" << player.Output();
            checks.PassAll();
            Ended quit;
            quit.inTime = player.WaitWithin(std::chrono::seconds(10), quit.status);
            quit.output = player.Output();
            ExpectAnOrderlyQuit(quit);
            EXPECT_EQ(CountOccurrences(quit.output, "The quit waits for the check of the game file '" +
                                                        std::string(row.pipeName) +
                                                        "'; a second quit signal ends Nivex at once.\n"),
                      1u)
                << quit.output;
            EXPECT_NE(ReadFileBytes(prefs).find("Screenmanager Resolution Width"), std::string::npos) << quit.output;
        }
    }
    fs::remove_all(folder);
}

// A check the quit waits for that never ends (a read of a hung mount: the
// test holds the pipe's other end open and writes nothing): the line says
// what the quit waits for; then either the watchdog's bound on an
// unchanging hold ends the player with its line and the first signal's
// status (the tests' build shortens the bound to 2 s), or, long before the
// bound, a second signal ends it at once with its own.
TEST(PlayerQuitSignalTable, AQuitThatWaitsForAHungReadSaysSoAndEnds)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("signal-hung-read"));
    ASSERT_FALSE(folder.empty());
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string data = (folder / "Data").string();
    const std::string pipeName = "Managed/hung-read";
    LinkGameDataWithHeldRead(data, pipeName);
    const std::string waiting = "The quit waits for the check of the game file '" + pipeName +
                                "'; a second quit signal ends Nivex at once.\n";
    const struct
    {
        const char* name;
        int secondSignal; // 0: none, the bound ends the player
        const char* boundSeconds;
    } rows[] = {{"the bound", 0, "2"}, {"a second signal", SIGINT, "600"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        setenv("NIVEX_TEST_QUIT_HOLD_SECONDS", row.boundSeconds, 1);
        PlayerChild player;
        bool started = false;
        {
            HeldReads holding(data, pipeName);
            started = player.Start(PlayerArguments(data, (folder / (std::string("prefs-") + row.name)).string(),
                                                   NIVEX_TEST_HOOKS_PLAYER_PATH),
                                   false);
        }
        unsetenv("NIVEX_TEST_QUIT_HOLD_SECONDS");
        ASSERT_TRUE(started);
        PipeChecks checks(data + ".gate");
        ASSERT_TRUE(checks.HoldNext(std::chrono::seconds(60))) << "the check never began\n" << player.Output();
        ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);
        ASSERT_TRUE(player.WaitForLine(waiting)) << player.Output();
        if (row.secondSignal != 0)
            ASSERT_EQ(kill(player.Pid(), row.secondSignal), 0);
        Ended ended;
        ended.inTime = player.WaitWithin(std::chrono::seconds(30), ended.status);
        ended.output = player.Output();
        const int status = row.secondSignal != 0 ? 128 + row.secondSignal : 128 + SIGTERM;
        ASSERT_TRUE(ended.inTime && WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == status)
            << Describe(ended);
        EXPECT_EQ(CountOccurrences(ended.output, waiting), 1u) << ended.output;
        EXPECT_EQ(CountOccurrences(ended.output, "Nivex's quit waited 2 s for the check of the game file '" + pipeName +
                                                     "', which did not end; it ends now.\n"),
                  row.secondSignal != 0 ? 0u : 1u)
            << ended.output;
        EXPECT_EQ(CountOccurrences(ended.output, "-> applicationWillTerminate()"), 0u) << ended.output;
    }
    fs::remove_all(folder);
}

// ---------------------------------------------------------------------------
// The watchdog through the quit.

const char kEndlessQuitScript[] = R"(
using NivexEngine;

public class EndlessQuit : MonoBehaviour
{
    static volatile int spins;

    void Update()
    {
        System.Console.WriteLine("playing");
    }

    void OnApplicationQuit()
    {
        System.Console.WriteLine("quitting for ever");
        for (;;)
            ++spins;
    }
}
)";

class PlayerQuitWatchdogTest : public ScriptedPlayerFixture
{
protected:
    PlayerQuitWatchdogTest() : ScriptedPlayerFixture("nivex-player-quit-watchdog", "EndlessQuit", kEndlessQuitScript)
    {
    }
};

// A quit message that never returns: the quit the signal started never
// ends, and the watchdog, still armed, ends the player with the signal's
// status after its line, without a second signal.
TEST_F(PlayerQuitWatchdogTest, EndsAQuitThatNeverEnds)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    PlayerChild player;
    ASSERT_TRUE(player.Start({NIVEX_PLAYER_PATH, "--headless", "--frame-time", "0.02", data}, false));
    ASSERT_TRUE(player.WaitForLine("playing\n")) << player.Output();
    ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);
    ASSERT_TRUE(player.WaitForLine("quitting for ever\n")) << player.Output();

    // The quit's own count is 8 s of wall time; the bound leaves room for
    // a busy machine.
    Ended ended;
    ended.inTime = player.WaitWithin(std::chrono::seconds(20), ended.status);
    ended.output = player.Output();
    ASSERT_TRUE(ended.inTime && WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 128 + SIGTERM)
        << Describe(ended);
    EXPECT_EQ(CountOccurrences(ended.output, "-> applicationWillTerminate()"), 1u) << ended.output;
    EXPECT_EQ(CountOccurrences(ended.output,
                               "Nivex's quit did not end within its time after the quit signal; it ends now.\n"),
              1u)
        << ended.output;
}
// The watchdog's start failing at either step (a test's stand-in: neither
// fails for real under root): the player says so once and plays on; its
// frames run out and it quits as ever, and a quit signal still quits it.
TEST(PlayerQuitWatchdogStart, AFailedStartIsSaidOnceAndThePlayerStillRuns)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("watchdog-start"));
    ASSERT_FALSE(folder.empty());
    setenv("ALSOFT_DRIVERS", "null", 1);
    struct Row
    {
        const char* step;
        const char* line;
    };
    const Row rows[] = {
        {"sem_init", "The quit's watchdog could not be set up (Function not implemented): a player whose frame or "
                     "quit hangs after a quit signal needs a second one.\n"},
        {"pthread_create", "The quit's watchdog did not start (Resource temporarily unavailable): a player whose "
                           "frame or quit hangs after a quit signal needs a second one.\n"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.step);
        setenv("NIVEX_TEST_WATCHDOG_FAILURE", row.step, 1);
        PlayerChild framed, signalled;
        std::vector<std::string> framedArguments = PlayerArguments(
            NIVEX_GAME_DATA_FOLDER, (folder / (std::string("framed-") + row.step)).string(), NIVEX_TEST_HOOKS_PLAYER_PATH);
        framedArguments.insert(framedArguments.begin() + 1, {"--frames", "20"});
        ASSERT_TRUE(framed.Start(framedArguments, false));
        ASSERT_TRUE(signalled.Start(PlayerArguments(NIVEX_GAME_DATA_FOLDER,
                                                    (folder / (std::string("signalled-") + row.step)).string(),
                                                    NIVEX_TEST_HOOKS_PLAYER_PATH),
                                    false));
        unsetenv("NIVEX_TEST_WATCHDOG_FAILURE");

        Ended ended;
        ended.inTime = framed.WaitWithin(std::chrono::seconds(120), ended.status);
        ended.output = framed.Output();
        ExpectAnOrderlyQuit(ended);
        EXPECT_EQ(CountOccurrences(ended.output, row.line), 1u) << ended.output;

        ended = TerminateAfterLine(signalled, "-> applicationDidBecomeActive()\n", std::chrono::seconds(30));
        ExpectAnOrderlyQuit(ended);
        EXPECT_EQ(CountOccurrences(ended.output, row.line), 1u) << ended.output;
    }
    fs::remove_all(folder);
}

// The main thread stuck at the quit inside a lock the process's orderly end
// takes (a test's stand-in: it takes the lock once the signal has come and
// never returns): the watchdog still ends the player, with its line and the
// signal's status, since its own end waits for no lock.
TEST(PlayerQuitWatchdogEnd, EndsAPlayerStuckInsideALock)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("watchdog-stuck"));
    ASSERT_FALSE(folder.empty());
    setenv("ALSOFT_DRIVERS", "null", 1);
    for (const char* lock : {"stdout", "stderr", "log"})
    {
        SCOPED_TRACE(lock);
        setenv("NIVEX_TEST_STICK_AT_QUIT", lock, 1);
        PlayerChild player;
        const bool started = player.Start(PlayerArguments(NIVEX_GAME_DATA_FOLDER,
                                                          (folder / (std::string("prefs-") + lock)).string(),
                                                          NIVEX_TEST_HOOKS_PLAYER_PATH),
                                          false);
        unsetenv("NIVEX_TEST_STICK_AT_QUIT");
        ASSERT_TRUE(started);
        // The watchdog's count is 5 s of wall time; the bound leaves room
        // for a busy machine.
        const Ended ended =
            TerminateAfterLine(player, "-> applicationDidBecomeActive()\n", std::chrono::seconds(20));
        ASSERT_TRUE(ended.inTime && WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 128 + SIGTERM)
            << Describe(ended);
        EXPECT_EQ(CountOccurrences(ended.output,
                                   "Nivex did not reach the end of its frame after the quit signal; it ends now.\n"),
                  1u)
            << ended.output;
        EXPECT_EQ(CountOccurrences(ended.output, "-> applicationWillTerminate()"), 0u) << ended.output;
    }
    fs::remove_all(folder);
}

// ---------------------------------------------------------------------------
// A script's Environment.Exit.

const char kScriptExitScript[] = R"(
using NivexEngine;

public class ScriptExit : MonoBehaviour
{
    static readonly bool exitFromQuit = System.Environment.GetEnvironmentVariable("EXIT_FROM_QUIT") != null;
    int frames;

    void Update()
    {
        if (exitFromQuit)
        {
            if (++frames == 3)
                System.Console.WriteLine("playing");
            return;
        }
        if (++frames < 3)
            return;
        PlayerPrefs.SetInt("beforeExit", 7);
        System.Console.WriteLine("exiting");
        System.Environment.Exit(3);
        System.Console.WriteLine("still running after Exit");
    }

    void OnApplicationQuit()
    {
        System.Console.WriteLine("quit message");
        if (exitFromQuit)
        {
            PlayerPrefs.SetInt("inQuit", 9);
            System.Environment.Exit(4);
        }
    }
}
)";

class PlayerScriptExitTest : public ScriptedPlayerFixture
{
protected:
    PlayerScriptExitTest() : ScriptedPlayerFixture("nivex-player-script-exit", "ScriptExit", kScriptExitScript) {}
};

// A script asking the process to end with a status gets the player's quit
// (its quit message, the preferences saved, the threads stopped) and that
// status: never the runtime's freeze in its own shutdown, an abort or a
// thread dump. Ten players at once, then again with every core kept busy.
TEST_F(PlayerScriptExitTest, EndsThePlayerInOrderWithTheScriptsStatus)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    for (bool loaded : {false, true})
    {
        SCOPED_TRACE(loaded ? "under load" : "idle");
        std::vector<pid_t> spinners;
        if (loaded)
        {
            for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            {
                const pid_t spinner = fork();
                if (spinner == 0)
                {
                    // Ends with the test, however the test ends.
                    prctl(PR_SET_PDEATHSIG, SIGKILL);
                    for (volatile unsigned spins = 0;; ++spins)
                    {
                    }
                }
                spinners.push_back(spinner);
            }
        }
        const int kPlayers = 10;
        std::vector<std::unique_ptr<PlayerChild>> players;
        std::vector<std::string> prefs;
        for (int i = 0; i < kPlayers; ++i)
        {
            prefs.push_back(PathJoin(m_Folder, (loaded ? "loaded-prefs-" : "prefs-") + std::to_string(i)));
            players.emplace_back(new PlayerChild());
            ASSERT_TRUE(players.back()->Start(
                {NIVEX_PLAYER_PATH, "--headless", "--frame-time", "0.02", "--prefs", prefs.back(), data}, false));
        }
        for (int i = 0; i < kPlayers; ++i)
        {
            SCOPED_TRACE("player " + std::to_string(i));
            // The start-up is most of this bound; the exit itself takes a
            // fraction of a second.
            Ended ended;
            ended.inTime = players[i]->WaitWithin(std::chrono::seconds(60), ended.status);
            ended.output = players[i]->Output();
            EXPECT_TRUE(ended.inTime && WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 3) << Describe(ended);
            EXPECT_EQ(CountOccurrences(ended.output, "exiting\n"), 1u) << ended.output;
            EXPECT_EQ(CountOccurrences(ended.output, "quit message\n"), 1u) << ended.output;
            EXPECT_EQ(CountOccurrences(ended.output, "still running after Exit"), 0u) << ended.output;
            EXPECT_EQ(CountOccurrences(ended.output, "Full thread dump"), 0u) << ended.output;
            EXPECT_EQ(CountOccurrences(ended.output, "Assertion"), 0u) << ended.output;
            EXPECT_NE(ReadFileBytes(prefs[i]).find("beforeExit"), std::string::npos) << ended.output;
        }
        for (pid_t spinner : spinners)
        {
            kill(spinner, SIGKILL);
            waitpid(spinner, nullptr, 0);
        }
    }
}
// An exit asked for from the quit message of a signal's quit: the quit's
// message runs once, the preferences it set are saved, and the status is
// the script's.
TEST_F(PlayerScriptExitTest, AnExitFromTheQuitMessageKeepsTheQuitsSave)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    const std::string prefs = PathJoin(m_Folder, "prefs");
    setenv("EXIT_FROM_QUIT", "1", 1);
    PlayerChild player;
    const bool started =
        player.Start({NIVEX_PLAYER_PATH, "--headless", "--frame-time", "0.02", "--prefs", prefs, data}, false);
    unsetenv("EXIT_FROM_QUIT");
    ASSERT_TRUE(started);
    const Ended ended = TerminateAfterLine(player, "playing\n", std::chrono::seconds(30));
    ASSERT_TRUE(ended.inTime && WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 4) << Describe(ended);
    EXPECT_EQ(CountOccurrences(ended.output, "-> applicationWillTerminate()"), 1u) << ended.output;
    EXPECT_EQ(CountOccurrences(ended.output, "quit message\n"), 1u) << ended.output;
    EXPECT_EQ(CountOccurrences(ended.output, "it ends now"), 0u) << ended.output;
    EXPECT_NE(ReadFileBytes(prefs).find("inQuit"), std::string::npos) << ended.output;
}
} // namespace
