// The first two chapters' waves end to end: the player on the game's data,
// driven by tests/game/plays/chapter00-waves.play and chapter01-waves.play
// at 1/32 s a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

#include "GamePlayRun.h"
#include "Support/TestWorkingDirectory.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
const float kFrame = 1.0f / 32.0f;

// The spawner's wave starts and finishes, in seconds of game time.
struct SpawnerLines
{
    std::vector<float> starts, finishes;
};

SpawnerLines ReadSpawnerLines(const std::string& output)
{
    static const std::regex start(R"(^Wave \d+ started at ([\d.]+)$)");
    static const std::regex finish(R"(^Wave \d+ of SpawnA finished at ([\d.]+)$)");
    SpawnerLines lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
    {
        std::smatch match;
        if (std::regex_match(line, match, start))
            lines.starts.push_back(std::stof(match[1]));
        else if (std::regex_match(line, match, finish))
            lines.finishes.push_back(std::stof(match[1]));
    }
    return lines;
}

// The frame a line of the play was stamped at ("play NAME:LINE: frame F"),
// or -1.
int StampedFrame(const std::string& output, const std::string& play, int line)
{
    std::smatch match;
    const std::regex stamp(std::regex_replace(play, std::regex("\\."), "\\.") + ":" + std::to_string(line) +
                           ": frame ([0-9]+),");
    return std::regex_search(output, match, stamp) ? std::stoi(match[1]) : -1;
}

// The play's lines whose stamps the check reads: the first wave's start and
// the first walker out.
const int kWaveStartLine = 12;
const int kFirstWalkerLine = 19;

// Each time within a frame of the table's (a wait may end a frame late: game
// time sums frames in single precision).
void ExpectTimes(const std::vector<float>& got, const std::vector<float>& want, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], kFrame * 1.01f) << what << " #" << i;
}

bool NearColour(const ColorRGBA32& c, int r, int g, int b, int tolerance)
{
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

TEST(WavesPlayTest, TheSpawnerKeepsItsCalmStartAndTimetableAndEveryEscapeCostsALife)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("chapter00-waves"));
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/chapter00-waves.play", folder / "shots",
                                        "0.03125", "--prefs \"" + (folder / "prefs.txt").string() + "\"");
    ASSERT_TRUE(run.passed) << run.output;

    // The first walker comes 16 s into the first wave, none before: its two
    // empty first groups and the group interval after each.
    const int waveFrame = StampedFrame(run.output, "chapter00-waves.play", kWaveStartLine);
    const int walkerFrame = StampedFrame(run.output, "chapter00-waves.play", kFirstWalkerLine);
    ASSERT_TRUE(waveFrame >= 0 && walkerFrame >= 0) << run.output;
    EXPECT_NEAR((walkerFrame - waveFrame) * kFrame, 16.0f, 2.01f * kFrame) << run.output;

    // Three runners 2 s apart from 16 s: the first wave is out at 22 s, the
    // second starts 10 s on, its five out at 42 s; the last life goes at
    // about 47 s, before the third wave.
    const SpawnerLines lines = ReadSpawnerLines(run.output);
    ASSERT_EQ(lines.starts.size(), 2u) << run.output;
    const float first = lines.starts[0];
    ExpectTimes({lines.starts[0] - first, lines.starts[1] - first}, {0, 32}, "wave starts");
    ASSERT_EQ(lines.finishes.size(), 2u) << run.output;
    ExpectTimes({lines.finishes[0] - first, lines.finishes[1] - first}, {22, 42}, "wave finishes");
    const size_t lost = run.output.find("Level lost\n");
    ASSERT_NE(lost, std::string::npos) << run.output;
    EXPECT_NE(run.output.rfind("Spawner SpawnA halted\n", lost), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Spawner SpawnB"), std::string::npos) << "one road, one spawner";

    // Lives go down one escape at a time, in order.
    size_t at = 0;
    for (int lives = 4; lives >= 0; --lives)
    {
        const std::string line = "Walker escaped: lives " + std::to_string(lives) + "\n";
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << run.output;
        at = found + line.size();
    }

    // At 27 s the first two runners are on the road's left half: the
    // runner's cloth (#b0503a, held as the nearest of 16 levels a channel
    // by its texture: 0xaa, 0x55, 0x33) is drawn, by the quad batcher, left
    // of the screen's middle where the road runs to the goal.
    Picture shot;
    ASSERT_TRUE(shot.Read(folder / "shots" / "waves-27s.png"));
    int cloth = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width / 2; ++x)
            cloth += NearColour(shot.At(x, y), 0xaa, 0x55, 0x33, 8) ? 1 : 0;
    EXPECT_GT(cloth, 20) << "no runner drawn on the road's left half";
}
// chapter01-waves.play's lines whose stamps the check reads: the waves'
// start and the first walker out of either spawn.
const int kRiverWaveStartLine = 12;
const int kRiverFirstWalkerLine = 25;

// River Crossing's easy stage as a newcomer plays it: both spawns keep a
// calm start, and a sentry on each spot as the money allows wins it with
// lives to spare.
TEST(WavesPlayTest, RiverCrossingStartsCalmAndItsEasyStageIsWonWithTheCheapestGuards)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path folder(MakeScratchFolder("chapter01-waves"));
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/chapter01-waves.play", folder / "shots",
                                        "0.03125", "--prefs \"" + (folder / "prefs.txt").string() + "\"");
    ASSERT_TRUE(run.passed) << run.output;

    // Both spawners start in one frame; the first walker of either comes
    // 12 s later or more.
    EXPECT_EQ(CountOccurrences(run.output, "Spawner SpawnA starts its waves\n"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "Spawner SpawnB starts its waves\n"), 1u) << run.output;
    const int waveFrame = StampedFrame(run.output, "chapter01-waves.play", kRiverWaveStartLine);
    const int walkerFrame = StampedFrame(run.output, "chapter01-waves.play", kRiverFirstWalkerLine);
    ASSERT_TRUE(waveFrame >= 0 && walkerFrame >= 0) << run.output;
    EXPECT_GE((walkerFrame - waveFrame) * kFrame, 12.0f - 1.01f * kFrame) << run.output;

    // Three sentries hold the fork: won, with 3 lives or more of the 5.
    std::smatch won;
    ASSERT_TRUE(std::regex_search(run.output, won, std::regex(R"(Level won: score \S+ reward \S+ lives (\d+) )")))
        << run.output;
    EXPECT_GE(std::stoi(won[1]), 3) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "Guard Guard-Sentry-0 placed on "), 3u) << run.output;
}
} // namespace
