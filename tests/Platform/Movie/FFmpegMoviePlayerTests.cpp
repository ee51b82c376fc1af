// The desktop movie player driven through the device layer with a simulated
// clock: the first frame is shown when the preload is reported, later frames
// at their times, the end after the last frame's time; the sound plays
// through a user stream of the audio kit; broken movies end with their error.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Audio/OpenALAudioKit.h"
#include "Platform/Movie/FFmpegMoviePlayer.h"
#include "Platform/Movie/MovieFixtureWriter.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Platform/Movie/MovieTestSupport.h"
#include "tests/Runtime/Device/MoviePlaybackFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
class MoviePlayerTest : public MoviePlaybackFixture
{
protected:
    void SetUp() override
    {
        MoviePlaybackFixture::SetUp();
        const std::string pattern = MakeScratchFolder("nivex-movie-player");
        ASSERT_FALSE(pattern.empty());
        m_Bundle = pattern;
        CreateDirectoryRecursive(PathJoin(m_Bundle, "Data/Raw"));
        SetMovieBundleFolder(m_Bundle);
        SetMoviePlatform(&m_Player);
    }
    void TearDown() override
    {
        MoviePlaybackFixture::TearDown();
        DeleteFileOrFolderRecursive(m_Bundle);
    }

    void WriteRaw(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), PathJoin(m_Bundle, "Data/Raw/" + name)));
    }

    // Updates at `step` seconds of the simulated clock until the movie
    // ends, waiting a little real time each step for the decoder; the
    // centre pixel's red channel at each update, -1 without a frame.
    std::vector<int> PlayUntilTheEnd(double step, int limit = 400)
    {
        std::vector<int> reds;
        double now = 100.0;
        for (int i = 0; i < limit && IsMoviePlaying(); ++i)
        {
            MovieUpdate(now);
            const MovieVideoFrame* frame = m_Player.GetCurrentFrame();
            reds.push_back(frame == nullptr ? -1
                                            : frame->rgba[(size_t(frame->height / 2) * size_t(frame->width) +
                                                           size_t(frame->width / 2)) * 4]);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (m_Player.GetCurrentFrame() != nullptr)
                now += step;
        }
        return reds;
    }

    std::string m_Bundle;
    FFmpegMoviePlayer m_Player;
};
} // namespace

TEST_F(MoviePlayerTest, FramesFollowTheClockFromThePreloadAndTheMovieEndsAfterItsLastFrame)
{
    std::vector<uint8_t> movie;
    std::string error;
    ASSERT_TRUE(EncodeMovieFixture(ThreeColourMovie(), movie, error)) << error;
    WriteRaw("intro.mp4", movie);

    testing::internal::CaptureStdout();
    PlayMovie("intro.mp4", m_Color, 3, 1, false);
    EXPECT_TRUE(IsMoviePlaying());
    EXPECT_EQ(kPlayerPausedBySystem, PlayerPauseState());
    // 0.05 s a step: each of the three frames (0.1 s each) shows twice.
    std::vector<int> reds = PlayUntilTheEnd(0.05);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ("-> moviePreloadDidFinish()\n-> moviePlayBackDidFinish()\n", console);
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(kPlayerRunning, PlayerPauseState());

    std::vector<int> shown;
    for (int red : reds)
        if (red >= 0)
            shown.push_back(red);
    ASSERT_EQ(6u, shown.size()) << ::testing::PrintToString(reds);
    const int expected[6] = {220, 220, 30, 30, 40, 40};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(expected[i], shown[i], 12) << i;
    EXPECT_EQ(nullptr, m_Player.GetCurrentFrame());
}

TEST_F(MoviePlayerTest, BrokenMoviesLogTheirErrorWithTheirNameAndResumeThePlayer)
{
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(EncodeMovieFixture(ThreeColourMovie(), good, error)) << error;
    const std::string text = "not a movie at all";
    WriteRaw("text.mp4", std::vector<uint8_t>(text.begin(), text.end()));
    WriteRaw("truncated.mp4", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
    MovieFixture soundOnly = ThreeColourMovie();
    soundOnly.withVideo = false;
    std::vector<uint8_t> sound;
    ASSERT_TRUE(EncodeMovieFixture(soundOnly, sound, error)) << error;
    WriteRaw("sound.mp4", sound);

    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing.mp4", "No such file or directory"},
        {"text.mp4", "Invalid data"},
        {"truncated.mp4", "Invalid data"},
        {"sound.mp4", "the file has no video stream"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        testing::internal::CaptureStdout();
        PlayMovie(c.name, m_Color, 0, 1, false);
        PlayUntilTheEnd(0.05);
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(0u, console.find("-> moviePreloadDidFinish()\n")) << console;
        EXPECT_FALSE(IsMoviePlaying());
        EXPECT_EQ(kPlayerRunning, PlayerPauseState());
        ASSERT_EQ(1u, log.Entries().size());
        const std::string& message = log.Entries()[0].message;
        EXPECT_EQ(0u, message.find("The movie " + PathJoin(m_Bundle, std::string("Data/Raw/") + c.name) +
                                   " could not be played: "))
            << message;
        EXPECT_NE(std::string::npos, message.find(c.reason)) << message;
        EXPECT_EQ(kLogTypeError, log.Entries()[0].logType);
        // The next movie keeps its gap after this one.
        MovieResetForTests();
    }
}

TEST_F(MoviePlayerTest, StoppingAndPausingTakeEffectAtOnceAndTheSoundPlaysThroughAUserStream)
{
    MovieFixture fixture = ThreeColourMovie();
    fixture.frameColors.resize(20, fixture.frameColors[0]);
    std::vector<uint8_t> movie;
    std::string error;
    ASSERT_TRUE(EncodeMovieFixture(fixture, movie, error)) << error;
    WriteRaw("long.mp4", movie);

    OpenALAudioKit kit;
    AudioKit::System* system = nullptr;
    ASSERT_EQ(AudioKit::kResultOK, kit.createSystem(&system));
    system->setOutput(AudioKit::kOutputRenderByCall);
    ASSERT_EQ(AudioKit::kResultOK, system->init(8, 0, nullptr));
    m_Player.SetSoundOutput([&](AudioKit::System*& out, AudioKit::ChannelGroup& group) {
        out = system;
        return system->getMasterChannelGroup(&group) == AudioKit::kResultOK;
    });

    PlayMovie("long.mp4", m_Color, 0, 1, false);
    double now = 10.0;
    // The decoder thread's start (the first picture and the sound's head
    // start) is waited for by the wall clock, not by a count of short
    // sleeps: on a busy machine it gets little of the CPU.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_Player.GetCurrentFrame() == nullptr && std::chrono::steady_clock::now() < limit)
    {
        MovieUpdate(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(nullptr, m_Player.GetCurrentFrame());
    // Once the decoder is a third of a second ahead of the mix, a quarter
    // second of the mix holds the tone without a gap.
    while (m_Player.GetBufferedSoundSeconds() < 0.34 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(m_Player.GetBufferedSoundSeconds(), 0.34);
    int rate = 0, channels = 0;
    system->getSoftwareFormat(&rate, &channels);
    std::vector<float> out(size_t(rate / 4) * 2);
    system->renderFrames(out.data(), rate / 4);
    std::vector<float> left(out.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = out[i * 2];
    EXPECT_NEAR(440.0, MeasureFrequency(left, 0, long(left.size()), rate), 3.0);

    // A click pauses: the clock stands still and so does the picture.
    const int serial = m_Player.GetFrameSerial();
    MovieTouchEnded(now);
    EXPECT_TRUE(m_Player.IsMoviePaused());
    MovieUpdate(now + 5.0);
    EXPECT_EQ(serial, m_Player.GetFrameSerial());
    MovieTouchEnded(now + 5.0);
    EXPECT_FALSE(m_Player.IsMoviePaused());

    testing::internal::CaptureStdout();
    MovieKeyPressed(kMovieKeyEscape);
    EXPECT_EQ("-> moviePlayBackDidFinish()\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_FALSE(m_Player.IsActive());
    system->release();
}

// A web address that takes the connection and never answers ends the movie
// at the player's time limit (10 s in the player, half a second here).
TEST_F(MoviePlayerTest, AWebMovieThatNeverAnswersEndsAtTheTimeLimit)
{
    SilentServer server;
    ASSERT_GT(server.port, 0);
    m_Player.SetTimeout(0.5);
    LogCapture log;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/intro.mp4";
    PlayMovie(url, m_Color, 0, 1, true);
    for (int i = 0; i < 400 && IsMoviePlaying(); ++i)
    {
        MovieUpdate(double(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(kPlayerRunning, PlayerPauseState());
    EXPECT_TRUE(log.Contains("The movie " + url + " could not be played: no answer within the time limit"));
}

// Garbage over the middle of a movie: the frames before it play, then the
// decoder's error is logged and ends the movie.
TEST_F(MoviePlayerTest, ADecoderErrorMidStreamIsLoggedAndEndsTheMovie)
{
    MovieFixture fixture = ThreeColourMovie();
    fixture.frameColors.resize(20, fixture.frameColors[0]);
    fixture.grain = true;
    std::vector<uint8_t> movie;
    std::string error;
    ASSERT_TRUE(EncodeMovieFixture(fixture, movie, error)) << error;
    for (size_t i = movie.size() / 4; i < movie.size() * 3 / 4; ++i)
        movie[i] = uint8_t(i * 37u + 11u);
    WriteRaw("damaged.mp4", movie);

    LogCapture log;
    testing::internal::CaptureStdout();
    PlayMovie("damaged.mp4", m_Color, 0, 1, false);
    std::vector<int> reds = PlayUntilTheEnd(0.05);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(kPlayerRunning, PlayerPauseState());
    EXPECT_EQ(0u, console.find("-> moviePreloadDidFinish()\n")) << console;
    EXPECT_NE(std::string::npos, console.find("-> moviePlayBackDidFinish()\n")) << console;
    size_t shown = 0;
    for (int red : reds)
        shown += red >= 0 ? 1 : 0;
    EXPECT_GT(shown, 0u);
    // Well before the 2 s the whole movie would have taken.
    EXPECT_LT(shown, 40u);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(0u, log.Entries()[0].message.find("The movie " + PathJoin(m_Bundle, "Data/Raw/damaged.mp4") +
                                                " could not be played: "))
        << log.Entries()[0].message;
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("could not be decoded")) << log.Entries()[0].message;
}
