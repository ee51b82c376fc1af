// A player killed (SIGKILL) loses no save it reported as finished and never
// leaves a damaged preferences file: killed between saves, the restart finds
// the last one; killed during a save, the file still holds the save before.
//
// The kills during a save come from an inotify watch on the preferences
// folder, at the creation of the save's temporary file ("prefs.nivex-tmp-XXXXXX")
// or once it is written. So that the watch is never too late, whatever the
// machine's load, the player runs traced and stops at each of its main
// thread's renames until the watch has seen that save's write; at that stop
// the finished temporary file is read as the save about to land.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "GamePlayRun.h"
#include "PlayerChild.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "Platform/Prefs/PrefsFileLock.h"
#include "Support/TestWorkingDirectory.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
typedef std::map<std::string, std::string> PrefsEntries;

// The file's entries by key; false when it does not parse.
bool ParsePrefs(const std::string& data, PrefsEntries& entries, std::string& reason)
{
    std::vector<PlayerPrefsFileEntry> parsed;
    entries.clear();
    if (!ParsePlayerPrefsFile(data, parsed, reason))
        return false;
    for (const PlayerPrefsFileEntry& entry : parsed)
        entries[entry.key] = entry.text;
    return true;
}

std::vector<std::string> PlayerArguments(const fs::path& folder, const fs::path& play, const fs::path& prefs)
{
    // The plays hold until they are killed; a run the test fails to kill
    // ends after 3000 frames all the same.
    return {NIVEX_PLAYER_PATH, "--headless", "--size", "480x320", "--frame-time", "0.0333333", "--frames", "3000",
            "--seed", "1", "--prefs", prefs.string(), "--shots", (folder / "shots").string(), "--play", play.string(),
            NIVEX_GAME_DATA_FOLDER};
}

bool KilledBySigkill(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A restart on the same file reaches its play's end, status 0, with no
// error but the ones named.
GamePlayRun Restart(const fs::path& folder, const fs::path& prefs, const std::string& play)
{
    const fs::path file = folder / "restart.play";
    WriteFileBytes(file, play);
    return RunGamePlay(file.string(), folder / "restart-shots", "0.0333333", "--prefs \"" + prefs.string() + "\"");
}

// The play that makes a profile Ann after the first start's Guest, then
// holds until it is killed.
const char kCreateAnnPlay[] =
    "wait 1\n"
    "wait-log /^Default profile Guest created \\(the first named profile replaces it\\)$/\n"
    "wait 30\n"
    "invoke Game#PersistentGameState.CreateProfile \"Ann\"\n"
    "wait-log /^Profile created: Ann$/\n"
    "wait 100000\n";

// A first launch as a player makes it: the language, the story's three
// pictures, then Ann typed on the profile screen; it holds until it is
// killed.
const char kFirstLaunchAnnPlay[] = "wait-drawn \"English\"\n"
                                   "tap-text \"English\"\n"
                                   "wait-log /^Story stage 3$/ max 40\n"
                                   "wait 40\n"
                                   "tap 240,160\n"
                                   "wait-log /^Story stage 4$/ max 40\n"
                                   "wait 55\n"
                                   "tap 240,160\n"
                                   "wait-log /^Story stage 5$/ max 40\n"
                                   "wait 55\n"
                                   "tap 240,160\n"
                                   "wait-drawn \"Type your name:\"\n"
                                   // The name field opens the keyboard.
                                   "tap 240,97\n"
                                   "wait 2\n"
                                   "type \"Ann\"\n"
                                   "keyboard-done\n"
                                   "wait 2\n"
                                   "tap-text \"OK\"\n"
                                   "wait-drawn \"Share your scores? Turn on the switch beside Social.\"\n"
                                   "tap-text \"OK\"\n"
                                   "wait-log /^Profile created: Ann$/\n"
                                   "wait 100000\n";

// The lines of one of tests/game/plays, without their ends.
std::vector<std::string> PlayLines(const char* name)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(fs::path(NIVEX_GAME_PLAYS) / name));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The first line at or after `from` (before `to`) that contains `part`;
// `to` when none does.
size_t FindLine(const std::vector<std::string>& lines, const std::string& part, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos)
            return i;
    return to;
}

std::string JoinLines(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to && i < lines.size(); ++i)
        text += lines[i] + "\n";
    return text;
}

const char kHold[] = "wait 100000\n";

// The won run of results.play played by Pat, the presets' current profile:
// its start up to Pat, the menu, then the second (won) run up to its
// results line.
std::string PatsWonRunPlay()
{
    const std::vector<std::string> lines = PlayLines("results.play");
    const size_t end = lines.size();
    const size_t pat = FindLine(lines, "Profile loaded: Pat", 0, end);
    const size_t menu = FindLine(lines, "load-level ${scenes.menu}", pat, end);
    const size_t mainMenu = FindLine(lines, "Screen MainMenuScreen", menu, end);
    const size_t won = FindLine(lines, "Results: won True", mainMenu, end);
    size_t lostRunEnd = mainMenu;
    for (size_t i = mainMenu + 1; i < won; i = FindLine(lines, "Screen MainMenuScreen", i + 1, won))
        lostRunEnd = i;
    if (won == end)
        return std::string();
    return JoinLines(lines, 0, pat + 1) + JoinLines(lines, menu, mainMenu + 1) + JoinLines(lines, lostRunEnd + 1, won + 1) +
           kHold;
}

// tutorial.play for a profile Bob up to its last tap (Guest, the default
// profile, is made anew at each start).
std::string BobsTutorialPlay()
{
    const std::vector<std::string> lines = PlayLines("tutorial.play");
    const size_t end = lines.size();
    const size_t first = FindLine(lines, "wait 1", 0, end);
    const size_t left = FindLine(lines, "${tutorialLog.switchedOff}", first, end);
    if (first == end || left == end)
        return std::string();
    return JoinLines(lines, 0, first + 1) + "invoke Game#PersistentGameState.CreateProfile \"Bob\"\n" +
           "wait-log /^Profile created: Bob$/\n" + JoinLines(lines, first + 1, left) + kHold;
}

struct BetweenSavesCase
{
    const char* name;
    std::function<std::string()> play;
    // The player is killed once it has printed these lines, in this order.
    std::vector<std::string> killAfter;
    // Entries the file must then hold, from what the player printed.
    std::function<PrefsEntries(const std::string& output)> expected;
    // The restart's play, and a text its output must not hold.
    const char* restartPlay;
    const char* restartNever;
};

void PrintTo(const BetweenSavesCase& row, std::ostream* out)
{
    *out << row.name;
}

std::function<std::string()> Play(const char* text)
{
    return [text] { return std::string(text); };
}

std::function<PrefsEntries(const std::string&)> Entries(const PrefsEntries& entries)
{
    return [entries](const std::string&) { return entries; };
}

class PrefsKilledBetweenSavesTest : public ::testing::TestWithParam<BetweenSavesCase>
{
};

TEST_P(PrefsKilledBetweenSavesTest, TheRestartFindsTheLastFinishedSave)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const BetweenSavesCase& row = GetParam();
    const fs::path folder(MakeScratchFolder(std::string("killed-between-") + row.name));
    const fs::path prefs = folder / "prefs";
    const std::string play = row.play();
    ASSERT_FALSE(play.empty()) << "the play could not be made from its play file";
    WriteFileBytes(folder / "hold.play", play);

    PlayerChild player;
    ASSERT_TRUE(player.Start(PlayerArguments(folder, folder / "hold.play", prefs), false));
    ASSERT_TRUE(player.WaitForLines(row.killAfter)) << player.Output();
    player.Kill();
    const int status = player.Wait();
    ASSERT_TRUE(KilledBySigkill(status)) << "status " << status << "\n" << player.Output();

    PrefsEntries entries;
    std::string reason;
    ASSERT_TRUE(ParsePrefs(ReadFileBytes(prefs), entries, reason)) << reason;
    for (const auto& [key, value] : row.expected(player.Output()))
    {
        ASSERT_EQ(entries.count(key), 1u) << key;
        EXPECT_EQ(entries[key], value) << key;
    }

    const GamePlayRun restart = Restart(folder, prefs, row.restartPlay);
    EXPECT_TRUE(restart.passed) << restart.output;
    if (row.restartNever != nullptr)
    {
        EXPECT_EQ(restart.output.find(row.restartNever), std::string::npos) << restart.output;
    }
}

// The bonus points of the won run's results line.
PrefsEntries PatsWonRunEntries(const std::string& output)
{
    std::smatch found;
    const std::regex line("Results: won True .* bonus (\\d+) stages");
    PrefsEntries entries = {{"Pat|Progress|0|f0|completedStages", "1\t0\t0"}};
    entries["Pat|Progress|0|f0|bonusPoints"] =
        std::regex_search(output, found, line) ? found[1].str() : "(no results line)";
    return entries;
}

const char kPresetsToRich[] = "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
                              "invoke Game#PersistentGameState.SelectProfile \"Rich\"\n"
                              "wait-log /^Profile loaded: Rich$/\n";

INSTANTIATE_TEST_SUITE_P(
    Saves, PrefsKilledBetweenSavesTest,
    ::testing::Values(
        // A profile made on a first launch: its list entry, the current
        // profile and its record are on disk once it is reported.
        BetweenSavesCase{"profile", Play(kFirstLaunchAnnPlay), {"Profile created: Ann"},
                         Entries({{"#plist|0", "Ann"},
                                  {"#profile|curr", "Ann"},
                                  {"Ann|Progress|0|f0|profileName", "Ann"}}),
                         "wait 1\nwait-log /^Profile loaded: Ann$/\nexpect-no-errors\n", nullptr},
        // The presets written and the restart on Pat: the choice of Pat
        // is on disk too, not only the last preset written.
        BetweenSavesCase{"presets",
                         Play("wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\nwait 100000\n"),
                         {"Profile loaded: Pat"},
                         Entries({{"#profile|curr", "Pat"},
                                  {"Quiet|Progress|0|f0|musicOn", "0"},
                                  {"Rich|Progress|0|f0|bonusPoints", "120"}}),
                         "wait 1\nwait-log /^Profile loaded: Pat$/\nexpect-no-errors\n", nullptr},
        // A profile chosen: the outgoing one's save names it current, the
        // choice of the next must land after it.
        BetweenSavesCase{"choice",
                         Play("wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
                              "invoke Game#PersistentGameState.SelectProfile \"Quiet\"\n"
                              "wait-log /^Profile loaded: Quiet$/\nwait 100000\n"),
                         {"Profile loaded: Quiet"},
                         Entries({{"#profile|curr", "Quiet"}}),
                         "wait 1\nwait-log /^Profile loaded: Quiet$/\nexpect-no-errors\n", nullptr},
        // The options booked as they are chosen: Pat turns the music off
        // (the middle of its switch, canvas 684 to 860 across and 137 to
        // 225 down) and picks Deutsch, and
        // is killed with the page still open.
        BetweenSavesCase{"options",
                         Play("wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
                              "load-level ${scenes.menu}\nwait-log /^Screen MainMenuScreen$/\nwait 2\n"
                              "tap-style ${screenStyles.secondaryButton}\nwait-drawn \"Options\"\nwait 2\n"
                              "tap 392,90\nwait 2\ntap-text \"Deutsch\"\nwait 2\n"
                              // The page's title in German, then a tap on it (a
                              // label: it does nothing) whose stamp the kill waits for.
                              "wait-drawn \"Optionen\"\n"
                              "tap-text \"Optionen\"\nwait 100000\n"),
                         {"hold.play:15: frame"},
                         Entries({{"Pat|Progress|0|f0|musicOn", "0"}, {"Pat|Progress|0|f0|language", "Deutsch"}}),
                         "wait 1\nwait-log /^Profile loaded: Pat$/\nexpect-no-errors\n", nullptr},
        // Upgrades bought: booked and saved as the screen closes.
        BetweenSavesCase{"upgrades",
                         [] {
                             return std::string(kPresetsToRich) +
                                    "wait-log /^Screen MainMenuScreen$/ max 120\nwait 2\n"
                                    "tap-style ${menuStyles.upgradesButton}\nwait-log /^Screen UpgradeScreen$/\nwait 2\n"
                                    "tap-style ${upgradeTexts.plusStyle}\nwait 2\ntap-style ${upgradeTexts.plusStyle}\n"
                                    "wait 2\ntap-style ${screenStyles.backButton}\n" +
                                    kHold;
                         },
                         {"Screen UpgradeScreen", "Screen MainMenuScreen"},
                         Entries({{"Rich|Progress|0|f0|upgradeLevels", "2\t0\t0\t0\t0"},
                                  {"Rich|Progress|0|f0|bonusPoints", "20"}}),
                         "wait 1\nwait-log /^Profile loaded: Rich$/\nexpect-no-errors\n", nullptr},
        // A profile made from the profile menu in the language chosen on
        // the options page, then its options tutorial: each saved whole.
        // The menus' plain buttons are found by their style, in the order
        // they are drawn.
        BetweenSavesCase{"created",
                         [] {
                             // The list holds at most five profiles: three
                             // presets go first, as the create entry needs.
                             std::string play =
                                 "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
                                 "invoke Game#PersistentGameState.DeleteProfile \"Hush\"\n"
                                 "invoke Game#PersistentGameState.DeleteProfile \"Odd\"\n"
                                 "invoke Game#PersistentGameState.DeleteProfile \"Ace\"\n"
                                 "load-level ${scenes.menu}\nwait-log /^Screen MainMenuScreen$/\nwait 2\n"
                                 "tap-style ${screenStyles.secondaryButton}\nwait-log /^Screen OptionsScreen$/\nwait 2\n"
                                 "tap-style Deutsch\nwait 2\ntap-style ${screenStyles.backButton}\n"
                                 "wait-log /^Screen MainMenuScreen$/\nwait 2\n"
                                 "tap-style ${menuStyles.profilesButton}\nwait-log /^Screen ProfileScreen$/\nwait 2\n"
                                 // The profile menu, then its second entry: create.
                                 "tap-style ${menuStyles.profileButton}\nwait 2\ntap-style ${menuStyles.profileButton} #2\nwait 2\n"
                                 // The name field (canvas 240,150 to 720,238) opens the keyboard.
                                 "tap 240,97\nwait 2\ntype \"Bob\"\nkeyboard-done\nwait 2\n"
                                 "tap-style button\nwait 2\ntap-style button\n"
                                 "wait-log /^Profile created: Bob$/\nwait-log /^Screen OptionsScreen \\(first-start tutorial\\)$/\nwait 2\n";
                             for (int next = 0; next < 8; ++next)
                                 play += "tap-style button\nwait 2\n";
                             return play + kHold;
                         },
                         {"Profile created: Bob", "Screen MainMenuScreen"},
                         Entries({{"#profile|curr", "Bob"},
                                  {"Bob|Progress|0|f0|achievements",
                                   "True\tFalse\tFalse\tFalse\tFalse\tFalse\tFalse\tFalse\tFalse\tFalse\tFalse\t"
                                   "False\tFalse\tFalse\tFalse\tFalse"},
                                  {"Bob|Progress|0|f0|lastAchievement", "0"},
                                  {"Bob|Progress|0|f0|language", "Deutsch"},
                                  {"Bob|Progress|0|f0|showTutorial", "0"}}),
                         "wait 1\nwait-log /^Profile loaded: Bob$/\nexpect-no-errors\n", nullptr},
        // A won level: booked and saved as the menu opens after it.
        BetweenSavesCase{"results", PatsWonRunPlay, {"Results: won True"}, PatsWonRunEntries,
                         "wait 1\nwait-log /^Profile loaded: Pat$/\nexpect-no-errors\n", nullptr},
        // The level tutorial's last tap: saved before the level it hands
        // over to; the relaunch's chapter has it off.
        BetweenSavesCase{"tutorial", BobsTutorialPlay, {"Tutorial switched off: the profile has done it"},
                         Entries({{"#profile|curr", "Bob"}, {"Bob|Progress|0|f0|tutorialPending", "0"}}),
                         "wait 1\nwait-log /^Profile loaded: Bob$/\nload-level ${scenes.chapterPrefix}00\n"
                         "wait-log /^${tutorialLog.switchedOff}$/ max 300\nwait 5\nexpect-no-errors\n",
                         "Tutorial step 0"}),
    [](const ::testing::TestParamInfo<BetweenSavesCase>& info) { return std::string(info.param.name); });

// What the watch on the preferences folder saw and did.
class PrefsFolderWatch
{
public:
    PrefsFolderWatch(const fs::path& folder, uint32_t killEvent) : m_KillEvent(killEvent)
    {
        m_Fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_Fd >= 0 && inotify_add_watch(m_Fd, folder.c_str(), IN_CREATE | IN_DELETE | IN_MODIFY) < 0)
        {
            close(m_Fd);
            m_Fd = -1;
        }
    }
    ~PrefsFolderWatch()
    {
        Stop();
        if (m_Fd >= 0)
            close(m_Fd);
    }
    bool IsOpen() const { return m_Fd >= 0; }

    // From `Arm` on, the first kill event of a save's temporary file kills
    // the pid.
    void Run(pid_t pid)
    {
        m_Thread = std::thread([this, pid] {
            alignas(inotify_event) char buffer[4096];
            while (!m_Stopping)
            {
                pollfd ready = {m_Fd, POLLIN, 0};
                if (poll(&ready, 1, 50) <= 0)
                    continue;
                const ssize_t got = read(m_Fd, buffer, sizeof(buffer));
                for (ssize_t at = 0; got > 0 && at < got;)
                {
                    const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    at += ssize_t(sizeof(inotify_event) + event->len);
                    const std::string name = event->len == 0 ? std::string() : std::string(event->name);
                    if (name.compare(0, 16, "prefs.nivex-tmp-") != 0)
                        continue;
                    // Each save writes a temporary file of its own; after
                    // the exchange its name holds the file it replaced,
                    // which is deleted unwritten.
                    if ((event->mask & IN_CREATE) != 0)
                        m_Made.insert(name);
                    if ((event->mask & IN_DELETE) != 0)
                        m_Made.erase(name);
                    if ((event->mask & IN_MODIFY) != 0 && m_Made.count(name) == 0)
                        continue;
                    if ((event->mask & m_KillEvent) != 0 && m_Armed && !m_Killed)
                    {
                        kill(pid, SIGKILL);
                        m_Killed = true;
                    }
                    if ((event->mask & IN_MODIFY) != 0)
                    {
                        std::lock_guard<std::mutex> lock(m_Mutex);
                        m_Written.insert(name);
                        m_Changed.notify_all();
                    }
                }
            }
        });
    }
    void Arm() { m_Armed = true; }
    bool Killed() const { return m_Killed; }
    // Until the watch has seen `count` saves' temporary files written;
    // false after a minute.
    bool WaitForWrites(int count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::minutes(1), [&] { return int(m_Written.size()) >= count; });
    }
    void Stop()
    {
        m_Stopping = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    int m_Fd = -1;
    uint32_t m_KillEvent;
    std::thread m_Thread;
    std::atomic<bool> m_Stopping{false};
    std::atomic<bool> m_Armed{false};
    std::atomic<bool> m_Killed{false};
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    // The temporary files written.
    std::set<std::string> m_Written;
    // The temporary files made and not yet deleted.
    std::set<std::string> m_Made;
};

// The path a stopped rename call moves from (x86-64: rename's first
// argument, renameat's and renameat2's second).
std::string RenamedFrom(pid_t pid)
{
    user_regs_struct registers;
    if (ptrace(PTRACE_GETREGS, pid, nullptr, &registers) != 0)
        return std::string();
    const unsigned long long address = registers.orig_rax == __NR_rename ? registers.rdi : registers.rsi;
    char path[4096] = {0};
    iovec local = {path, sizeof(path) - 1};
    iovec remote = {reinterpret_cast<void*>(address), sizeof(path) - 1};
    // A short read is fine: the path ends well before the page does.
    if (process_vm_readv(pid, &local, 1, &remote, 1, 0) <= 0)
    {
        remote.iov_len = 256;
        local.iov_len = 256;
        if (process_vm_readv(pid, &local, 1, &remote, 1, 0) <= 0)
            return std::string();
    }
    return std::string(path);
}

struct DuringSaveCase
{
    const char* name;
    uint32_t killEvent;
    // A first run, untraced, that makes the file the traced one starts on;
    // none when it starts on no file.
    const char* setUpPlay;
    const char* play;
    // Whether the kill is armed once this save has landed (its entries, the
    // count of landed saves so far).
    std::function<bool(const PrefsEntries& landed, size_t count)> armAfter;
    // The file after the kill: the save before the one killed.
    std::function<void(const PrefsEntries& file, const std::string& output)> checkFile;
    const char* restartPlay;
};

void PrintTo(const DuringSaveCase& row, std::ostream* out)
{
    *out << row.name;
}

class PrefsKilledDuringSaveTest : public ::testing::TestWithParam<DuringSaveCase>
{
};

TEST_P(PrefsKilledDuringSaveTest, TheFileStillHoldsTheSaveBefore)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const DuringSaveCase& row = GetParam();
    const fs::path folder(MakeScratchFolder(std::string("killed-during-") + row.name));
    const fs::path saves = folder / "save";
    fs::create_directories(saves);
    const fs::path prefs = saves / "prefs";
    const std::string temporaries = (saves / "prefs.nivex-tmp-").string();
    if (row.setUpPlay != nullptr)
    {
        const GamePlayRun setUp = Restart(folder, prefs, row.setUpPlay);
        ASSERT_TRUE(setUp.passed) << setUp.output;
    }
    WriteFileBytes(folder / "hold.play", row.play);

    PrefsFolderWatch watch(saves, row.killEvent);
    ASSERT_TRUE(watch.IsOpen()) << strerror(errno);
    PlayerChild player;
    ASSERT_TRUE(player.Start(PlayerArguments(folder, folder / "hold.play", prefs), true));
    watch.Run(player.Pid());

    // The saves that landed, in order, as the renames' temporary files held them.
    std::vector<std::string> landed;
    int renames = 0;
    int status = 0;
    bool execSeen = false;
    for (;;)
    {
        ASSERT_EQ(waitpid(player.Pid(), &status, 0), player.Pid());
        if (!WIFSTOPPED(status))
            break;
        int deliver = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8)))
        {
            const std::string from = RenamedFrom(player.Pid());
            if (from.compare(0, temporaries.size(), temporaries) == 0)
            {
                ++renames;
                ASSERT_TRUE(watch.WaitForWrites(renames));
                if (!watch.Killed())
                {
                    landed.push_back(ReadFileBytes(from));
                    PrefsEntries entries;
                    std::string reason;
                    if (ParsePrefs(landed.back(), entries, reason) && row.armAfter(entries, landed.size()))
                        watch.Arm();
                }
            }
        }
        else if (WSTOPSIG(status) == SIGTRAP && !execSeen)
        {
            // The exec: from here on the renames stop here.
            execSeen = true;
            ptrace(PTRACE_SETOPTIONS, player.Pid(), nullptr, PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL);
        }
        else
            deliver = WSTOPSIG(status);
        ptrace(PTRACE_CONT, player.Pid(), nullptr, reinterpret_cast<void*>(intptr_t(deliver)));
    }
    watch.Stop();
    player.Reaped();
    const std::string output = player.Output();
    ASSERT_TRUE(KilledBySigkill(status)) << "status " << status << "\n" << output;
    ASSERT_TRUE(watch.Killed()) << output;
    ASSERT_FALSE(landed.empty()) << output;

    // The kill came before the rename: the temporary file is still there,
    // and the file is the save before, byte for byte.
    EXPECT_FALSE(FindPlayerPrefsTemporaries(prefs.string()).empty());
    const std::string data = ReadFileBytes(prefs);
    EXPECT_EQ(data, landed.back());
    PrefsEntries entries;
    std::string reason;
    ASSERT_TRUE(ParsePrefs(data, entries, reason)) << reason;
    row.checkFile(entries, output);

    const GamePlayRun restart = Restart(folder, prefs, row.restartPlay);
    EXPECT_TRUE(restart.passed) << restart.output;
    EXPECT_EQ(restart.output.find("is damaged"), std::string::npos) << restart.output;
    EXPECT_FALSE(fs::exists(saves / "prefs.corrupt"));
    EXPECT_TRUE(FindPlayerPrefsTemporaries(prefs.string()).empty()) << "the restart removed the killed save's";
    std::string after;
    EXPECT_TRUE(ParsePrefs(ReadFileBytes(prefs), entries, after)) << after;
}

// Guest's first start is saved whole: the next save is Ann's.
bool GuestSaved(const PrefsEntries& landed, size_t)
{
    return landed.count("Guest|Progress|0|f0|profileName") != 0;
}

void HoldsGuestWithoutAnn(const PrefsEntries& file, const std::string&)
{
    EXPECT_EQ(file.at("#profile|curr"), "Guest");
    EXPECT_EQ(file.at("Guest|Progress|0|f0|profileName"), "Guest");
    EXPECT_EQ(file.count("#plist|1"), 0u);
}

// Guest, the default profile, is made anew at each start.
const char kGuestRestart[] = "wait 1\nwait-log /^Default profile Guest created \\(the first named profile replaces it\\)$/\n"
                              "expect-no-errors\n";

// Rich current, one plus on the upgrade screen, back: the booking's save.
const char kRichBuysOnePlay[] = "wait 1\nwait-log /^Screen MainMenuScreen$/ max 300\nwait 2\n"
                                "tap-style ${menuStyles.upgradesButton}\nwait-log /^Screen UpgradeScreen$/\nwait 2\n"
                                "tap-style ${upgradeTexts.plusStyle}\nwait 2\ntap-style ${screenStyles.backButton}\n"
                                "wait 100000\n";

// The start's first save is the profile's choice; the next is the booking's.
bool FirstSaveLanded(const PrefsEntries&, size_t count)
{
    return count == 1;
}

// The file before the booking: Rich with his 120 points and no levels; the
// kill came with the screen open, at its close.
void HoldsRichBeforeTheBooking(const PrefsEntries& file, const std::string& output)
{
    EXPECT_EQ(file.at("#profile|curr"), "Rich");
    EXPECT_EQ(file.at("Rich|Progress|0|f0|bonusPoints"), "120");
    EXPECT_EQ(file.at("Rich|Progress|0|f0|upgradeLevels"), "0\t0\t0\t0\t0");
    const size_t opened = output.find("Screen UpgradeScreen");
    EXPECT_NE(opened, std::string::npos) << output;
    EXPECT_EQ(output.find("Screen MainMenuScreen", opened), std::string::npos) << output;
}

const char kRichRestart[] = "wait 1\nwait-log /^Profile loaded: Rich$/\nexpect-no-errors\n";

INSTANTIATE_TEST_SUITE_P(
    Saves, PrefsKilledDuringSaveTest,
    ::testing::Values(DuringSaveCase{"AtTheCreation", IN_CREATE, nullptr, kCreateAnnPlay, GuestSaved,
                                     HoldsGuestWithoutAnn, kGuestRestart},
                      DuringSaveCase{"WrittenBeforeTheExchange", IN_MODIFY, nullptr, kCreateAnnPlay, GuestSaved,
                                     HoldsGuestWithoutAnn, kGuestRestart},
                      DuringSaveCase{"BookingAtTheCreation", IN_CREATE, kPresetsToRich, kRichBuysOnePlay,
                                     FirstSaveLanded, HoldsRichBeforeTheBooking, kRichRestart},
                      DuringSaveCase{"BookingWrittenBeforeTheExchange", IN_MODIFY, kPresetsToRich,
                                     kRichBuysOnePlay, FirstSaveLanded, HoldsRichBeforeTheBooking, kRichRestart}),
    [](const ::testing::TestParamInfo<DuringSaveCase>& info) { return std::string(info.param.name); });
} // namespace
