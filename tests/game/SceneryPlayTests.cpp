// The player on the game's data, driven by tests/game/plays/scenery.play in
// a 480 x 320 landscape window: each chapter's scenery on real pixels.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "GamePlayRun.h"

namespace fs = std::filesystem;

namespace
{
const int kWidth = 480, kHeight = 320;

std::string Describe(const ColorRGBA32& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Within 8 per channel of the colour the art was drawn in.
testing::AssertionResult Near(const ColorRGBA32& c, const ColorRGBA32& want)
{
    const int got[3] = {c.r, c.g, c.b}, wanted[3] = {want.r, want.g, want.b};
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(got[i] - wanted[i]) > 8)
            return testing::AssertionFailure() << Describe(c) << " is not near " << Describe(want);
    }
    return testing::AssertionSuccess();
}

// The content's texture descriptions: the colours the art is drawn in.
const nlohmann::json& Textures()
{
    static const nlohmann::json textures = [] {
        std::ifstream file(std::string(NIVEX_GAME_CONTENT) + "/textures.jsonc");
        return nlohmann::json::parse(file, nullptr, true, true);
    }();
    return textures;
}

ColorRGBA32 ParseColour(const std::string& hex)
{
    const auto channel = [&](size_t at) { return (unsigned char)std::stoi(hex.substr(at, 2), nullptr, 16); };
    return ColorRGBA32(channel(1), channel(3), channel(5), 255);
}

// The vertical gradient's colour at a height from 0 (bottom) to 1 (top).
ColorRGBA32 GradientAt(const nlohmann::json& stops, float height)
{
    for (size_t i = 1; i < stops.size(); ++i)
    {
        const float from = stops[i - 1][0], to = stops[i][0];
        if (height > to && i + 1 < stops.size())
            continue;
        const float t = (height - from) / (to - from);
        const ColorRGBA32 a = ParseColour(stops[i - 1][1]), b = ParseColour(stops[i][1]);
        const auto mix = [t](unsigned char x, unsigned char y) { return (unsigned char)(x + (y - x) * t + 0.5f); };
        return ColorRGBA32(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255);
    }
    return ColorRGBA32(0, 0, 0, 0);
}

TEST(SceneryPlayTest, EveryChapterShowsItsRoadSpotsAndSky)
{
    const fs::path shots = fs::current_path() / "scenery-shots";
    const GamePlayRun run = RunGamePlay(NIVEX_SCENERY_PLAY, shots, "0.0333333");
    const std::string& output = run.output;
    ASSERT_TRUE(run.passed) << output;
    EXPECT_NE(output.find(": done at frame "), std::string::npos) << output;

    std::vector<Picture> chapters(3);
    for (int i = 0; i < 3; ++i)
    {
        const fs::path file = shots / ("chapter0" + std::to_string(i) + ".png");
        Picture& picture = chapters[size_t(i)];
        ASSERT_TRUE(picture.Read(file)) << file;
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const ColorRGBA32 c = picture.At(x, y);
                ASSERT_FALSE(c.r > 200 && c.g < 60 && c.b > 200)
                    << "magenta (a shader that failed) at " << x << ", " << y << " of " << file;
            }
        // The sky, above everything else, at 78% of its height: the row 60 of
        // 320 meets the plane at z 100 there, seen from z -150 at 60 degrees.
        EXPECT_TRUE(Near(picture.At(240, 60), GradientAt(Textures()["Sky"]["gradient"]["stops"], 0.78f))) << file;
    }
    // The first chapter's road midway between N09 and N10, in the sand of its
    // clear middle, and the slab of Spot2's base on N06.
    EXPECT_TRUE(Near(chapters[0].At(84, 174), ParseColour(Textures()["Road"]["vars"]["sand"])));
    EXPECT_TRUE(Near(chapters[0].At(231, 123), ParseColour(Textures()["SpotBase"]["vars"]["stone"])));
    EXPECT_NE(chapters[0].rgba, chapters[1].rgba);
    EXPECT_NE(chapters[1].rgba, chapters[2].rgba);
}
} // namespace
