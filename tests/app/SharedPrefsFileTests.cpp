// Two players on one preferences file: each keeps the whole file in memory
// and writes it whole, so the second would save over the first's win. The
// second stops before its first frame, having read and written nothing,
// whatever was done to the folder meanwhile; once the first has ended, a
// third starts as usual and finds the win. A player that cannot lock the
// file at all is refused the same way.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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

TEST(SharedPrefsFileTest, APreferencesPathThatIsAFolderIsRefused)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("shared-prefs"));
    ASSERT_FALSE(folder.empty());
    fs::create_directory(folder / "prefs");
    CheckRefusedWithoutALock(folder, User::kSame, "it is a folder");
    EXPECT_TRUE(fs::is_empty(folder / "prefs"));
    fs::remove_all(folder);
}

// Another user's files: the players run as nobody, among files of this one.
TEST(SharedPrefsFileTest, AnotherUsersFilesLoseNoWin)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    if (geteuid() != 0)
        GTEST_SKIP() << "skipped: only root can run the players as nobody beside files of its own";
    const std::string probe = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups -- /bin/sh -c "
                              "'test -x \"" NIVEX_PLAYER_PATH "\" && test -r \"" NIVEX_GAME_DATA_FOLDER
                              "/mainData\"'";
    std::string probeOutput;
    if (RunShellCommand(probe, probeOutput) != 0)
        GTEST_SKIP() << "skipped: nobody cannot run the player or read its data here\n" << probeOutput;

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

// A read of the file that fails is no damage: nothing is set aside or
// saved, the line says so once, and the file is left byte for byte. A lock
// that keeps other descriptors out costs no read: the file is read through
// the lock's own.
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
    };
    const Row rows[] = {
        {"one read failing",
         [](const fs::path& prefs) {
             return std::vector<std::string>{"/usr/bin/strace", "-f", "-qq", "--seccomp-bpf", "-o", "/dev/null",
                                             "-P", prefs.string(), "-e", "trace=read,pread64,readv,preadv,preadv2",
                                             "-e", "inject=read,pread64,readv,preadv,preadv2:error=EIO:when=1", "--"};
         },
         false},
        {"a lock that keeps other descriptors out (SMB)",
         [](const fs::path&) {
             std::vector<std::string> wrapper = ShimmedEnvironment({"NIVEX_SHIM_SMB=1"});
             wrapper.insert(wrapper.begin(), "/usr/bin/env");
             return wrapper;
         },
         true},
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
        std::vector<std::string> arguments = row.wrapper(prefs);
        const std::vector<std::string> player = PlayerArguments(folder, folder / "idle.play");
        arguments.insert(arguments.end(), player.begin(), player.end());
        PlayerChild child;
        ASSERT_TRUE(child.Start(arguments, false));
        const int status = child.Wait();
        const std::string output = child.Output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        const std::string unread = "The player preferences are not saved in this run: the preferences file '" +
                                   prefs.string() + "' could not be read (Input/output error), and it is left as "
                                                    "it is.";
        EXPECT_EQ(row.read ? 0u : 1u, CountOccurrences(output, unread)) << output;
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
        for (const char* left : {"prefs.corrupt", "prefs.tmp"})
            EXPECT_FALSE(fs::exists(folder / left)) << left;
        fs::remove_all(folder);
    }
}

// The file deleted, or a link put at the save's temporary name, while the
// first player runs: its win is saved all the same, in the file when nobody
// holds the name, beside it (a file named in the line, which no start
// reads) when a second player does. That player's file is kept as it is,
// and a link's target is never written.
TEST(SharedPrefsFileTest, ADeletedFileOrALinkedTemporaryLosesNoWin)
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
    };
    const auto deleteFile = [](const fs::path& folder) { fs::remove(folder / "prefs"); };
    const Row rows[] = {
        {"deleted, nobody on the name", kNothing, [&](const fs::path& folder, PlayerChild&) { deleteFile(folder); },
         "prefs"},
        {"deleted, then a second player on the name", kNothing,
         [&](const fs::path& folder, PlayerChild& second) {
             deleteFile(folder);
             ASSERT_TRUE(second.Start(PlayerArguments(folder, folder / "hold.play"), false));
             ASSERT_TRUE(second.WaitForLine("-> applicationDidBecomeActive()")) << second.Output();
             ASSERT_EQ(0, kill(second.Pid(), SIGSTOP));
         },
         "prefs.unsaved-1"},
        {"the temporary name a link to a file of the user's",
         [](const fs::path& folder) {
             WriteFileBytes(folder / "precious", "the user's own");
             fs::create_symlink(folder / "precious", folder / "prefs.tmp");
         },
         [](const fs::path&, PlayerChild&) {}, "prefs"},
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
        ASSERT_TRUE(run.first.Start(PlayerArguments(run.folder, run.folder / "win.play"), false));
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
        }
        EXPECT_FALSE(fs::exists(run.folder / "prefs.tmp"));
        EXPECT_FALSE(fs::exists(run.folder / "prefs.corrupt"));
    }
    for (std::unique_ptr<Run>& run : runs)
    {
        const fs::path folder = run->folder;
        run.reset();
        fs::remove_all(folder);
    }
}
} // namespace
