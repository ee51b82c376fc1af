// The player on the game's data, driven by tests/game/plays/scenery.play in
// a 480 x 320 landscape window: each chapter's scenery on real pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "Platform/Image/PNGFile.h"
#include "Runtime/Math/Color.h"

namespace fs = std::filesystem;

namespace
{
const int kWidth = 480, kHeight = 320;

struct Picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    ColorRGBA32 At(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(4 * (y * width + x))];
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    }
};

std::string Describe(const ColorRGBA32& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Within 8 per channel of the material colour (r, g, b in 0-1).
testing::AssertionResult Near(const ColorRGBA32& c, float r, float g, float b)
{
    const int want[3] = {int(r * 255 + 0.5f), int(g * 255 + 0.5f), int(b * 255 + 0.5f)};
    const int got[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(got[i] - want[i]) > 8)
            return testing::AssertionFailure() << Describe(c) << " is not near (" << want[0] << ", " << want[1]
                                               << ", " << want[2] << ")";
    }
    return testing::AssertionSuccess();
}

TEST(SceneryPlayTest, EveryChapterShowsItsRoadSpotsAndSky)
{
    const fs::path shots = fs::current_path() / "scenery-shots";
    fs::remove_all(shots);
    fs::create_directories(shots);
    const std::string command = std::string("\"") + NIVEX_PLAYER_PATH + "\" --headless --size 480x320 " +
                                "--frame-time 0.0333333 --play \"" + NIVEX_SCENERY_PLAY + "\" --shots \"" +
                                shots.string() + "\" \"" + NIVEX_GAME_DATA_FOLDER + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        output.append(buffer, read);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find(": done at frame "), std::string::npos) << output;

    std::vector<Picture> chapters(3);
    for (int i = 0; i < 3; ++i)
    {
        const fs::path file = shots / ("chapter0" + std::to_string(i) + ".png");
        Picture& picture = chapters[size_t(i)];
        ASSERT_TRUE(ReadPNGFile(file.string(), picture.width, picture.height, picture.rgba)) << file;
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const ColorRGBA32 c = picture.At(x, y);
                ASSERT_FALSE(c.r > 200 && c.g < 60 && c.b > 200)
                    << "magenta (a shader that failed) at " << x << ", " << y << " of " << file;
            }
        // The sky at 78% of its height, above everything else.
        EXPECT_TRUE(Near(picture.At(240, 60), 0.45f, 0.62f, 0.86f)) << file;
    }
    // The first chapter's road midway between N09 and N10, and Spot2's base on N06.
    EXPECT_TRUE(Near(chapters[0].At(84, 174), 0.72f, 0.62f, 0.45f));
    EXPECT_TRUE(Near(chapters[0].At(231, 123), 0.55f, 0.55f, 0.60f));
    EXPECT_NE(chapters[0].rgba, chapters[1].rgba);
    EXPECT_NE(chapters[1].rgba, chapters[2].rgba);
}
} // namespace
