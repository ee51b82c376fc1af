// A player killed (SIGKILL) loses no save it reported as finished and never
// leaves a damaged preferences file: killed between saves, the restart finds
// the last one; killed during a save, the file still holds the save before.
//
// The kills during a save come from an inotify watch on the preferences
// folder, at the creation of "prefs.tmp" or at its close. So that the watch
// is never too late, whatever the machine's load, the player runs traced
// and stops at each of its main thread's renames until the watch has seen
// that save's close; at that stop the finished temporary file is read as
// the save about to land.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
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
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "GamePlayRun.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "Support/TestWorkingDirectory.h"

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

// Installed in the child before it becomes the player: every rename asks
// its tracer first.
bool TraceRenames()
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
    };
    struct sock_fprog program = {sizeof(filter) / sizeof(filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The player as a child process whose output is collected as it comes.
class PlayerChild
{
public:
    ~PlayerChild()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (m_Reader.joinable())
            m_Reader.join();
    }

    // Traced: the child stops at its exec and, from then on, at each rename
    // its main thread makes (the others' renames fail).
    bool Start(std::vector<std::string> arguments, bool traced)
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            // Mesa's shader cache renames its files from worker threads.
            setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
            if (traced && (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || !TraceRenames()))
                _exit(126);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(&argument[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        m_Reader = std::thread([this, fd = out[0]] {
            char buffer[4096];
            for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;)
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Output.append(buffer, size_t(got));
                m_Changed.notify_all();
            }
            close(fd);
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Ended = true;
            m_Changed.notify_all();
        });
        return m_Pid > 0;
    }

    // Waits for the text in the output; false when the output ends first
    // or a minute passes.
    bool WaitForLine(const std::string& line)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::minutes(1), [&] {
            return m_Output.find(line) != std::string::npos || m_Ended;
        }) && !m_Ended;
    }

    void Kill() { kill(m_Pid, SIGKILL); }

    // Its wait status once it has ended, and all it printed.
    int Wait()
    {
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        m_Reader.join();
        return status;
    }

    // Its tracer reaped it: what it printed is complete once its output ends.
    void Reaped()
    {
        m_Pid = -1;
        m_Reader.join();
    }

    pid_t Pid() const { return m_Pid; }
    std::string Output()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Output;
    }

private:
    pid_t m_Pid = -1;
    std::thread m_Reader;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::string m_Output;
    bool m_Ended = false;
};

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
                                   "wait-drawn \"Connect to share your scores? Tap the link to connect.\"\n"
                                   "tap-text \"OK\"\n"
                                   "wait-log /^Profile created: Ann$/\n"
                                   "wait 100000\n";

struct BetweenSavesCase
{
    const char* name;
    const char* play;
    // The player is killed once it has printed this line.
    const char* killAfter;
    // Entries the file must then hold.
    PrefsEntries expected;
    // The restart's play.
    const char* restartPlay;
};

void PrintTo(const BetweenSavesCase& row, std::ostream* out)
{
    *out << row.name;
}

class PrefsKilledBetweenSavesTest : public ::testing::TestWithParam<BetweenSavesCase>
{
};

TEST_P(PrefsKilledBetweenSavesTest, TheRestartFindsTheLastFinishedSave)
{
    const BetweenSavesCase& row = GetParam();
    const fs::path folder(MakeScratchFolder(std::string("killed-between-") + row.name));
    const fs::path prefs = folder / "prefs";
    WriteFileBytes(folder / "hold.play", row.play);

    PlayerChild player;
    ASSERT_TRUE(player.Start(PlayerArguments(folder, folder / "hold.play", prefs), false));
    ASSERT_TRUE(player.WaitForLine(row.killAfter)) << player.Output();
    player.Kill();
    const int status = player.Wait();
    ASSERT_TRUE(KilledBySigkill(status)) << "status " << status << "\n" << player.Output();

    PrefsEntries entries;
    std::string reason;
    ASSERT_TRUE(ParsePrefs(ReadFileBytes(prefs), entries, reason)) << reason;
    for (const auto& [key, value] : row.expected)
    {
        ASSERT_EQ(entries.count(key), 1u) << key;
        EXPECT_EQ(entries[key], value) << key;
    }

    const GamePlayRun restart = Restart(folder, prefs, row.restartPlay);
    EXPECT_TRUE(restart.passed) << restart.output;
}

INSTANTIATE_TEST_SUITE_P(
    Saves, PrefsKilledBetweenSavesTest,
    ::testing::Values(
        // A profile made on a first launch: its list entry, the current
        // profile and its record are on disk once it is reported.
        BetweenSavesCase{"profile", kFirstLaunchAnnPlay, "Profile created: Ann",
                         {{"#plist|0", "Ann"},
                          {"#profile|curr", "Ann"},
                          {"Ann|Progress|0|f0|profileName", "Ann"}},
                         "wait 1\nwait-log /^Profile loaded: Ann$/\nexpect-no-errors\n"},
        // The presets written and the restart on Pat: the choice of Pat
        // is on disk too, not only the last preset written.
        BetweenSavesCase{"presets",
                         "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\nwait 100000\n",
                         "Profile loaded: Pat",
                         {{"#profile|curr", "Pat"},
                          {"Quiet|Progress|0|f0|musicOn", "0"},
                          {"Rich|Progress|0|f0|bonusPoints", "120"}},
                         "wait 1\nwait-log /^Profile loaded: Pat$/\nexpect-no-errors\n"},
        // A profile chosen: the outgoing one's save names it current, the
        // choice of the next must land after it.
        BetweenSavesCase{"choice",
                         "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
                         "invoke Game#PersistentGameState.SelectProfile \"Quiet\"\n"
                         "wait-log /^Profile loaded: Quiet$/\nwait 100000\n",
                         "Profile loaded: Quiet",
                         {{"#profile|curr", "Quiet"}},
                         "wait 1\nwait-log /^Profile loaded: Quiet$/\nexpect-no-errors\n"}),
    [](const ::testing::TestParamInfo<BetweenSavesCase>& info) { return std::string(info.param.name); });

// What the watch on the preferences folder saw and did.
class PrefsFolderWatch
{
public:
    PrefsFolderWatch(const fs::path& folder, uint32_t killEvent) : m_KillEvent(killEvent)
    {
        m_Fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_Fd >= 0 && inotify_add_watch(m_Fd, folder.c_str(), IN_CREATE | IN_CLOSE_WRITE) < 0)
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

    // From `Arm` on, the first kill event of "prefs.tmp" kills the pid.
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
                    if (event->len == 0 || std::string(event->name) != "prefs.tmp")
                        continue;
                    if ((event->mask & m_KillEvent) != 0 && m_Armed && !m_Killed)
                    {
                        kill(pid, SIGKILL);
                        m_Killed = true;
                    }
                    if ((event->mask & IN_CLOSE_WRITE) != 0)
                    {
                        std::lock_guard<std::mutex> lock(m_Mutex);
                        ++m_Closes;
                        m_Changed.notify_all();
                    }
                }
            }
        });
    }
    void Arm() { m_Armed = true; }
    bool Killed() const { return m_Killed; }
    // Until the watch has seen `count` closes of "prefs.tmp"; false after
    // a minute.
    bool WaitForCloses(int count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_Closes >= count; });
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
    int m_Closes = 0;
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
    const fs::path folder(MakeScratchFolder(std::string("killed-during-") + GetParam().name));
    const fs::path saves = folder / "save";
    fs::create_directories(saves);
    const fs::path prefs = saves / "prefs";
    const fs::path temporary = saves / "prefs.tmp";
    WriteFileBytes(folder / "hold.play", kCreateAnnPlay);

    PrefsFolderWatch watch(saves, GetParam().killEvent);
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
            if (RenamedFrom(player.Pid()) == temporary.string())
            {
                ++renames;
                ASSERT_TRUE(watch.WaitForCloses(renames));
                if (!watch.Killed())
                {
                    landed.push_back(ReadFileBytes(temporary));
                    // Guest's first start is saved whole: the next save is Ann's.
                    PrefsEntries entries;
                    std::string reason;
                    if (ParsePrefs(landed.back(), entries, reason) && entries.count("Guest|Progress|0|f0|profileName"))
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
    EXPECT_TRUE(fs::exists(temporary));
    const std::string data = ReadFileBytes(prefs);
    EXPECT_EQ(data, landed.back());
    PrefsEntries entries;
    std::string reason;
    ASSERT_TRUE(ParsePrefs(data, entries, reason)) << reason;
    EXPECT_EQ(entries["#profile|curr"], "Guest");
    EXPECT_EQ(entries["Guest|Progress|0|f0|profileName"], "Guest");
    EXPECT_EQ(entries.count("#plist|1"), 0u);

    // Guest, the default profile, is made anew at each start.
    const GamePlayRun restart = Restart(folder, prefs,
                                        "wait 1\nwait-log /^Default profile Guest created \\(the first named "
                                        "profile replaces it\\)$/\nexpect-no-errors\n");
    EXPECT_TRUE(restart.passed) << restart.output;
    EXPECT_EQ(restart.output.find("is damaged"), std::string::npos) << restart.output;
    EXPECT_FALSE(fs::exists(saves / "prefs.corrupt"));
    std::string after;
    EXPECT_TRUE(ParsePrefs(ReadFileBytes(prefs), entries, after)) << after;
}

INSTANTIATE_TEST_SUITE_P(Saves, PrefsKilledDuringSaveTest,
                         ::testing::Values(DuringSaveCase{"AtTheCreation", IN_CREATE},
                                           DuringSaveCase{"AtTheCloseBeforeTheRename", IN_CLOSE_WRITE}),
                         [](const ::testing::TestParamInfo<DuringSaveCase>& info) {
                             return std::string(info.param.name);
                         });
} // namespace
