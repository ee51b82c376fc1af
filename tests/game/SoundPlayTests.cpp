// The game's sound end to end, paced by the wall clock: the player on the
// game's data driven by tests/game/plays/sound.play, its sound going to
// OpenAL Soft's wave driver (44100 Hz stereo, the fixture's configuration).
// The play's stamps (wall-clock seconds since the player's start-up) are
// placed in the wave file by the fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Support/WaveLevels.h"
#include "app/PlayerProcessFixture.h"

namespace
{
class SoundPlayTest : public PlayerProcessFixture
{
protected:
    SoundPlayTest() : PlayerProcessFixture("sound-play") {}
};

// The lines of sound.play whose stamps the check reads.
const int kLevelStartLine = 12;
const int kSpotTapLine = 14;
const int kSentryPlacedLine = 17;
const int kLevelEndedLine = 20;

// How long the presets' music may still be heard after the chapter's start
// is stamped: what the device had queued when the music was destroyed with
// its scene (24 blocks of 1024 frames, 0.56 s), and on a busy machine the
// player's start-up before its clock starts (which makes every stamp land
// early) and the wave writer's lag. A loaded run heard it up to 1.15 s on.
const double kPresetMusicTailSeconds = 2.0;

TEST_F(SoundPlayTest, NothingSoundsBeforeTheSpotsTapThenEachCueWithinASecondAndAHalfOfItsStamp)
{
    const std::string play = std::string(NIVEX_GAME_PLAYS) + "/sound.play";
    const PlayerRun run = RunWithSound("--headless --size 480x320 --seed 1 --prefs '" + PathJoin(m_Folder, "prefs") +
                                       "' --shots '" + PathJoin(m_Folder, "shots") + "' --play '" + play + "' '" +
                                       NIVEX_GAME_DATA_FOLDER + "'");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;

    // Each stamp's place in the wave file, by its line.
    std::map<int, double> stamps;
    for (const PlayStamp& stamp : PlayStamps(run.output, play))
        stamps.emplace(stamp.line, WaveSecondsOf(stamp));
    for (int line : {kLevelStartLine, kSpotTapLine, kSentryPlacedLine, kLevelEndedLine})
    {
        ASSERT_EQ(stamps.count(line), 1u) << "no stamp of line " << line << "\n" << run.output;
        ASSERT_FALSE(std::isnan(stamps[line])) << "the file system keeps no birth times";
    }

    WaveLevels wave;
    ASSERT_TRUE(wave.Read(WaveOutputPath())) << run.output;
    ASSERT_EQ(wave.Rate(), 44100);
    ASSERT_EQ(wave.Channels(), 2);

    // From the chapter's start to the tap: the presets' scene, whose music
    // plays on under the Quiet profile until the chapter replaces it, is gone.
    const double quiet = stamps[kLevelStartLine] + kPresetMusicTailSeconds;
    const double tap = stamps[kSpotTapLine];
    ASSERT_LT(quiet, tap);
    EXPECT_LT(wave.PeakDbfs(quiet, tap), -50.0) << "from " << quiet << " s to " << tap << " s, loudest at "
                                                << wave.LoudestAt(quiet, tap) << " s";

    // The spot's tap (cue 7), the sentry's placing (17), the level's end
    // (20 won or 21 lost).
    for (int line : {kSpotTapLine, kSentryPlacedLine, kLevelEndedLine})
    {
        const double at = stamps[line];
        EXPECT_GE(wave.FindOnset(at, 1.5, -30.0), 0.0)
            << "no onset within 1.5 s of line " << line << " (" << at << " s in the file, "
            << wave.Seconds() << " s long); loudest 0.2 s there: " << wave.RmsDbfs(at, at + 1.5) << " dBFS";
    }
}
} // namespace
