/*
 * Checks the golden comparison against a flat grey image it writes itself: which differences pass,
 * what the failure message and the diff and actual images hold, and that a wrong size or an absent
 * golden fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Support/GoldenImage.h"
#include "Support/LogCapture.h"

namespace
{
std::vector<unsigned char> Flat(int width, int height, unsigned char value)
{
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4, value);
    // Starts at byte 3, the first alpha, so the pixels are opaque whatever the value.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}
} // namespace

TEST(GoldenImageTest, ToleranceOfChannelsAndOfPixelShare)
{
    LogCapture log;
    const int w = 20, h = 20;
    const std::string path = "golden-support.png";
    std::vector<unsigned char> golden = Flat(w, h, 100);
    ASSERT_TRUE(WritePNGFile(path, w, h, golden.data()));

    EXPECT_TRUE(MatchesGolden(path, w, h, golden));
    std::vector<unsigned char> near = golden;
    // Red is off by 3 in all 400 pixels, so a difference of 3 can't count towards the share.
    for (size_t i = 0; i < near.size(); i += 4)
        near[i] = 103;
    EXPECT_TRUE(MatchesGolden(path, w, h, near));

    // Two of 400 pixels off by 4 is 0.5%: allowed; three is not.
    std::vector<unsigned char> off = golden;
    off[0] = off[4] = 104;
    EXPECT_TRUE(MatchesGolden(path, w, h, off));
    // 4 below rather than above: the sign must not matter, and 3 of 400 is 0.75%.
    off[8] = 96;
    const testing::AssertionResult failed = MatchesGolden(path, w, h, off);
    EXPECT_FALSE(failed);
    EXPECT_NE(std::string(failed.message()).find("3 pixels"), std::string::npos) << failed.message();

    int dw = 0, dh = 0;
    std::vector<unsigned char> diff;
    ASSERT_TRUE(ReadPNGFile("golden-support.diff.png", dw, dh, diff));
    // Pixel 0 differs and is red; byte 12 starts pixel 3, which matches.
    EXPECT_EQ(diff[0], 255);
    EXPECT_EQ(diff[1], 0);
    EXPECT_EQ(diff[12], 25);
    ASSERT_TRUE(ReadPNGFile("golden-support.actual.png", dw, dh, diff));
    EXPECT_EQ(diff[8], 96);

    EXPECT_FALSE(MatchesGolden(path, w + 1, h, Flat(w + 1, h, 100)));
    EXPECT_FALSE(MatchesGolden("no-such-golden.png", w, h, golden));
    for (const char* name : {"golden-support.png", "golden-support.diff.png", "golden-support.actual.png"})
        std::remove(name);
}
