/*
 * Checks what a texture upload sends to GL and what then appears on the surface. A typical test
 * creates the device, builds a texture and uploads it through a recorder that forwards to the real
 * context; it then inspects the recorded calls, or draws the texture and reads pixels back. The
 * tests cover skipped and renumbered mip levels, conversion and decompression, the two copies made
 * for sizes that are no power of two, sub-rectangles and read-back, and the moments when device
 * textures are dropped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/Image/LibraryImageCodec.h"
#include "Runtime/GfxDevice/CompressedTextureDecoding.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Support/DrawTexture.h"
#include "Support/EngineClasses.h"
#include "Support/HeadlessGL.h"
#include "Support/LogCapture.h"

namespace
{
class TextureUpload : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        EnsureEngineClassRegistry();
        ResetGlobalTextureStateForTests();
        // The decompression warnings go to the console.
        SetConsoleGate(nullptr);
        ResetConsoleBindingForTests();
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        m_Made.clear();
        ResetGlobalTextureStateForTests();
        HeadlessGLTest::TearDown();
    }
    Texture2D* Make(int width, int height, int format, bool mipMaps)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        m_Made.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMaps ? Texture2D::kMipMapFlag : 0, 1));
        return texture;
    }

    void DrawFullScreen(GfxDevice& device, TextureID texture) { DrawTextureOverViewport(device, texture); }
    // Returns four bytes a pixel with the bottom row first, as glReadPixels delivers them.
    std::vector<uint8_t> ReadSurface()
    {
        std::vector<uint8_t> rgba(size_t(kSize * kSize * 4));
        GLES().ReadPixels(0, 0, kSize, kSize, gl::RGBA, gl::UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    // Ends the running capture, so a call needs its own CaptureStdout before it.
    static std::string CapturedConsole()
    {
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    std::vector<Object*> m_Made;
};

// The texture uploads recorded while forwarding to the context.
std::vector<GLESRecordedCall> Uploads(const GLESRecorder& recorder)
{
    std::vector<GLESRecordedCall> uploads;
    for (const GLESRecordedCall& call : recorder.Calls())
        if (call.name == "glTexImage2D" || call.name == "glCompressedTexImage2D")
            uploads.push_back(call);
    return uploads;
}
} // namespace

TEST_F(TextureUpload, MasterLimitDropsTopLevelsAndRenumbersTheRest)
{
    GfxDevice& device = CreateDevice();
    Texture2D* texture = Make(256, 256, kTexFormatRGBA32, true);
    Texture::SetMasterTextureLimit(2);
    GLESRecorder recorder(&GLES());
    recorder.Install();
    texture->UploadTexture(false);
    const std::vector<GLESRecordedCall> uploads = Uploads(recorder);
    // 256 x 256 has nine levels; dropping 256 and 128 leaves seven, from 64 down to 1.
    ASSERT_EQ(uploads.size(), 7u);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(uploads[size_t(i)].args[1], i);            // GL level
        EXPECT_EQ(uploads[size_t(i)].args[3], 64 >> i);      // source level i + 2
    }
    const std::vector<GLESRecordedCall> maxLevel = recorder.CallsNamed("glTexParameteri");
    ASSERT_FALSE(maxLevel.empty());
    if (GetGraphicsCaps().hasMipMaxLevel)
    {
        EXPECT_EQ(maxLevel[0].args[1], double(gl::TEXTURE_MAX_LEVEL_APPLE));
        // The maximum is still 8, the last index of the full chain, though the upload ends at
        // level 6. GL also bounds the chain by the size of level 0, 64 here, so the larger number
        // does no harm.
        EXPECT_EQ(maxLevel[0].args[2], 8);
    }
    (void)device;
}

TEST_F(TextureUpload, LevelsAboveTheMaximumSizeAreSkippedAndLevelZeroStaysDefined)
{
    GfxDevice& device = CreateDevice(GfxDeviceProfile::Phone());
    ASSERT_EQ(GetGraphicsCaps().maxTextureSize, 1024);
    // The chain runs from 2048 to 1 in twelve levels; the first is over the limit of 1024, which
    // leaves eleven to upload.
    Texture2D* texture = Make(2048, 2048, kTexFormatRGB24, true);
    ImageReference level1;
    ASSERT_TRUE(texture->GetImageReference(&level1, 0, 1));
    std::memset(level1.GetImageData(), 0, size_t(1024 * 1024 * 3));
    for (int i = 0; i < 1024 * 1024; ++i)
        level1.GetImageData()[i * 3 + 1] = 200;  // green 1024 level
    // The smaller levels get the same green, because the draw shrinks the texture and the sampler
    // may choose one of them.
    for (int k = 2; k < texture->CountDataMipmaps(); ++k)
    {
        ImageReference level;
        ASSERT_TRUE(texture->GetImageReference(&level, 0, k));
        for (int i = 0; i < level.GetWidth() * level.GetHeight(); ++i)
            level.GetImageData()[i * 3 + 1] = 200;
    }
    GLESRecorder recorder(&GLES());
    recorder.Install();
    // A rebuild would overwrite the hand-filled levels with copies shrunk from level 0.
    texture->UploadWithoutMipRebuild();
    const std::vector<GLESRecordedCall> uploads = Uploads(recorder);
    ASSERT_EQ(uploads.size(), 11u);
    // Source level 1 arrives as GL level 0. Were GL level 0 left undefined, the texture would be
    // incomplete and would draw black instead of green.
    EXPECT_EQ(uploads[0].args[1], 0);
    EXPECT_EQ(uploads[0].args[3], 1024);
    recorder.Clear();
    DrawFullScreen(device, texture->GetTextureID());
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 200, 0, 255), ReadAt(0.5f, 0.5f), 1));
}

TEST_F(TextureUpload, FormatsTheDeviceLacksAreConvertedOrDecompressed)
{
    CreateDevice();
    LogCapture log;
    struct Case
    {
        int format;
        const char* warning;
    };
    const Case cases[] = {
        {kTexFormatPVRTC_RGB4, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {kTexFormatETC_RGB4, "WARNING: ETC texture format is not supported, decompressing texture\n"},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = Make(8, 8, c.format, false);
        GLESRecorder recorder(&GLES());
        recorder.Install();
        // The warning is printed during the upload, so the capture has to start first.
        testing::internal::CaptureStdout();
        texture->UploadTexture(false);
        EXPECT_NE(CapturedConsole().find(c.warning), std::string::npos) << c.format;
        const std::vector<GLESRecordedCall> uploads = Uploads(recorder);
        // A power-of-two size without mip levels gives a single call. Arguments 2 and 7 are the
        // internal format and the type, so both compressed formats arrive as plain RGBA bytes.
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].name, "glTexImage2D");
        EXPECT_EQ(uploads[0].args[2], double(gl::RGBA));
        EXPECT_EQ(uploads[0].args[7], double(gl::UNSIGNED_BYTE));
    }

    // ARGB4444 goes up rotated into GL's RGBA order.
    Texture2D* argb = Make(1, 1, kTexFormatARGB4444, false);
    argb->GetRawImageData()[0] = 0x0F;
    argb->GetRawImageData()[1] = 0xF0;
    argb->UploadTexture(false);
    GfxDevice& device = GetGfxDevice();
    DrawFullScreen(device, argb->GetTextureID());
    // 0xF00F (alpha 15, blue 15) is sent as 0x00FF: blue and alpha full.
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadAt(0.5f, 0.5f), 0));

    device.UploadTexture2D(argb->GetTextureID(), 3, argb->GetRawImageData(), 1, 1, kTexFormatARGB4444, 1, true, 0, 0);
    EXPECT_TRUE(log.Contains("Incorrect texture dimension! (dimension = 3)"));
}

TEST_F(TextureUpload, NonPowerOfTwoTexturesUploadAScaledAndAPaddedCopy)
{
    CreateDevice();
    Texture2D* texture = Make(100, 60, kTexFormatRGBA32, true);
    GLESRecorder recorder(&GLES());
    recorder.Install();
    texture->UploadTexture(false);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(texture->IsPaddedCopyUploaded());
    // GetTextureID answers with the padded copy when there is one and with the scaled one
    // otherwise, as the 64 x 64 texture below shows.
    EXPECT_EQ(texture->GetTextureID(), texture->GetPaddedTextureID());
    EXPECT_NE(texture->GetScaledTextureID(), texture->GetPaddedTextureID());
    const std::vector<GLESRecordedCall> uploads = Uploads(recorder);
    // Both copies are 128 x 64, the next powers of two above 100 x 60, and their chains run from
    // 128 down to 1.
    ASSERT_EQ(uploads.size(), 16u);  // 8 GL levels, twice
    EXPECT_EQ(uploads[0].args[3], 128);
    EXPECT_EQ(uploads[0].args[4], 64);

    // A texture of power-of-two size has no padded copy.
    Texture2D* square = Make(64, 64, kTexFormatRGB24, false);
    square->UploadTexture(false);
    EXPECT_EQ(square->GetTextureID(), square->GetScaledTextureID());
    EXPECT_FALSE(square->IsPaddedCopyUploaded());

    // A texture that is not readable gives its data up after the upload.
    Texture2D* once = Make(4, 4, kTexFormatRGBA32, false);
    once->SetIsReadable(false);
    once->UploadTexture(false);
    EXPECT_EQ(once->GetRawImageData(), nullptr);
    EXPECT_EQ(once->GetCompleteImageSize(), 0);
    EXPECT_TRUE(GetGfxDevice().IsTexture(once->GetTextureID()));
}

TEST_F(TextureUpload, RefusedInitTextureKeepsTheDeviceTexture)
{
    CreateDevice();
    Texture2D* texture = Make(4, 4, kTexFormatRGBA32, false);
    texture->UploadTexture(false);
    ASSERT_TRUE(GetGfxDevice().IsTexture(texture->GetTextureID()));
    // A refusal has to come before the old device texture is given up. The accepted call below
    // does drop it, and the texture then needs a new upload.
    EXPECT_FALSE(texture->InitTexture(10000, 10000, kTexFormatRGBA32, Texture2D::kMipMapFlag, 11));
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(GetGfxDevice().IsTexture(texture->GetTextureID()));
    EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    EXPECT_FALSE(texture->IsUploaded());
    EXPECT_FALSE(GetGfxDevice().IsTexture(texture->GetTextureID()));
}

TEST_F(TextureUpload, ETC1DecodesAsMesaDrawsTheSameBlocks)
{
    GfxDevice& device = CreateDevice();
    if (!QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture"))
        GTEST_SKIP() << "the context has no ETC1";
    // 16 x 16 blocks: hand-made ones first (individual and differential,
    // both flips, clamping at both ends, negative deltas), then random ones.
    std::vector<uint8_t> blocks;
    // Bytes 0 to 2 hold the colours, byte 3 the two table numbers, the differential bit and the
    // flip bit, and bytes 4 to 7 the texel indices. So 0x1D, binary 000 111 0 1, means tables 0
    // and 7, individual colours and flipped halves.
    const uint8_t handMade[][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0xF0, 0x0F, 0x88, 0xE0, 0xFF, 0x00, 0x0F, 0xF0},  // individual, codewords 7 / 0, no flip
        {0x12, 0x34, 0x56, 0x1D, 0xA5, 0x5A, 0xC3, 0x3C},  // individual, flip
        {0xF8, 0x08, 0x80, 0x92, 0x12, 0x34, 0x56, 0x78},  // differential, no flip
        {0x07, 0xFF, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // differential, flip, deltas at the extremes
        {0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0xFF, 0xFF},  // white base, largest modifier
        {0x04, 0x04, 0x04, 0xE3, 0xFF, 0xFF, 0x00, 0x00},  // differential going below zero
    };
    for (const auto& block : handMade)
        blocks.insert(blocks.end(), block, block + 8);
    // A fixed seed gives the same blocks on each run, so a mismatch can be reproduced.
    uint32_t seed = 20;
    while (blocks.size() < 16 * 16 * 8)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after a short
        // period.
        blocks.push_back(uint8_t(seed >> 24));
    }
    std::vector<uint8_t> ours(size_t(kSize * kSize * 4), 0);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB4, kSize, kSize, blocks.data(), blocks.size(), kSize, kSize,
                                        ours.data()));

    const TextureID texture = device.AllocateTextureID();
    device.SetTexture(0, texture, kTexDim2D);
    // With a single level defined, GL's default minifying filter, which wants mip levels, would
    // leave the texture incomplete. Nearest also keeps neighbouring texels from mixing, so a
    // surface pixel shows exactly one texel.
    GLES().TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, GLint(gl::NEAREST));
    GLES().TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, GLint(gl::NEAREST));
    // The blocks go straight to GL, past the device's own upload, so that the driver does the
    // decoding and not the code being tested.
    GLES().CompressedTexImage2D(gl::TEXTURE_2D, 0, gl::ETC1_RGB8_OES, kSize, kSize, 0, GLsizei(blocks.size()),
                                blocks.data());
    DrawFullScreen(device, texture);
    const std::vector<uint8_t> mesa = ReadSurface();
    int mismatches = 0;
    for (int i = 0; i < kSize * kSize && mismatches < 8; ++i)
    {
        if (std::memcmp(&ours[size_t(i) * 4], &mesa[size_t(i) * 4], 4) != 0)
        {
            ++mismatches;
            // A row holds 16 blocks of 4 x 4 texels: texel (5, 4) lies in block 1 * 16 + 1 = 17,
            // counted from 0.
            ADD_FAILURE() << "texel (" << i % kSize << ", " << i / kSize << ") of block " << (i / kSize / 4) * 16 + (i % kSize) / 4
                          << ": ours " << int(ours[size_t(i) * 4]) << " " << int(ours[size_t(i) * 4 + 1]) << " "
                          << int(ours[size_t(i) * 4 + 2]) << ", Mesa " << int(mesa[size_t(i) * 4]) << " "
                          << int(mesa[size_t(i) * 4 + 1]) << " " << int(mesa[size_t(i) * 4 + 2]);
        }
    }
    // No Texture2D owns this ID, so the test deletes it.
    device.DeleteTexture(texture);
}

TEST_F(TextureUpload, ETC1LevelsNotAMultipleOfFourUploadWithinTheirBuffers)
{
    GfxDevice& device = CreateDevice();
    // 6 x 6 stores 18 bytes (two whole blocks): both copies of the texture
    // and the decoder stay inside them (checked under AddressSanitizer).
    Texture2D* texture = Make(6, 6, kTexFormatETC_RGB4, false);
    // At half a byte a pixel, 6 x 6 comes to 18 bytes, while covering it takes 2 x 2 blocks or 32
    // bytes. A decoder that walked the covered blocks without checking the size would read past
    // the end.
    ASSERT_EQ(texture->GetCompleteImageSize(), 18);
    testing::internal::CaptureStdout();
    texture->UploadTexture(false);
    // The text is thrown away; the call ends the capture and keeps the warning out of the test
    // output.
    CapturedConsole();
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(texture->IsPaddedCopyUploaded());
    // The device's own decode of a 6 x 6 level through the stored size.
    std::vector<uint8_t> level(18, 0);
    testing::internal::CaptureStdout();
    device.UploadTexture2D(device.AllocateTextureID(), kTexDim2D, level.data(), 6, 6, kTexFormatETC_RGB4, 1, true, 0, 0);
    CapturedConsole();
}

TEST_F(TextureUpload, SubRectanglesGoUpAndTheScreenComesBackInTheImagesFormat)
{
    GfxDevice& device = CreateDevice();
    Texture2D* texture = Make(4, 4, kTexFormatRGBA32, false);
    std::memset(texture->GetRawImageData(), 255, 64);
    texture->SetFilterMode(kTexFilterNearest);
    texture->UploadTexture(false);
    // A red 2 x 2 corner in ARGB32, which goes up converted to RGBA32.
    const uint8_t red[16] = {255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0};
    // The four bytes are alpha, red, green, blue; sent unconverted they would read as yellow with
    // no alpha.
    device.UploadTextureSubData2D(texture->GetTextureID(), red, 0, 0, 0, 2, 2, kTexFormatARGB32);
    DrawFullScreen(device, texture->GetTextureID());
    // The corner covers 2 of 4 texels, up to 0.5, so 0.2 lies inside it and 0.8 outside.
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadAt(0.2f, 0.2f), 0));
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 255, 255, 255), ReadAt(0.8f, 0.8f), 0));

    // In 8 bits 0.5 becomes 127.5 and 0.25 becomes 63.75, so the green and alpha checks below
    // allow a difference of 1 for rounding.
    device.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.5f, 1.0f, 0.25f), 1.0f, 0);
    Image rgb(4, 2, kTexFormatRGB24);
    // The 2 x 2 pixels land at column 1 of the image, so bytes 3 to 5 of its rows receive the
    // first pixel read.
    ASSERT_TRUE(device.ReadbackTexture(rgb, 10, 10, 2, 2, 1, 0));
    EXPECT_EQ(rgb.GetRowPtr(1)[3], 0);
    EXPECT_NEAR(rgb.GetRowPtr(1)[4], 128, 1);
    EXPECT_EQ(rgb.GetRowPtr(1)[5], 255);
    EXPECT_EQ(rgb.GetRowPtr(1)[0], 0);  // column 0 untouched
    Image alpha(2, 2, kTexFormatAlpha8);
    ASSERT_TRUE(device.ReadbackTexture(alpha, 0, 0, 2, 2, 0, 0));
    EXPECT_NEAR(alpha.GetRowPtr(1)[1], 64, 1);
    Image argb(1, 1, kTexFormatARGB32);
    ASSERT_TRUE(device.ReadbackTexture(argb, 0, 0, 1, 1, 0, 0));
    // ARGB32 keeps alpha in byte 0 and blue in byte 3, so the read-back has to reorder GL's RGBA.
    EXPECT_NEAR(argb.GetImageData()[0], 64, 1);
    EXPECT_EQ(argb.GetImageData()[3], 255);
    Image rgb565(1, 1, kTexFormatRGB565);
    EXPECT_FALSE(device.ReadbackTexture(rgb565, 0, 0, 1, 1, 0, 0));
}

TEST_F(TextureUpload, TheErrorImageOfUndecodableBytesIsUploaded)
{
    GfxDevice& device = CreateDevice();
    InstallLibraryImageCodec();
    Texture2D* texture = Object::Produce<Texture2D>();
    m_Made.push_back(texture);
    texture->SetFilterMode(kTexFilterNearest);
    // A failed load still leaves something to draw: the error image is uploaded, while the return
    // value reports the failure.
    EXPECT_FALSE(LoadImageIntoTexture(*texture, nullptr, 0, false)) << "no bytes are no image";
    ASSERT_TRUE(texture->IsUploaded());
    DrawFullScreen(device, texture->GetTextureID());
    // The top row: white, white, then red from column 2 to 5.
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 255, 255, 255), ReadAt(1.5f / 8, 7.5f / 8), 0));
    // The fractions aim at texel centres of an 8 x 8 image, so column 2 is read at 2.5 / 8; y
    // counts from the bottom.
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadAt(2.5f / 8, 7.5f / 8), 0));
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadAt(3.5f / 8, 0.5f / 8), 0));
}

TEST_F(TextureUpload, OnlyAMainThreadReadDropsTheDeviceTextures)
{
    CreateDevice();
    LogCapture log;
    Texture2D* texture = Make(4, 4, kTexFormatRGBA32, false);
    texture->UploadTexture(false);
    std::vector<uint8_t> bytes;
    // Kept as bytes so that the same data can be read twice into the uploaded texture, with the
    // flags as the sole difference.
    WriteObjectToMemory(*texture, bytes, 0);
    // Read on the loading thread: the device is not touched from there.
    ReadObjectFromMemory(*texture, bytes, kThreadedSerialization);
    EXPECT_TRUE(log.Contains("A texture read on the loading thread has device textures"));
    EXPECT_TRUE(GetGfxDevice().IsTexture(texture->GetTextureID()));
    // Read on the main thread: the old device texture goes.
    ReadObjectFromMemory(*texture, bytes, 0);
    // The device may be called from the main thread, so this read does drop the texture, and a new
    // upload is needed before it can be drawn.
    EXPECT_FALSE(texture->IsUploaded());
    EXPECT_FALSE(GetGfxDevice().IsTexture(texture->GetTextureID()));
}
