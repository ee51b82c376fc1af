// The whole game through its menus, one scenario a play script of
// tests/game/plays (s2-lost … s6-gallery): the player headless at 480 x 320
// with a fixed frame time, a fixed seed and fresh preferences; each run is
// checked on its log, the preferences file it leaves, its sound and its
// shots against the goldens of tests/game/Goldens.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "GamePlays.h"
#include "Support/WaveLevels.h"
#include "Support/SanitizerSkips.h"

namespace
{
typedef std::map<std::string, std::string> PrefsMap;

class GamePlaysMenuTest : public GamePlaysFixture
{
protected:
    static std::string ScenarioPath(const std::string& name) { return PlayPath(name + ".play"); }

    // The scenario played to its end with status 0, its sound going to the
    // fixture's wave file, and the preferences it left.
    testing::AssertionResult Played(const std::string& name, PlayerRun& run, PrefsMap& prefs)
    {
        run = RunPlay(ScenarioPath(name));
        if (!run.exited || run.status != 0)
            return testing::AssertionFailure() << name << " ended with status " << run.status << ":\n" << run.output;
        prefs = StoredPrefs();
        return testing::AssertionSuccess();
    }

    // The shot the play took as name.png against the golden of the same name.
    void ExpectShotMatchesGolden(const std::string& name) const { GamePlaysFixture::ExpectShotMatchesGolden(name, name); }

    // The numbers of the play's lines that are exactly `command`, in order.
    static std::vector<int> LinesOf(const std::string& name, const std::string& command)
    {
        std::ifstream in(ScenarioPath(name));
        std::string line;
        std::vector<int> numbers;
        for (int number = 1; std::getline(in, line); ++number)
            if (line == command)
                numbers.push_back(number);
        if (numbers.empty())
            ADD_FAILURE() << name << ".play has no line " << command;
        return numbers;
    }
    static int LineOf(const std::string& name, const std::string& command)
    {
        const std::vector<int> numbers = LinesOf(name, command);
        return numbers.empty() ? 0 : numbers[0];
    }

    // The frames at which the play's lines finished, by the stamps it
    // printed; -1 for a line without a stamp.
    static std::vector<int> StampFrames(const PlayerRun& run, const std::string& name, const std::vector<int>& lines)
    {
        std::vector<int> frames;
        const std::vector<PlayStamp> stamps = PlayStamps(run.output, ScenarioPath(name));
        for (int line : lines)
        {
            int frame = -1;
            for (const PlayStamp& stamp : stamps)
                if (stamp.line == line)
                    frame = stamp.frame;
            frames.push_back(frame);
        }
        return frames;
    }

    // Where the play's stamp of that line lies in the wave file (seconds);
    // NAN when the line printed no stamp or one without sound.
    double WaveSecondsOfLine(const PlayerRun& run, const std::string& name, int line) const
    {
        for (const PlayStamp& stamp : PlayStamps(run.output, ScenarioPath(name)))
            if (stamp.line == line)
                return WaveSecondsOf(stamp);
        ADD_FAILURE() << "no stamp of line " << line << "\n" << run.output;
        return NAN;
    }
};

// Lost with nothing built: the level ends once (one lost cue, one load of
// the menu), the results open on their lost page, and the record books half
// of the score (0), the points a lost run gives and no stage.
TEST_F(GamePlaysMenuTest, S2ALevelLostEndsOnceAndBooksNoStage)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    PlayerRun run;
    PrefsMap prefs;
    ASSERT_TRUE(Played("s2-lost", run, prefs));
    EXPECT_EQ(CountOccurrences(run.output, "\nLevel lost\n"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "\nHUD: back to the menu\n"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "\nScreen ResultsScreen\n"), 1u) << run.output;
    EXPECT_EQ(run.output.find("Level won"), std::string::npos) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "\nResults: won False score 0 best 0 reward 0 bonus 10 stages 0,0,0 "), 1u)
        << run.output;

    EXPECT_EQ(prefs["#profile|curr"], "Pat");
    EXPECT_EQ(RecordField(prefs, "Pat", "bestScore"), "0");
    EXPECT_EQ(RecordField(prefs, "Pat", "bonusPoints"), "10");
    EXPECT_EQ(RecordField(prefs, "Pat", "completedStages"), "0\t0\t0");

    ExpectShotMatchesGolden("s2-hud-lives-1");
    ExpectShotMatchesGolden("s2-results-lost");
}

// Quit from the pause menu after paging round the help: the level goes
// into the automatic slot and the menu that follows runs its time again,
// so its captions come after their delay.
TEST_F(GamePlaysMenuTest, S3QuittingFromThePauseMenuSavesTheSlotAndTheMenuRuns)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    PlayerRun run;
    PrefsMap prefs;
    ASSERT_TRUE(Played("s3-pause", run, prefs));
    EXPECT_EQ(run.output.find("Level lost"), std::string::npos) << run.output;

    EXPECT_EQ(prefs["Pat|0|#slotused"], "1");
    EXPECT_EQ(prefs["Pat|0|name"], "autosave");
    // The slot's level is checked by the play right after the quit's save:
    // the automatic save when the player closes, in the menu, saves the
    // menu into the same slot.

    ExpectShotMatchesGolden("s3-pause-main");
    ExpectShotMatchesGolden("s3-help-page-2");
}

// Sound off, music off, then German: the page is drawn in German with no
// text missing; the menu's music is heard before the switches and nothing
// once the music's switch has muted it.
TEST_F(GamePlaysMenuTest, S4TheOptionsSilenceTheGameAndSwitchToGerman)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    PlayerRun run;
    PrefsMap prefs;
    ASSERT_TRUE(Played("s4-options", run, prefs));
    EXPECT_EQ(run.output.find("Text table: "), std::string::npos) << run.output;

    EXPECT_EQ(RecordField(prefs, "Pat", "soundEffectsOn"), "0");
    EXPECT_EQ(RecordField(prefs, "Pat", "musicOn"), "0");
    EXPECT_EQ(RecordField(prefs, "Pat", "language"), "Deutsch");

    const double menu = WaveSecondsOfLine(run, "s4-options", LineOf("s4-options", "wait-log /^Screen MainMenuScreen$/"));
    const double soundSwitch = WaveSecondsOfLine(run, "s4-options", LineOf("s4-options", "tap 198,90"));
    const double musicMuted =
        WaveSecondsOfLine(run, "s4-options", LineOf("s4-options", "wait-log /^${logLines.musicMuted}$/"));
    ASSERT_FALSE(std::isnan(menu) || std::isnan(soundSwitch) || std::isnan(musicMuted))
        << "a stamp without the audio clock\n" << run.output;
    ASSERT_LT(menu, soundSwitch);

    WaveLevels wave;
    ASSERT_TRUE(wave.Read(WaveOutputPath())) << run.output;
    ASSERT_EQ(wave.Rate(), 44100);
    ASSERT_EQ(wave.Channels(), 2);
    EXPECT_GE(wave.FindOnset(menu, soundSwitch - menu, -40.0), 0.0)
        << "no music from " << menu << " s to " << soundSwitch << " s; loudest there "
        << wave.RmsDbfs(menu, soundSwitch) << " dBFS";
    // From the mute's own stamp, logged as the switch mutes the source.
    const double silent = musicMuted + kDeviceQueueSeconds;
    ASSERT_GT(wave.Seconds(), silent + 1.0) << "the run ended too soon after the music's switch";
    EXPECT_LT(wave.PeakDbfs(silent, wave.Seconds()), -50.0) << "from " << silent << " s to " << wave.Seconds() << " s";

    ExpectShotMatchesGolden("s4-options-german");
}

// The game closed in a level of another chapter than the one the menu's look
// follows, then opened again: a stage looked at on the level selection and
// left unstarted changes nothing; the continue tile shows the closed
// level's picture and Continue opens that level, the stage it was in.
TEST_F(GamePlaysMenuTest, ContinueAfterClosingInALevelOpensThatLevelUnderItsPicture)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    PlayerRun closed;
    PrefsMap prefs;
    ASSERT_TRUE(Played("continue-close", closed, prefs));
    EXPECT_EQ(RecordField(prefs, "Ace", "runPending"), "1");
    EXPECT_EQ(RecordField(prefs, "Ace", "chosenChapter"), "1");
    EXPECT_EQ(RecordField(prefs, "Ace", "completedStages"), "1\t0\t0");
    // The same preferences and shots: only the play differs.
    const PlayerRun reopened = Run("--headless --size 480x320 --frame-time 0.0333333 --seed 1 --prefs '" + PrefsPath() +
                                   "' --shots '" + ShotsFolder() + "' --play '" + ScenarioPath("continue-reopen") +
                                   "' '" + NIVEX_GAME_DATA_FOLDER + "'");
    ASSERT_TRUE(reopened.exited && reopened.status == 0) << reopened.output;
    const auto walkers = [](const PlayerRun& run) {
        const std::string mark = "invoke HUD#HudDisplay.EnemiesLeft -> ";
        const size_t at = run.output.find(mark);
        return at == std::string::npos ? std::string("(none)")
                                        : run.output.substr(at + mark.size(), run.output.find('\n', at) - at - mark.size());
    };
    ASSERT_NE(walkers(closed), "(none)") << closed.output;
    EXPECT_EQ(walkers(reopened), walkers(closed)) << "Continue opened another level than the one closed";
    std::printf("walkers to beat in the closed level and the continued one: %s, %s\n", walkers(closed).c_str(),
                walkers(reopened).c_str());
    ExpectShotMatchesGolden("continue-reopen-menu");
}

// A profile created and deleted again leaves the list as it was, in order
// and without a gap, the chosen profile current and none of its keys.
TEST_F(GamePlaysMenuTest, S5AProfileCreatedAndDeletedLeavesTheListAsItWas)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    PlayerRun run;
    PrefsMap prefs;
    ASSERT_TRUE(Played("s5-profiles", run, prefs));
    EXPECT_EQ(CountOccurrences(run.output, "\nProfile created: Bob\n"), 1u) << run.output;

    std::vector<std::string> names;
    for (const auto& [key, value] : prefs)
        if (key.compare(0, 7, "#plist|") == 0)
            names.push_back(key.substr(7) + "=" + value);
    EXPECT_EQ(names, (std::vector<std::string>{"0=Ann", "1=Quiet", "2=Rich", "3=Ace"}));
    EXPECT_EQ(prefs["#profile|curr"], "Ann");
    for (const auto& [key, value] : prefs)
        EXPECT_NE(key.compare(0, 4, "Bob|"), 0) << key;
    EXPECT_EQ(RecordField(prefs, "Ann", "profileName"), "Ann");

    ExpectShotMatchesGolden("s5-profile-overview");
    ExpectShotMatchesGolden("s5-delete-question");
}

// The Gallery: a dragged window drawn at its new place (the play checks the
// drawn rectangles), gone while switched off; the count report's two
// passes, the second 150 frames (5 s) after the first, at the start and
// after each press, overlapping reports each keeping their own time.
TEST_F(GamePlaysMenuTest, S6TheGallerysWindowsMoveAndHideAndEachReportHasItsTwoPasses)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    PlayerRun run;
    PrefsMap prefs;
    ASSERT_TRUE(Played("s6-gallery", run, prefs));

    const std::vector<int> taps = StampFrames(run, "s6-gallery", LinesOf("s6-gallery", "tap 150,140"));
    const std::vector<int> first =
        StampFrames(run, "s6-gallery", LinesOf("s6-gallery", "wait-log /^All before cleanup: / max 5"));
    const std::vector<int> start =
        StampFrames(run, "s6-gallery", LinesOf("s6-gallery", "wait-log /^All before cleanup: / max 10"));
    const std::vector<int> second =
        StampFrames(run, "s6-gallery", LinesOf("s6-gallery", "wait-log /^All after cleanup: / max 200"));
    ASSERT_EQ(taps.size(), 2u);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(start.size(), 1u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_LT(taps[1], taps[0] + 150) << "the second press comes before the first one's second pass";
    const std::vector<int> firstPasses{start[0], first[0], first[1]};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_GE(first[i], taps[i]) << "press " << i;
        EXPECT_LE(first[i], taps[i] + 2) << "press " << i;
    }
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_GE(second[i], firstPasses[i] + 150) << "report " << i;
        EXPECT_LE(second[i], firstPasses[i] + 152) << "report " << i;
    }
    EXPECT_EQ(CountOccurrences(run.output, "\nAll before cleanup: "), 3u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "\nAll after cleanup: "), 3u) << run.output;

    // The styles window's part on screen, left of the switches window,
    // shows the background while it is switched off.
    Picture off, on;
    ASSERT_TRUE(off.Read(PathJoin(ShotsFolder(), "s6-styles-off.png")));
    ASSERT_TRUE(on.Read(PathJoin(ShotsFolder(), "s6-showcase.png")));
    int differing = 0, pixels = 0;
    for (int y = 220; y < 320; ++y)
        for (int x = 205; x < 295; ++x, ++pixels)
        {
            const ColorRGBA32 a = off.At(x, y), b = on.At(x, y);
            differing += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30 ? 1 : 0;
        }
    EXPECT_GT(differing, pixels / 2) << differing << " of " << pixels << " pixels differ";
    EXPECT_TRUE(HasNoMagenta(off));

    ExpectShotMatchesGolden("s6-intro-frame-15");
    ExpectShotMatchesGolden("s6-status");
    ExpectShotMatchesGolden("s6-showcase");
}
} // namespace
