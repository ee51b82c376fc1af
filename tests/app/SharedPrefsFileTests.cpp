// Two players on one preferences file: each keeps the whole file in memory
// and writes it whole, so the second would save over the first's win. The
// second stops before its first frame, having read and written nothing;
// once the first has ended, a third starts as usual and finds the win.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Support/SanitizerSkips.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "game/GamePlayRun.h"
#include "game/PlayerChild.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace fs = std::filesystem;

namespace
{
// First Watch won once: first-watch.play up to its first booked win.
std::string OneWinPlay()
{
    const std::string play = ReadFileBytes(fs::path(NIVEX_GAME_PLAYS) / "first-watch.play");
    const std::string booked = "wait-log /^Results: won True / max 300\n";
    const size_t at = play.find(booked);
    return at == std::string::npos ? std::string() : play.substr(0, at + booked.size());
}

std::vector<std::string> PlayerArguments(const fs::path& folder, const fs::path& play)
{
    return {NIVEX_PLAYER_PATH, "--headless", "--size", "480x320", "--frame-time", "0.0333333", "--seed", "1",
            "--prefs", (folder / "prefs").string(), "--shots", (folder / "shots").string(), "--play", play.string(),
            NIVEX_GAME_DATA_FOLDER};
}

// A player run to its end on the folder's preferences; its status (-1 when
// it did not exit) and output.
int RunPlayer(const fs::path& folder, const fs::path& play, std::string& output)
{
    std::string command = "ALSOFT_DRIVERS=null MESA_SHADER_CACHE_DISABLE=true";
    for (const std::string& argument : PlayerArguments(folder, play))
        command += " '" + argument + "'";
    return RunShellCommand(command, output);
}

std::string PatBonusStored(const fs::path& prefs)
{
    std::vector<PlayerPrefsFileEntry> entries;
    std::string reason;
    if (!ParsePlayerPrefsFile(ReadFileBytes(prefs), entries, reason))
        return "(unreadable: " + reason + ")";
    for (const PlayerPrefsFileEntry& entry : entries)
        if (entry.key == "Pat|Progress|0|f0|bonusPoints")
            return entry.text;
    return "(none)";
}

TEST(SharedPrefsFileTest, ASecondPlayerStopsBeforeItsFirstFrameAndTheWinIsKept)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("shared-prefs"));
    ASSERT_FALSE(folder.empty());
    const fs::path prefs = folder / "prefs";
    const std::string winPlay = OneWinPlay();
    ASSERT_FALSE(winPlay.empty()) << "first-watch.play books no win";
    WriteFileBytes(folder / "win.play", winPlay);
    WriteFileBytes(folder / "idle.play", "wait 5\n");

    PlayerChild first;
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(first.Start(PlayerArguments(folder, folder / "win.play"), false));
    ASSERT_TRUE(first.WaitForLine("\nProfile loaded: Pat\n")) << first.Output();
    // Stopped, the first player holds its lock and writes nothing while the
    // second one starts, however long that takes.
    ASSERT_EQ(0, kill(first.Pid(), SIGSTOP));
    const std::string before = ReadFileBytes(prefs);
    std::string second;
    const int secondStatus = RunPlayer(folder, folder / "idle.play", second);
    const std::string after = ReadFileBytes(prefs);
    ASSERT_EQ(0, kill(first.Pid(), SIGCONT));

    EXPECT_EQ(1, secondStatus) << second;
    EXPECT_EQ(1u, CountOccurrences(second, "Another Nivex player is using the preferences file '" +
                                               fs::absolute(prefs).string() + "'; close it first.\n"))
        << second;
    EXPECT_EQ(std::string::npos, second.find("-> applicationDidBecomeActive()")) << "no frame ran\n" << second;
    EXPECT_EQ(std::string::npos, second.find("Profile")) << "no profile was read\n" << second;
    EXPECT_EQ(before, after) << "the second player wrote to the file";

    const int firstStatus = first.Wait();
    const std::string output = first.Output();
    ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << output;
    std::smatch booked;
    ASSERT_TRUE(std::regex_search(output, booked, std::regex("\nResults: won True .* bonus ([0-9]+) "))) << output;
    EXPECT_EQ(booked[1].str(), PatBonusStored(prefs)) << "the file holds the win";

    std::string third;
    EXPECT_EQ(0, RunPlayer(folder, folder / "idle.play", third)) << third;
    EXPECT_EQ(std::string::npos, third.find("Another Nivex player")) << third;
    EXPECT_NE(std::string::npos, third.find("\nProfile loaded: Pat\n")) << third;
    EXPECT_EQ(booked[1].str(), PatBonusStored(prefs)) << "and keeps it";
    fs::remove_all(folder);
}
} // namespace
