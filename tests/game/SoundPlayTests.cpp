// The game's sound end to end, paced by the wall clock: the player on the
// game's data driven by tests/game/plays/sound.play, its sound going to
// OpenAL Soft's wave driver (44100 Hz stereo, the fixture's configuration).
// The play's stamps (wall-clock seconds since the player's start-up) are
// placed in the wave file by the file's birth time against the moment the
// player was started; the start-up comes a little after that moment, so a
// stamp lands a little early in the file, never late.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>

#include "Support/WaveLevels.h"
#include "app/PlayerProcessFixture.h"

namespace fs = std::filesystem;

namespace
{
double RealSeconds()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// When the file was made, on the real-time clock; 0 when unknown.
double BirthSeconds(const std::string& path)
{
    struct statx info;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0)
        return 0.0;
    return double(info.stx_btime.tv_sec) + double(info.stx_btime.tv_nsec) * 1e-9;
}

class SoundPlayTest : public PlayerProcessFixture
{
protected:
    SoundPlayTest() : PlayerProcessFixture("sound-play") {}
};

// The lines of sound.play whose stamps the check reads.
const int kQuietLoadedLine = 9;
const int kSpotTapLine = 12;
const int kSentryPlacedLine = 15;

TEST_F(SoundPlayTest, NothingSoundsBeforeTheSpotsTapThenEachCueWithinASecondAndAHalf)
{
    const std::string play = std::string(NIVEX_GAME_PLAYS) + "/sound.play";
    const double launched = RealSeconds();
    const PlayerRun run = Run("--headless --size 480x320 --seed 1 --prefs '" + PathJoin(m_Folder, "prefs") +
                              "' --shots '" + PathJoin(m_Folder, "shots") + "' --play '" + play + "' '" +
                              NIVEX_GAME_DATA_FOLDER + "'");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;

    std::map<int, double> stamps;
    for (const PlayStamp& stamp : PlayStamps(run.output, play))
        stamps.emplace(stamp.line, stamp.seconds);
    for (int line : {kQuietLoadedLine, kSpotTapLine, kSentryPlacedLine})
        ASSERT_EQ(stamps.count(line), 1u) << "no stamp of line " << line << "\n" << run.output;

    WaveLevels wave;
    ASSERT_TRUE(wave.Read(WaveOutputPath())) << run.output;
    ASSERT_EQ(wave.Rate(), 44100);
    ASSERT_EQ(wave.Channels(), 2);
    const double born = BirthSeconds(WaveOutputPath());
    ASSERT_GT(born, 0.0) << "the file system keeps no birth times";
    // A stamp's place in the file.
    const double shift = launched - born;
    auto inWave = [&](int line) { return stamps[line] + shift; };

    // From the Quiet profile's load (the preset before it has music) to the tap.
    const double quiet = inWave(kQuietLoadedLine) + 0.5;
    const double tap = inWave(kSpotTapLine);
    ASSERT_LT(quiet, tap);
    EXPECT_LT(wave.PeakDbfs(quiet, tap), -50.0) << "from " << quiet << " s to " << tap << " s";

    for (int line : {kSpotTapLine, kSentryPlacedLine})
    {
        const double at = inWave(line);
        EXPECT_GE(wave.FindOnset(at, 1.5, -30.0), 0.0)
            << "no onset within 1.5 s of line " << line << " (" << at << " s in the file, "
            << wave.Seconds() << " s long); loudest 0.2 s there: " << wave.RmsDbfs(at, at + 1.5) << " dBFS";
    }
}
} // namespace
