/*
 * Tests the software blitter that copies, converts, scales and clears pixel surfaces. Scaling
 * walks the source in 16.16 fixed point from a computed start and step, and either picks the
 * nearest texel or blends two neighbours. The helpers wrap the source bytes, run BlitImage on a
 * zeroed destination and return its bytes, so zeros in a result can mean texels that were not
 * written. Float surfaces are refused except for a plain copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/PixelBlitter.h"
#include "Support/LogCapture.h"

namespace
{
struct Texels
{
    // The parameter hides the member, hence this->. The bytes are resized to the exact image size,
    // with zeros added where the caller gave too few.
    Texels(int width, int height, int format, std::vector<uint8_t> bytes = {})
        : width(width), height(height), format(format), bytes(std::move(bytes))
    {
        this->bytes.resize(size_t(width * height * GetBytesFromTextureFormat(format)), 0);
    }
    // The record points into the vector, so it holds as long as this object lives and the vector
    // is not resized.
    ImageReference Ref() { return ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, format), format, bytes.data()); }

    int width, height, format;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Blit(int dstW, int dstH, int dstFormat, Texels source, int mode)
{
    Texels destination(dstW, dstH, dstFormat);
    BlitImage(destination.Ref(), source.Ref(), mode);
    return destination.bytes;
}
} // namespace

TEST(PixelBlitter, ConversionsAlignFieldsByTheirHighestBit)
{
    struct Case
    {
        const char* what;
        int sourceFormat;
        std::vector<uint8_t> source;
        int destinationFormat;
        std::vector<uint8_t> expected;
    };
    // 16-bit texels are stored low byte first. For ARGB4444 the top nibbles C, F, 8 and 1 form
    // 0xCF81, stored as 81 CF; RGB24 FF 84 0F packs to 31, 33 and 1, which is 0xFC21.
    const Case cases[] = {
        {"565 red to RGBA32: top bits kept, no replication", kTexFormatRGB565, {0x00, 0xF8}, kTexFormatRGBA32, {248, 0, 0, 255}},
        {"565 white to RGBA32", kTexFormatRGB565, {0xFF, 0xFF}, kTexFormatRGBA32, {248, 252, 248, 255}},
        {"Alpha8 to RGBA32: black with its alpha", kTexFormatAlpha8, {77}, kTexFormatRGBA32, {0, 0, 0, 77}},
        {"RGBA32 to Alpha8 keeps alpha", kTexFormatRGBA32, {10, 20, 30, 40}, kTexFormatAlpha8, {40}},
        {"RGB24 to Alpha8 fills alpha", kTexFormatRGB24, {10, 20, 30}, kTexFormatAlpha8, {255}},
        {"RGBA32 to ARGB32", kTexFormatRGBA32, {1, 2, 3, 4}, kTexFormatARGB32, {4, 1, 2, 3}},
        {"RGBA32 to ARGB4444 keeps top nibbles", kTexFormatRGBA32, {0xF0, 0x80, 0x1F, 0xC3}, kTexFormatARGB4444, {0x81, 0xCF}},
        {"ARGB4444 to RGBA32 zero-fills below", kTexFormatARGB4444, {0x0F, 0xF0}, kTexFormatRGBA32, {0, 0, 0xF0, 0xF0}},
        {"RGB24 to RGB565", kTexFormatRGB24, {0xFF, 0x84, 0x0F}, kTexFormatRGB565, {0x21, 0xFC}},
    };
    for (const Case& c : cases)
    {
        Texels source(1, 1, c.sourceFormat, c.source);
        EXPECT_EQ(Blit(1, 1, c.destinationFormat, source, kBlitCopy), c.expected) << c.what;
    }
}

TEST(PixelBlitter, ScaleStepsInSixteenSixteenFixedPoint)
{
    struct Case
    {
        int source, destination;
        bool filtered;
        int start, step;
    };
    // Nearest starts half a step in: 4 * 65536 / 3 = 87381, start 43690. Filtered shrinking starts
    // at half a step minus half a texel: 131072 - 32768 = 98304, or 1.5. Filtered enlarging runs
    // from the first texel to the last: 1 * 65536 / 3 = 21845.
    const Case cases[] = {
        {4, 3, false, 43690, 87381},
        {4, 1, true, 98304, 262144},
        {2, 4, true, 0, 21845},
        {1, 1, true, 0, 0},
        {3, 1, true, 65536, 196608},
    };
    for (const Case& c : cases)
    {
        const BlitScaleSteps steps = ComputeBlitScaleSteps(c.source, c.destination, c.filtered);
        EXPECT_EQ(steps.start, c.start) << c.source << " to " << c.destination;
        EXPECT_EQ(steps.step, c.step) << c.source << " to " << c.destination;
    }
}

TEST(PixelBlitter, ScalingPicksAndBlendsSourceTexels)
{
    // Nearest 4 to 3 reads columns 0, 1 and 3.
    Texels row(4, 1, kTexFormatAlpha8, {10, 20, 30, 40});
    // The positions are 43690, 131071 and 218452; the middle one lies just under 2.0 and so picks
    // column 1.
    EXPECT_EQ(Blit(3, 1, kTexFormatAlpha8, row, kBlitNearest), (std::vector<uint8_t>{10, 20, 40}));
    // Filtered 4 to 1 starts at 1.5: half of column 1 and half of column 2.
    EXPECT_EQ(Blit(1, 1, kTexFormatAlpha8, row, kBlitFiltered), (std::vector<uint8_t>{25}));
    // Filtered 2 to 4 runs from column 0 to column 1 in thirds (truncated).
    Texels pair(2, 1, kTexFormatAlpha8, {0, 90});
    // 21845 / 65536 is slightly less than a third, so 30, 60 and 90 come out one lower.
    EXPECT_EQ(Blit(4, 1, kTexFormatAlpha8, pair, kBlitFiltered), (std::vector<uint8_t>{0, 29, 59, 89}));
    // Filtering asks for equal formats; with a conversion the scale is nearest.
    Texels rgb(2, 1, kTexFormatRGB24, {0, 0, 0, 90, 90, 90});
    // Sampling at 0.25, 0.75, 1.25 and 1.75 reads columns 0, 0, 1 and 1.
    EXPECT_EQ(Blit(4, 1, kTexFormatRGBA32, rgb, kBlitFiltered),
              (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 90, 90, 90, 255, 90, 90, 90, 255}));
    // The second row used on the last source row is the same row.
    Texels column(1, 2, kTexFormatAlpha8, {0, 100});
    // The rows sampled are 0, 0.5 and 1; at 1 there is no next row to blend with.
    EXPECT_EQ(Blit(1, 3, kTexFormatAlpha8, column, kBlitFiltered), (std::vector<uint8_t>{0, 50, 100}));
}

TEST(PixelBlitter, CopyBetweenDifferentSizesTakesTheOverlappingCorner)
{
    Texels source(3, 2, kTexFormatAlpha8, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Blit(2, 3, kTexFormatAlpha8, source, kBlitCopy), (std::vector<uint8_t>{1, 2, 4, 5, 0, 0}));
    EXPECT_EQ(Blit(2, 3, kTexFormatRGBA32, source, kBlitCopy),
              (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PixelBlitter, ClearWritesTheSelectedChannelsOnly)
{
    uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const BlitSurface rgbaSurface(2, 1, 8, MakeBlitterFormat(kTexFormatRGBA32), rgba);
    // The colour is packed as ARGB, here alpha 0x80 over 0x11, 0x22 and 0x33. Mode 2 writes alpha
    // alone.
    ClearPixelSurface(rgbaSurface, 0x80112233u, 2);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{1, 2, 3, 0x80, 5, 6, 7, 0x80}));
    ClearPixelSurface(rgbaSurface, 0x80112233u, 1);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x80}));

    uint16_t word = 0;
    const BlitSurface surface565(1, 1, 2, MakeIntegerBlitFormat(16, 0xF800, 0x07E0, 0x001F, 0), &word);
    ClearPixelSurface(surface565, 0xFFFF8844u, 3);
    // 0x88 becomes 34 in six bits and 0x44 becomes 8 in five, giving 0xFC48.
    EXPECT_EQ(word, 0xF800 | (0x88 >> 2) << 5 | 0x44 >> 3);

    // A luminance surface takes the weighted grey of the colour.
    uint8_t grey = 0;
    const BlitSurface luminance(1, 1, 1, MakeLuminanceBlitFormat(8, 0xFF, 0), &grey);
    ClearPixelSurface(luminance, 0x00FFFFFFu, 1);
    // Each weighted term is truncated before the sum, so white gives 254 and not 255.
    EXPECT_EQ(grey, 76 + 149 + 29);
}

TEST(PixelBlitter, FloatSurfacesAreRefusedUnlessCopiedAsTheyAre)
{
    LogCapture log;
    float source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float destination[8] = {};
    const BlitPixelFormat floats = MakeBlitterFormat(kTexFormatRGBAFloat);
    ClearPixelSurface(BlitSurface(2, 1, 32, floats, destination), 0xFFFFFFFFu, 3);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));

    uint8_t rgba[8] = {};
    // Float to 8-bit needs a conversion, which is refused with a message; the destination stays as
    // it was.
    BlitPixelSurface(BlitSurface(2, 1, 8, MakeBlitterFormat(kTexFormatRGBA32), rgba), BlitSurface(2, 1, 32, floats, source), 0);
    EXPECT_TRUE(log.Contains("Float blitting is not supported in the standalone player"));
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), std::vector<uint8_t>(8, 0));

    // Cleared so that the check below sees messages from this copy alone.
    log.Clear();
    BlitPixelSurface(BlitSurface(2, 1, 32, floats, destination), BlitSurface(2, 1, 32, floats, source), 1);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(std::memcmp(source, destination, sizeof(source)), 0);
}
