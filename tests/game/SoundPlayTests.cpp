// The game's sound end to end, paced by the wall clock: the player on the
// game's data driven by tests/game/plays/sound.play, its sound going to
// OpenAL Soft's wave driver (44100 Hz stereo, the fixture's configuration).
// The play's stamps are placed in the wave file by the audio clock they
// carry, the frames the driver had written by then.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Support/WaveLevels.h"
#include "app/PlayerProcessFixture.h"
#include "Support/SanitizerSkips.h"

namespace
{
class SoundPlayTest : public PlayerProcessFixture
{
protected:
    SoundPlayTest() : PlayerProcessFixture("sound-play") {}
};

// The lines of sound.play whose stamps the check reads.
const int kLevelStartLine = 14;
const int kWaveStartLine = 15;
const int kSpotTapLine = 17;
const int kSentryPlacedLine = 20;
const int kEscapeLine = 21;
const int kLevelEndedLine = 23;
// And of level-music.play.
const int kMusicLevelStartLine = 7;

// The clips' tones the check listens for (game/content/sounds.jsonc): the
// wave start's first saw, the guard's placing square, the goal's alarm,
// the walkers' blow and fall; none is another clip's tone, harmonic or
// sweep, nor the presets' music's, but for the guards' death, which sweeps
// through the placing's tone and sounds only once a guard has fought.
const double kWaveStartHertz = 220.0;
const double kPlaceHertz = 262.0;
const double kEscapeHertz = 1900.0;
const double kClawHertz = 1237.0;
const double kFallHertz = 1705.0;
// A tone heard: well above what the mix's noise parts leave in a 0.1 s bin.
const double kToneHeardDbfs = -40.0;

// How long the wave's start cue lasts (its clip in game/content/sounds.jsonc).
const double kWaveStartCueSeconds = 0.5;

TEST_F(SoundPlayTest, NothingSoundsBeforeTheSpotsTapThenEachCueWithinASecondAndAHalfOfItsStamp)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string play = std::string(NIVEX_GAME_PLAYS) + "/sound.play";
    const PlayerRun run = Run("--headless --size 480x320 --seed 1 --prefs '" + PathJoin(m_Folder, "prefs") +
                              "' --shots '" + PathJoin(m_Folder, "shots") + "' --play '" + play + "' '" +
                              NIVEX_GAME_DATA_FOLDER + "'");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;

    // Each stamp's place in the wave file, by its line.
    std::map<int, double> stamps;
    for (const PlayStamp& stamp : PlayStamps(run.output, play))
        stamps.emplace(stamp.line, WaveSecondsOf(stamp));
    for (int line : {kLevelStartLine, kWaveStartLine, kSpotTapLine, kSentryPlacedLine, kEscapeLine, kLevelEndedLine})
    {
        ASSERT_EQ(stamps.count(line), 1u) << "no stamp of line " << line << "\n" << run.output;
        ASSERT_FALSE(std::isnan(stamps[line])) << "line " << line << " has no audio clock\n" << run.output;
    }

    WaveLevels wave;
    ASSERT_TRUE(wave.Read(WaveOutputPath())) << run.output;
    ASSERT_EQ(wave.Rate(), 44100);
    ASSERT_EQ(wave.Channels(), 2);

    // From the end of the wave's start cue to the tap, nothing sounds. A
    // stamp's clock is read on the main thread after what it stamps, and on
    // a loaded machine the mixer can run far ahead between two stamps of one
    // frame, so the quiet is placed by the last sound's own stamp: the
    // Intro's music, which plays on under the Quiet profile, stops as the
    // chapter destroys its scene, before the HUD wakes (line 14); the
    // chapter's music is muted by its switch's Start in the pass of the
    // delayed calls that plays it on awake; the cue is queued whole as it is
    // played, just before the wave's line (15).
    const double quiet = stamps[kWaveStartLine] + kWaveStartCueSeconds + kDeviceQueueSeconds;
    const double tap = stamps[kSpotTapLine];
    ASSERT_LT(quiet, tap);
    EXPECT_LT(wave.PeakDbfs(quiet, tap), -50.0) << "from " << quiet << " s to " << tap << " s, loudest at "
                                                << wave.LoudestAt(quiet, tap) << " s";

    // The spot's tap (cue 7) and the level's end (20 won or 21 lost).
    for (int line : {kSpotTapLine, kLevelEndedLine})
    {
        const double at = stamps[line];
        EXPECT_GE(wave.FindOnset(at, 1.5, -30.0), 0.0)
            << "no onset within 1.5 s of line " << line << " (" << at << " s in the file, "
            << wave.Seconds() << " s long); loudest 0.2 s there: " << wave.RmsDbfs(at, at + 1.5) << " dBFS";
    }

    // The sentry's placing (17), by its own tone, between the spot's tap and
    // 1.5 s after its stamp: an onset alone is also met by the drag's
    // highlight cue, which sounded while the placing itself was silent.
    {
        const double placed = stamps[kSentryPlacedLine];
        EXPECT_GE(wave.FindTone(tap, placed + 1.5 - tap, kPlaceHertz, kToneHeardDbfs), 0.0)
            << "no " << kPlaceHertz << " Hz from line " << kSpotTapLine << " (" << tap << " s) to 1.5 s after line "
            << kSentryPlacedLine << " (" << placed << " s); there: " << wave.ToneDbfs(tap, placed + 1.5, kPlaceHertz)
            << " dBFS";
    }

    // The wave's start and the escape, each by its own tone.
    const std::pair<int, double> tones[] = {{kWaveStartLine, kWaveStartHertz}, {kEscapeLine, kEscapeHertz}};
    for (const auto& [line, hertz] : tones)
    {
        const double at = stamps[line];
        EXPECT_GE(wave.FindTone(at, 1.5, hertz, kToneHeardDbfs), 0.0)
            << "no " << hertz << " Hz within 1.5 s of line " << line << " (" << at << " s); there: "
            << wave.ToneDbfs(at, at + 1.5, hertz) << " dBFS";
    }
    // The walkers' blows and falls, between the sentry's placing and the end.
    const double sentry = stamps[kSentryPlacedLine], end = stamps[kLevelEndedLine];
    for (double hertz : {kClawHertz, kFallHertz})
        EXPECT_GE(wave.FindTone(sentry, end - sentry, hertz, kToneHeardDbfs), 0.0)
            << "no " << hertz << " Hz between " << sentry << " s and " << end << " s";
}

// A profile with the music on hears the chapter's music in the calm before
// its first walker, once the presets' music and the wave's start are over.
TEST_F(SoundPlayTest, TheChaptersMusicPlaysForAProfileWithTheMusicOn)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const std::string play = std::string(NIVEX_GAME_PLAYS) + "/level-music.play";
    const PlayerRun run = Run("--headless --size 480x320 --seed 1 --prefs '" + PathJoin(m_Folder, "prefs") +
                              "' --shots '" + PathJoin(m_Folder, "shots") + "' --play '" + play + "' '" +
                              NIVEX_GAME_DATA_FOLDER + "'");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;
    double start = NAN;
    for (const PlayStamp& stamp : PlayStamps(run.output, play))
        if (stamp.line == kMusicLevelStartLine)
            start = WaveSecondsOf(stamp);
    ASSERT_FALSE(std::isnan(start)) << "no stamp of line " << kMusicLevelStartLine << " with the audio clock\n"
                                    << run.output;
    WaveLevels wave;
    ASSERT_TRUE(wave.Read(WaveOutputPath())) << run.output;
    EXPECT_GT(wave.RmsDbfs(start + 2.5, start + 7.0), -35.0) << "from " << start + 2.5 << " s to " << start + 7.0
                                                             << " s";
}
} // namespace
