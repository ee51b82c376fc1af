// Build spots and the tutorial end to end: the player on the game's data,
// driven by tests/game/plays/build-guard.play, tutorial.play, specials.play
// and bomber-charge.play, its sound going to OpenAL Soft's wave driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "GamePlayRun.h"
#include "Support/WaveLevels.h"
#include "Support/SanitizerSkips.h"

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

// The play run with its sound written to `wave`, with the player's options.
GamePlayRun RunWithWaveOutput(const fs::path& play, const fs::path& work, const fs::path& wave,
                              const std::string& options)
{
    const fs::path config = work / "alsoft-wave.conf";
    fs::create_directories(work);
    fs::remove(wave);
    std::ofstream(config) << "[general]\ndrivers = wave\n[wave]\nfile = " << wave.string() << "\n";
    setenv("ALSOFT_CONF", config.c_str(), 1);
    const GamePlayRun run = RunGamePlay(play.string(), work / "shots", kFrameTime, options);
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
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = fs::current_path() / "build-guard";
    const fs::path play = fs::path(NIVEX_GAME_PLAYS) / "build-guard.play";
    const GamePlayRun run = RunWithWaveOutput(play, work, work / "sound.wav", FreshRun(work));
    ASSERT_TRUE(run.passed) << run.output;
    Picture shot;
    ASSERT_TRUE(shot.Read(work / "shots" / "guards.png"));
    // The sentry's and the archer's tunics (#4a72b0, #4a8a4a), give or take
    // their shading.
    EXPECT_GT(PixelsNear(shot, 74, 114, 176, 24), 10) << "no sentry drawn";
    EXPECT_GT(PixelsNear(shot, 74, 138, 74, 24), 10) << "no archer drawn";
    const double loud = PeakOfWave(work / "sound.wav");
    EXPECT_GT(loud, 0.01) << "the spots' sounds are missing from the output";

    // The same purchases by a profile whose sound effects and music are off,
    // heard from the chapter on: a first run makes Hush the current profile,
    // a second starts on it (so the Intro's story music is muted too) and
    // goes straight to the chapter.
    std::ifstream in(play);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string selected = "wait-log /^Profile loaded: Quiet$/\n";
    const size_t split = text.find(selected);
    ASSERT_NE(split, std::string::npos) << "the play selects Quiet and waits for its load";
    std::string choose = text.substr(0, split + selected.size());
    for (size_t at; (at = choose.find("Quiet")) != std::string::npos;)
        choose.replace(at, 5, "Hush");
    const fs::path hushedWork = work / "hushed";
    fs::create_directories(hushedWork);
    const fs::path choosing = hushedWork / "choose-hush.play";
    std::ofstream(choosing) << choose;
    const fs::path hushedPlay = hushedWork / "build-guard-hushed.play";
    std::ofstream(hushedPlay) << "wait 1\n" << text.substr(split + selected.size());
    const fs::path prefs = hushedWork / "player.prefs";
    fs::remove(prefs);
    const std::string onPrefs = "--seed 1 --prefs \"" + prefs.string() + "\"";
    const GamePlayRun chosen = RunGamePlay(choosing.string(), hushedWork / "choose-shots", kFrameTime, onPrefs);
    ASSERT_TRUE(chosen.passed) << chosen.output;
    const GamePlayRun silent = RunWithWaveOutput(hushedPlay, hushedWork, work / "hushed.wav", onPrefs);
    ASSERT_TRUE(silent.passed) << silent.output;
    EXPECT_GE(PeakOfWave(work / "hushed.wav"), 0.0) << "no output written";
    EXPECT_LT(PeakOfWave(work / "hushed.wav"), 0.001) << "sound effects off, yet something played";
}

// A first visit runs the whole tutorial: the purchase, the first wave the
// archer shoots down (paying its upgrade), the upgrade, the second wave and
// the loading screen and the chapter started afresh without it
// (tutorial.play's waits). Its text
// stands in the box along the bottom of the screen: the 960 x 640 layout's
// (0, 580, 960, 60) is (0, 290, 480, 30) here; the upgrade menu open over
// Spot1 draws its items at a size a finger can aim at.
TEST(InteractionPlayTest, AFirstVisitRunsTheTutorialToItsEndAndTheChapterStartsWithoutIt)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = fs::current_path() / "tutorial-play";
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/tutorial.play", work / "shots", kFrameTime,
                                        FreshRun(work));
    ASSERT_TRUE(run.passed) << run.output;
    // The trainees never get past the one guard: the tutorial ends with all
    // five lives, and no escape ends the level under it.
    for (const char* line : {"\nWalker escaped: ", "\nLevel won", "\nLevel lost"})
        EXPECT_EQ(std::string::npos, run.output.find(line)) << line << run.output;
    // The practice lets the newcomer release the upgraded archer's special
    // once, before its last step.
    const size_t released = run.output.find("\nSpecial of Guard-Archer-1");
    const size_t last = run.output.find("\nTutorial step 8\n");
    ASSERT_NE(std::string::npos, released) << "no special released in the practice";
    EXPECT_LT(released, last) << "the special came after the practice's end";
    EXPECT_EQ(std::string::npos, run.output.find("\nSpecial of ", released + 1)) << "released more than once";
    Picture shot;
    ASSERT_TRUE(shot.Read(work / "shots" / "upgrade-menu.png"));
    // The box's flat #1c2838 behind its text, and the sky just above it.
    int inBox = 0, above = 0;
    for (int x = 4; x < 476; x += 8)
    {
        inBox += PixelsNear(shot, x, 293, 28, 40, 56, 12);
        above += PixelsNear(shot, x, 286, 28, 40, 56, 12);
    }
    EXPECT_GT(inBox, 40) << "no box along the bottom";
    EXPECT_LT(above, 10) << "the box reaches above y 290";
    // The upgrade item's green disc round its arrow, over the menu's
    // backdrop: over 24 pixels across at 480 x 320, the tutorial's camera
    // close to the spot (an item of the menu's old size covered half as
    // many at the camera's farthest).
    EXPECT_GT(PixelsNear(shot, 90, 170, 115, 20), 150) << "the upgrade item is not drawn at its size";
}

// River Crossing's build menus sell the frost and Mountain Pass's the bomber
// (specials.play's purchases).
TEST(InteractionPlayTest, TheLaterChaptersSellTheirOwnGuards)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = fs::current_path() / "specials-play";
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/specials.play", work / "shots", kFrameTime,
                                        FreshRun(work));
    EXPECT_TRUE(run.passed) << run.output;
}

// The upgraded bomber's blast is a moment to choose: its bar, tapped as soon
// as it is usable and twice more while it charges again, releases it at most
// four times in a level, never twice within 20 s, and each usable moment was
// a tap's to take (bomber-charge.play).
TEST(InteractionPlayTest, TheBombersBlastComesBackOnlyAfterItsChargeTime)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = fs::current_path() / "bomber-charge-play";
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/bomber-charge.play", work / "shots",
                                        kFrameTime, FreshRun(work));
    ASSERT_TRUE(run.passed) << run.output;

    // The bar's lines in order, on the level's clock; a bar that fills while
    // usable says so again in the next frame, one moment.
    const std::regex line("(?:^|\\n)(Charge bar of Guard-Bomber-1\\S* usable|Special of Guard-Bomber-1\\S* released) "
                          "at ([0-9.]+)");
    std::vector<double> released;
    int usableMoments = 0;
    bool usableSinceRelease = false;
    for (std::sregex_iterator at(run.output.begin(), run.output.end(), line), end; at != end; ++at)
    {
        const double seconds = std::stod((*at)[2].str());
        if ((*at)[1].str().find("released") != std::string::npos)
        {
            released.push_back(seconds);
            usableSinceRelease = false;
        }
        else if (!usableSinceRelease)
        {
            ++usableMoments;
            usableSinceRelease = true;
        }
    }
    ASSERT_GE(released.size(), 1u) << run.output;
    EXPECT_LE(released.size(), 4u) << run.output;
    EXPECT_EQ(usableMoments, int(released.size())) << "a usable bar was left untapped or a tap did not take";
    for (size_t i = 1; i < released.size(); ++i)
        EXPECT_GE(released[i] - released[i - 1], 20.0) << "a tap within 20 s of a blast blasted again";
}
