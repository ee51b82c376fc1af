// Texel access of Texture2D: texels, blocks, resizing, the render target read
// back, PNG encoding; pixels on the headless context.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Image/LibraryImageCodec.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Support/EngineClasses.h"
#include "Support/HeadlessGL.h"
#include "Support/LogCapture.h"

namespace
{
// Shared set-up for the texel tests: Make produces the textures and TearDown deletes them. Each
// test calls CreateDevice itself before it makes a texture or paints the screen.
class TexelAccess : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        EnsureEngineClassRegistry();
    }
    void TearDown() override
    {
        // The recorder goes before the textures are deleted, and the textures go before the base
        // fixture is torn down.
        m_Recorder.reset();
        for (Object* object : m_Made)
            DeleteObject(object);
        HeadlessGLTest::TearDown();
    }
    // A width of 0 skips InitTexture and leaves a texture without image data, as the misuse test
    // needs; that test also expects the name "Probe" in its messages. The result of InitTexture is
    // not checked here, so callers must pass a size and format it accepts. The reference is valid
    // until TearDown.
    Texture2D& Make(int width, int height, int format, bool mipMaps = false, bool readable = true)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        m_Made.push_back(texture);
        texture->Reset();
        texture->SetName("Probe");
        if (width > 0)
            texture->InitTexture(width, height, format, mipMaps ? Texture2D::kMipMapFlag : 0, 1);
        texture->SetIsReadable(readable);
        return *texture;
    }
    // The screen in four colours: its bottom-left quarter red, bottom-right
    // green, top-left blue, top-right white.
    void PaintQuarters()
    {
        GfxDevice& device = GetGfxDevice();
        device.SetScissorEnabled(true);
        const ColorRGBAf colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
        for (int i = 0; i < 4; ++i)
        {
            // The scissor rectangle limits each clear to one quarter. For i = 2, x is (2 % 2) * 32
            // = 0 and y is (2 / 2) * 32 = 32: the top-left quarter, in blue.
            device.SetScissorRect((i % 2) * 32, (i / 2) * 32, 32, 32);
            device.Clear(kGfxClearAll, colours[i], 1.0f, 0);
        }
        // Left on, the scissor would keep later clears inside the last quarter.
        device.SetScissorEnabled(false);
    }
    std::vector<Object*> m_Made;
    std::unique_ptr<GLESRecorder> m_Recorder;
};

// What GetPixel and GetPixelBilinear are expected to return when they refuse a read.
const ColorRGBAf kWhite(1, 1, 1, 1);
} // namespace

TEST_F(TexelAccess, MisusesAreLoggedAndChangeNothing)
{
    CreateDevice();
    // Halving 100 and rounding down gives 100, 50, 25, 12, 6, 3, 1: levels 0 to 6. Level 7, asked
    // for below, is the first that does not exist.
    Texture2D& mipped = Make(100, 60, kTexFormatRGBA32, true);
    Texture2D& alpha = Make(4, 4, kTexFormatAlpha8);
    Texture2D& rgba = Make(4, 4, kTexFormatRGBA32);
    Texture2D& unreadable = Make(4, 4, kTexFormatRGB24, false, false);
    Texture2D& empty = Make(0, 0, kTexFormatRGB24);
    unreadable.UploadTexture(true);
    std::vector<uint8_t> png;
    std::vector<ColorRGBAf> block(16);

    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    // The lambdas hold references to the textures, png and block, so those have to outlive the
    // table. A lambda checks the return value where there is one; the loop checks the message.
    const Case cases[] = {
        {"Invalid mip level", [&] { EXPECT_FALSE(mipped.GetPixels(0, 0, 1, 1, 7, block.data())); }},
        {"GetPixel called on an undefined image (valid values are 0 - 0",
         [&] { EXPECT_EQ(kWhite, rgba.GetPixel(1, 0, 0)); }},
        {"Texture 'Probe' is not readable, the texture memory can not be accessed from scripts. You can make the "
         "texture readable in the Texture Import Settings.",
         [&] { EXPECT_EQ(kWhite, unreadable.GetPixel(0, 0, 0)); }},
        {"Texture 'Probe' has no data", [&] { EXPECT_EQ(kWhite, empty.GetPixelBilinear(0, 0.5f, 0.5f)); }},
        {"Can't resize to a compressed texture format", [&] { EXPECT_FALSE(rgba.Resize(8, 8, kTexFormatDXT1, false)); }},
        {"Texture is not readable.", [&] { EXPECT_FALSE(unreadable.Resize(8, 8, kTexFormatRGB24, false)); }},
        {"Unsupported image format - the texture needs to be ARGB32 or RGB24",
         [&] { rgba.ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false); }},
        {"Unsupported image format - the texture needs to be ARGB32 or RGB24",
         [&] { EXPECT_FALSE(alpha.EncodeToPNG(png)); }},
        {"ReadPixels called on undefined image 2 (valid values are 0 - 0",
         [&] { rgba.ReadPixels(2, 0, 0, 4, 4, 0, 0, false, false); }},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case limits the count to the messages of that one call.
        LogCapture log;
        c.call();
        EXPECT_EQ(1u, log.Count(c.message)) << c.message;
    }
    // Out-of-range images in blocks are refused without a message.
    LogCapture log;
    // rgba has a single image, number 0, so 3 and -1 lie beyond either end.
    EXPECT_FALSE(rgba.GetPixels(0, 0, 1, 1, 0, block.data(), 3));
    rgba.SetPixels(0, 0, 1, 1, 1, block.data(), 0, -1);
    EXPECT_TRUE(log.Entries().empty());
    // 5 rows are more than the texture's 4, but a width of 0 leaves no texel to read, and that
    // counts as success.
    EXPECT_TRUE(rgba.GetPixels(0, 0, 0, 5, 0, block.data())) << "an empty block reads nothing";
}

TEST_F(TexelAccess, TexelsWrapByTheWrapModeAndResizeLeavesZeros)
{
    CreateDevice();
    Texture2D& texture = Make(4, 1, kTexFormatRGBA32);
    // Red becomes 0, 0.25, 0.5 and 0.75, so the value read tells which texel was reached. Eight
    // bits hold 0.75 as 191 / 255, about 0.749, hence the tolerance.
    for (int x = 0; x < 4; ++x)
        texture.SetPixel(0, x, 0, ColorRGBAf(x / 4.0f, 0, 0, 1));
    texture.SetWrapMode(0);
    EXPECT_NEAR(0.75f, texture.GetPixel(0, -1, 0).r, 0.01f) << "repeat: texel 3";
    texture.SetWrapMode(1);
    EXPECT_NEAR(0.0f, texture.GetPixel(0, -1, 0).r, 0.01f) << "clamp: texel 0";

    ASSERT_TRUE(texture.Resize(8, 2, kTexFormatRGB24, false));
    EXPECT_EQ(8, texture.GetDataWidth());
    // This is the last texel of the new size. RGB24 stores no alpha, so zero bytes read as black
    // with an alpha of 1.
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), texture.GetPixel(0, 7, 1));
}

TEST_F(TexelAccess, ReadPixelsPlacesTheRectangleAndCutsWhatLiesOutside)
{
    CreateDevice();
    PaintQuarters();
    Texture2D& texture = Make(64, 64, kTexFormatRGB24);
    // 40 x 20 from (16, 20) into (10, 5): the rows land where asked.
    texture.ReadPixels(0, 16, 20, 40, 20, 10, 5, false, false);
    // Texture column c comes from screen column c + 6 and row r from screen row r + 15, so columns
    // 10 to 49 and rows 5 to 24 are written. The checks take the four corners, one in each colour,
    // and texels just outside, which keep their zeros.
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), texture.GetPixel(0, 9, 5)) << "left of the rectangle";
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), texture.GetPixel(0, 10, 5)) << "screen (16, 20)";
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), texture.GetPixel(0, 49, 5)) << "screen (55, 20)";
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), texture.GetPixel(0, 10, 24)) << "screen (16, 39)";
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture.GetPixel(0, 49, 24)) << "screen (55, 39)";
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), texture.GetPixel(0, 10, 25)) << "above the rectangle";

    // x = -10 with width 50 reads 40 columns from x = 0.
    Texture2D& left = Make(64, 4, kTexFormatRGB24);
    left.ReadPixels(0, -10, 0, 50, 4, 0, 0, false, false);
    // The cut columns leave no gap at the left. With a gap of ten, column 39 would hold screen
    // column 29, which is red.
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), left.GetPixel(0, 39, 0)) << "screen (39, 0)";
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), left.GetPixel(0, 40, 0));

    // A negative destination cuts the source's first columns.
    Texture2D& shifted = Make(64, 4, kTexFormatRGB24);
    shifted.ReadPixels(0, 20, 0, 20, 4, -8, 0, false, false);
    // 8 of the 20 columns fall left of the texture, so screen columns 28 to 39 land in columns 0
    // to 11, and column 4 is the first green one.
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), shifted.GetPixel(0, 0, 0)) << "screen (28, 0)";
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), shifted.GetPixel(0, 4, 0)) << "screen (32, 0)";
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), shifted.GetPixel(0, 11, 0)) << "screen (39, 0)";
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), shifted.GetPixel(0, 12, 0));

    // Flipped: the rectangle's rows turn over.
    Texture2D& flipped = Make(4, 64, kTexFormatRGB24);
    flipped.ReadPixels(0, 0, 0, 4, 64, 0, 0, true, false);
    // Row 0 receives screen row 63, from the blue quarter, and row 63 receives screen row 0, from
    // the red one.
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), flipped.GetPixel(0, 0, 0));
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), flipped.GetPixel(0, 0, 63));
}

TEST_F(TexelAccess, OnlyWholeRowsAreReadStraightIntoTheImage)
{
    CreateDevice();
    Texture2D& texture = Make(64, 64, kTexFormatRGB24);
    m_Recorder.reset(new GLESRecorder(nullptr));
    // These answers name RGB with unsigned bytes as the implementation's read format. It matches
    // the RGB24 image, which makes a direct read possible.
    m_Recorder->AnswerIntegers(gl::IMPLEMENTATION_COLOR_READ_FORMAT_OES, {GLint(gl::RGB)});
    m_Recorder->AnswerIntegers(gl::IMPLEMENTATION_COLOR_READ_TYPE_OES, {GLint(gl::UNSIGNED_BYTE)});
    m_Recorder->Install();
    texture.ReadPixels(0, 0, 0, 40, 20, 10, 5, false, false);
    std::vector<GLESRecordedCall> reads = m_Recorder->CallsNamed("glReadPixels");
    ASSERT_EQ(1u, reads.size());
    // glReadPixels takes the format as its fifth argument and the target pointer as its seventh.
    // 40 of 64 columns would need gaps between the rows in the image, so this read goes elsewhere
    // first, as RGBA.
    EXPECT_EQ(double(gl::RGBA), reads[0].args[4]) << "through the temporary";
    // Without this the next list would also hold the first read, and the check for one call would
    // fail.
    m_Recorder->Clear();
    texture.ReadPixels(0, 0, 0, 64, 20, 0, 5, false, false);
    reads = m_Recorder->CallsNamed("glReadPixels");
    ASSERT_EQ(1u, reads.size());
    EXPECT_EQ(double(gl::RGB), reads[0].args[4]) << "straight";
    // Row 5 starts 5 * 64 * 3 = 960 bytes into the image. The arguments are compared as doubles,
    // which hold addresses up to 2^53 exactly.
    EXPECT_EQ(double(uintptr_t(texture.GetRawImageData() + 5 * 64 * 3)), reads[0].args[6]) << "at row 5";
}

TEST_F(TexelAccess, EncodedPNGsDecodeToTheSameTexelsTheRightWayUp)
{
    CreateDevice();
    InstallLibraryImageCodec();
    Texture2D& texture = Make(3, 2, kTexFormatRGB24);
    // Red tells the columns apart (0, 0.5, 1) and green the rows (0 or 1), so a mirrored or
    // upside-down result would differ.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            texture.SetPixel(0, x, y, ColorRGBAf(x / 2.0f, float(y), 0.2f, 1));
    std::vector<uint8_t> png;
    ASSERT_TRUE(texture.EncodeToPNG(png));
    // The PNG's size replaces the 1 x 1. The ASSERT on the width stops the test before the loop
    // compares texels of a wrongly sized image.
    Texture2D& decoded = Make(1, 1, kTexFormatRGB24);
    ASSERT_TRUE(LoadImageIntoTexture(decoded, png.data(), png.size(), false));
    ASSERT_EQ(3, decoded.GetDataWidth());
    // PNG is lossless and the source already holds 8-bit values, so the colours can be compared
    // exactly.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(texture.GetPixel(0, x, y), decoded.GetPixel(0, x, y)) << x << ", " << y;
}
