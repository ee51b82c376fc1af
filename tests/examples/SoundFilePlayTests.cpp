// --sound-file on the template's game (examples/first-game, built by the
// build): its 0.1 s click (content/sounds.jsonc: 660 Hz peaking at
// -3 dBFS) tapped in frame 31 of a headless run on a fixed frame time. The
// file is rendered in step with the frames, so it is the same file however
// loaded the machine is; its name is the path, whatever it holds; it is
// opened only by a player that may run; and it is plain PCM that a player
// killed mid-run leaves playable. A small game of tests/examples starts
// sounds from a collision and a tap, each at its frame's sample. The rows
// that hold on either clock run on both: the fixed frame time and real
// time (no --frame-time, the guide's first sound example).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "Support/SanitizerSkips.h"
#include "Support/ShellCommand.h"
#include "game/PlayerChild.h"
#include "tools/GameData/GameDataToolRun.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kData = NIVEX_FIRST_GAME_DATA;
const char* const kFrameTime = "0.0333333";
const double kRate = 44100.0;
const size_t kHeaderBytes = 44;
const uint32_t kBytesPerFrame = 4;

// The samples of the first k frames at 0.0333333 s: 1469.99853 a frame,
// rounded once for the whole run.
int64_t SamplesOfFrames(int64_t k)
{
    return (146999853 * k + 50000) / 100000;
}

// The tap after 30 frames, the click heard, then 30 frames (a second).
const char* const kClickPlay = "wait 30\n"
                               "tap-text \"Count a click\"\n"
                               "wait-log /^Clicks 1$/ max 10\n"
                               "wait 30\n"
                               "expect-no-errors\n";

// The header as the file's reader meets it: exactly the 44 bytes of plain
// PCM (format 1), 16-bit stereo at 44100 Hz, whose sizes are the file's.
struct Header
{
    bool plainPCM = false;
    uint32_t riffBytes = 0, dataBytes = 0;
};

uint32_t LE(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

Header ReadHeader(const std::string& bytes)
{
    Header header;
    if (bytes.size() < kHeaderBytes)
        return header;
    header.riffBytes = LE(bytes, 4, 4);
    header.dataBytes = LE(bytes, 40, 4);
    header.plainPCM = bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 8, "WAVEfmt ") == 0 &&
                      LE(bytes, 16, 4) == 16 && LE(bytes, 20, 2) == 1 && LE(bytes, 22, 2) == 2 &&
                      LE(bytes, 24, 4) == 44100 && LE(bytes, 28, 4) == 44100 * kBytesPerFrame &&
                      LE(bytes, 32, 2) == kBytesPerFrame && LE(bytes, 34, 2) == 16 &&
                      bytes.compare(36, 4, "data") == 0 && header.riffBytes == 36 + header.dataBytes;
    return header;
}

// What Python's wave module, which reads format 1 only, makes of the file:
// "channels width rate frames", or its complaint.
std::string PythonWaveReads(const fs::path& file)
{
    std::string output;
    RunShellCommand("python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnchannels(), "
                    "w.getsampwidth(), w.getframerate(), w.getnframes())' '" +
                        file.string() + "'",
                    output);
    return output;
}

// A click in the file: the first and last frames louder than -40 dBFS on
// either side, and the loudest sample; among the frames from `from` to
// `to` (the file's end when negative).
struct Click
{
    long first = -1, last = -1;
    int peak = 0;
};

Click FindClick(const std::string& bytes, long from = 0, long to = -1)
{
    Click click;
    size_t samples = (bytes.size() - kHeaderBytes) / 2;
    if (to >= 0)
        samples = std::min(samples, size_t(to) * 2);
    for (size_t i = size_t(std::max(0L, from)) * 2; i < samples; ++i)
    {
        int16_t sample;
        std::memcpy(&sample, bytes.data() + kHeaderBytes + 2 * i, 2);
        const int level = std::abs(int(sample));
        click.peak = std::max(click.peak, level);
        if (level > 328)
        {
            click.last = long(i / 2);
            if (click.first < 0)
                click.first = click.last;
        }
    }
    return click;
}

// Busy processes on every core, for as long as this lives (two minutes at
// most, should the test die first).
class BusyCores
{
public:
    BusyCores()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i)
        {
            const pid_t pid = fork();
            if (pid == 0)
            {
                alarm(120);
                for (volatile unsigned long spin = 0;; spin = spin + 1)
                {
                }
            }
            if (pid > 0)
                m_Pids.push_back(pid);
        }
    }
    ~BusyCores()
    {
        for (pid_t pid : m_Pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_Pids)
            waitpid(pid, nullptr, 0);
    }
    size_t Count() const { return m_Pids.size(); }

private:
    std::vector<pid_t> m_Pids;
};

struct PlayerEnd
{
    int status = -1;
    std::string output;
};

// The clock the frames follow.
enum class FrameClock
{
    kFixed, // --frame-time 0.0333333
    kReal,  // none: each frame adds the time it took
};

std::string ClockName(const ::testing::TestParamInfo<FrameClock>& info)
{
    return info.param == FrameClock::kFixed ? "FixedFrameTime" : "RealTime";
}

std::vector<std::string> PlayerArguments(const fs::path& prefs, const std::string& soundFile, const fs::path& play,
                                         const fs::path& data = kData, FrameClock clock = FrameClock::kFixed)
{
    std::vector<std::string> arguments = {NIVEX_PLAYER_PATH, "--headless", "--size", "480x320"};
    if (clock == FrameClock::kFixed)
        arguments.insert(arguments.end(), {"--frame-time", kFrameTime});
    arguments.insert(arguments.end(), {"--prefs", prefs.string(), "--sound-file", soundFile});
    if (play.empty())
        arguments.insert(arguments.end(), {"--frames", "10"});
    else
        arguments.insert(arguments.end(), {"--play", play.string()});
    arguments.push_back(data.string());
    return arguments;
}

// The player to its end, the sound file named exactly so (no shell between).
PlayerEnd RunPlayer(const fs::path& prefs, const std::string& soundFile, const fs::path& play = fs::path(),
                    const fs::path& data = kData, FrameClock clock = FrameClock::kFixed)
{
    PlayerChild child;
    PlayerEnd end;
    if (!child.Start(PlayerArguments(prefs, soundFile, play, data, clock), false))
        return end;
    const int status = child.Wait();
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.output = child.Output();
    return end;
}

// Every file below the folder, by its path, with its bytes.
std::map<std::string, std::string> FolderContents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        contents[entry.path().string()] = entry.is_directory() ? std::string("(folder)") : ReadFile(entry.path());
    return contents;
}

class SoundFilePlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Work = fs::current_path() / "sound-file" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_Work);
        fs::create_directories(m_Work);
        m_Play = m_Work / "click.play";
        WriteFile(m_Play, kClickPlay);
    }

    // The click play to its end on fresh preferences of its own.
    PlayerEnd PlayClick(const std::string& name, const fs::path& soundFile)
    {
        return RunPlayer(m_Work / ("prefs-" + name), soundFile.string(), m_Play);
    }

    fs::path m_Work;
    fs::path m_Play;
};

// The audio clock of each stamp of a run's output ("audio clock N"), by
// the play's line.
std::map<int, int64_t> AudioClockStamps(const std::string& output, const std::string& play)
{
    std::map<int, int64_t> stamps;
    const std::regex stamp(play + ":(\\d+): frame \\d+, [0-9.]+ s, audio clock (\\d+)\n");
    for (std::sregex_iterator it(output.begin(), output.end(), stamp), last; it != last; ++it)
        stamps[std::stoi((*it)[1])] = std::stoll((*it)[2]);
    return stamps;
}

// The rows that hold on either clock.
class SoundFileClockTest : public SoundFilePlayTest, public ::testing::WithParamInterface<FrameClock>
{
protected:
    FrameClock Clock() const { return GetParam(); }
    std::vector<std::string> Arguments(const fs::path& prefs, const std::string& soundFile, const fs::path& play,
                                       const fs::path& data = kData) const
    {
        return PlayerArguments(prefs, soundFile, play, data, Clock());
    }
    PlayerEnd Run(const fs::path& prefs, const std::string& soundFile, const fs::path& play = fs::path(),
                  const fs::path& data = kData) const
    {
        return RunPlayer(prefs, soundFile, play, data, Clock());
    }
    // One run of the play to its end, which must exit 0 and leave its
    // recording whole: plain PCM whose header holds every sample on it.
    // The recording's bytes, their header, the run's output and the audio
    // clock of each of its stamps (empty on a failure).
    struct Recording
    {
        std::string bytes;
        Header header;
        std::string output;
        std::map<int, int64_t> stamps;
    };
    Recording RecordWhole(const std::string& name, const fs::path& play, const fs::path& data = kData) const
    {
        Recording recording;
        const fs::path file = m_Work / (name + ".wav");
        const PlayerEnd end = Run(m_Work / ("prefs-" + name), file.string(), play, data);
        EXPECT_EQ(end.status, 0) << name << "\n" << end.output;
        recording.bytes = ReadFile(file);
        recording.header = ReadHeader(recording.bytes);
        EXPECT_TRUE(recording.header.plainPCM) << name;
        EXPECT_EQ(recording.header.dataBytes, recording.bytes.size() - kHeaderBytes) << name;
        recording.output = end.output;
        recording.stamps = AudioClockStamps(end.output, play.filename().string());
        return recording;
    }

    // A stream's or file's sound of a 10-frame run: exactly its frames' on
    // the fixed clock; on real time whole frames of sound, at least the
    // 1/30 s that the paced frames after the first three each take at
    // least (the first two launch at once).
    void ExpectTenFramesOfSound(uint64_t dataBytes, const std::string& what) const
    {
        if (Clock() == FrameClock::kFixed)
        {
            EXPECT_EQ(dataBytes, SamplesOfFrames(10) * kBytesPerFrame) << what;
            return;
        }
        EXPECT_EQ(dataBytes % kBytesPerFrame, 0u) << what;
        EXPECT_GE(dataBytes / kBytesPerFrame, uint64_t(7 * kRate / 30)) << what;
    }
};
INSTANTIATE_TEST_SUITE_P(BothClocks, SoundFileClockTest, ::testing::Values(FrameClock::kFixed, FrameClock::kReal),
                         ClockName);

} // namespace

// Two runs of one play, the second beside busy processes on every core,
// give the same bytes; the click lies at its frame's sample and lasts its
// 0.1 s; the file ends with the last frame; the header is plain PCM.
TEST_F(SoundFilePlayTest, TheClickIsAtItsFrameInTheSameFileQuietOrLoaded)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const PlayerEnd quiet = PlayClick("quiet", m_Work / "quiet.wav");
    ASSERT_EQ(quiet.status, 0) << quiet.output;
    PlayerEnd loaded;
    {
        BusyCores busy;
        ASSERT_GT(busy.Count(), 0u);
        loaded = PlayClick("loaded", m_Work / "loaded.wav");
    }
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    const std::string bytes = ReadFile(m_Work / "quiet.wav");
    ASSERT_TRUE(bytes == ReadFile(m_Work / "loaded.wav")) << "the loaded run wrote other bytes";

    const Header header = ReadHeader(bytes);
    ASSERT_TRUE(header.plainPCM);
    EXPECT_EQ(header.dataBytes, bytes.size() - kHeaderBytes);
    EXPECT_EQ(PythonWaveReads(m_Work / "quiet.wav"),
              "2 2 44100 " + std::to_string(header.dataBytes / kBytesPerFrame) + "\n");

    // Frame F begins at (F - 1) x the frame time: the tap's stamp is the
    // first sample of its frame; the button acts on the finger's lift a
    // frame later, where the click's log line stands, and the click starts
    // there.
    std::smatch tap, heard, done;
    ASSERT_TRUE(std::regex_search(quiet.output, tap,
                                  std::regex("click.play:2: frame (\\d+), [0-9.]+ s, audio clock (\\d+)")))
        << quiet.output;
    ASSERT_TRUE(std::regex_search(quiet.output, heard,
                                  std::regex("click.play:3: frame (\\d+), [0-9.]+ s, audio clock (\\d+)")))
        << quiet.output;
    ASSERT_TRUE(std::regex_search(quiet.output, done, std::regex("done at frame (\\d+)"))) << quiet.output;
    const int tapFrame = std::stoi(tap[1]);
    EXPECT_EQ(tapFrame, 31);
    EXPECT_EQ(std::stoll(tap[2]), SamplesOfFrames(tapFrame - 1));
    EXPECT_EQ(std::stoi(heard[1]), tapFrame + 1);
    EXPECT_EQ(std::stoll(heard[2]), SamplesOfFrames(tapFrame));

    const Click click = FindClick(bytes);
    ASSERT_GE(click.first, 0) << "the file is silent";
    // Within the envelope's first 2 ms, which rise from silence.
    EXPECT_GE(click.first, SamplesOfFrames(tapFrame));
    EXPECT_LE(click.first, SamplesOfFrames(tapFrame) + long(0.002 * kRate));
    EXPECT_NEAR((click.last - click.first) / kRate, 0.1, 0.002);
    // A mono sound reaches each side of a stereo mix 4.5 dB down: OpenAL
    // Soft's stereo decoder gives a source straight ahead 0.596 of it.
    EXPECT_NEAR(20 * std::log10(click.peak / 32768.0), -3.0 + 20 * std::log10(0.596), 0.3);
    // The file ends where the last frame does.
    EXPECT_EQ(int64_t(header.dataBytes / kBytesPerFrame), SamplesOfFrames(std::stoi(done[1])));
}

// The name is the file's, whatever it holds; a name no file can have is
// refused at start with its reason. Either way nothing else in its folder
// changes: a file beside it that a name's first part names stays as it was.
TEST_P(SoundFileClockTest, EveryNameIsThePathAsGiven)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    struct Row
    {
        const char* name;
        // Empty when the file is written.
        const char* refusal;
    };
    const Row rows[] = {
        {"take#2.wav", ""},
        {"x$HOME.wav", ""},
        {"a name with spaces.wav", ""},
        {"new\nline.wav", ""},
        {"not-yet-a-folder/", "Is a directory"},
        {"a-folder", "Is a directory"},
        {"no-folder/out.wav", "No such file or directory"},
    };
    for (const Row& row : rows)
    {
        const fs::path folder = m_Work / ("row-" + std::to_string(&row - rows));
        fs::create_directories(folder / "a-folder");
        for (const char* bystander : {"take", "x", "a", "new"})
            WriteFile(folder / bystander, std::string("the user's own ") + bystander + "\n");
        const std::map<std::string, std::string> before = FolderContents(folder);
        const std::string path = folder.string() + "/" + row.name;

        const PlayerEnd end = Run(m_Work / ("prefs-" + std::to_string(&row - rows)), path);
        std::map<std::string, std::string> after = FolderContents(folder);
        if (*row.refusal != '\0')
        {
            EXPECT_EQ(end.status, 1) << row.name << "\n" << end.output;
            EXPECT_NE(end.output.find("\n--sound-file: cannot write " + path + ": " + row.refusal + "\n"),
                      std::string::npos)
                << row.name << "\n" << end.output;
            EXPECT_EQ(end.output.find("applicationDidBecomeActive"), std::string::npos) << row.name;
            EXPECT_TRUE(after == before) << row.name << ": the folder changed";
            continue;
        }
        EXPECT_EQ(end.status, 0) << row.name << "\n" << end.output;
        ASSERT_EQ(after.count(path), 1u) << row.name << " was not written";
        const Header header = ReadHeader(after[path]);
        EXPECT_TRUE(header.plainPCM) << row.name;
        ExpectTenFramesOfSound(header.dataBytes, row.name);
        EXPECT_EQ(header.dataBytes, after[path].size() - kHeaderBytes) << row.name;
        after.erase(path);
        EXPECT_TRUE(after == before) << row.name << ": more than the file changed";
    }
}

// A write that fails (a full device) is said once, and the game plays to
// its end.
TEST_P(SoundFileClockTest, AFailedWriteIsSaidOnceAndTheGamePlaysOn)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const PlayerEnd end = Run(m_Work / "prefs-full", "/dev/full", m_Play);
    EXPECT_EQ(end.status, 0) << end.output;
    const std::string line = "--sound-file: cannot write /dev/full: No space left on device; the sound file ends "
                             "here and the game plays on\n";
    const size_t at = end.output.find(line);
    ASSERT_NE(at, std::string::npos) << end.output;
    EXPECT_EQ(end.output.find("--sound-file", at + line.size()), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("click.play: done at frame"), std::string::npos) << end.output;
}

// A game of tests/examples (collision-sound-game): a ball lands on a floor
// and clacks from OnCollisionEnter, then a tap beeps from Update. Built by
// the one command into the test's folder; its data folder.
fs::path BuildCollisionSoundGame(const fs::path& work)
{
    const fs::path game = fs::path(NIVEX_EXAMPLE_GAMES) / "collision-sound-game";
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path data = work / "GameData";
    const RunResult built = RunTool("build \"" + (game / "content").string() + "\" --scripts \"" +
                                    (game / "scripts").string() + "\" --out \"" + data.string() + "\"");
    EXPECT_EQ(built.status, 0) << built.output;
    return built.status == 0 ? data : fs::path();
}

const fs::path kLandAndTap = fs::path(NIVEX_EXAMPLE_GAMES) / "collision-sound-game" / "plays" / "land-and-tap.play";

// Each sound starts at (F - 1) x the frame time, to the sample (within its
// 2 ms rise from silence), where F is the frame its stamp names and the
// Time.frameCount its script logged as it started it; nothing sounds a frame
// before. The speed the ball fell at is its velocity in the last FixedUpdate
// before the contact; the collision's relative velocity is taken after the
// contact is resolved, far below it.
// On real time the frame's first sample is its stamp's audio clock.
class SoundFileStartTest : public ::testing::TestWithParam<FrameClock>
{
};
INSTANTIATE_TEST_SUITE_P(BothClocks, SoundFileStartTest, ::testing::Values(FrameClock::kFixed, FrameClock::kReal),
                         ClockName);

TEST_P(SoundFileStartTest, ASoundStartedInFrameFStartsAtFMinusOneFrameTimes)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const bool fixed = GetParam() == FrameClock::kFixed;
    const fs::path work =
        fs::current_path() / "sound-file" / (fixed ? "collision-sound-game" : "collision-sound-game-real-time");
    const fs::path data = BuildCollisionSoundGame(work);
    ASSERT_FALSE(data.empty());
    const PlayerEnd end = RunPlayer(work / "prefs", (work / "run.wav").string(), kLandAndTap, data, GetParam());
    ASSERT_EQ(end.status, 0) << end.output;

    std::smatch landed, clackStamp, tapStamp, beep, beepStamp;
    ASSERT_TRUE(std::regex_search(
        end.output, landed,
        std::regex("\nclack in frame (\\d+): fell at (\\d+) cm/s, relative velocity (\\d+) cm/s\n")))
        << end.output;
    ASSERT_TRUE(std::regex_search(end.output, beep, std::regex("\nbeep in frame (\\d+)\n"))) << end.output;
    // By the play's line: 3 the clack's wait-log, 5 the tap, 6 the beep's wait-log.
    const std::regex stamp("land-and-tap.play:(\\d): frame (\\d+), [0-9.]+ s, audio clock (\\d+)\n");
    std::map<int, std::pair<int, int64_t>> stamps;
    for (std::sregex_iterator it(end.output.begin(), end.output.end(), stamp), last; it != last; ++it)
        stamps[std::stoi((*it)[1])] = {std::stoi((*it)[2]), std::stoll((*it)[3])};
    ASSERT_EQ(stamps.size(), 3u) << end.output;

    // The clack's line: its wait-log's stamp is the frame that logged it.
    const int clackFrame = std::stoi(landed[1]);
    EXPECT_EQ(stamps[3].first, clackFrame);
    const int64_t clackStart = stamps[3].second;
    if (fixed)
        EXPECT_EQ(clackStart, SamplesOfFrames(clackFrame - 1));
    // The tap is down in the frame its stamp names, where the script sees
    // the button go down; the beep's line is that frame's too.
    const int tapFrame = stamps[5].first;
    EXPECT_EQ(std::stoi(beep[1]), tapFrame);
    const int64_t beepStart = stamps[5].second;
    if (fixed)
        EXPECT_EQ(beepStart, SamplesOfFrames(tapFrame - 1));
    EXPECT_EQ(stamps[6].first, tapFrame);
    ASSERT_GT(tapFrame, clackFrame + 5);
    ASSERT_GT(beepStart, clackStart);

    const std::string bytes = ReadFile(work / "run.wav");
    ASSERT_TRUE(ReadHeader(bytes).plainPCM);
    const long rise = long(0.002 * kRate);
    // The clack is short: a frame before the tap's it is over.
    const long between = long(std::max(clackStart + rise, beepStart - 1470));
    const Click clack = FindClick(bytes, 0, between);
    ASSERT_GE(clack.first, 0) << "no clack";
    EXPECT_GE(clack.first, clackStart);
    EXPECT_LE(clack.first, clackStart + rise);
    const Click beeped = FindClick(bytes, between);
    ASSERT_GE(beeped.first, 0) << "no beep";
    EXPECT_GE(beeped.first, beepStart);
    EXPECT_LE(beeped.first, beepStart + rise);

    // 1.5 m down at 9.81 m/s2: 5.42 m/s, give or take a fixed step's
    // 0.2 m/s (the last one may carry the ball into the floor).
    const int fell = std::stoi(landed[2]), relative = std::stoi(landed[3]);
    EXPECT_GE(fell, 500) << landed[0];
    EXPECT_LE(fell, 580) << landed[0];
    EXPECT_LT(relative, fell / 2) << landed[0];
}

// Without sound output (OpenAL Soft given no backend it knows, and no
// --sound-file) the run says it is silent, and its stamps carry their
// frames and no audio clock: a silent output's count, paced by the wall
// clock, places nothing.
TEST(SoundFileFramesTest, ASilentRunsStampsCarryNoAudioClock)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = fs::current_path() / "sound-file" / "collision-sound-game-silent";
    const fs::path data = BuildCollisionSoundGame(work);
    ASSERT_FALSE(data.empty());
    std::string output;
    const int status = RunShellCommand("ALSOFT_DRIVERS=none \"" NIVEX_PLAYER_PATH "\" --headless --size 480x320 "
                                       "--frame-time " + std::string(kFrameTime) + " --prefs \"" +
                                           (work / "prefs").string() + "\" --play \"" + kLandAndTap.string() + "\" \"" +
                                           data.string() + "\"",
                                       output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("\nSound: no output device; the game runs silent.\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("audio clock"), std::string::npos) << output;
    const std::regex stamp("land-and-tap.play:\\d: frame \\d+, [0-9.]+ s\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(output.begin(), output.end(), stamp), std::sregex_iterator()), 3)
        << output;
}

// A named pipe is a stream: with its reader there at start, the header
// (its sizes unknown, 0xFFFFFFFF) and every frame's samples arrive, and
// the player ends as ever; with none, the start is refused at once with a
// line saying why, never left waiting.
TEST_P(SoundFileClockTest, APipeIsStreamedToItsReaderOrRefusedWithoutOne)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path pipePath = m_Work / "a pipe #1.wav";
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);

    PlayerChild refused;
    ASSERT_TRUE(refused.Start(Arguments(m_Work / "prefs-refused", pipePath.string(), fs::path()), false));
    int status = 0;
    ASSERT_TRUE(refused.WaitWithin(std::chrono::seconds(60), status)) << "waits for a reader\n" << refused.Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << refused.Output();
    EXPECT_NE(refused.Output().find("\n--sound-file: cannot write " + pipePath.string() +
                                    ": no program reads this pipe (start the one that reads it first)\n"),
              std::string::npos)
        << refused.Output();

    // The reader first, as a shell's `aplay PIPE &` would be.
    const int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    PlayerChild streaming;
    ASSERT_TRUE(streaming.Start(Arguments(m_Work / "prefs-streaming", pipePath.string(), fs::path()), false));
    std::atomic<bool> ended{false};
    std::string bytes;
    std::thread reading([&] {
        char buffer[65536];
        for (;;)
        {
            const ssize_t got = read(reader, buffer, sizeof(buffer));
            if (got > 0)
                bytes.append(buffer, size_t(got));
            else if (got == 0 && ended.load())
                return;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const bool inTime = streaming.WaitWithin(std::chrono::seconds(120), status);
    ended.store(true);
    reading.join();
    close(reader);
    ASSERT_TRUE(inTime) << streaming.Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << streaming.Output();
    ASSERT_GE(bytes.size(), kHeaderBytes);
    EXPECT_EQ(LE(bytes, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(LE(bytes, 40, 4), 0xFFFFFFFFu);
    EXPECT_EQ(bytes.compare(8, 8, "WAVEfmt "), 0);
    ExpectTenFramesOfSound(bytes.size() - kHeaderBytes, "the stream");

    // A reader that goes away mid-stream (more than the pipe holds is still
    // to come): said once, and the game plays to its end.
    const int leaving = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(leaving, 0);
    std::vector<std::string> arguments = Arguments(m_Work / "prefs-leaving", pipePath.string(), fs::path());
    *std::find(arguments.begin(), arguments.end(), "10") = "90";
    PlayerChild left;
    ASSERT_TRUE(left.Start(arguments, false));
    char first[kHeaderBytes];
    size_t got = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got < sizeof(first) && std::chrono::steady_clock::now() < limit)
    {
        const ssize_t n = read(leaving, first + got, sizeof(first) - got);
        if (n > 0)
            got += size_t(n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(leaving);
    ASSERT_EQ(got, sizeof(first)) << left.Output();
    ASSERT_TRUE(left.WaitWithin(std::chrono::seconds(120), status)) << left.Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << left.Output();
    const std::string line =
        "--sound-file: cannot write " + pipePath.string() + ": Broken pipe; the sound file ends here and the game plays on\n";
    const std::string output = left.Output();
    EXPECT_NE(output.find(line), std::string::npos) << output;
    EXPECT_EQ(output.find(line), output.rfind(line)) << output;
}

// Ten runs of the click play, each recorded whole to its end: a plain PCM
// file whose header holds every sample on it, with the click where the
// audio clock's stamp says its frame begins. On the fixed clock the file
// ends where the last frame does; on real time it holds at least the
// stamps' samples. A real-time run's first frame is a few samples long,
// which once crashed the mix in the next frame.
TEST_P(SoundFileClockTest, EveryRunOfTheTemplateRecordsToItsEnd)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    for (int run = 0; run < 10; ++run)
    {
        const std::string name = "run-" + std::to_string(run);
        const Recording recording = RecordWhole(name, m_Play);
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(recording.stamps.count(3), 1u) << name << "\n" << recording.output;
        const int64_t heard = recording.stamps.at(3);
        const Click click = FindClick(recording.bytes);
        ASSERT_GE(click.first, 0) << name << ": the file is silent";
        EXPECT_GE(click.first, heard) << name;
        EXPECT_LE(click.first, heard + long(0.002 * kRate)) << name;
        EXPECT_NEAR((click.last - click.first) / kRate, 0.1, 0.002) << name;
        std::smatch done;
        ASSERT_TRUE(std::regex_search(recording.output, done, std::regex("done at frame (\\d+)"))) << name;
        const int64_t frames = int64_t(recording.header.dataBytes / kBytesPerFrame);
        if (Clock() == FrameClock::kFixed)
            EXPECT_EQ(frames, SamplesOfFrames(std::stoi(done[1]))) << name;
        else
            // The play's last 30 frames after the click's, at least their
            // 1/30 s each.
            EXPECT_GE(frames, heard + int64_t(29 * kRate / 30)) << name;
    }
}

// The bundled game, ten runs from its start to its profile screen and a
// second on: each exits 0 with its whole recording, which holds every
// sample its stamps counted.
TEST_P(SoundFileClockTest, EveryRunOfTheBundledGameRecordsToItsEnd)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path play = m_Work / "profile.play";
    WriteFile(play, "wait 1\n"
                    "load-level ${scenes.menu}\n"
                    "wait-log /^Screen ProfileScreen$/ max 300\n"
                    "wait 30\n");
    for (int run = 0; run < 10; ++run)
    {
        const std::string name = "run-" + std::to_string(run);
        const Recording recording = RecordWhole(name, play, NIVEX_GAME_DATA_FOLDER);
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(recording.stamps.count(3), 1u) << name << "\n" << recording.output;
        EXPECT_GE(int64_t(recording.header.dataBytes / kBytesPerFrame),
                  recording.stamps.at(3) + int64_t(29 * kRate / 30))
            << name;
    }
}

// A second player on the same preferences file and the same sound file is
// refused before it opens the file: the first one's recording goes on to
// its end (on the fixed clock the same bytes as a run alone). Killed
// mid-run, a player leaves a file whose header holds what it wrote up to
// its last frame (on the fixed clock the alone run's sound so far).
TEST_P(SoundFileClockTest, ARefusedOrKilledPlayerLeavesAPlayableFile)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const PlayerEnd alone = Run(m_Work / "prefs-alone", (m_Work / "alone.wav").string(), m_Play);
    ASSERT_EQ(alone.status, 0) << alone.output;
    const std::string aloneBytes = ReadFile(m_Work / "alone.wav");

    const fs::path shared = m_Work / "shared.wav";
    const fs::path prefs = m_Work / "prefs-shared";
    PlayerChild first;
    ASSERT_TRUE(first.Start(Arguments(prefs, shared.string(), m_Play), false));
    ASSERT_TRUE(first.WaitForLine("Clicks 1\n")) << first.Output();
    // Held still while the second tries, so that nothing it writes hides
    // what the second did.
    kill(first.Pid(), SIGSTOP);
    const std::string held = ReadFile(shared);
    const PlayerEnd second = Run(prefs, shared.string(), m_Play);
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("Another Nivex player is using the preferences file"), std::string::npos)
        << second.output;
    EXPECT_TRUE(ReadFile(shared) == held) << "the refused player changed the file";
    kill(first.Pid(), SIGCONT);
    const int status = first.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first.Output();
    const std::string sharedBytes = ReadFile(shared);
    if (Clock() == FrameClock::kFixed)
        EXPECT_TRUE(sharedBytes == aloneBytes) << "the first player's file is not a whole run's";
    EXPECT_EQ(ReadHeader(sharedBytes).dataBytes, sharedBytes.size() - kHeaderBytes);
    EXPECT_EQ(PythonWaveReads(shared),
              "2 2 44100 " + std::to_string((sharedBytes.size() - kHeaderBytes) / kBytesPerFrame) + "\n");

    const fs::path killed = m_Work / "killed.wav";
    PlayerChild victim;
    ASSERT_TRUE(victim.Start(Arguments(m_Work / "prefs-killed", killed.string(), m_Play), false));
    ASSERT_TRUE(victim.WaitForLine("Clicks 1\n")) << victim.Output();
    victim.Kill();
    victim.Wait();
    const std::string bytes = ReadFile(killed);
    const Header header = ReadHeader(bytes);
    ASSERT_TRUE(header.plainPCM);
    // The header follows each frame's samples: at most the frame in hand
    // lies beyond it (on real time a frame's samples go out in pieces of
    // 4096 frames, the last of which may be in hand).
    const uint64_t onFile = bytes.size() - kHeaderBytes;
    EXPECT_LE(header.dataBytes, onFile);
    if (Clock() == FrameClock::kFixed)
        EXPECT_GE(header.dataBytes + 1471 * kBytesPerFrame, onFile);
    EXPECT_GT(header.dataBytes, 0u);
    EXPECT_EQ(header.dataBytes % kBytesPerFrame, 0u);
    // What it holds is the run's sound so far.
    if (Clock() == FrameClock::kFixed)
        EXPECT_TRUE(bytes.compare(kHeaderBytes, header.dataBytes, aloneBytes, kHeaderBytes, header.dataBytes) == 0);
    EXPECT_EQ(PythonWaveReads(killed), "2 2 44100 " + std::to_string(header.dataBytes / kBytesPerFrame) + "\n");
}

// A pipe whose reader opens it and then never reads: once the pipe is full
// the player waits 2 s for a byte to go, says so once, and the game plays
// on to its quit and the quit's save (status 0, the preferences saved).
TEST_P(SoundFileClockTest, AReaderThatStopsReadingEndsTheStreamAndTheGamePlaysOn)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path pipePath = m_Work / "stuck.wav";
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    const int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const fs::path prefs = m_Work / "prefs-stuck";
    // 150 frames: 5 s of sound, far more than the pipe's 64 KiB.
    std::vector<std::string> arguments = Arguments(prefs, pipePath.string(), fs::path());
    *std::find(arguments.begin(), arguments.end(), "10") = "150";
    PlayerChild player;
    ASSERT_TRUE(player.Start(arguments, false));
    int status = 0;
    const bool ended = player.WaitWithin(std::chrono::seconds(180), status);
    close(reader);
    ASSERT_TRUE(ended) << "frozen\n" << player.Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << player.Output();
    const std::string line = "--sound-file: cannot write " + pipePath.string() +
                             ": the program reading the sound file stopped reading; the sound file ends here and "
                             "the game plays on\n";
    const std::string output = player.Output();
    EXPECT_NE(output.find(line), std::string::npos) << output;
    EXPECT_EQ(output.find(line), output.rfind(line)) << output;
    EXPECT_NE(output.find("-> applicationWillTerminate()"), std::string::npos) << output;
    EXPECT_TRUE(fs::is_regular_file(prefs)) << "the quit did not save\n" << output;
}

// The console's stream as the sound file, as a user streams to an encoder:
// the stream is a WAV alone (the header first, then exactly the samples)
// and the console's lines went to stderr. A stream that is stdout and
// stderr at once cannot hold the sound alone and is refused at start.
TEST_P(SoundFileClockTest, TheConsolesStreamHoldsTheSoundAlone)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::vector<std::string> arguments = Arguments(m_Work / "prefs-console", "/dev/stdout", fs::path());
    std::string command = "set -o pipefail; ";
    for (const std::string& argument : arguments)
        command += "'" + argument + "' ";
    const fs::path script = m_Work / "stream.sh";
    WriteFile(script, command + "2> '" + (m_Work / "console.txt").string() + "' | cat > '" +
                          (m_Work / "stream.wav").string() + "'\n");
    std::string output;
    EXPECT_EQ(RunShellCommand("bash '" + script.string() + "'", output), 0) << output;
    const std::string bytes = ReadFile(m_Work / "stream.wav");
    ASSERT_GE(bytes.size(), kHeaderBytes) << bytes;
    EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0) << bytes.substr(0, 200);
    EXPECT_EQ(bytes.compare(8, 8, "WAVEfmt "), 0);
    EXPECT_EQ(LE(bytes, 40, 4), 0xFFFFFFFFu);
    ExpectTenFramesOfSound(bytes.size() - kHeaderBytes, "the stream");
    const std::string console = ReadFile(m_Work / "console.txt");
    EXPECT_NE(console.find("-> applicationDidFinishLaunching()\n"), std::string::npos) << console;
    EXPECT_NE(console.find("-> applicationWillTerminate()\n"), std::string::npos) << console;

    WriteFile(script, command + "2>&1 | cat > '" + (m_Work / "both.txt").string() + "'\n");
    output.clear();
    EXPECT_EQ(RunShellCommand("bash '" + script.string() + "'", output), 1) << output;
    const std::string both = ReadFile(m_Work / "both.txt");
    EXPECT_EQ(both, "--sound-file: cannot write /dev/stdout: it is where both the console's lines and its errors go "
                    "(send one of them elsewhere, as 2>FILE)\n");
}
