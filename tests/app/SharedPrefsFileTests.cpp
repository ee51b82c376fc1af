// Two players on one preferences file: each keeps the whole file in memory
// and writes it whole, so the second would save over the first's win. The
// second stops before its first frame, having read and written nothing,
// whatever was done to the folder meanwhile; once the first has ended, a
// third starts as usual and finds the win. A player that cannot lock the
// file at all is refused the same way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Support/SanitizerSkips.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "Platform/Prefs/PrefsFileLock.h"
#include "Runtime/Utilities/FileLock.h"
#include "game/GamePlayRun.h"
#include "game/PlayerChild.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace fs = std::filesystem;

namespace
{
// A file whose lock another open file holds: a save of a player still
// running is making it.
bool HeldByALivePlayer(const std::string& path)
{
    const int handle = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool held = !LockWholeFileNow(handle) && errno == EWOULDBLOCK;
    close(handle);
    return held;
}

// First Watch won once: first-watch.play up to its first booked win.
std::string OneWinPlay()
{
    const std::string play = ReadFileBytes(fs::path(NIVEX_GAME_PLAYS) / "first-watch.play");
    const std::string booked = "wait-log /^Results: won True / max 300\n";
    const size_t at = play.find(booked);
    return at == std::string::npos ? std::string() : play.substr(0, at + booked.size());
}

// The user the players run as: the test's own, or nobody (65534), whose
// home is the row's folder.
enum class User
{
    kSame,
    kNobody,
};

// The environment of a player on a file system the machine lacks, or
// meeting a fault it never has: the shim preloaded, set by `settings`.
std::vector<std::string> ShimmedEnvironment(const std::vector<std::string>& settings)
{
    const char* asan = getenv("ASAN_OPTIONS");
    // A sanitizer build's runtime would refuse to come after the shim.
    std::vector<std::string> environment = {
        std::string("LD_PRELOAD=") + NIVEX_PREFS_FAULT_SHIM,
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

std::vector<std::string> PlayerArguments(const fs::path& folder, const fs::path& play,
                                         const std::string& prefsName = "prefs", User user = User::kSame,
                                         const std::vector<std::string>& environment = {})
{
    std::vector<std::string> arguments;
    if (user == User::kNobody || !environment.empty())
        arguments.push_back("/usr/bin/env");
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    if (user == User::kNobody)
    {
        arguments.push_back("HOME=" + folder.string());
        for (const char* argument : {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"})
            arguments.push_back(argument);
    }
    for (const std::string& argument :
         {std::string(NIVEX_PLAYER_PATH), std::string("--headless"), std::string("--size"), std::string("480x320"),
          std::string("--frame-time"), std::string("0.0333333"), std::string("--seed"), std::string("1"),
          std::string("--prefs"), (folder / prefsName).string(), std::string("--shots"), (folder / "shots").string(),
          std::string("--play"), play.string(), std::string(NIVEX_GAME_DATA_FOLDER)})
        arguments.push_back(argument);
    return arguments;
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

std::string HeldLine(const fs::path& prefs)
{
    return "Another Nivex player is using the preferences file '" + fs::absolute(prefs).string() +
           "'; close it first, or give each player a file of its own with --prefs FILE.\n";
}

std::string CannotLockLine(const fs::path& prefs, const std::string& reason)
{
    return "The preferences file '" + fs::absolute(prefs).string() + "' cannot be locked (" + reason +
           "), so another player could save over this one's wins; give this player a file of its own with "
           "--prefs FILE.\n";
}

std::string PatBonusOf(const std::string& data)
{
    std::vector<PlayerPrefsFileEntry> entries;
    std::string reason;
    if (!ParsePlayerPrefsFile(data, entries, reason))
        return "(unreadable: " + reason + ")";
    for (const PlayerPrefsFileEntry& entry : entries)
        if (entry.key == "Pat|Progress|0|f0|bonusPoints")
            return entry.text;
    return "(none)";
}

std::string PatBonusStored(const fs::path& prefs)
{
    return PatBonusOf(ReadFileBytes(prefs));
}


// Waits for a player of win.play, which ends with status 0 and no save
// refused: the bonus its win booked ("" when none was) and its output.
std::string WaitForTheWin(PlayerChild& player, std::string& output)
{
    const int status = player.Wait();
    output = player.Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_EQ(std::string::npos, output.find("cannot be saved")) << output;
    std::smatch booked;
    if (!std::regex_search(output, booked, std::regex("\nResults: won True .* bonus ([0-9]+) ")))
        return std::string();
    return booked[1].str();
}

// What is done to the folder while the first player runs, and what the
// second one (on `secondPrefs`, a name of the same file) meets.
struct HeldRow
{
    const char* what;
    User user;
    // Done before the first player starts.
    std::function<void(const fs::path& folder)> before;
    // Done while it runs, stopped, before the second starts.
    std::function<void(const fs::path& folder)> during;
    const char* secondPrefs;
    // Of every player of the row.
    std::vector<std::string> environment = {};
};

struct RowRun
{
    fs::path folder;
    PlayerChild first;
    std::unique_ptr<PlayerChild> second;
    std::string before;
};

void GiveToNobody(const fs::path& path)
{
    ASSERT_EQ(0, chown(path.c_str(), 65534, 65534)) << path;
}

// Rows run side by side: the first players together, then the second ones.
void CheckFirstPlayerKeepsItsWin(const std::vector<HeldRow>& rows)
{
    const std::string winPlay = OneWinPlay();
    ASSERT_FALSE(winPlay.empty()) << "first-watch.play books no win";
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::vector<std::unique_ptr<RowRun>> runs;
    for (const HeldRow& row : rows)
    {
        runs.emplace_back(new RowRun);
        RowRun& run = *runs.back();
        run.folder = MakeScratchFolder("shared-prefs");
        ASSERT_FALSE(run.folder.empty());
        WriteFileBytes(run.folder / "win.play", winPlay);
        WriteFileBytes(run.folder / "idle.play", "wait 5\n");
        fs::create_directory(run.folder / "shots");
        if (row.user == User::kNobody)
            for (const fs::path& path : {run.folder, run.folder / "shots"})
                GiveToNobody(path);
        row.before(run.folder);
        ASSERT_TRUE(run.first.Start(
            PlayerArguments(run.folder, run.folder / "win.play", "prefs", row.user, row.environment), false));
    }
    for (size_t i = 0; i < rows.size(); ++i)
    {
        RowRun& run = *runs[i];
        ASSERT_TRUE(run.first.WaitForLine("\nProfile loaded: Pat\n")) << rows[i].what << "\n" << run.first.Output();
        // Stopped, the first player holds its lock and writes nothing while
        // the second one starts, however long that takes.
        ASSERT_EQ(0, kill(run.first.Pid(), SIGSTOP));
        rows[i].during(run.folder);
        run.before = ReadFileBytes(run.folder / "prefs");
        run.second.reset(new PlayerChild);
        ASSERT_TRUE(run.second->Start(PlayerArguments(run.folder, run.folder / "idle.play", rows[i].secondPrefs,
                                                      rows[i].user, rows[i].environment),
                                      false));
    }
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(rows[i].what);
        RowRun& run = *runs[i];
        const int secondStatus = run.second->Wait();
        const std::string second = run.second->Output();
        EXPECT_EQ(run.before, ReadFileBytes(run.folder / "prefs")) << "the second player wrote to the file";
        ASSERT_EQ(0, kill(run.first.Pid(), SIGCONT));
        EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 1) << second;
        EXPECT_EQ(1u, CountOccurrences(second, HeldLine(run.folder / rows[i].secondPrefs))) << second;
        EXPECT_EQ(std::string::npos, second.find("-> applicationDidBecomeActive()")) << "no frame ran\n" << second;
        EXPECT_EQ(std::string::npos, second.find("Profile")) << "no profile was read\n" << second;
    }
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(rows[i].what);
        RowRun& run = *runs[i];
        std::string output;
        const std::string bonus = WaitForTheWin(run.first, output);
        ASSERT_FALSE(bonus.empty()) << output;
        EXPECT_EQ(bonus, PatBonusStored(run.folder / "prefs")) << "the file holds the win";
        EXPECT_EQ(bonus, PatBonusStored(run.folder / rows[i].secondPrefs)) << "by either name";
        run.second.reset(new PlayerChild);
        ASSERT_TRUE(run.second->Start(
            PlayerArguments(run.folder, run.folder / "idle.play", "prefs", rows[i].user, rows[i].environment), false));
    }
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(rows[i].what);
        RowRun& run = *runs[i];
        const int thirdStatus = run.second->Wait();
        const std::string third = run.second->Output();
        EXPECT_TRUE(WIFEXITED(thirdStatus) && WEXITSTATUS(thirdStatus) == 0) << third;
        EXPECT_EQ(std::string::npos, third.find("Another Nivex player")) << third;
        EXPECT_NE(std::string::npos, third.find("\nProfile loaded: Pat\n")) << third;
        fs::remove_all(run.folder);
    }
}

// A player of the folder's play on its preferences, run to its end under
// the wrapper's command (strace, prlimit): its wait status and output.
int RunPlayerUnder(const std::vector<std::string>& wrapper, const fs::path& folder, const fs::path& play,
                   std::string& output)
{
    std::vector<std::string> arguments = wrapper;
    const std::vector<std::string> player = PlayerArguments(folder, play);
    arguments.insert(arguments.end(), player.begin(), player.end());
    setenv("ALSOFT_DRIVERS", "null", 1);
    PlayerChild child;
    if (!child.Start(arguments, false))
        return -1;
    const int status = child.Wait();
    output = child.Output();
    return status;
}

// Whether the players can run as nobody here: only root can start them
// so, and nobody must reach the player and its data.
bool NobodyCanRunThePlayer()
{
    std::string probeOutput;
    return geteuid() == 0 &&
           RunShellCommand("/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups -- /bin/sh -c 'test -x \"" NIVEX_PLAYER_PATH
                           "\" && test -r \"" NIVEX_GAME_DATA_FOLDER "/mainData\"'",
                           probeOutput) == 0;
}

// A player that can have no lock on the file is refused at once, as a
// second player is, and leaves the file as it was.
void CheckRefusedWithoutALock(const fs::path& folder, User user, const std::string& reason)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    WriteFileBytes(folder / "idle.play", "wait 5\n");
    PlayerChild player;
    ASSERT_TRUE(player.Start(PlayerArguments(folder, folder / "idle.play", "prefs", user), false));
    const int status = player.Wait();
    const std::string output = player.Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_EQ(1u, CountOccurrences(output, CannotLockLine(folder / "prefs", reason))) << output;
    EXPECT_EQ(std::string::npos, output.find("-> applicationDidBecomeActive()")) << "no frame ran\n" << output;
}

void Tidy(const fs::path& folder)
{
    // A user tidying the folder deletes whatever is not the preferences.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "prefs" && entry.path().filename() != "shots" &&
            entry.path().extension() != ".play")
            fs::remove_all(entry.path());
}

const std::function<void(const fs::path&)> kNothing = [](const fs::path&) {};

TEST(SharedPrefsFileTest, ASecondPlayerStopsBeforeItsFirstFrameWhateverIsDoneToTheFolder)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    CheckFirstPlayerKeepsItsWin({
        {"a second player on the same name", User::kSame, kNothing, kNothing, "prefs"},
        {"every file beside the preferences deleted, a lock file among them", User::kSame,
         [](const fs::path& folder) { WriteFileBytes(folder / "prefs.lock", ""); }, Tidy, "prefs"},
        {"a folder where a lock file would go", User::kSame,
         [](const fs::path& folder) { fs::create_directory(folder / "prefs.lock"); }, kNothing, "prefs"},
        {"two hard-linked names", User::kSame, kNothing,
         [](const fs::path& folder) { fs::create_hard_link(folder / "prefs", folder / "other-name"); },
         "other-name"},
    });
}

// Something that is no file at the preferences' name (a folder, a pipe,
// a link to a device) is refused at once by what it is, never opened for a
// read that would wait or never end, and is left as it was.
TEST(SharedPrefsFileTest, SomethingNotAFileAtTheNameIsRefusedByWhatItIs)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    struct Row
    {
        const char* what;
        std::function<bool(const fs::path& prefs)> make;
        const char* kind;
    };
    const Row rows[] = {
        {"a folder", [](const fs::path& prefs) { return fs::create_directory(prefs); }, "a folder"},
        {"a named pipe", [](const fs::path& prefs) { return mkfifo(prefs.c_str(), 0600) == 0; }, "a named pipe"},
        {"a link to /dev/zero", [](const fs::path& prefs) { return symlink("/dev/zero", prefs.c_str()) == 0; },
         "a device"},
    };
    setenv("ALSOFT_DRIVERS", "null", 1);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const fs::path folder = fs::absolute(MakeScratchFolder("not-a-file-prefs"));
        ASSERT_FALSE(folder.empty());
        const fs::path prefs = folder / "prefs";
        ASSERT_TRUE(row.make(prefs));
        WriteFileBytes(folder / "idle.play", "wait 5\n");
        PlayerChild player;
        ASSERT_TRUE(player.Start(PlayerArguments(folder, folder / "idle.play"), false));
        const int status = player.Wait();
        const std::string output = player.Output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
        EXPECT_EQ(1u, CountOccurrences(output, "The preferences file '" + prefs.string() + "' is " + row.kind +
                                                   ", not a file: move it away, or give this player a file of "
                                                   "its own with --prefs FILE.\n"))
            << output;
        EXPECT_EQ(std::string::npos, output.find("-> applicationDidBecomeActive()")) << "no frame ran\n" << output;
        struct stat info;
        ASSERT_EQ(0, lstat(prefs.c_str(), &info));
        EXPECT_EQ(std::string(row.what) == "a link to /dev/zero", S_ISLNK(info.st_mode));
        if (S_ISDIR(info.st_mode))
            EXPECT_TRUE(fs::is_empty(prefs));
        fs::remove_all(folder);
    }
}

// Another user's files: the players run as nobody, among files of this one.
TEST(SharedPrefsFileTest, AnotherUsersFilesLoseNoWin)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    if (geteuid() != 0)
        GTEST_SKIP() << "skipped: only root can run the players as nobody beside files of its own";
    if (!NobodyCanRunThePlayer())
        GTEST_SKIP() << "skipped: nobody cannot run the player or read its data here";

    CheckFirstPlayerKeepsItsWin({
        {"a lock file of another user beside the preferences", User::kNobody,
         [](const fs::path& folder) {
             WriteFileBytes(folder / "prefs.lock", "");
             chmod((folder / "prefs.lock").c_str(), 0600);
         },
         kNothing, "prefs"},
    });

    const fs::path folder(MakeScratchFolder("shared-prefs"));
    ASSERT_FALSE(folder.empty());
    GiveToNobody(folder);
    const std::string stored = "another user's preferences";
    WriteFileBytes(folder / "prefs", stored);
    chmod((folder / "prefs").c_str(), 0600);
    CheckRefusedWithoutALock(folder, User::kNobody, "Permission denied");
    EXPECT_EQ(stored, ReadFileBytes(folder / "prefs")) << "left as it was, not moved aside as damaged";
    EXPECT_FALSE(fs::exists(folder / "prefs.corrupt"));
    fs::remove_all(folder);
}
// Network homes: an NFS client refuses an exclusive flock through a
// descriptor open for reading only, and some file systems have no flock at
// all. On each, as on a local disk, the first player's win is saved, a
// second player on the file is refused, and a third finds the win.
TEST(SharedPrefsFileTest, NetworkHomesKeepOnePlayerPerFileAndEveryWin)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    CheckFirstPlayerKeepsItsWin({
        {"an NFS home", User::kSame, kNothing, kNothing, "prefs", ShimmedEnvironment({"NIVEX_SHIM_FLOCK=nfs"})},
        {"a home without flock, locked by fcntl", User::kSame, kNothing, kNothing, "prefs",
         ShimmedEnvironment({"NIVEX_SHIM_FLOCK=missing"})},
    });
}

// Pat's file as a won game leaves it, made once for the rows that need one.
const std::string& WonPrefs()
{
    static const std::string bytes = [] {
        const fs::path folder(MakeScratchFolder("won-prefs"));
        WriteFileBytes(folder / "win.play", OneWinPlay());
        fs::create_directory(folder / "shots");
        std::string output;
        const int status = RunPlayer(folder, folder / "win.play", output);
        const std::string won = status == 0 ? ReadFileBytes(folder / "prefs") : std::string();
        fs::remove_all(folder);
        return won;
    }();
    return bytes;
}

// A file that no save of this player can replace is refused at the start
// with its true reason and its remedy, and left byte for byte: immutable,
// or read-only on a file system that locks only files open for writing.
// Read-only on a local disk it is locked, and the saves replace it.
TEST(SharedPrefsFileTest, AFileNoSaveCanReplaceIsRefusedWithItsTrueReason)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    ASSERT_FALSE(WonPrefs().empty()) << "no won game to start from";
    // Root may write a read-only file: the player runs as nobody then.
    const User reader = geteuid() == 0 ? User::kNobody : User::kSame;
    struct Row
    {
        const char* what;
        // Done to the file (and the folder) before the player starts;
        // false when this machine cannot.
        std::function<bool(const fs::path& folder, const fs::path& prefs)> make;
        User user;
        std::vector<std::string> environment;
        // The refusal after "The preferences file 'FILE' "; none when the
        // player plays.
        std::string refusal;
    };
    const auto readOnly = [reader](const fs::path& folder, const fs::path& prefs) {
        if (reader == User::kNobody)
        {
            if (!NobodyCanRunThePlayer())
                return false;
            for (const fs::path& path : {folder, folder / "shots", prefs})
                if (chown(path.c_str(), 65534, 65534) != 0)
                    return false;
        }
        return chmod(prefs.c_str(), 0400) == 0;
    };
    const Row rows[] = {
        {"marked immutable",
         [](const fs::path&, const fs::path& prefs) {
             std::string output;
             return RunShellCommand("chattr +i '" + prefs.string() + "'", output) == 0;
         },
         User::kSame, {}, "is marked immutable (chattr +i), so no save can replace it: remove the mark with 'chattr -i "},
        {"read-only on an NFS home", readOnly, reader, ShimmedEnvironment({"NIVEX_SHIM_FLOCK=nfs"}),
         "is read-only for this user, on a file system that locks only files open for writing, so it cannot be "
         "locked: make it writable with 'chmod u+w "},
        {"read-only on a local disk", readOnly, reader, {}, ""},
    };
    setenv("ALSOFT_DRIVERS", "null", 1);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const fs::path folder = fs::absolute(MakeScratchFolder("unwritable-prefs"));
        ASSERT_FALSE(folder.empty());
        const fs::path prefs = folder / "prefs";
        WriteFileBytes(prefs, WonPrefs());
        WriteFileBytes(folder / "idle.play", "wait 5\n");
        fs::create_directory(folder / "shots");
        if (!row.make(folder, prefs))
        {
            std::string output;
            RunShellCommand("chattr -i '" + prefs.string() + "'", output);
            fs::remove_all(folder);
            std::cout << "skipped '" << row.what << "': this machine cannot make such a file\n";
            continue;
        }
        PlayerChild player;
        ASSERT_TRUE(player.Start(PlayerArguments(folder, folder / "idle.play", "prefs", row.user, row.environment),
                                 false));
        const int status = player.Wait();
        const std::string output = player.Output();
        std::string chattrOutput;
        RunShellCommand("chattr -i '" + prefs.string() + "'", chattrOutput);
        if (row.refusal.empty())
        {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
            EXPECT_NE(std::string::npos, output.find("\nProfile loaded: Pat\n")) << output;
            EXPECT_EQ(PatBonusOf(WonPrefs()), PatBonusStored(prefs));
        }
        else
        {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
            EXPECT_EQ(1u, CountOccurrences(output, "The preferences file '" + prefs.string() + "' " + row.refusal +
                                                       prefs.string() + "', or give this player a file of its own "
                                                                        "with --prefs FILE.\n"))
                << output;
            EXPECT_EQ(std::string::npos, output.find("another player could save over")) << output;
            EXPECT_EQ(std::string::npos, output.find("-> applicationDidBecomeActive()")) << "no frame ran\n" << output;
            EXPECT_TRUE(WonPrefs() == ReadFileBytes(prefs)) << "byte for byte as it was";
        }
        EXPECT_FALSE(fs::exists(folder / "prefs.corrupt"));
        EXPECT_TRUE(FindPlayerPrefsTemporaries(prefs.string()).empty());
        fs::remove_all(folder);
    }
}

// A folder that takes no new file makes every save fail: the start is
// refused with the true reason and its remedy, as for a frozen file, both
// with the file there (left byte for byte) and on a first start (no file
// made). Marks, a read-only mount and another user's folder; the rows root
// cannot make here are skipped with a line.
TEST(SharedPrefsFileTest, AFolderWhereNoSaveCanBeMadeIsRefusedWithItsTrueReason)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    ASSERT_FALSE(WonPrefs().empty()) << "no won game to start from";
    struct Row
    {
        std::string what;
        // Done to the preferences' folder, home, before the player starts,
        // and undone after; false when this machine cannot.
        std::function<bool(const fs::path& folder, const fs::path& home)> make;
        std::function<void(const fs::path& home)> undo;
        User user;
        // The refusal after "The preferences file 'FILE' is in the folder 'HOME'".
        std::function<std::string(const fs::path& home)> refusal;
    };
    const auto shell = [](const std::string& command) {
        std::string output;
        return RunShellCommand(command, output) == 0;
    };
    // The folder marked with chattr's letter, named so in the line.
    const auto marked = [shell](char letter, const std::string& name) {
        const std::string flag = std::string(1, letter);
        return Row{"marked " + name,
                   [shell, flag](const fs::path&, const fs::path& home) {
                       return shell("chattr +" + flag + " '" + home.string() + "'");
                   },
                   [shell, flag](const fs::path& home) { shell("chattr -" + flag + " '" + home.string() + "'"); },
                   User::kSame, [name, flag](const fs::path& home) {
                       return "', which is marked " + name + " (chattr +" + flag +
                              "), so no save can be made there: remove the mark with 'chattr -" + flag + " " +
                              home.string() + "'";
                   }};
    };
    const Row rows[] = {
        marked('i', "immutable"),
        marked('a', "append-only"),
        {"a read-only bind mount",
         [shell](const fs::path&, const fs::path& home) {
             const std::string at = "'" + home.string() + "'";
             if (!shell("mount --bind " + at + " " + at))
                 return false;
             if (shell("mount -o remount,bind,ro " + at))
                 return true;
             shell("umount " + at);
             return false;
         },
         [shell](const fs::path& home) { shell("umount '" + home.string() + "'"); }, User::kSame,
         [](const fs::path&) {
             return std::string("', on a file system mounted read-only, so no save can be made there: mount it "
                                "for writing");
         }},
        {"a folder of another user",
         [](const fs::path& folder, const fs::path& home) {
             if (!NobodyCanRunThePlayer())
                 return false;
             // The player runs as nobody; the folder stays root's, and
             // nobody's own file in it.
             for (const fs::path& path : {folder, folder / "shots", home / "prefs"})
                 if (fs::exists(path) && chown(path.c_str(), 65534, 65534) != 0)
                     return false;
             return chmod(home.c_str(), 0755) == 0;
         },
         [](const fs::path&) {}, User::kNobody,
         [](const fs::path& home) {
             return "' of another user (user 0), in which this user may make no file, so no save can be made "
                    "there: make the folder this user's with 'chown 65534 " + home.string() + "'";
         }},
    };
    setenv("ALSOFT_DRIVERS", "null", 1);
    for (const bool firstStart : {false, true})
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what + (firstStart ? ", no file yet" : ", the file there"));
        const fs::path folder = fs::absolute(MakeScratchFolder("unsavable-folder"));
        ASSERT_FALSE(folder.empty());
        const fs::path home = folder / "home";
        const fs::path prefs = home / "prefs";
        fs::create_directory(home);
        if (!firstStart)
            WriteFileBytes(prefs, WonPrefs());
        WriteFileBytes(folder / "idle.play", "wait 5\n");
        fs::create_directory(folder / "shots");
        if (!row.make(folder, home))
        {
            row.undo(home);
            fs::remove_all(folder);
            std::cout << "skipped '" << row.what << "': this machine cannot make such a folder\n";
            continue;
        }
        PlayerChild player;
        ASSERT_TRUE(player.Start(PlayerArguments(folder, folder / "idle.play", "home/prefs", row.user), false));
        const int status = player.Wait();
        const std::string output = player.Output();
        const std::vector<fs::path> left = [&] {
            std::vector<fs::path> names;
            for (const fs::directory_entry& entry : fs::directory_iterator(home))
                names.push_back(entry.path().filename());
            return names;
        }();
        row.undo(home);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
        EXPECT_EQ(1u, CountOccurrences(output, "The preferences file '" + prefs.string() + "' is in the folder '" +
                                                   home.string() + row.refusal(home) +
                                                   ", or give this player a file of its own with --prefs FILE.\n"))
            << output;
        EXPECT_EQ(std::string::npos, output.find("another player could save over")) << output;
        EXPECT_EQ(std::string::npos, output.find("-> applicationDidBecomeActive()")) << "no frame ran\n" << output;
        EXPECT_EQ(firstStart ? std::vector<fs::path>{} : std::vector<fs::path>{"prefs"}, left) << "nothing made";
        if (!firstStart)
            EXPECT_TRUE(WonPrefs() == ReadFileBytes(prefs)) << "byte for byte as it was";
        fs::remove_all(folder);
    }
}

// A run whose every save fails (a disk that fills up, a mount that goes
// away under it: here each exchange of names fails) ends with status 4 and
// one line that says so, never 0, though its play passed; the file keeps
// what it held, the empty preferences of a first start.
TEST(SharedPrefsFileTest, ARunWhoseSavesAllFailedDoesNotEndWithStatusZero)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string winPlay = OneWinPlay();
    ASSERT_FALSE(winPlay.empty()) << "first-watch.play books no win";
    const fs::path folder = fs::absolute(MakeScratchFolder("saves-failed"));
    ASSERT_FALSE(folder.empty());
    const fs::path prefs = folder / "prefs";
    WriteFileBytes(folder / "win.play", winPlay);
    fs::create_directory(folder / "shots");
    std::string output;
    const int status = RunPlayerUnder({"/usr/bin/strace", "-f", "-qq", "--seccomp-bpf", "-o", "/dev/null", "-P",
                                       prefs.string(), "-e", "trace=renameat2", "-e", "inject=renameat2:error=EIO",
                                       "--"},
                                      folder, folder / "win.play", output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << output;
    EXPECT_NE(std::string::npos, output.find("The player preferences cannot be saved to '" + prefs.string() +
                                             "': Input/output error"))
        << output;
    EXPECT_EQ(1u, CountOccurrences(output, "The player preferences of this run are not saved: its last save failed "
                                           "(said above); the player ends with status 4.\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("\nResults: won True ")) << output;
    EXPECT_EQ(SerializePlayerPrefsFile({}), ReadFileBytes(prefs)) << "as the start made it";
    EXPECT_TRUE(FindPlayerPrefsTemporaries(prefs.string()).empty());
    fs::remove_all(folder);
}

// A preferences file larger than any save makes (a good file extended to
// 3 GB, or a sparse one) is refused as damaged without being read: under a
// 4 GB address limit the game plays on empty preferences, and the file is
// left whole as it was.
TEST(SharedPrefsFileTest, AFileTooLargeToBeASaveIsLeftWholeAndUnread)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    NIVEX_SKIP_ADDRESS_LIMITS_UNDER_ADDRESS_SANITIZER();
    ASSERT_FALSE(WonPrefs().empty()) << "no won game to start from";
    const off_t size = off_t(3) << 30;
    for (const bool extended : {true, false})
    {
        SCOPED_TRACE(extended ? "a good file extended" : "a sparse file");
        const fs::path folder = fs::absolute(MakeScratchFolder("huge-prefs"));
        ASSERT_FALSE(folder.empty());
        const fs::path prefs = folder / "prefs";
        WriteFileBytes(prefs, extended ? WonPrefs() : std::string());
        ASSERT_EQ(0, truncate(prefs.c_str(), size));
        struct stat before;
        ASSERT_EQ(0, stat(prefs.c_str(), &before));
        WriteFileBytes(folder / "idle.play", "wait 5\n");
        fs::create_directory(folder / "shots");
        std::string output;
        const int status =
            RunPlayerUnder({"/usr/bin/prlimit", "--as=4294967296", "--"}, folder, folder / "idle.play", output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_EQ(1u, CountOccurrences(output, "The player preferences file '" + prefs.string() +
                                                   "' is damaged (it is 3221225472 bytes, more than a preferences "
                                                   "file can hold (67108864)). It is left as it is, and the "
                                                   "preferences start empty and will not be saved over it: move it "
                                                   "away to start afresh."))
            << output;
        EXPECT_EQ(std::string::npos, output.find("\nProfile loaded: Pat\n")) << output;
        struct stat after;
        ASSERT_EQ(0, stat(prefs.c_str(), &after));
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_size, after.st_size);
        EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
        EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
        EXPECT_FALSE(fs::exists(folder / "prefs.corrupt"));
        fs::remove_all(folder);
    }
}

// A read of the file that fails is no damage: nothing is set aside or
// saved, the line says so once, and the file is left byte for byte. So is
// a read that ends before the file's size, once read again: one that ends
// early only once reads the file. A lock that keeps other descriptors out
// costs no read: the file is read through the lock's own.
TEST(SharedPrefsFileTest, AReadThatFailsCostsNoSave)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    ASSERT_FALSE(WonPrefs().empty()) << "no won game to start from";
    struct Row
    {
        const char* what;
        // What the player runs under.
        std::function<std::vector<std::string>(const fs::path& prefs)> wrapper;
        // Whether the player reads Pat's record.
        bool read;
        // Why it could not, in the line.
        std::string reason;
    };
    const std::string size = std::to_string(WonPrefs().size());
    const auto earlyEnd = [](const char* offset, const char* times) {
        return [=](const fs::path& prefs) {
            std::vector<std::string> wrapper = ShimmedEnvironment(
                {"NIVEX_SHIM_EOF_FILE=" + prefs.string(), std::string("NIVEX_SHIM_EOF_AT=") + offset});
            if (times != nullptr)
                wrapper.push_back(std::string("NIVEX_SHIM_EOF_TIMES=") + times);
            wrapper.insert(wrapper.begin(), "/usr/bin/env");
            return wrapper;
        };
    };
    const Row rows[] = {
        {"one read failing",
         [](const fs::path& prefs) {
             return std::vector<std::string>{"/usr/bin/strace", "-f", "-qq", "--seccomp-bpf", "-o", "/dev/null",
                                             "-P", prefs.string(), "-e", "trace=read,pread64,readv,preadv,preadv2",
                                             "-e", "inject=read,pread64,readv,preadv,preadv2:error=EIO:when=1", "--"};
         },
         false, "Input/output error"},
        {"every read ending at offset 0", earlyEnd("0", nullptr), false, "it ended after 0 of its " + size + " bytes"},
        {"every read ending inside the file", earlyEnd("100", nullptr), false,
         "it ended after 100 of its " + size + " bytes"},
        {"one read ending at offset 0, the next whole", earlyEnd("0", "1"), true, ""},
        {"a lock that keeps other descriptors out (SMB)",
         [](const fs::path&) {
             std::vector<std::string> wrapper = ShimmedEnvironment({"NIVEX_SHIM_SMB=1"});
             wrapper.insert(wrapper.begin(), "/usr/bin/env");
             return wrapper;
         },
         true, ""},
    };
    setenv("ALSOFT_DRIVERS", "null", 1);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const fs::path folder(MakeScratchFolder("unread-prefs"));
        ASSERT_FALSE(folder.empty());
        const fs::path prefs = fs::absolute(folder / "prefs");
        WriteFileBytes(prefs, WonPrefs());
        WriteFileBytes(folder / "idle.play", "wait 5\n");
        fs::create_directory(folder / "shots");
        std::string output;
        const int status = RunPlayerUnder(row.wrapper(prefs), folder, folder / "idle.play", output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        const std::string unread = "The player preferences are not saved in this run: the preferences file '" +
                                   prefs.string() + "' could not be read (" + row.reason + "), and it is left as "
                                                                                           "it is.";
        EXPECT_EQ(row.read ? 0u : 1u, CountOccurrences(output, unread)) << output;
        EXPECT_EQ(row.read, output.find("could not be read") == std::string::npos) << output;
        EXPECT_EQ(row.read, output.find("\nProfile loaded: Pat\n") != std::string::npos) << output;
        EXPECT_EQ(std::string::npos, output.find("damaged")) << output;
        if (row.read)
        {
            EXPECT_EQ(PatBonusOf(WonPrefs()), PatBonusStored(prefs));
        }
        else
        {
            EXPECT_TRUE(WonPrefs() == ReadFileBytes(prefs)) << "byte for byte as it was";
        }
        EXPECT_FALSE(fs::exists(folder / "prefs.corrupt"));
        EXPECT_TRUE(FindPlayerPrefsTemporaries(prefs.string()).empty());
        fs::remove_all(folder);
    }
}

// The file deleted or replaced while the first player runs, or something
// at the name earlier versions gave the save's temporary file: its win is
// saved all the same, in the file when nobody holds the name, beside it (a
// file named in the line, which no start reads) when a second player or
// another program does. That file is kept as it is, a link's target is
// never written, and nothing at the old temporary name is touched. The
// same on network homes whose file system exchanges no names (NFS, SMB),
// where the save checks the file in place and renames over it.
TEST(SharedPrefsFileTest, ADeletedOrReplacedFileLosesNoWinWhereverNamesExchange)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    struct Row
    {
        const char* what;
        std::function<void(const fs::path& folder)> before;
        // Done while the first player is stopped; may start a second one.
        std::function<void(const fs::path& folder, PlayerChild& second)> during;
        // Where the first player's win is found.
        const char* winFile;
        // Of both players.
        std::vector<std::string> environment = {};
    };
    const auto deleteFile = [](const fs::path& folder) { fs::remove(folder / "prefs"); };
    const std::vector<std::string> noExchange =
        ShimmedEnvironment({"NIVEX_SHIM_FLOCK=nfs", "NIVEX_SHIM_NO_EXCHANGE=1"});
    const auto secondPlayer = [](const std::vector<std::string>& environment) {
        return [=](const fs::path& folder, PlayerChild& second) {
            fs::remove(folder / "prefs");
            ASSERT_TRUE(second.Start(PlayerArguments(folder, folder / "hold.play", "prefs", User::kSame, environment),
                                     false));
            ASSERT_TRUE(second.WaitForLine("-> applicationDidBecomeActive()")) << second.Output();
            ASSERT_EQ(0, kill(second.Pid(), SIGSTOP));
        };
    };
    const auto replaceFile = [](const fs::path& folder, PlayerChild&) {
        WriteFileBytes(folder / "another", "another program's");
        fs::rename(folder / "another", folder / "prefs");
    };
    const Row rows[] = {
        {"deleted, nobody on the name", kNothing, [&](const fs::path& folder, PlayerChild&) { deleteFile(folder); },
         "prefs"},
        {"deleted, then a second player on the name", kNothing, secondPlayer({}), "prefs.unsaved-1"},
        {"replaced by another program's file", kNothing, replaceFile, "prefs.unsaved-1"},
        {"the old temporary name a link to a file of the user's",
         [](const fs::path& folder) {
             WriteFileBytes(folder / "precious", "the user's own");
             fs::create_symlink(folder / "precious", folder / "prefs.tmp");
         },
         [](const fs::path&, PlayerChild&) {}, "prefs"},
        {"a folder at the old temporary name",
         [](const fs::path& folder) { fs::create_directory(folder / "prefs.tmp"); },
         [](const fs::path&, PlayerChild&) {}, "prefs"},
        {"no exchange of names, left alone", kNothing, [](const fs::path&, PlayerChild&) {}, "prefs", noExchange},
        {"no exchange of names, deleted", kNothing, [&](const fs::path& folder, PlayerChild&) { deleteFile(folder); },
         "prefs", noExchange},
        {"no exchange of names, deleted, then a second player on the name", kNothing, secondPlayer(noExchange),
         "prefs.unsaved-1", noExchange},
        {"no exchange of names, replaced by another program's file", kNothing, replaceFile, "prefs.unsaved-1",
         noExchange},
    };
    const std::string winPlay = OneWinPlay();
    ASSERT_FALSE(winPlay.empty()) << "first-watch.play books no win";
    setenv("ALSOFT_DRIVERS", "null", 1);
    struct Run
    {
        fs::path folder;
        PlayerChild first;
        PlayerChild second;
        std::string secondsFile;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const Row& row : rows)
    {
        runs.emplace_back(new Run);
        Run& run = *runs.back();
        run.folder = fs::absolute(MakeScratchFolder("displaced-prefs"));
        WriteFileBytes(run.folder / "win.play", winPlay);
        WriteFileBytes(run.folder / "hold.play", "wait 100000\n");
        fs::create_directory(run.folder / "shots");
        row.before(run.folder);
        ASSERT_TRUE(run.first.Start(
            PlayerArguments(run.folder, run.folder / "win.play", "prefs", User::kSame, row.environment), false));
    }
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(rows[i].what);
        Run& run = *runs[i];
        ASSERT_TRUE(run.first.WaitForLine("\nProfile loaded: Pat\n")) << run.first.Output();
        ASSERT_EQ(0, kill(run.first.Pid(), SIGSTOP));
        rows[i].during(run.folder, run.second);
        if (fs::exists(run.folder / "prefs"))
            run.secondsFile = ReadFileBytes(run.folder / "prefs");
        ASSERT_EQ(0, kill(run.first.Pid(), SIGCONT));
    }
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(rows[i].what);
        Run& run = *runs[i];
        std::string output;
        const std::string bonus = WaitForTheWin(run.first, output);
        ASSERT_FALSE(bonus.empty()) << output;
        EXPECT_EQ(bonus, PatBonusStored(run.folder / rows[i].winFile)) << "the win is saved";
        const bool beside = std::string(rows[i].winFile) != "prefs";
        const std::string besideLine = "This run's preferences are saved to '" +
                                       (run.folder / "prefs.unsaved-1").string() + "' instead, which no start reads";
        EXPECT_EQ(beside ? 1u : 0u, CountOccurrences(output, besideLine)) << output;
        if (beside)
        {
            EXPECT_TRUE(run.secondsFile == ReadFileBytes(run.folder / "prefs")) << "the second player's file is kept";
        }
        if (fs::exists(run.folder / "precious"))
        {
            EXPECT_EQ("the user's own", ReadFileBytes(run.folder / "precious"));
            EXPECT_TRUE(fs::is_symlink(run.folder / "prefs.tmp"));
        }
        EXPECT_EQ(std::string(rows[i].what).find("folder") != std::string::npos,
                  fs::is_directory(run.folder / "prefs.tmp"));
        // The second player, stopped, may be inside a save of its own: its
        // temporary is still locked by it, and no leftover.
        for (const std::string& left : FindPlayerPrefsTemporaries((run.folder / "prefs").string()))
            if (!HeldByALivePlayer(left))
                ADD_FAILURE() << "a temporary is left: " << left << " holding '" << ReadFileBytes(left) << "'\n"
                              << output;
        EXPECT_FALSE(fs::exists(run.folder / "prefs.corrupt"));
    }
    for (std::unique_ptr<Run>& run : runs)
    {
        const fs::path folder = run->folder;
        run.reset();
        fs::remove_all(folder);
    }
}
// The save's temporary file whose exchange the stopped player was about to
// make or has made: the name in the shim's last line.
std::string StoppedTemporary(const std::string& output, const std::string& moment)
{
    const std::string mark = "shim: stopped " + moment + " the exchange of '";
    const size_t at = output.rfind(mark);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + mark.size();
    return output.substr(start, output.find('\'', start) - start);
}

// Waits until the player stops itself at an exchange of names: the shim's
// line, then the stop.
void WaitForTheStopAtTheExchange(PlayerChild& player, const std::string& moment)
{
    ASSERT_TRUE(player.WaitForLine("shim: stopped " + moment + " the exchange of '")) << player.Output();
    int status = 0;
    ASSERT_EQ(player.Pid(), waitpid(player.Pid(), &status, WUNTRACED));
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
}

// Where a player says its wins went: the file named in its line, or the
// preferences file when it names none.
fs::path WinFileOf(const std::string& output, const fs::path& folder)
{
    std::smatch beside;
    if (std::regex_search(output, beside, std::regex("This run's preferences are saved to '([^']+)' instead")))
        return beside[1].str();
    return folder / "prefs";
}

// At a save's exchange of names, another program puts something at the
// save's temporary name, or a second player on the name (which it made
// again after it was deleted) exchanges too: every win is in the file its
// player names, none is told saved while its win is elsewhere, and one
// line says what happened.
TEST(SharedPrefsFileTest, SomethingAtTheTemporaryOrASecondSaveAtTheExchangeLosesNoWin)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string winPlay = OneWinPlay();
    ASSERT_FALSE(winPlay.empty()) << "first-watch.play books no win";
    setenv("ALSOFT_DRIVERS", "null", 1);
    struct Row
    {
        const char* what;
        // Made at the temporary's name, its file gone; none for the row of
        // two players.
        std::function<void(const fs::path& at)> make;
    };
    const Row rows[] = {
        {"a folder at the temporary's name", [](const fs::path& at) { ASSERT_TRUE(fs::create_directory(at)); }},
        {"a fifo at the temporary's name", [](const fs::path& at) { ASSERT_EQ(0, mkfifo(at.c_str(), 0600)); }},
        {"two players on one name, each exchanging before either looks", nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const fs::path folder = fs::absolute(MakeScratchFolder("exchanged-prefs"));
        ASSERT_FALSE(folder.empty());
        WriteFileBytes(folder / "win.play", winPlay);
        fs::create_directory(folder / "shots");
        const fs::path gate = folder / "gate";
        const std::vector<std::string> environment = ShimmedEnvironment({"NIVEX_SHIM_EXCHANGE_GATE=" + gate.string()});
        std::vector<std::unique_ptr<PlayerChild>> players;
        const auto startPlayer = [&] {
            players.emplace_back(new PlayerChild);
            PlayerChild& player = *players.back();
            ASSERT_TRUE(player.Start(
                PlayerArguments(folder, folder / "win.play", "prefs", User::kSame, environment), false));
            ASSERT_TRUE(player.WaitForLine("\nProfile loaded: Pat\n")) << player.Output();
            ASSERT_EQ(0, kill(player.Pid(), SIGSTOP));
        };
        ASSERT_NO_FATAL_FAILURE(startPlayer());
        std::string inPlace;
        if (row.make)
        {
            // Stopped at its next save, just before the exchange.
            WriteFileBytes(gate, "before");
            ASSERT_EQ(0, kill(players[0]->Pid(), SIGCONT));
            ASSERT_NO_FATAL_FAILURE(WaitForTheStopAtTheExchange(*players[0], "before"));
            fs::remove(gate);
            const fs::path temporary = StoppedTemporary(players[0]->Output(), "before");
            ASSERT_FALSE(temporary.empty());
            ASSERT_TRUE(fs::remove(temporary));
            ASSERT_NO_FATAL_FAILURE(row.make(temporary));
            inPlace = ReadFileBytes(folder / "prefs");
            ASSERT_EQ(0, kill(players[0]->Pid(), SIGCONT));
        }
        else
        {
            // The file deleted under the first player, the second makes it
            // again; each stops just after its exchange, the first first.
            fs::remove(folder / "prefs");
            ASSERT_NO_FATAL_FAILURE(startPlayer());
            WriteFileBytes(gate, "after");
            for (std::unique_ptr<PlayerChild>& player : players)
            {
                ASSERT_EQ(0, kill(player->Pid(), SIGCONT));
                ASSERT_NO_FATAL_FAILURE(WaitForTheStopAtTheExchange(*player, "after"));
            }
            fs::remove(gate);
            for (std::unique_ptr<PlayerChild>& player : players)
                ASSERT_EQ(0, kill(player->Pid(), SIGCONT));
        }

        std::vector<fs::path> winFiles;
        for (std::unique_ptr<PlayerChild>& player : players)
        {
            std::string output;
            const std::string bonus = WaitForTheWin(*player, output);
            ASSERT_FALSE(bonus.empty()) << output;
            winFiles.push_back(WinFileOf(output, folder));
            EXPECT_EQ(bonus, PatBonusStored(winFiles.back())) << "the win is where the player says\n" << output;
            EXPECT_LE(CountOccurrences(output, "instead, which no start reads"), 1u) << output;
            if (row.make)
            {
                const std::string line = "The player preferences file '" + (folder / "prefs").string() +
                                         "' could not be replaced: another program put something else at the name "
                                         "of this save's temporary file '" +
                                         StoppedTemporary(output, "before") + "', and the file is kept as it is. "
                                         "This run's preferences are saved to '" +
                                         (folder / "prefs.unsaved-1").string() + "' instead";
                EXPECT_EQ(1u, CountOccurrences(output, line)) << output;
                EXPECT_TRUE(inPlace == ReadFileBytes(folder / "prefs")) << "the file in place is kept";
                EXPECT_TRUE(fs::exists(fs::symlink_status(StoppedTemporary(output, "before"))))
                    << "what another put at the name is left there";
            }
        }
        // Only one player can hold the file itself.
        if (winFiles.size() == 2)
            EXPECT_NE(winFiles[0], winFiles[1]);
        fs::remove_all(folder);
    }
}
} // namespace
