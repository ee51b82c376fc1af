// The first chapter's waves end to end: the player on the game's data,
// driven by tests/game/plays/chapter00-waves.play at 1/32 s a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

#include "GamePlayRun.h"
#include "Support/TestWorkingDirectory.h"

namespace fs = std::filesystem;

namespace
{
const float kFrame = 1.0f / 32.0f;

struct SpawnerLines
{
    std::vector<float> spawns, finishes;
    float first = NAN;
};

// Each spawner's spawn and finish times, in seconds from its first line.
std::map<std::string, SpawnerLines> ReadSpawnerLines(const std::string& output)
{
    static const std::regex spawn(R"(^Spawn \S+ wave \d+ from (\S+) at ([\d.]+)$)");
    static const std::regex finish(R"(^Wave \d+ of (\S+) finished at ([\d.]+)$)");
    std::map<std::string, SpawnerLines> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
    {
        std::smatch match;
        const bool isSpawn = std::regex_match(line, match, spawn);
        if (!isSpawn && !std::regex_match(line, match, finish))
            continue;
        SpawnerLines& spawner = lines[match[1]];
        const float at = std::stof(match[2]);
        if (std::isnan(spawner.first))
            spawner.first = at;
        (isSpawn ? spawner.spawns : spawner.finishes).push_back(at - spawner.first);
    }
    return lines;
}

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

TEST(WavesPlayTest, BothSpawnersKeepTheirTimetableAndEveryEscapeCostsALife)
{
    const fs::path folder(MakeScratchFolder("chapter00-waves"));
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/chapter00-waves.play", folder / "shots",
                                        "0.03125", "--prefs \"" + (folder / "prefs.txt").string() + "\"");
    ASSERT_TRUE(run.passed) << run.output;

    std::map<std::string, SpawnerLines> lines = ReadSpawnerLines(run.output);
    // The last life goes at about 21 s: both spawners halt before their
    // third waves.
    ExpectTimes(lines["SpawnA"].spawns, {0, 1, 2, 3, 14, 15, 16, 17, 18, 19}, "SpawnA spawns");
    ExpectTimes(lines["SpawnA"].finishes, {4, 20}, "SpawnA finishes");
    // B's first wave has no walker: it finishes at once.
    ExpectTimes(lines["SpawnB"].spawns, {10, 11}, "SpawnB spawns");
    ExpectTimes(lines["SpawnB"].finishes, {0, 12}, "SpawnB finishes");
    const size_t lost = run.output.find("Level lost\n");
    ASSERT_NE(lost, std::string::npos) << run.output;
    EXPECT_NE(run.output.rfind("Spawner SpawnA halted\n", lost), std::string::npos) << run.output;
    EXPECT_NE(run.output.rfind("Spawner SpawnB halted\n", lost), std::string::npos) << run.output;
    EXPECT_FLOAT_EQ(lines["SpawnA"].first, lines["SpawnB"].first) << "both start with the level";

    // Lives go down one escape at a time, in order.
    size_t at = 0;
    for (int lives = 4; lives >= 0; --lives)
    {
        const std::string line = "Walker escaped: lives " + std::to_string(lives) + "\n";
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << run.output;
        at = found + line.size();
    }

    // At 15 s the first wave's last runner is on the road's last stretch:
    // the runner's cloth (#b0503a, held as 4 bits a channel by its texture:
    // 0xbb, 0x55, 0x33) is drawn, by the quad batcher, left of the screen's
    // middle where the road runs to the goal.
    Picture shot;
    ASSERT_TRUE(shot.Read(folder / "shots" / "waves-15s.png"));
    int cloth = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width / 2; ++x)
            cloth += NearColour(shot.At(x, y), 0xbb, 0x55, 0x33, 8) ? 1 : 0;
    EXPECT_GT(cloth, 20) << "no runner drawn on the road's left half";
}
} // namespace
