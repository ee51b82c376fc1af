// Build spots and the tutorial end to end: the player on the game's data,
// driven by tests/game/plays/build-guard.play and tutorial.play, its sound
// going to OpenAL Soft's wave driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "GamePlayRun.h"

namespace fs = std::filesystem;

namespace
{
const char* const kFrameTime = "0.0333333";

// The loudest sample of the wave driver's file (16-bit or float PCM), or -1
// when the file is missing or holds no samples.
double PeakOfWave(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return -1;
    auto read32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    int format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id = bytes.substr(at, 4);
        // A chunk still being written when the player stopped says 0 or more.
        size_t size = read32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size())
        {
            uint16_t tag, width;
            std::memcpy(&tag, bytes.data() + body, 2);
            std::memcpy(&width, bytes.data() + body + 14, 2);
            format = tag == 0xFFFE ? (width == 32 ? 3 : 1) : tag;
            bits = width;
        }
        if (id == "data")
        {
            size = bytes.size() - body;
            double peak = 0;
            const size_t step = size_t(bits / 8);
            if (step == 0)
                return -1;
            for (size_t i = body; i + step <= bytes.size(); i += step)
            {
                double value = 0;
                if (format == 3 && bits == 32)
                {
                    float f;
                    std::memcpy(&f, bytes.data() + i, 4);
                    value = f;
                }
                else if (bits == 16)
                {
                    int16_t s;
                    std::memcpy(&s, bytes.data() + i, 2);
                    value = s / 32768.0;
                }
                peak = std::max(peak, std::fabs(value));
            }
            return peak;
        }
        at = body + size + (size & 1);
    }
    return -1;
}

// The player's options for a run of its own: seeded, on a preferences file
// of its own that starts empty.
std::string FreshRun(const fs::path& work)
{
    const fs::path prefs = work / "player.prefs";
    fs::create_directories(work);
    fs::remove(prefs);
    return "--seed 1 --prefs \"" + prefs.string() + "\"";
}

// The play run with its sound written to `wave`.
GamePlayRun RunWithWaveOutput(const fs::path& play, const fs::path& work, const fs::path& wave)
{
    const fs::path config = work / "alsoft-wave.conf";
    fs::create_directories(work);
    fs::remove(wave);
    std::ofstream(config) << "[general]\ndrivers = wave\n[wave]\nfile = " << wave.string() << "\n";
    setenv("ALSOFT_CONF", config.c_str(), 1);
    const GamePlayRun run = RunGamePlay(play.string(), work / "shots", kFrameTime, FreshRun(work));
    unsetenv("ALSOFT_CONF");
    return run;
}

// Pixels within `tolerance` per channel of a colour, in the whole picture
// or at one point.
int PixelsNear(const Picture& picture, int r, int g, int b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const ColorRGBA32 p = picture.At(x, y);
            if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
                ++count;
        }
    return count;
}

int PixelsNear(const Picture& picture, int x, int y, int r, int g, int b, int tolerance)
{
    const ColorRGBA32 p = picture.At(x, y);
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance ? 1 : 0;
}
} // namespace

// Both guards stand on their spots, the money moved as the log says, the
// run logged no error and the spots' sounds reached the output; the same
// play with the profile's sound effects off is silent.
TEST(InteractionPlayTest, TwoGuardsBoughtByTouchStandAndSoundAsTheProfileSays)
{
    const fs::path work = fs::current_path() / "build-guard";
    const fs::path play = fs::path(NIVEX_GAME_PLAYS) / "build-guard.play";
    const GamePlayRun run = RunWithWaveOutput(play, work, work / "sound.wav");
    ASSERT_TRUE(run.passed) << run.output;
    Picture shot;
    ASSERT_TRUE(shot.Read(work / "shots" / "guards.png"));
    // The sentry's and the archer's tunics (#4a72b0, #4a8a4a), give or take
    // their shading.
    EXPECT_GT(PixelsNear(shot, 74, 114, 176, 24), 10) << "no sentry drawn";
    EXPECT_GT(PixelsNear(shot, 74, 138, 74, 24), 10) << "no archer drawn";
    const double loud = PeakOfWave(work / "sound.wav");
    EXPECT_GT(loud, 0.01) << "the spots' sounds are missing from the output";

    // The same play from a profile whose sound effects are off.
    std::ifstream in(play);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int replaced = 0;
    for (size_t at; (at = text.find("Quiet")) != std::string::npos; ++replaced)
        text.replace(at, 5, "Hush");
    ASSERT_GE(replaced, 2) << "the play selects Quiet and waits for its load";
    const fs::path hushed = work / "build-guard-hushed.play";
    std::ofstream(hushed) << text;
    const GamePlayRun silent = RunWithWaveOutput(hushed, work / "hushed", work / "hushed.wav");
    ASSERT_TRUE(silent.passed) << silent.output;
    EXPECT_GE(PeakOfWave(work / "hushed.wav"), 0.0) << "no output written";
    EXPECT_LT(PeakOfWave(work / "hushed.wav"), 0.001) << "sound effects off, yet something played";
}

// A first visit runs the whole tutorial: the purchase, the first wave the
// archer shoots down (paying its upgrade), the upgrade, the second wave and
// the chapter started again without it (tutorial.play's waits). Its text
// stands in the box along the bottom of the screen: the 960 x 640 layout's
// (0, 540, 960, 100) is (0, 270, 480, 50) here; the upgrade menu open over
// Spot1 draws its items at a size a finger can aim at.
TEST(InteractionPlayTest, AFirstVisitRunsTheTutorialToItsEndAndTheChapterStartsWithoutIt)
{
    const fs::path work = fs::current_path() / "tutorial-play";
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/tutorial.play", work / "shots", kFrameTime,
                                        FreshRun(work));
    ASSERT_TRUE(run.passed) << run.output;
    Picture shot;
    ASSERT_TRUE(shot.Read(work / "shots" / "upgrade-menu.png"));
    // The box's flat #1c2838 behind its text, and the sky just above it.
    int inBox = 0, above = 0;
    for (int x = 4; x < 476; x += 8)
    {
        inBox += PixelsNear(shot, x, 273, 28, 40, 56, 12);
        above += PixelsNear(shot, x, 266, 28, 40, 56, 12);
    }
    EXPECT_GT(inBox, 40) << "no box along the bottom";
    EXPECT_LT(above, 10) << "the box reaches above y 270";
    // The upgrade item's green disc, lit in its middle: about 14 pixels
    // across (a look of the menu's old size covered two).
    EXPECT_GT(PixelsNear(shot, 107, 215, 123, 20), 80) << "the upgrade item is not drawn at its size";
}
