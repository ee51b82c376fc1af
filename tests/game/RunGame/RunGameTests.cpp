// tools/run-game.sh as a newcomer runs it, from the source tree's root on
// the build folder it sets up (build/): without a display it plays
// tests/game/plays/readme.play headless and prints where its two pictures
// are; a failed play fails the script. With one (a virtual display) it
// prints one line, the name of the log that takes the player's console,
// and the log's end when the player fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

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

// The script without a display, with further arguments for the play's run.
ScriptRun RunHeadless(const std::string& arguments = "")
{
    ScriptRun run;
    run.status = RunShellCommand(std::string("cd '") + NIVEX_SOURCE_ROOT +
                                     "' && env -u DISPLAY -u WAYLAND_DISPLAY bash tools/run-game.sh " + arguments,
                                 run.output);
    return run;
}

// xvfb-run with its X authority file in the test's own folder: left to
// itself, it makes a folder for the file in /tmp and, when it cannot remove
// that folder again on a loaded machine, ends with a line and a status of
// its own instead of the script's.
std::string XvfbRun()
{
    return "xvfb-run -a -f '" + (fs::current_path() / "Xauthority").string() + "' ";
}

// The script under a virtual display, playing tests/game/plays/window.play
// with the user's data folder `dataHome`.
ScriptRun RunInWindow(const std::string& dataHome, const std::string& arguments = "")
{
    ScriptRun run;
    run.status = RunShellCommand(std::string("cd '") + NIVEX_SOURCE_ROOT + "' && XDG_DATA_HOME='" + dataHome + "' " +
                                     XvfbRun() + "bash tools/run-game.sh --play tests/game/plays/window.play " +
                                     arguments,
                                 run.output);
    return run;
}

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
    const ScriptRun run = RunInWindow(dataHome.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(AfterTheBuild(run.output),
              std::vector<std::string>{"Nivex runs in its window; its console: " + log.string()})
        << run.output;
    // The launch says once that the player is active; the window's opening
    // events add nothing.
    const std::string console = ReadFileBytes(log);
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
    EXPECT_EQ(after[0], "Nivex runs in its window; " + (dataHome / "nivex" / "Nivex").string() +
                            " cannot be written, so its console stays here:");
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

TEST(RunGameScript, WithoutADisplayItPlaysToTheMenuAndIntoTheFirstChapter)
{
    const ScriptRun run = RunHeadless();
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path build = fs::path(NIVEX_SOURCE_ROOT) / "build";
    for (const char* name : {"nivex-menu.png", "nivex-level.png"})
    {
        const fs::path shot = build / name;
        EXPECT_NE(run.output.find("  " + shot.string() + "\n"), std::string::npos) << run.output;
        Picture picture;
        ASSERT_TRUE(picture.Read(shot)) << shot;
        EXPECT_EQ(picture.width, 480);
        EXPECT_EQ(picture.height, 320);
        EXPECT_TRUE(HasNoMagenta(picture)) << shot;
    }
    Picture level;
    ASSERT_TRUE(level.Read(build / "nivex-level.png"));
    EXPECT_TRUE(ShowsChapter00sSkyAndRoad(level));
}

TEST(RunGameScript, AFailedPlayFailsTheScript)
{
    // The play cannot reach the menu in 3 frames.
    const ScriptRun run = RunHeadless("--frames 3");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("readme.play failed"), std::string::npos) << run.output;
}
} // namespace
