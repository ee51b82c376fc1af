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
#include "Support/WaveLevels.h"

namespace fs = std::filesystem;

namespace
{
const char* const kFrameTime = "0.0333333";

// The loudest sample of the wave driver's file, or -1 when the file is
// missing or no wave file.
double PeakOfWave(const fs::path& file)
{
    WaveLevels wave;
    if (!wave.Read(file.string()))
        return -1;
    const double peak = wave.PeakDbfs(0.0, wave.Seconds());
    return peak <= WaveLevels::kSilence ? 0.0 : std::pow(10.0, peak / 20.0);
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

// A first visit runs the tutorial through the purchase and the first wave
// to the upgrade menu, its text in the box along the bottom of the screen:
// the 960 x 640 layout's (0, 540, 960, 100) is (0, 270, 480, 50) here.
TEST(InteractionPlayTest, AFirstVisitRunsTheTutorialToTheUpgrade)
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
}
