// The template a new game starts from (examples/first-game), end to end:
// built by the one command, then played headless twice on one preferences
// file, first at 960 x 640 and then at 480 x 320: the count saved by the
// first run goes on in the second, the second level is reached and left,
// and the 480 x 320 screen matches its golden (the buttons' ends and the
// lit cube, halved to 128 x 128).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "Platform/Image/PNGFile.h"
#include "Support/GoldenImage.h"
#include "Support/SanitizerSkips.h"
#include "tools/GameData/GameDataToolRun.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kTemplate = NIVEX_FIRST_GAME;

std::string Quoted(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

// The picture's 256 x 256 square whose top left is (left, top), each 2 x 2
// block averaged into one pixel: 128 x 128.
std::vector<unsigned char> HalvedSquare(const std::vector<unsigned char>& rgba, int width, int left, int top)
{
    std::vector<unsigned char> half;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            for (int channel = 0; channel < 4; ++channel)
            {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += rgba[(size_t(top + 2 * y + dy) * size_t(width) + size_t(left + 2 * x + dx)) * 4 +
                                    size_t(channel)];
                half.push_back((unsigned char)((sum + 2) / 4));
            }
    return half;
}

// A 16-bit PCM WAV file's samples, channels interleaved.
struct Wave
{
    int channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

bool ReadWave(const fs::path& path, Wave& wave)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    const auto le = [&](size_t at, int size) {
        uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | uint8_t(bytes[at + size_t(i)]);
        return value;
    };
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id = bytes.substr(at, 4);
        const size_t size = le(at + 4, 4);
        if (at + 8 + size > bytes.size())
            return false;
        if (id == "fmt ")
        {
            wave.channels = int(le(at + 10, 2));
            wave.rate = int(le(at + 12, 4));
            wave.bits = int(le(at + 22, 2));
        }
        else if (id == "data")
        {
            wave.samples.resize(size / 2);
            std::memcpy(wave.samples.data(), bytes.data() + at + 8, wave.samples.size() * 2);
        }
        at += 8 + size + (size & 1);
    }
    return wave.channels > 0 && wave.bits == 16;
}
} // namespace

TEST(FirstGamePlayTest, TheTemplateBuildsAndPlaysTwiceOnOnePreferencesFile)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = fs::current_path() / "first-game";
    fs::remove_all(work);
    fs::create_directories(work / "shots");
    const fs::path data = work / "GameData";
    const RunResult built = RunTool("build " + Quoted(kTemplate / "content") + " --scripts " +
                                    Quoted(kTemplate / "scripts") + " --out " + Quoted(data));
    ASSERT_EQ(built.status, 0) << built.output;

    const fs::path prefs = work / "prefs";
    const auto play = [&](const char* size, const char* script) {
        return RunTool("--headless --size " + std::string(size) + " --frame-time 0.0333333 --prefs " + Quoted(prefs) +
                           " --shots " + Quoted(work / "shots") + " --play " + Quoted(kTemplate / "plays" / script) +
                           " " + Quoted(data),
                       NIVEX_PLAYER_PATH);
    };
    const RunResult first = play("960x640", "first-run.play");
    EXPECT_EQ(first.status, 0) << first.output;
    const RunResult second = play("480x320", "second-run.play");
    EXPECT_EQ(second.status, 0) << second.output;
    // The built-in material's shader finds what it falls back to.
    for (const RunResult* run : {&first, &second})
        EXPECT_EQ(run->output.find("fallback shader"), std::string::npos) << run->output;

    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(ReadPNGFile((work / "shots" / "main.png").string(), width, height, rgba));
    ASSERT_EQ(width, 480);
    ASSERT_EQ(height, 320);
    // The count's end, the buttons' right ends and the whole cube, its lit
    // and shaded faces, on the clear colour.
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_FIRST_GAME_GOLDENS) + "/first-game-480x320.png", 128, 128,
                              HalvedSquare(rgba, width, 110, 64)));
}

// --sound-file: the template's click sound (content/sounds.jsonc: 0.1 s of
// 660 Hz peaking at -3 dBFS) written by the wave writer, headless on a fixed
// frame time. The frames keep pace with the file, so the click lies where
// its frame's time is and the file reaches the run's last frame.
TEST(FirstGamePlayTest, ASoundFileHoldsTheClickAtItsFrame)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = fs::current_path() / "first-game-sound";
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path data = work / "GameData";
    const RunResult built = RunTool("build " + Quoted(kTemplate / "content") + " --scripts " +
                                    Quoted(kTemplate / "scripts") + " --out " + Quoted(data));
    ASSERT_EQ(built.status, 0) << built.output;
    // The tap at frame 30 or after, the click heard, then 30 frames (1 s).
    std::ofstream(work / "click.play") << "wait 30\n"
                                          "tap-text \"Count a click\"\n"
                                          "wait-log /^Clicks 1$/ max 10\n"
                                          "wait 30\n"
                                          "expect-no-errors\n";
    const fs::path sound = work / "click.wav";
    // A sound card named in the environment does not win over the file.
    RunResult run{-1, ""};
    run.status = RunShellCommand("ALSOFT_DRIVERS=null \"" NIVEX_PLAYER_PATH "\" --headless --size 480x320 "
                                 "--frame-time 0.0333333 --prefs " +
                                     Quoted(work / "prefs") + " --sound-file " + Quoted(sound) + " --play " +
                                     Quoted(work / "click.play") + " " + Quoted(data),
                                 run.output);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("runs silent"), std::string::npos) << run.output;
    std::smatch tap, done;
    ASSERT_TRUE(std::regex_search(run.output, tap, std::regex("click.play:2: frame (\\d+), [0-9.]+ s, audio clock (\\d+)")))
        << run.output;
    ASSERT_TRUE(std::regex_search(run.output, done, std::regex("done at frame (\\d+)"))) << run.output;

    Wave wave;
    ASSERT_TRUE(ReadWave(sound, wave)) << sound;
    ASSERT_EQ(wave.channels, 2);
    ASSERT_EQ(wave.rate, 44100);
    long first = -1, last = -1;
    int peak = 0;
    for (size_t i = 0; i < wave.samples.size(); ++i)
    {
        const int level = std::abs(int(wave.samples[i]));
        peak = std::max(peak, level);
        if (level > 328)
        {
            last = long(i / 2);
            if (first < 0)
                first = last;
        }
    }
    const double rate = wave.rate;
    ASSERT_GE(first, 0) << "the file is silent";
    // Its length is the clip's (the envelope's ends below the threshold take
    // a few milliseconds off), and so is its loudest sample, as a mono sound
    // reaches each side of a stereo mix: OpenAL Soft's stereo decoder gives
    // a source straight ahead 0.596 of it (-4.5 dB).
    EXPECT_NEAR((last - first) / rate, 0.1, 0.01);
    EXPECT_NEAR(20 * std::log10(peak / 32768.0), -3.0 + 20 * std::log10(0.596), 0.3);
    // It starts after the tap's frame, within a frame and the device's
    // queue of it, and the file runs to the last frame's time.
    const double tapSeconds = std::stoi(tap[1]) * 0.0333333;
    EXPECT_GE(first / rate, tapSeconds - 0.05);
    EXPECT_LE(first / rate, tapSeconds + 0.6);
    EXPECT_GE(double(wave.samples.size() / 2) / rate, std::stoi(done[1]) * 0.0333333 - 0.1);
}
