// The player with a C# script of the game that plays movies from the data
// folder's "Raw" folder, headless: movies made at test time by the project's
// fixture writer over FFmpeg's encoders. The game is paused by the system
// while a movie plays and resumes after it; screenshots taken during a movie
// show its frame by the scaling mode; a touch cancels a cancel-on-touch
// movie only half a second after it started; broken movies end with their
// error; the movie's tone reaches the audio output.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "Platform/Movie/MovieFixtureWriter.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "ScriptedPlayerFixture.h"
#include "tests/Platform/Audio/AudioTestSupport.h"

namespace
{
// Plays the movies named in NIVEX_TEST_MOVIES (separated by ';') one after
// another from its second frame on, with the control and scaling modes of
// NIVEX_TEST_MOVIE_MODES ("control scaling"), and quits three frames after
// the last one ended.
const char* const kMovieScript = R"(
using NivexEngine;

public class MovieProbe : MonoBehaviour
{
    int frames;
    int next;
    int quitAt = -1;

    void Update()
    {
        ++frames;
        System.Console.WriteLine("update " + frames);
        string[] movies = System.Environment.GetEnvironmentVariable("NIVEX_TEST_MOVIES").Split(';');
        string[] modes = System.Environment.GetEnvironmentVariable("NIVEX_TEST_MOVIE_MODES").Split(' ');
        if (frames >= 2 && next < movies.Length)
        {
            System.Console.WriteLine("playing " + movies[next]);
            iPhoneUtils.PlayMovie(movies[next], new Color(0.0f, 0.0f, 1.0f, 1.0f),
                                  (iPhoneMovieControlMode)int.Parse(modes[0]), (iPhoneMovieScalingMode)int.Parse(modes[1]));
            System.Console.WriteLine("play returned");
            ++next;
            if (next == movies.Length)
                quitAt = frames + 3;
        }
        if (frames == quitAt)
            Application.Quit();
    }

    void OnApplicationPause(bool paused)
    {
        System.Console.WriteLine("pause " + paused);
    }
}
)";

const std::array<uint8_t, 3> kMovieRed = {{220, 30, 30}};
const std::array<uint8_t, 3> kStripeGreen = {{30, 200, 40}};
const std::array<uint8_t, 3> kBackgroundBlue = {{0, 0, 255}};

// 64 x 48 red frames at 10 per second with a green band 8 pixels wide down
// the left edge, over a 440 Hz tone.
MovieFixture RedMovie(double seconds)
{
    MovieFixture movie;
    movie.width = 64;
    movie.height = 48;
    movie.framesPerSecond = 10;
    movie.frameColors.assign(size_t(seconds * 10.0 + 0.5), kMovieRed);
    movie.stripeWidth = 8;
    movie.stripeColor = kStripeGreen;
    movie.toneFrequency = 440.0;
    return movie;
}

class PlayerMovieEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerMovieEndToEndTest() : ScriptedPlayerFixture("nivex-player-movie", "MovieProbe", kMovieScript) {}

    void SetUp() override
    {
        ScriptedPlayerFixture::SetUp();
        if (IsSkipped())
            return;
        m_Data = PathJoin(m_Folder, "Data");
        CreateDirectoryRecursive(PathJoin(m_Data, "Raw"));
        ASSERT_TRUE(MakeManagedFolder(m_Data));
        ASSERT_TRUE(WriteMainData(m_Data));
    }
    void TearDown() override
    {
        unsetenv("NIVEX_TEST_MOVIES");
        unsetenv("NIVEX_TEST_MOVIE_MODES");
        ScriptedPlayerFixture::TearDown();
    }

    void WriteMovie(const std::string& name, const MovieFixture& movie)
    {
        std::string error;
        ASSERT_TRUE(WriteMovieFixture(PathJoin(m_Data, "Raw/" + name), movie, error)) << error;
    }
    void WriteRaw(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), PathJoin(m_Data, "Raw/" + name)));
    }

    PlayerRun PlayMovies(const std::string& movies, int controlMode, int scalingMode, const std::string& arguments)
    {
        setenv("NIVEX_TEST_MOVIES", movies.c_str(), 1);
        setenv("NIVEX_TEST_MOVIE_MODES", (std::to_string(controlMode) + " " + std::to_string(scalingMode)).c_str(), 1);
        return Run("--headless " + arguments + " '" + m_Data + "'");
    }

    std::string m_Data;
};

// Each of the lines, in this order, somewhere in the output.
::testing::AssertionResult InOrder(const std::string& output, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        size_t found = output.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing, or out of order: \"" << line << "\"";
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(PlayerMovieEndToEndTest, TheGameIsPausedByTheSystemWhileAMoviePlaysAndResumesAfterIt)
{
    WriteMovie("intro.mp4", RedMovie(1.0));
    PlayerRun run = PlayMovies("intro.mp4", 3, 1, "--frames 100 --frame-time 0.05");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    // Entering pause state 2 sends OnApplicationPause(true) within the
    // call; Update stands still until the movie has ended; leaving it
    // sends OnApplicationPause(false).
    EXPECT_TRUE(InOrder(run.output, {"update 2\n", "playing intro.mp4\n", "pause True\n", "play returned\n",
                                     "-> moviePreloadDidFinish()\n", "-> moviePlayBackDidFinish()\n", "pause False\n",
                                     "update 3\n", "update 5\n"}))
        << run.output;
    const size_t played = run.output.find("play returned\n");
    const size_t ended = run.output.find("-> moviePlayBackDidFinish()\n");
    ASSERT_NE(std::string::npos, ended) << run.output;
    EXPECT_EQ(std::string::npos, run.output.substr(played, ended - played).find("update ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("update 6\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("-> applicationWillTerminate()")) << run.output;
}

// Pixels compared within 24 of 255 per channel: lossy video, chroma
// subsampling and bilinear filtering at the band's edge.
TEST_F(PlayerMovieEndToEndTest, AScreenshotDuringTheMovieShowsItsFrameByTheScalingMode)
{
    WriteMovie("intro.mp4", RedMovie(1.0));
    struct Point
    {
        int x, y; // 320 x 480 screenshot, origin top left
        std::array<uint8_t, 3> color;
    };
    struct Case
    {
        int scalingMode;
        const char* name;
        std::vector<Point> points;
    };
    const std::vector<Case> cases = {
        // 64 x 48 in the middle, the band over its first 8 columns.
        {0, "none", {{170, 240, kMovieRed}, {160, 200, kBackgroundBlue}, {100, 240, kBackgroundBlue}, {5, 5, kBackgroundBlue}}},
        // 320 x 240 between bars of 120 rows: the band 40 pixels wide.
        {1, "aspect fit", {{160, 240, kMovieRed}, {20, 240, kStripeGreen}, {160, 60, kBackgroundBlue}, {160, 420, kBackgroundBlue}}},
        // 640 x 480, cut 160 columns each side: the band falls outside.
        {2, "aspect fill", {{160, 240, kMovieRed}, {30, 240, kMovieRed}, {10, 10, kMovieRed}, {310, 470, kMovieRed}}},
        // 320 x 480, stretched: the band 40 pixels wide over the whole height.
        {3, "fill", {{160, 240, kMovieRed}, {15, 240, kStripeGreen}, {15, 10, kStripeGreen}, {310, 470, kMovieRed}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string shot = PathJoin(m_Folder, std::string("shot-") + std::to_string(c.scalingMode) + ".png");
        PlayerRun run = PlayMovies("intro.mp4", 3, c.scalingMode, "--frames 100 --frame-time 0.05 --screenshot 8:" + shot);
        EXPECT_EQ(0, run.status) << run.output;
        // Frame 8 lies within the movie, drawn from frame 3 to frame 23.
        EXPECT_TRUE(InOrder(run.output, {"-> moviePreloadDidFinish()\n", "Screenshot of frame 8 written to",
                                         "-> moviePlayBackDidFinish()\n"}))
            << run.output;
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(ReadPNGFile(shot, width, height, rgba)) << run.output;
        ASSERT_EQ(320, width);
        ASSERT_EQ(480, height);
        for (const Point& p : c.points)
        {
            const unsigned char* pixel = &rgba[(size_t(p.y) * size_t(width) + size_t(p.x)) * 4];
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(p.color[size_t(channel)], pixel[channel], 24)
                    << "at (" << p.x << ", " << p.y << ") channel " << channel;
        }
    }
}

TEST_F(PlayerMovieEndToEndTest, ATouchCancelsACancelOnTouchMovieOnlyHalfASecondAfterItStarted)
{
    WriteMovie("intro.mp4", RedMovie(2.0));
    // The movie's first frame is shown at 0.10 s of the run's clock; it ends
    // by itself at 2.10 s, after the run's 30 frames (1.5 s).
    struct Case
    {
        const char* name;
        const char* touches;
        bool cancels;
    };
    const Case cases[] = {
        {"touch at 0.3 s", "0.35 1 began 100 100\n0.40 1 ended 100 100\n", false},
        {"touches at 0.3 s and 0.6 s", "0.35 1 began 100 100\n0.40 1 ended 100 100\n0.65 1 began 100 100\n0.70 1 ended 100 100\n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string touches = WriteText("touches.txt", c.touches);
        PlayerRun run = PlayMovies("intro.mp4", 2, 1, "--frames 30 --frame-time 0.05 --touches '" + touches + "'");
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(0, run.status) << run.output;
        if (c.cancels)
        {
            EXPECT_TRUE(InOrder(run.output, {"-> moviePreloadDidFinish()\n", "-> moviePlayBackCancelled()\n",
                                             "-> moviePlayBackDidFinish()\n", "pause False\n", "update 5\n"}))
                << run.output;
            EXPECT_EQ(std::string::npos, run.output.find("-> applicationWillTerminate()")) << run.output;
        }
        else
        {
            // Still playing when the run's frames ran out.
            EXPECT_EQ(std::string::npos, run.output.find("-> moviePlayBackCancelled()")) << run.output;
            EXPECT_EQ(std::string::npos, run.output.find("-> moviePlayBackDidFinish()")) << run.output;
            EXPECT_NE(std::string::npos, run.output.find("-> applicationWillTerminate()")) << run.output;
        }
    }
}

TEST_F(PlayerMovieEndToEndTest, BrokenMoviesEndWithTheirErrorAndTheGameResumesAfterEach)
{
    MovieFixture good = RedMovie(1.0);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(EncodeMovieFixture(good, bytes, error)) << error;
    WriteRaw("truncated.mp4", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    const std::string text = "plain text, not a movie\n";
    WriteRaw("text.mp4", std::vector<uint8_t>(text.begin(), text.end()));
    WriteRaw("empty.mp4", {});
    MovieFixture sound = good;
    sound.withVideo = false;
    WriteMovie("sound.mp4", sound);
    MovieFixture wide = good;
    wide.width = 4112;
    wide.height = 16;
    wide.frameColors.resize(1);
    wide.stripeWidth = 0;
    wide.toneFrequency = 0.0;
    WriteMovie("wide.mp4", wide);

    PlayerRun run = PlayMovies("truncated.mp4;text.mp4;empty.mp4;sound.mp4;wide.mp4;missing.mp4", 0, 1,
                               "--frames 300 --frame-time 0.05");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    const char* const reasons[] = {"Invalid data", "Invalid data", "Invalid data", "the file has no video stream",
                                   "larger than 4096 x 4096", "No such file or directory"};
    const char* const names[] = {"truncated.mp4", "text.mp4", "empty.mp4", "sound.mp4", "wide.mp4", "missing.mp4"};
    std::vector<std::string> lines;
    for (int i = 0; i < 6; ++i)
    {
        lines.push_back(std::string("playing ") + names[i] + "\n");
        lines.push_back("pause True\n");
        lines.push_back("-> moviePreloadDidFinish()\n");
        lines.push_back("The movie " + PathJoin(m_Data, std::string("Raw/") + names[i]) + " could not be played: ");
        lines.push_back(reasons[i]);
        lines.push_back("pause False\n");
    }
    lines.push_back("update ");
    EXPECT_TRUE(InOrder(run.output, lines)) << run.output;
    // None of them got as far as playing.
    EXPECT_EQ(std::string::npos, run.output.find("-> moviePlayBackDidFinish()")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("-> applicationWillTerminate()")) << run.output;
}

// Following real time, so that the sound is mixed as the movie plays. The
// tone is measured within 2 Hz over the loud part of the wave file.
TEST_F(PlayerMovieEndToEndTest, TheMoviesToneReachesTheAudioOutputAtItsFrequency)
{
    WriteMovie("intro.mp4", RedMovie(1.5));
    PlayerRun run = PlayMovies("intro.mp4", 3, 1, "--frames 150");
    EXPECT_EQ(0, run.status) << run.output;
    ASSERT_TRUE(InOrder(run.output, {"-> moviePreloadDidFinish()\n", "-> moviePlayBackDidFinish()\n", "update 5\n"}))
        << run.output;

    SF_INFO info = {};
    SNDFILE* wave = sf_open(WaveOutputPath().c_str(), SFM_READ, &info);
    ASSERT_NE(nullptr, wave) << run.output;
    ASSERT_GT(info.channels, 0);
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(wave, samples.data(), info.frames);
    sf_close(wave);
    std::vector<float> left(size_t(info.frames));
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = samples[i * size_t(info.channels)];
    Onset onset = FindOnset(left, 0.05f);
    ASSERT_GE(onset.first, 0) << "the wave file is silent";
    // About the movie's length of sound (the decoder may trail by a block).
    const double seconds = double(onset.last - onset.first) / info.samplerate;
    EXPECT_GT(seconds, 1.2);
    EXPECT_LT(seconds, 1.8);
    EXPECT_NEAR(440.0, MeasureFrequency(left, onset.first, onset.last, info.samplerate), 2.0);
}
