/*
 * Exercises the software pixel access on raw byte arrays, with no texture or device: wrapping a
 * coordinate, reading and writing one texel or a rectangle, bilinear sampling and clearing. Row 0
 * of a buffer is the first row in memory. Rectangle calls check their arguments and answer false
 * with a logged message, while single reads of an unsupported format log the same message and
 * return white.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/ImagePixels.h"
#include "Support/LogCapture.h"

namespace
{
const char* const kUnsupportedRead = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT";
}

TEST(ImagePixels, WrapRepeatsOrClamps)
{
    // Wrap mode 0 repeats and 1 clamps. Repeat must also work for negative values, where the C++
    // remainder is negative: -9 is moved up by 12 to 3. A size of 0 gives 0 instead of a division
    // by zero.
    EXPECT_EQ(WrapTexelCoordinate(-1, 4, 0), 3);
    EXPECT_EQ(WrapTexelCoordinate(-9, 4, 0), 3);
    EXPECT_EQ(WrapTexelCoordinate(9, 4, 0), 1);
    EXPECT_EQ(WrapTexelCoordinate(5, 0, 0), 0);
    EXPECT_EQ(WrapTexelCoordinate(-1, 4, 1), 0);
    EXPECT_EQ(WrapTexelCoordinate(7, 4, 1), 3);

    const uint8_t row[4] = {10, 20, 30, 40};
    // Alpha8 reads as white with the stored byte as alpha. Column -1 repeats to column 3, holding
    // 40, or clamps to column 0, holding 10.
    EXPECT_EQ(ReadImagePixel(row, 4, 1, kTexFormatAlpha8, 0, -1, 0), ColorRGBA32(255, 255, 255, 40));
    EXPECT_EQ(ReadImagePixel(row, 4, 1, kTexFormatAlpha8, 1, -1, 0), ColorRGBA32(255, 255, 255, 10));
}

TEST(ImagePixels, TexelLayoutsOfEachReadableFormat)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(ReadImagePixel(bytes, 1, 1, kTexFormatARGB32, 0, 0, 0), ColorRGBA32(2, 3, 4, 1));
    EXPECT_EQ(ReadImagePixel(bytes, 1, 1, kTexFormatRGBA32, 0, 0, 0), ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(ReadImagePixel(bytes, 1, 1, kTexFormatRGB24, 0, 0, 0), ColorRGBA32(1, 2, 3, 255));

    LogCapture log;
    // Eight bytes are one whole 4 x 4 block in both ETC_RGB4 and DXT1.
    const uint8_t block[8] = {};
    EXPECT_EQ(ReadImagePixel(block, 4, 4, kTexFormatETC_RGB4, 0, 0, 0), ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(log.Contains(kUnsupportedRead));
    // DXT blocks have no decoder: transparent black.
    EXPECT_EQ(ReadImagePixel(block, 4, 4, kTexFormatDXT1, 0, 1, 2), ColorRGBA32(0, 0, 0, 0));
}

TEST(ImagePixels, BlockReadsCheckBoundsInOrder)
{
    LogCapture log;
    // The 64 bytes are a 4 x 4 RGBA32 image and also just cover the 8 x 8 DXT5 image used at the
    // end, four blocks of 16 bytes.
    std::vector<uint8_t> texels(4 * 4 * 4, 0);
    std::vector<ColorRGBAf> out(16);
    // Both x = -2 and y = -1 are out of range, yet only one message appears and it names -1, so y
    // is tested before x.
    EXPECT_FALSE(ReadImagePixels(texels.data(), 4, 4, kTexFormatRGBA32, -2, -1, 2, 2, out.data()));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Texture rectangle is out of bounds (-1 < 0)");
    log.Clear();
    EXPECT_FALSE(ReadImagePixels(texels.data(), 4, 4, kTexFormatRGBA32, 3, 0, 2, 1, out.data()));
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (3 + 2 > 4)"));
    EXPECT_FALSE(ReadImagePixels(texels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 0, 1, out.data()));
    EXPECT_TRUE(log.Contains("Width and height must be positive"));
    EXPECT_FALSE(ReadImagePixels(texels.data(), 4, 4, kTexFormatETC_RGB4, 0, 0, 1, 1, out.data()));
    EXPECT_TRUE(log.Contains(kUnsupportedRead));

    // Texel (2, 1) starts at byte (1 * 4 + 2) * 4 = 24. The rectangle read next starts at (1, 1)
    // and is two wide, so this texel becomes out[1]; its alpha byte is still 0.
    texels[(1 * 4 + 2) * 4 + 0] = 255;  // texel (2, 1) red
    ASSERT_TRUE(ReadImagePixels(texels.data(), 4, 4, kTexFormatRGBA32, 1, 1, 2, 1, out.data()));
    EXPECT_EQ(out[0], ColorRGBAf(0, 0, 0, 0));
    EXPECT_EQ(out[1], ColorRGBAf(1, 0, 0, 0));
    // A DXT rectangle off block boundaries reads the zero-filled decode.
    ASSERT_TRUE(ReadImagePixels(texels.data(), 8, 8, kTexFormatDXT5, 3, 3, 3, 3, out.data()));
    // The last entry of the 3 x 3 result, which is packed at the rectangle's own width.
    EXPECT_EQ(out[8], ColorRGBAf(0, 0, 0, 0));
}

TEST(ImagePixels, WritesStoreRoundedClampedBytes)
{
    uint8_t texels[3] = {};
    const ImageReference image(3, 1, 3, kTexFormatAlpha8, texels);
    WriteImagePixel(image, 0, 0, 0, ColorRGBAf(0, 0, 0, 1.0f));
    WriteImagePixel(image, 1, 0, 0, ColorRGBAf(0, 0, 0, 0.5f));
    WriteImagePixel(image, -1, 0, 0, ColorRGBAf(0, 0, 0, -3.0f));
    // 0.5 * 255 = 127.5 is rounded up to 128, and -3 is clamped to 0. The write at column -1
    // repeats to column 2, inside the array.
    EXPECT_EQ(std::vector<uint8_t>(texels, texels + 3), (std::vector<uint8_t>{255, 128, 0}));

    LogCapture log;
    uint8_t argb[8] = {};
    const ColorRGBAf colours[2] = {ColorRGBAf(1, 0, 0, 0.5f), ColorRGBAf(0, 0, 1, 1)};
    EXPECT_FALSE(WriteImagePixels(argb, 2, 1, kTexFormatARGB32, 0, 0, 2, 1, 1, colours));
    EXPECT_TRUE(log.Contains("Array size must be at least width*height"));
    EXPECT_FALSE(WriteImagePixels(argb, 2, 1, kTexFormatARGB32, 1, 0, 2, 1, 2, colours));
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds"));
    EXPECT_FALSE(WriteImagePixels(argb, 2, 1, kTexFormatDXT1, 0, 0, 2, 1, 2, colours));
    // 65536 * 65536 is 2^32, which becomes 0 in 32 bits and would then pass the check against 2
    // colours. The call has to be refused all the same.
    EXPECT_FALSE(WriteImagePixels(argb, 2, 1, kTexFormatARGB32, 0, 0, 65536, 65536, 2, colours));
    // None of the four refused calls may have written a part of its rectangle.
    EXPECT_EQ(std::vector<uint8_t>(argb, argb + 8), std::vector<uint8_t>(8, 0));
    ASSERT_TRUE(WriteImagePixels(argb, 2, 1, kTexFormatARGB32, 0, 0, 2, 1, 2, colours));
    EXPECT_EQ(std::vector<uint8_t>(argb, argb + 8), (std::vector<uint8_t>{128, 255, 0, 0, 255, 0, 0, 255}));
}

TEST(ImagePixels, BilinearSamplesAtTexelCorners)
{
    // 2 x 2 RGBA32: bottom row red, green; top row blue, white.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(ReadImagePixelBilinear(texels, 2, 2, kTexFormatRGBA32, 1, 0.0f, 0.0f), ColorRGBAf(1, 0, 0, 1));
    // Coordinates are multiplied by the size with no half-texel shift, so 0 hits the first texel
    // exactly. Here 0.25 * 2 = 0.5 mixes red and green equally.
    EXPECT_EQ(ReadImagePixelBilinear(texels, 2, 2, kTexFormatRGBA32, 1, 0.25f, 0.0f), ColorRGBAf(0.5f, 0.5f, 0, 1));
    // Repeat wraps the corner beyond the right edge back to column 0.
    EXPECT_EQ(ReadImagePixelBilinear(texels, 2, 2, kTexFormatRGBA32, 0, 0.75f, 0.0f), ColorRGBAf(0.5f, 0.5f, 0, 1));

    LogCapture log;
    EXPECT_EQ(ReadImagePixelBilinear(texels, 2, 2, kTexFormatRGB565, 0, 0, 0), ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(log.Contains(kUnsupportedRead));
}

TEST(ImagePixels, ClearThroughTheBlitter)
{
    uint8_t texels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ClearImage(ImageReference(2, 1, 8, kTexFormatRGBA32, texels), ColorRGBA32(10, 20, 30, 40), 1);
    // With 1 as the last argument the clear leaves alpha alone: bytes 4 and 8 stay, and the 40 in
    // the colour is not used.
    EXPECT_EQ(std::vector<uint8_t>(texels, texels + 8), (std::vector<uint8_t>{10, 20, 30, 4, 10, 20, 30, 8}));
}
