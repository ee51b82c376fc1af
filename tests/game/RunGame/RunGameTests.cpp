// tools/run-game.sh as a newcomer runs it, from the source tree's root on
// the build folder it sets up (build/): without a display, or with
// --headless whatever DISPLAY holds, it plays tests/game/plays/readme.play
// headless, its console in a log, and prints where its two pictures and
// the log are; a failed play fails the script and shows the log's end.
// With a display (a virtual one) it prints one line, the name of the log
// that takes the player's console, once the window shows the game's first
// frame; the player's own line, its advice naming the headless run, when
// no window can be opened; and the log's end when the player fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "Support/GoldenImage.h"
#include "Support/TestWorkingDirectory.h"

#include "../GamePlayRun.h"
#include "../SceneryColours.h"

namespace fs = std::filesystem;

namespace
{
struct ScriptRun
{
    int status = -1;
    std::string output;
};

// The script in the source tree's root with the environment's changes
// before it (env's words) and its arguments. The user's data folder is a
// scratch one: a run that takes the window's way keeps its log and
// preferences there.
ScriptRun RunScript(const std::string& environment, const std::string& arguments)
{
    ScriptRun run;
    run.status = RunShellCommand(std::string("cd '") + NIVEX_SOURCE_ROOT + "' && env " + environment + " XDG_DATA_HOME='" +
                                     MakeScratchFolder("run-game-home") + "' bash tools/run-game.sh " + arguments,
                                 run.output);
    return run;
}

const char kNoDisplay[] = "-u DISPLAY -u WAYLAND_DISPLAY";
// A display named where no server listens.
const char kNoServer[] = "-u WAYLAND_DISPLAY DISPLAY=:4097";

// The script without a display, with further arguments for the play's run.
ScriptRun RunHeadless(const std::string& arguments = "")
{
    return RunScript(kNoDisplay, arguments);
}

// xvfb-run with its X authority file in the test's own folder: left to
// itself, it makes a folder for the file in /tmp and, when it cannot remove
// that folder again on a loaded machine, ends with a line and a status of
// its own instead of the script's.
std::string XvfbRun()
{
    return "xvfb-run -a -f '" + (fs::current_path() / "Xauthority").string() + "' ";
}

// The command as RunShellCommand runs it, each line of what it prints
// handed to `onLine` as it comes.
int RunShellCommandByLine(const std::string& command, std::string& output,
                          const std::function<void(const std::string&)>& onLine)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string line;
    for (int c; (c = fgetc(pipe)) != EOF;)
    {
        output += char(c);
        if (c != '\n')
        {
            line += char(c);
            continue;
        }
        onLine(line);
        line.clear();
    }
    const int status = pclose(pipe);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The script under a virtual display, playing tests/game/plays/window.play
// with the user's data folder `dataHome`; `onLine` sees each line as the
// script prints it.
ScriptRun RunInWindow(const std::string& dataHome, const std::string& arguments = "",
                      const std::function<void(const std::string&)>& onLine = [](const std::string&) {})
{
    ScriptRun run;
    run.status = RunShellCommandByLine(std::string("cd '") + NIVEX_SOURCE_ROOT + "' && XDG_DATA_HOME='" + dataHome +
                                           "' " + XvfbRun() +
                                           "bash tools/run-game.sh --play tests/game/plays/window.play " + arguments,
                                       run.output, onLine);
    return run;
}

// What the player says once its window shows the first frame.
const char kFirstFrameLine[] = "shows its first frame.\n";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines after the build's own ("[3/7] ..." and "ninja: ...").
std::vector<std::string> AfterTheBuild(const std::string& output)
{
    std::vector<std::string> lines = Lines(output);
    size_t first = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("[", 0) == 0 || lines[i].rfind("ninja: ", 0) == 0)
            first = i + 1;
    return std::vector<std::string>(lines.begin() + long(first), lines.end());
}

TEST(RunGameScript, InAWindowItPrintsOnlyTheNameOfItsConsole)
{
    const fs::path dataHome = MakeScratchFolder("run-game-window");
    const fs::path log = dataHome / "nivex" / "Nivex" / "player.log";
    const std::string runs = "Nivex runs in its window; its console: " + log.string();
    // The game runs in its window once its first frame is shown, not
    // before: the console says so by the time the script does.
    std::string consoleWhenSaid = "(not said)";
    const ScriptRun run = RunInWindow(dataHome.string(), "", [&](const std::string& line) {
        if (line == runs)
            consoleWhenSaid = ReadFileBytes(log);
    });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(AfterTheBuild(run.output), std::vector<std::string>{runs}) << run.output;
    EXPECT_NE(consoleWhenSaid.find(kFirstFrameLine), std::string::npos) << consoleWhenSaid;
    // The launch says once that the player is active; the window's opening
    // events add nothing.
    const std::string console = ReadFileBytes(log);
    EXPECT_EQ(CountOccurrences(console, kFirstFrameLine), 1u) << console;
    EXPECT_EQ(CountOccurrences(console, "-> applicationDidBecomeActive()\n"), 1u) << console;
    EXPECT_EQ(console.find("-> applicationWillEnterForeground()"), std::string::npos) << console;

    // A failed run ends with the log's last lines; the first run's log is
    // kept beside the new one.
    const ScriptRun failed = RunInWindow(dataHome.string(), "--frames 3");
    EXPECT_NE(failed.status, 0) << failed.output;
    const std::vector<std::string> after = AfterTheBuild(failed.output);
    ASSERT_GE(after.size(), 3u) << failed.output;
    EXPECT_EQ(after[0], "Nivex runs in its window; its console: " + log.string());
    const std::vector<std::string> tail = Lines(ReadFileBytes(log));
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(after.back(), tail.back()) << failed.output;
    EXPECT_LE(after.size(), 22u) << failed.output;
    EXPECT_EQ(ReadFileBytes(log.string() + ".1"), console);
}

// A run that keeps no progress says so in the terminal too, once, beside
// the line that the game runs: whoever plays it must not learn it from the
// log after a won level.
TEST(RunGameScript, ARunThatSavesNothingSaysSoInTheTerminal)
{
    const fs::path dataHome = MakeScratchFolder("run-game-not-saved");
    const fs::path log = dataHome / "nivex" / "Nivex" / "player.log";
    ScriptRun run;
    run.status = RunShellCommand(std::string("cd '") + NIVEX_SOURCE_ROOT + "' && XDG_DATA_HOME='" +
                                     dataHome.string() + "' " + XvfbRun() +
                                     "bash tools/run-game.sh --frames 5 --prefs /dev/null/nivex/prefs",
                                 run.output);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> expected{
        "Nivex runs in its window; its console: " + log.string(),
        "The player preferences are not saved in this run: the folder '/dev/null/nivex' cannot be created (Not a "
        "directory)."};
    EXPECT_EQ(AfterTheBuild(run.output), expected) << run.output;
}

// Where no window can be opened (no server on the display named, a server
// that refuses this user), the script prints the player's line alone and
// fails: it never says that the game runs. The line's advice names the
// headless run that works from here: this script's with --headless for the
// bundled game, the player's own with a play for another game's data.
TEST(RunGameScript, WhereNoWindowCanBeOpenedItPrintsThePlayersLine)
{
    struct Row
    {
        const char* name;
        // Before the script, in the source tree's root.
        std::string prefix;
        std::string arguments;
        std::string reason;
        std::string advice;
    };
    const fs::path dataHome = MakeScratchFolder("run-game-no-window");
    const std::string noCookies = (dataHome / "no-cookies").string();
    const std::string noServer = "(x11 not available: no display server accepted the connection)";
    const fs::path data = fs::path(NIVEX_SOURCE_ROOT) / "build" / "examples" / "first-game" / "GameData";
    for (const Row& row :
         {Row{"no server", "env -u WAYLAND_DISPLAY DISPLAY=:4097 ", "", noServer,
              "run bash tools/run-game.sh --headless to play without one."},
          Row{"refusing server", XvfbRun() + "env -u WAYLAND_DISPLAY XAUTHORITY='" + noCookies + "' ", "",
              "(x11 not available: Authorization required, but no authorization protocol specified)",
              "run bash tools/run-game.sh --headless to play without one."},
          Row{"another game's data, no server", "env -u WAYLAND_DISPLAY DISPLAY=:4097 ",
              "--data '" + data.string() + "' ", noServer,
              "run " + std::string(NIVEX_PLAYER_PATH) + " --headless --play FILE " + data.string() +
                  " to play without one."}})
    {
        ScriptRun run;
        run.status = RunShellCommand(std::string("cd '") + NIVEX_SOURCE_ROOT + "' && XDG_DATA_HOME='" +
                                         dataHome.string() + "' " + row.prefix + "bash tools/run-game.sh " +
                                         row.arguments + "--frames 3",
                                     run.output);
        EXPECT_EQ(run.status, 1) << row.name << "\n" << run.output;
        const std::vector<std::string> after = AfterTheBuild(run.output);
        ASSERT_EQ(after.size(), 1u) << row.name << "\n" << run.output;
        EXPECT_EQ(after[0].rfind("No window can be opened on display '", 0), 0u) << row.name << "\n" << after[0];
        const std::string ending = "' " + row.reason + "; " + row.advice;
        EXPECT_TRUE(after[0].size() > ending.size() &&
                    after[0].compare(after[0].size() - ending.size(), ending.size(), ending) == 0)
            << row.name << "\n"
            << after[0];
    }
}

// A second launch beside a running game (here: its log's lock held by the
// test, as the running script holds it) says so and leaves the running
// game's console where it is.
TEST(RunGameScript, ASecondLaunchLeavesTheRunningGamesConsoleAlone)
{
    const fs::path dataHome = MakeScratchFolder("run-game-second");
    const fs::path console = dataHome / "nivex" / "Nivex";
    const fs::path log = console / "player.log";
    fs::create_directories(console);
    WriteFileBytes(log, "the running game's console\n");
    const int lock = open((log.string() + ".lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const ScriptRun second = RunInWindow(dataHome.string(), "--frames 3");
    close(lock);
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_EQ(AfterTheBuild(second.output),
              std::vector<std::string>{"Nivex already runs in a window; its console: " + log.string()})
        << second.output;
    EXPECT_EQ(ReadFileBytes(log), "the running game's console\n");
    EXPECT_FALSE(fs::exists(log.string() + ".1"));
}

// A data folder that cannot be written leaves the console in the terminal,
// and one line says why.
TEST(RunGameScript, AnUnwritableDataFolderLeavesTheConsoleInTheTerminal)
{
    const fs::path dataHome = fs::path(MakeScratchFolder("run-game-unwritable")) / "a-file";
    WriteFileBytes(dataHome, "not a folder");
    const ScriptRun run = RunInWindow(dataHome.string(), "--frames 3");
    EXPECT_NE(run.status, 0) << run.output;
    const std::vector<std::string> after = AfterTheBuild(run.output);
    ASSERT_FALSE(after.empty()) << run.output;
    EXPECT_EQ(after[0], (dataHome / "nivex" / "Nivex").string() + " cannot be written, so Nivex's console stays here:");
    EXPECT_NE(run.output.find("-> applicationDidBecomeActive()"), std::string::npos) << run.output;
}

// Another game's data folder (the template's, as the build made it) plays in
// the same window; its console goes beside the folder.
TEST(RunGameScript, ADataFolderOfItsOwnPlaysInAWindow)
{
    const fs::path scratch = MakeScratchFolder("run-game-data");
    const fs::path data = fs::path(NIVEX_SOURCE_ROOT) / "build" / "examples" / "first-game" / "GameData";
    ScriptRun run;
    run.status = RunShellCommand(std::string("cd '") + NIVEX_SOURCE_ROOT + "' && XDG_DATA_HOME='" + scratch.string() +
                                     "' " + XvfbRun() + "bash tools/run-game.sh --data '" + data.string() +
                                     "' --frame-time 0.0333333 --prefs '" + (scratch / "prefs").string() +
                                     "' --play examples/first-game/plays/first-run.play",
                                 run.output);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = data.string() + ".player.log";
    EXPECT_EQ(AfterTheBuild(run.output),
              std::vector<std::string>{"GameData runs in its window; its console: " + log})
        << run.output;
    EXPECT_NE(ReadFileBytes(log).find("Clicks 2"), std::string::npos);

    const ScriptRun missing = RunHeadless("--data '" + (scratch / "none").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(Lines(missing.output), std::vector<std::string>{"--data needs a data folder holding mainData "
                                                              "(nivex-game-data build CONTENT --out DATA writes one)"});
}

// A game that opens a link at its start (the desktop's opener: here a stub
// xdg-open first on PATH that stays, as a browser does, and notes its
// process) and quits once the stop file exists.
const char* const kOpenerScript = R"(
using NivexEngine;

public class Opener : MonoBehaviour
{
    public string stopFile;

    void Start()
    {
        Application.OpenURL("https://example.invalid/");
    }

    void Update()
    {
        if (System.IO.File.Exists(stopFile))
            Application.Quit();
    }
}
)";

std::vector<pid_t> ProcessesIn(const fs::path& file)
{
    std::vector<pid_t> processes;
    std::ifstream in(file);
    for (pid_t process = 0; in >> process;)
        processes.push_back(process);
    return processes;
}

// What the game starts (the browser of a link) may outlive it; the log's
// lock is the launch's, held while its game runs, and not handed on: the
// next launch after the game has ended is not refused.
TEST(RunGameScript, AProgramTheGameStartedDoesNotKeepTheNextLaunchOut)
{
    const fs::path scratch = MakeScratchFolder("run-game-opener");
    const fs::path stop = scratch / "stop";
    for (const char* folder : {"content/scenes", "scripts", "bin"})
        fs::create_directories(scratch / folder);
    WriteFileBytes(scratch / "content" / "global.jsonc", R"({"levels": ["Main"]})");
    WriteFileBytes(scratch / "content" / "scenes" / "Main.jsonc",
                   R"({"objects": [{"name": "Camera", "components": [{"class": "Camera"}]},
                                   {"name": "Opener", "components": [{"script": "Opener", "stopFile": ")" +
                       stop.string() + R"("}]}]})");
    WriteFileBytes(scratch / "scripts" / "Opener.cs", kOpenerScript);
    const fs::path data = scratch / "data";
    ScriptRun built;
    built.status = RunShellCommand(std::string("'") + NIVEX_GAME_DATA_TOOL + "' build '" +
                                       (scratch / "content").string() + "' --scripts '" +
                                       (scratch / "scripts").string() + "' --out '" + data.string() + "'",
                                   built.output);
    ASSERT_EQ(built.status, 0) << built.output;

    // The stub lets go of the launch's output, as a browser started from a
    // desktop does, so that only an inherited lock could tie it to the game.
    const fs::path bin = scratch / "bin";
    const fs::path openers = scratch / "openers";
    WriteFileBytes(bin / "xdg-open", "#!/bin/sh\necho $$ >>'" + openers.string() +
                                         "'\nexec sleep 300 </dev/null >/dev/null 2>&1\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const auto launch = [&] {
        ScriptRun run;
        run.status = RunShellCommand(std::string("cd '") + NIVEX_SOURCE_ROOT + "' && PATH='" + bin.string() +
                                         ":'\"$PATH\" XDG_DATA_HOME='" + scratch.string() + "' " + XvfbRun() +
                                         "bash tools/run-game.sh --data '" + data.string() + "' --prefs '" +
                                         (scratch / "prefs").string() + "'",
                                     run.output);
        return run;
    };
    const std::string runs = "data runs in its window; its console: " + data.string() + ".player.log";

    ScriptRun first;
    std::thread firstLaunch([&] { first = launch(); });
    // The game is running once its link has been opened (a hang guard only).
    for (int i = 0; i < 3000 && ProcessesIn(openers).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool opened = !ProcessesIn(openers).empty();
    if (opened)
    {
        const ScriptRun beside = launch();
        EXPECT_EQ(beside.status, 1) << beside.output;
        EXPECT_EQ(AfterTheBuild(beside.output),
                  std::vector<std::string>{"data already runs in a window; its console: " + data.string() +
                                           ".player.log"})
            << beside.output;
    }
    WriteFileBytes(stop, "");
    firstLaunch.join();
    ASSERT_TRUE(opened) << first.output;
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(AfterTheBuild(first.output), std::vector<std::string>{runs}) << first.output;

    // The opener outlived the game, and the next launch plays. The stop
    // file is there from the start: the game quits in its first frame's
    // update, before that frame is shown, and the script says so.
    const pid_t browser = ProcessesIn(openers).front();
    EXPECT_EQ(kill(browser, 0), 0);
    const ScriptRun next = launch();
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(AfterTheBuild(next.output),
              std::vector<std::string>{"data ended before its window showed a frame; its console: " + data.string() +
                                       ".player.log"})
        << next.output;
    for (pid_t opener : ProcessesIn(openers))
        kill(opener, SIGKILL);
}

const fs::path kBuild = fs::path(NIVEX_SOURCE_ROOT) / "build";
const fs::path kHeadlessLog = kBuild / "run-game" / "player.log";

// What the README's headless run prints once it played: the two pictures
// and its console's log, nothing of the console itself.
std::vector<std::string> PicturesLines(const std::string& found)
{
    return {found + "Nivex played headless to the main menu and into the first chapter:",
            "  " + (kBuild / "nivex-menu.png").string(), "  " + (kBuild / "nivex-level.png").string(),
            "Its console: " + kHeadlessLog.string()};
}

// The README's pictures are the game as a player sees it: the main menu
// once the idle time has shown its captions (the game's own golden of Pat's
// menu at this size), and the first chapter once its HUD stands. Each is
// held to its golden within 3 per channel, 0.5 % of the pixels allowed
// past it.
TEST(RunGameScript, WithoutADisplayItPlaysToTheMenuAndIntoTheFirstChapter)
{
    const ScriptRun run = RunHeadless();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(AfterTheBuild(run.output), PicturesLines("No display found: ")) << run.output;
    const std::string goldens = NIVEX_GAME_GOLDENS;
    const struct
    {
        const char* shot;
        std::string golden;
    } shots[] = {{"nivex-menu.png", goldens + "/look-menu-start-480x320.png"},
                 {"nivex-level.png", goldens + "/readme-level-480x320.png"}};
    for (const auto& shot : shots)
    {
        Picture picture;
        ASSERT_TRUE(picture.Read(kBuild / shot.shot)) << shot.shot;
        ASSERT_EQ(picture.width, 480);
        ASSERT_EQ(picture.height, 320);
        EXPECT_TRUE(HasNoMagenta(picture)) << shot.shot;
        EXPECT_TRUE(MatchesGolden(shot.golden, picture.width, picture.height, picture.rgba)) << shot.shot;
    }
    Picture level;
    ASSERT_TRUE(level.Read(kBuild / "nivex-level.png"));
    EXPECT_TRUE(ShowsChapter00sSkyAndRoad(level));
    // The console went to the log, the play's own lines with it.
    const std::string console = ReadFileBytes(kHeadlessLog);
    EXPECT_NE(console.find("Profile loaded: Pat\n"), std::string::npos) << console;
    EXPECT_NE(console.find("readme.play:"), std::string::npos) << console;
}

// A failed play fails the script and ends with the log's last lines.
TEST(RunGameScript, AFailedPlayFailsTheScript)
{
    // The play cannot reach the menu in 3 frames.
    const ScriptRun run = RunHeadless("--frames 3");
    EXPECT_NE(run.status, 0) << run.output;
    const std::vector<std::string> after = AfterTheBuild(run.output);
    ASSERT_GE(after.size(), 2u) << run.output;
    EXPECT_EQ(after[0], "No display found: the headless play of tests/game/plays/readme.play ended with status " +
                            std::to_string(run.status) + "; the last lines of its console, " +
                            kHeadlessLog.string() + ":")
        << run.output;
    const std::vector<std::string> log = Lines(ReadFileBytes(kHeadlessLog));
    const size_t shown = std::min<size_t>(log.size(), 20);
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
              std::vector<std::string>(log.end() - long(shown), log.end()))
        << run.output;
}

// --headless plays headless whatever DISPLAY holds: the README's play, or
// the play --play names; another game's data folder is refused with the
// line that says how to play it headless. Every run here is bound to 1800
// frames, so a run that would go on unseen ends within the test.
TEST(RunGameScript, HeadlessPlaysHeadlessWhateverTheDisplayHolds)
{
    const fs::path scratch = MakeScratchFolder("run-game-headless");
    const fs::path play = scratch / "short.play";
    WriteFileBytes(play, "wait 1\nexpect-no-errors\n");
    // A play's shot goes below build/, never into the folder the script
    // runs in (the source tree), and the terminal names it.
    const fs::path shooting = scratch / "shooting.play";
    WriteFileBytes(shooting, "wait 1\nshot run-game-first\n");
    const fs::path shot = kBuild / "run-game" / "shots" / "run-game-first.png";
    const fs::path data = kBuild / "examples" / "first-game" / "GameData";
    const std::string refused = data.string() + " plays in a window; run " + NIVEX_PLAYER_PATH +
                                " --headless --play FILE " + data.string() + " to play it headless";
    struct Row
    {
        const char* name;
        const char* environment;
        std::string arguments;
        int status;
        std::vector<std::string> lines;
        // What the console's log holds after the run; nullptr where none is played.
        const char* console;
    };
    for (const Row& row :
         {Row{"no display", kNoDisplay, "--headless", 0, PicturesLines(""), "readme.play:"},
          Row{"a display with no server", kNoServer, "--headless", 0, PicturesLines(""), "readme.play:"},
          Row{"a play of its own", kNoServer, "--play '" + play.string() + "' --headless", 0,
              {"Nivex played " + play.string() + " headless; its console: " + kHeadlessLog.string()}, "short.play:"},
          Row{"a play that takes a shot", kNoServer, "--play '" + shooting.string() + "' --headless", 0,
              {"Nivex played " + shooting.string() + " headless; its console: " + kHeadlessLog.string(),
               "Its shots:", "  " + shot.string()},
              "shooting.play:"},
          Row{"another game's data", kNoServer, "--data '" + data.string() + "' --headless", 1, {refused}, nullptr},
          Row{"another game's data, no display", kNoDisplay, "--data '" + data.string() + "'", 1,
              {"No display found: " + refused}, nullptr}})
    {
        fs::remove(kHeadlessLog);
        const ScriptRun run = RunScript(row.environment, row.arguments + " --frames 1800");
        EXPECT_EQ(run.status, row.status) << row.name << "\n" << run.output;
        EXPECT_EQ(AfterTheBuild(run.output), row.lines) << row.name << "\n" << run.output;
        const std::string console = ReadFileBytes(kHeadlessLog);
        if (row.console != nullptr)
            EXPECT_NE(console.find(row.console), std::string::npos) << row.name << "\n" << console;
        else
            EXPECT_EQ(console, "") << row.name;
    }
    EXPECT_TRUE(fs::is_regular_file(shot));
    EXPECT_FALSE(fs::exists(fs::path(NIVEX_SOURCE_ROOT) / "run-game-first.png")) << "a shot in the source tree";
}

// Two headless runs at once: the second is refused with a line naming the
// first's console, and the first's log and preferences stay its own to its
// end. The first (the script and its player) is held stopped while the
// second runs, so no machine's speed decides which run comes first.
TEST(RunGameScript, ASecondHeadlessRunLeavesTheFirstsLogAndPreferencesAlone)
{
    const fs::path scratch = MakeScratchFolder("run-game-twice");
    const fs::path play = scratch / "long.play";
    WriteFileBytes(play, "wait 1500\nexpect-no-errors\n");
    fs::remove_all(kBuild / "run-game");
    const fs::path firstOutput = scratch / "first.out";
    const std::string command = std::string("cd '") + NIVEX_SOURCE_ROOT + "' && env " + kNoDisplay +
                                " XDG_DATA_HOME='" + scratch.string() + "' bash tools/run-game.sh --play '" +
                                play.string() + "' --frames 1800 >'" + firstOutput.string() + "' 2>&1";
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0)
    {
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(first, first);
    // The run's folder is the first's once its player has made the
    // preferences there.
    const fs::path prefs = kBuild / "run-game" / "prefs";
    int status = 0;
    bool ended = false;
    while (!fs::exists(prefs))
    {
        ended = waitpid(first, &status, WNOHANG) == first;
        if (ended)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(ended) << "the first run ended before its player started\n" << ReadFileBytes(firstOutput);
    ASSERT_EQ(0, kill(-first, SIGSTOP));
    const std::string firstsLog = ReadFileBytes(kHeadlessLog);
    const ScriptRun second = RunHeadless("--frames 5");
    kill(-first, SIGCONT);
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_EQ(AfterTheBuild(second.output),
              std::vector<std::string>{"No display found: another headless run of run-game.sh is playing; its "
                                       "console: " + kHeadlessLog.string() + ". Run this one once it has ended."})
        << second.output;
    EXPECT_EQ(0, ReadFileBytes(kHeadlessLog).rfind(firstsLog, 0)) << "the first's log, kept";
    EXPECT_TRUE(fs::exists(prefs)) << "the first's preferences, kept";
    ASSERT_EQ(first, waitpid(first, &status, 0));
    const std::string firstsOutput = ReadFileBytes(firstOutput);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << firstsOutput;
    EXPECT_EQ(AfterTheBuild(firstsOutput),
              std::vector<std::string>{"No display found: Nivex played " + play.string() +
                                       " headless; its console: " + kHeadlessLog.string()})
        << firstsOutput;
    const std::string console = ReadFileBytes(kHeadlessLog);
    EXPECT_NE(console.find("long.play:"), std::string::npos) << console;
    EXPECT_EQ(console.find("run-game.sh"), std::string::npos) << "nothing of the second run\n" << console;
}

// --play without a file is refused by name, before anything is built.
TEST(RunGameScript, APlayOptionWithoutAFileIsRefusedByName)
{
    for (const char* arguments : {"--play", "--play ''"})
    {
        const ScriptRun run = RunHeadless(arguments);
        EXPECT_EQ(run.status, 1) << arguments << "\n" << run.output;
        EXPECT_EQ(Lines(run.output),
                  std::vector<std::string>{"--play needs a play script: bash tools/run-game.sh --play FILE"})
            << arguments << "\n" << run.output;
    }
}
} // namespace
