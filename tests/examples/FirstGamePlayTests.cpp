// The template a new game starts from (examples/first-game), end to end:
// built by the one command, then played headless twice on one preferences
// file, first at 960 x 640 and then at 480 x 320: the count saved by the
// first run goes on in the second, the second level is reached and left,
// and the 480 x 320 screen matches its golden (the buttons' ends and the
// lit cube, halved to 128 x 128).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Image/PNGFile.h"
#include "Support/GoldenImage.h"
#include "Support/SanitizerSkips.h"
#include "examples/ExampleGameRun.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kTemplate = NIVEX_FIRST_GAME;

// The picture's 256 x 256 square whose top left is (left, top), each 2 x 2
// block averaged into one pixel: 128 x 128.
std::vector<unsigned char> HalvedSquare(const std::vector<unsigned char>& rgba, int width, int left, int top)
{
    std::vector<unsigned char> half;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            for (int channel = 0; channel < 4; ++channel)
            {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += rgba[(size_t(top + 2 * y + dy) * size_t(width) + size_t(left + 2 * x + dx)) * 4 +
                                    size_t(channel)];
                half.push_back((unsigned char)((sum + 2) / 4));
            }
    return half;
}

} // namespace

TEST(FirstGamePlayTest, TheTemplateBuildsAndPlaysTwiceOnOnePreferencesFile)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = ExampleGame::FreshWorkFolder("first-game");
    const RunResult built = ExampleGame::Build(work, kTemplate / "content", kTemplate / "scripts");
    ASSERT_EQ(built.status, 0) << built.output;

    const fs::path prefs = work / "prefs";
    const auto play = [&](const char* size, const char* script) {
        return ExampleGame::Play(work, size, kTemplate / "plays" / script, prefs);
    };
    const RunResult first = play("960x640", "first-run.play");
    EXPECT_EQ(first.status, 0) << first.output;
    const RunResult second = play("480x320", "second-run.play");
    EXPECT_EQ(second.status, 0) << second.output;
    // The built-in material's shader finds what it falls back to.
    for (const RunResult* run : {&first, &second})
        EXPECT_EQ(run->output.find("fallback shader"), std::string::npos) << run->output;

    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(ReadPNGFile((work / "shots" / "main.png").string(), width, height, rgba));
    ASSERT_EQ(width, 480);
    ASSERT_EQ(height, 320);
    // The count's end, the buttons' right ends and the whole cube, its lit
    // and shaded faces, on the clear colour.
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_FIRST_GAME_GOLDENS) + "/first-game-480x320.png", 128, 128,
                              HalvedSquare(rgba, width, 110, 64)));
}
