/*
 * Runs PNG and JPEG bytes through LoadImageIntoTexture and images through the PNG encoder, and
 * checks the resulting texels. Fixture writers build small files from samples given top row first,
 * while texture row 0 is the bottom of the picture, so a sample in the first file row is expected
 * at y = height - 1. A decode that fails leaves an 8 x 8 RGB24 error picture in the texture and
 * reports the reason through an optional string instead of the log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/Image/ImageFixtureWriter.h"
#include "Platform/Image/LibraryImageCodec.h"
#include "Platform/Image/PNGFile.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"

namespace
{
class ImageConversion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        InstallLibraryImageCodec();
        texture = Object::Produce<Texture2D>();
    }
    void TearDown() override { DeleteObject(texture); }

    // Brings the two layouts the decoders produce to one colour type. ARGB32 stores alpha in byte
    // 0, so red starts at byte 1; the other case is read as RGB24 and gets alpha 255. Any other
    // format would be misread, which is why tests check the format as well. Row y = 0 is the
    // bottom.
    ColorRGBA32 Texel(int x, int y) const
    {
        ImageReference level;
        EXPECT_TRUE(texture->GetImageReference(&level));
        const uint8_t* t = level.GetRowPtr(y) + x * GetBytesFromTextureFormat(level.GetFormat());
        if (level.GetFormat() == kTexFormatARGB32)
            return ColorRGBA32(t[1], t[2], t[3], t[0]);
        return ColorRGBA32(t[0], t[1], t[2], 255);
    }

    Texture2D* texture = nullptr;
};

// w x h RGB samples, top row first: red at the top-left corner, the rest grey 100.
std::vector<uint8_t> CornerSamples(int width, int height, int components)
{
    std::vector<uint8_t> samples(size_t(width * height * components), 100);
    // Overwrites only the first pixel, the first components bytes. With three components these
    // become 255, 0, 0.
    for (int c = 0; c < components; ++c)
        samples[size_t(c)] = c == 0 ? 255 : 0;
    return samples;
}

void DecodeInto(Texture2D& texture, const std::vector<uint8_t>& bytes)
{
    // An empty vector means that the fixture writer made no file. ASSERT leaves only this helper,
    // so the calling test goes on after a failure here.
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(LoadImageIntoTexture(texture, bytes.data(), bytes.size(), false));
}
} // namespace

TEST_F(ImageConversion, UndecodableBytesLeaveTheQuestionMarkAndAnswerFalse)
{
    LogCapture log;
    const uint8_t garbage[5] = {1, 2, 3, 4, 5};
    // The null pointer goes together with length 0; the five bytes are too few and too wrong to be
    // a picture. Both must end in the same error picture.
    for (size_t length : {size_t(0), sizeof(garbage)})
    {
        ASSERT_FALSE(LoadImageIntoTexture(*texture, length != 0 ? garbage : nullptr, length, false));
        ASSERT_EQ(texture->GetDataWidth(), 8);
        ASSERT_EQ(texture->GetDataHeight(), 8);
        ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
        EXPECT_FALSE(texture->HasMipMap());
        // 192 bytes are 8 * 8 texels of 3 bytes. The size and format are asserted above, so the
        // comparison stays inside the texture's data.
        EXPECT_EQ(std::memcmp(texture->GetRawImageData(), GetErrorImageTexels(), 192), 0);
    }
    // Row 7 (the top): white, white, then four red texels.
    EXPECT_EQ(Texel(1, 7), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(Texel(2, 7), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(Texel(3, 0), ColorRGBA32(255, 0, 0, 255));
    EXPECT_TRUE(log.Entries().empty());
}

// Each decode answers whether it made a picture, with one reason for both
// decoders when it did not, and neither library prints anything: not the
// JPEG decoder's complaint about a PNG it was tried on first, nor its own.
TEST_F(ImageConversion, EveryDecodeAnswersWhetherItDecodedAndPrintsNothing)
{
    PNGFixture png;
    png.width = 4;
    png.height = 3;
    png.samples = CornerSamples(4, 3, 3);
    JPEGFixture jpeg;
    jpeg.width = 16;
    jpeg.height = 8;
    jpeg.samples = CornerSamples(16, 8, 3);
    std::vector<uint8_t> goodPNG = WritePNGFixture(png), goodJPEG = WriteJPEGFixture(jpeg);
    ASSERT_FALSE(goodPNG.empty());
    ASSERT_FALSE(goodJPEG.empty());
    // The first 8 bytes of a PNG are its signature. Keeping them and filling up to 60 bytes makes
    // the data recognisable as a PNG but impossible to decode, so the failure must name the PNG
    // decoder and not the unknown-file case.
    std::vector<uint8_t> damagedPNG(goodPNG.begin(), goodPNG.begin() + 8);
    damagedPNG.resize(60, 0x41);
    // FF D8 FF is how a JPEG file starts, so these bytes are taken for a JPEG, but no valid
    // segments follow.
    std::vector<uint8_t> damagedJPEG = {0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34};
    const std::string text = "<!DOCTYPE html><p>Not Found</p>";
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool decoded;
        // The width after the call tells the outcomes apart, since one texture serves all cases: 4
        // or 16 for a decoded picture, 8 for the error picture.
        int width;
        const char* reason;  // a part of the reason given
    };
    const Case cases[] = {
        {"a PNG", goodPNG, true, 4, ""},
        {"a JPEG", goodJPEG, true, 16, ""},
        {"a text", std::vector<uint8_t>(text.begin(), text.end()), false, 8,
         "bytes are neither a PNG nor a JPEG file (they start with 0x3c 0x21 0x44 0x4f)"},
        {"no bytes", {}, false, 8, "there are no bytes"},
        {"a damaged PNG", damagedPNG, false, 8, "a PNG that cannot be decoded ("},
        {"a damaged JPEG", damagedJPEG, false, 8, "a JPEG that cannot be decoded ("},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        std::string failure;
        // The image libraries would write straight to stderr, past the engine's log, so both
        // channels are watched. The capture has to be ended by GetCapturedStderr before the next
        // round starts another one.
        testing::internal::CaptureStderr();
        const bool decoded = LoadImageIntoTexture(*texture, c.bytes.empty() ? nullptr : c.bytes.data(),
                                                  c.bytes.size(), false, &failure);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.decoded, decoded) << c.what;
        EXPECT_EQ(c.width, texture->GetDataWidth()) << c.what;
        EXPECT_EQ("", printed) << c.what;
        EXPECT_TRUE(log.Entries().empty()) << c.what;
        if (c.decoded)
            EXPECT_EQ("", failure) << c.what;
        else
            EXPECT_NE(std::string::npos, failure.find(c.reason)) << c.what << ": " << failure;
    }
}

TEST_F(ImageConversion, PNGFormsArriveAsARGB32TopRowLast)
{
    PNGFixture rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.samples = CornerSamples(3, 2, 3);
    DecodeInto(*texture, WritePNGFixture(rgb));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    // Red was the first sample in the file, so it lands in the top row, y = 1 of 2. The source had
    // no alpha, hence 255.
    EXPECT_EQ(Texel(0, 1), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(Texel(0, 0), ColorRGBA32(100, 100, 100, 255));

    PNGFixture palette;
    palette.width = 2;
    palette.colorType = 3;
    // The samples are palette indices. Entry 0 is 10, 20, 30 with alpha 0 and entry 1 is 40, 50,
    // 60 with alpha 200; the colour of the fully transparent entry must survive.
    palette.samples = {0, 1};
    palette.palette = {10, 20, 30, 40, 50, 60};
    palette.transparency = {0, 200};
    DecodeInto(*texture, WritePNGFixture(palette));
    EXPECT_EQ(Texel(0, 0), ColorRGBA32(10, 20, 30, 0));
    EXPECT_EQ(Texel(1, 0), ColorRGBA32(40, 50, 60, 200));

    PNGFixture greyAlpha16;
    greyAlpha16.colorType = 4;
    greyAlpha16.bitDepth = 16;
    greyAlpha16.samples = {0x80, 0x11, 0x40, 0x22};  // grey 0x8011, alpha 0x4022
    DecodeInto(*texture, WritePNGFixture(greyAlpha16));
    // Each 16-bit sample keeps its high byte, 0x8011 becoming 0x80 and 0x4022 becoming 0x40. Grey
    // is copied to red, green and blue, and alpha comes first in ARGB32.
    EXPECT_EQ(std::vector<uint8_t>(texture->GetRawImageData(), texture->GetRawImageData() + 4),
              (std::vector<uint8_t>{0x40, 0x80, 0x80, 0x80}));

    PNGFixture interlaced = rgb;
    // PNG interlacing repeats an 8 x 8 pattern, so 9 x 9 reaches past one pattern in both
    // directions. Opposite corners are checked below.
    interlaced.width = 9;
    interlaced.height = 9;
    interlaced.interlaced = true;
    interlaced.samples = CornerSamples(9, 9, 3);
    DecodeInto(*texture, WritePNGFixture(interlaced));
    EXPECT_EQ(Texel(0, 8), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(Texel(8, 0), ColorRGBA32(100, 100, 100, 255));
}

TEST_F(ImageConversion, PNGOfTheTexturesSizeDecodesIntoItsTexels)
{
    ASSERT_TRUE(texture->InitTexture(3, 2, kTexFormatARGB32, Texture2D::kMipMapFlag, 1));
    // Kept only to compare addresses: when size and format already match, the decode must fill the
    // existing storage and keep the mip chain instead of allocating anew.
    const uint8_t* before = texture->GetRawImageData();
    PNGFixture rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.samples = CornerSamples(3, 2, 3);
    DecodeInto(*texture, WritePNGFixture(rgb));
    EXPECT_EQ(texture->GetRawImageData(), before);
    EXPECT_TRUE(texture->HasMipMap());
    EXPECT_EQ(Texel(0, 1), ColorRGBA32(255, 0, 0, 255));
    // The chain was rebuilt: the 1 x 1 level blends the picture.
    ImageReference last;
    ASSERT_TRUE(texture->GetImageReference(&last, 0, 1));
    // Byte 1 is red in ARGB32. Every texel of the picture has red 255 or 100, so a blend of them
    // cannot be 0.
    EXPECT_NE(last.GetImageData()[1], 0);
}

TEST_F(ImageConversion, JPEGFormsAndTheirFailures)
{
    JPEGFixture grey;
    grey.width = 16;
    grey.height = 16;
    grey.components = 1;
    grey.samples.assign(256, 77);
    DecodeInto(*texture, WriteJPEGFixture(grey));
    // Even a one-component JPEG arrives as RGB24, with the grey value in all three channels. The
    // tolerance of 2 below allows for lossy compression.
    ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    const ColorRGBA32 g = Texel(5, 5);
    EXPECT_EQ(g.r, g.g);
    EXPECT_EQ(g.g, g.b);
    EXPECT_NEAR(g.r, 77, 2);

    // Cut in the middle of its scans, a JPEG still decodes what it holds: the
    // top rows here are red, the rest noise that makes the scans long.
    JPEGFixture colour;
    colour.width = 64;
    colour.height = 64;
    uint32_t seed = 12345;
    for (int i = 0; i < 64 * 64 * 3; ++i)
    {
        // The generator relies on unsigned wrap-around and takes the top byte of the seed. Being
        // seeded with a constant, it gives the same file on each run. The first 64 * 8 * 3 bytes,
        // eight rows, are red instead.
        seed = seed * 1103515245u + 12345u;
        colour.samples.push_back(i < 64 * 8 * 3 ? (i % 3 == 0 ? 255 : 0) : uint8_t(seed >> 24));
    }
    std::vector<uint8_t> bytes = WriteJPEGFixture(colour);
    // Noise compresses badly, so most of the file belongs to the lower rows and half of it still
    // holds the red ones. Rows that were lost are not checked.
    bytes.resize(bytes.size() / 2);
    DecodeInto(*texture, bytes);
    EXPECT_EQ(texture->GetDataWidth(), 64);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_GT(Texel(0, 63).r, 200);

    // Copies the 16 x 16 size and changes only the components and samples. The refused file must
    // also replace the 64 x 64 picture decoded just before with the error picture.
    JPEGFixture cmyk = grey;
    cmyk.components = 4;
    cmyk.samples.assign(16 * 16 * 4, 30);
    std::vector<uint8_t> cmykBytes = WriteJPEGFixture(cmyk);
    std::string failure;
    EXPECT_FALSE(LoadImageIntoTexture(*texture, cmykBytes.data(), cmykBytes.size(), false, &failure));
    EXPECT_EQ("a JPEG that cannot be decoded (the JPEG has 4 colour components; only grey and colour ones load)",
              failure);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(std::memcmp(texture->GetRawImageData(), GetErrorImageTexels(), 192), 0);
}

// A plain test without the fixture, so it installs the codec and the class registry itself and
// deletes the texture it makes.
TEST(PNGEncoding, FormatsAndRowOrder)
{
    InstallLibraryImageCodec();
    EnsureEngineClassRegistry();
    // 1 x 1 RGB565 red: an RGB PNG.
    uint8_t red565[2] = {0x00, 0xF8};
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(ImageReference(1, 1, 2, kTexFormatRGB565, red565), png));
    // Byte 25 follows the 8-byte signature, the chunk's length and type, width and height at 4
    // bytes each, and the bit depth at 24. The value 2 means RGB and 6 means RGBA.
    EXPECT_EQ(png[25], 2);  // IHDR colour type
    // 1 x 1 Alpha8: an RGBA PNG with black colour.
    uint8_t alpha = 99;
    ASSERT_TRUE(EncodeImageToPNG(ImageReference(1, 1, 1, kTexFormatAlpha8, &alpha), png));
    EXPECT_EQ(png[25], 6);
    Texture2D* decoded = Object::Produce<Texture2D>();
    ASSERT_TRUE(LoadImageIntoTexture(*decoded, png.data(), png.size(), false));
    EXPECT_EQ(std::vector<uint8_t>(decoded->GetRawImageData(), decoded->GetRawImageData() + 4),
              (std::vector<uint8_t>{99, 0, 0, 0}));

    DeleteObject(decoded);

    // The file's first row is the image's last row, the top of the picture.
    uint8_t rows[6] = {1, 2, 3, 200, 201, 202};  // 1 x 2 RGB24, row 0 then row 1
    const std::string path = ::testing::TempDir() + "encoded_rows.png";
    ASSERT_TRUE(SaveImageToPNGFile(ImageReference(1, 2, 3, kTexFormatRGB24, rows), path));
    int width = 0, height = 0;
    std::vector<uint8_t> topFirst;
    ASSERT_TRUE(ReadPNGFile(path, width, height, topFirst));
    // The reader returns RGBA, so three-byte texels come back with alpha 255 added, and the
    // image's row 1 comes first.
    EXPECT_EQ(topFirst, (std::vector<uint8_t>{200, 201, 202, 255, 1, 2, 3, 255}));
    std::remove(path.c_str());
    // An image reference without data is refused, not written as an empty file.
    EXPECT_FALSE(EncodeImageToPNG(ImageReference(), png));
}
