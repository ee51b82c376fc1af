// A small game whose only shape is made at run time (tests/examples/
// primitive-game): built by the one command, then played headless. The
// cube of GameObject.CreatePrimitive draws a material of materials.jsonc on
// the built-in diffuse shader, a checker texture tinted orange; nothing is
// logged, the diffuse shader's fallback among it, and the frame matches
// its golden with both the tint and the checker's dark squares.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform/Image/PNGFile.h"
#include "Support/GoldenImage.h"
#include "Support/SanitizerSkips.h"
#include "examples/ExampleGameRun.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kGame = NIVEX_PRIMITIVE_GAME;
} // namespace

TEST(PrimitiveGamePlayTest, ARunTimeCubeDrawsATexturedTintedMaterialOnTheBuiltinDiffuseShader)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = ExampleGame::FreshWorkFolder("primitive-game");
    const RunResult built = ExampleGame::Build(work, kGame / "content", kGame / "scripts");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(built.output, "");

    const RunResult run = ExampleGame::Play(work, "160x120", kGame / "plays" / "made.play", work / "prefs");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("fallback"), std::string::npos) << run.output;

    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(ReadPNGFile((work / "shots" / "cube.png").string(), width, height, rgba));
    ASSERT_EQ(width, 160);
    ASSERT_EQ(height, 120);
    // The tint on the checker's light squares (red well above green, green
    // above blue) and its dark squares on the cube, darker than the clear
    // colour (0.1, 0.1, 0.15) around it: an untextured or untinted
    // material shows neither.
    int tinted = 0, dark = 0;
    for (size_t pixel = 0; pixel < rgba.size(); pixel += 4)
    {
        const int r = rgba[pixel], g = rgba[pixel + 1], b = rgba[pixel + 2];
        tinted += r > 100 && r > 2 * g && g > b;
        dark += r < 12 && g < 12 && b < 12;
    }
    EXPECT_GT(tinted, 600);
    EXPECT_GT(dark, 600);
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_EXAMPLE_GOLDENS) + "/primitive-game-160x120.png", width, height,
                              rgba));
}
