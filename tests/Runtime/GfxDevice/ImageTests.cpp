/*
 * Tests texture size arithmetic, the operations on in-memory images, block copies for compressed
 * formats, and the ETC1 decoder. An ImageReference describes texels that someone else owns, so the
 * flip, clip and pad results are checked directly on the caller's vector. Compressed levels go
 * through separate functions that work in blocks of 4 x 4 texels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/CompressedTextureDecoding.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"

TEST(TextureFormat, LevelAndChainSizes)
{
    // Sides are rounded up to whole 4 x 4 blocks: 5 x 5 DXT5 is 2 x 2 blocks of 16 bytes, 64 in
    // total. PVRTC has a floor of 32 bytes for tiny levels.
    EXPECT_EQ(ImageSize(1, 1, kTexFormatDXT1), 8);
    EXPECT_EQ(ImageSize(5, 5, kTexFormatDXT5), 64);
    EXPECT_EQ(ImageSize(1, 1, kTexFormatPVRTC_RGB4), 32);
    EXPECT_EQ(ImageSize(1, 1, kTexFormatPVRTC_RGB2), 32);
    EXPECT_EQ(ImageSize(1, 1, kTexFormatETC_RGB4), 8);
    // The stored rule for ETC1 is less than the whole blocks of a 6 x 6 level.
    EXPECT_EQ(ImageSize(6, 6, kTexFormatETC_RGB4), 18);
    EXPECT_EQ(CompressedBlockBytes(6, 6, kTexFormatETC_RGB4), 32);
    EXPECT_EQ(ImageSize(5, 3, kTexFormatRGB24), 45);
    EXPECT_EQ(MipLevelCount(256, 64, 1), 9);
    EXPECT_EQ(MipLevelCount(1, 1, 1), 1);
    EXPECT_EQ(MipLevelSide(64, 8), 1);
    // 64 + 16 + 4 = 84 bytes; two levels stop at 80.
    EXPECT_EQ(FullMipChainSize(4, 4, kTexFormatRGBA32), 84);
    EXPECT_EQ(MipChainSize(4, 4, kTexFormatRGBA32, 2), 80);
    EXPECT_FALSE(IsValidTextureFormat(13));
    EXPECT_TRUE(IsValidTextureFormat(kTexFormatETC_RGB4));
    EXPECT_FALSE(IsValidTextureFormat(29));
}

TEST(Image, RecordsHoldTexelsOnlyForValidSizesAndFormats)
{
    uint8_t texels[16];
    EXPECT_TRUE(ImageReference(2, 2, 8, kTexFormatRGBA32, texels).IsValid());
    EXPECT_FALSE(ImageReference(0, 2, 8, kTexFormatRGBA32, texels).IsValid());
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatExtra16, texels).IsValid());
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatDXT1, texels).IsValid());
    Image image(3, 2, kTexFormatRGB24);
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetRowBytes(), 9);
    image.GetRowPtr(1)[0] = 7;
    // Converts the texels the image already holds: the old first byte survives, the missing alpha
    // becomes 255, and the row grows from 9 to 12 bytes.
    image.ReformatImage(3, 2, kTexFormatRGBA32, kBlitCopy);
    EXPECT_EQ(image.GetRowBytes(), 12);
    EXPECT_EQ(image.GetRowPtr(1)[0], 7);
    EXPECT_EQ(image.GetRowPtr(1)[3], 255);
}

TEST(Image, FlipClipAndPad)
{
    std::vector<uint8_t> t = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // 3 x 3 Alpha8
    ImageReference image(3, 3, 3, kTexFormatAlpha8, t.data());
    FlipImageVertically(image);
    EXPECT_EQ(t, (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));

    // The clip is cut to the image and shares its memory, starting here at column 2 of row 0. A
    // rectangle that starts beyond the last column gives an invalid record.
    const ImageReference clipped = ClipImage(image, 2, -1, 5, 2);
    EXPECT_EQ(clipped.GetWidth(), 1);
    EXPECT_EQ(clipped.GetHeight(), 2);
    EXPECT_EQ(clipped.GetImageData(), t.data() + 2);
    EXPECT_FALSE(ClipImage(image, 3, 0, 2, 2).IsValid());

    // Two columns and one row count as filled; column 1 is repeated to the right and row 0
    // downwards.
    PadImageEdges(image, 2, 1);
    EXPECT_EQ(t, (std::vector<uint8_t>{7, 8, 8, 7, 8, 8, 7, 8, 8}));
}

TEST(Image, MipChainLevelsAreFilteredHalves)
{
    // 4 x 2 RGBA32 level 0 of columns 0, 100, 200, 40 (both rows).
    std::vector<uint8_t> chain(size_t(FullMipChainSize(4, 2, kTexFormatRGBA32)), 0);
    const uint8_t columns[4] = {0, 100, 200, 40};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                chain[size_t((y * 4 + x) * 4 + c)] = columns[x];
    BuildMipChain(chain.data(), 4, 2, 4, kTexFormatRGBA32);
    // Level 1 (2 x 1) blends columns 0-1 and 2-3; level 2 (1 x 1) blends those.
    EXPECT_EQ(chain[32], 50);
    EXPECT_EQ(chain[36], 120);
    EXPECT_EQ(chain[40], 85);
}

TEST(Image, CompressedBlockCopies)
{
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> wide(32, 0xAA);
    // The 8-byte colour block becomes 16 bytes, with 8 bytes of 255 for opaque alpha in front. The
    // 0xAA filler shows that writing stops after the block.
    WidenDXT1Blocks(block, 4, 4, wide.data(), 8);
    EXPECT_EQ(std::vector<uint8_t>(wide.begin(), wide.begin() + 16),
              (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 255, 255, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(wide[16], 0xAA);

    std::vector<uint8_t> padded(32, 0xAA);  // 8 x 8 ETC1: 2 x 2 blocks
    CopyCompressedBlockRows(kTexFormatETC_RGB4, block, 4, 4, padded.data(), 8, 8, true);
    EXPECT_EQ(std::vector<uint8_t>(padded.begin(), padded.begin() + 8), std::vector<uint8_t>(block, block + 8));
    EXPECT_EQ(std::vector<uint8_t>(padded.begin() + 8, padded.end()), std::vector<uint8_t>(24, 0));
}

TEST(ETC1Decoding, ZeroBlockAndShortLevels)
{
    const uint8_t zeros[8] = {};
    std::vector<uint8_t> texels(16 * 4, 0);
    // In an ETC1 block of zeros the base colour is 0 and each texel selects the modifier +2, hence
    // 2 in red, green and blue.
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB4, 4, 4, zeros, 8, 4, 4, texels.data()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::vector<uint8_t>(texels.begin() + i * 4, texels.begin() + i * 4 + 4),
                  (std::vector<uint8_t>{2, 2, 2, 255}));

    // A 6 x 6 level as stored carries 18 bytes: the first two blocks are
    // decoded, the other two stay as they were (zero).
    std::vector<uint8_t> stored(size_t(ImageSize(6, 6, kTexFormatETC_RGB4)), 0);
    std::vector<uint8_t> out(8 * 8 * 4, 0);
    // 18 bytes hold two whole 8-byte blocks; the 2 bytes left over are not decoded.
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB4, 6, 6, stored.data(), stored.size(), 8, 8, out.data()));
    EXPECT_EQ(out[(0 * 8 + 7) * 4], 2);  // block (1, 0)
    EXPECT_EQ(out[(4 * 8 + 0) * 4 + 3], 0);  // block (0, 1) not held
    // A destination that does not cover whole blocks is refused untouched.
    std::vector<uint8_t> small(6 * 6 * 4, 9);
    EXPECT_FALSE(DecompressTextureBlocks(kTexFormatETC_RGB4, 6, 6, stored.data(), stored.size(), 6, 6, small.data()));
    EXPECT_EQ(small, std::vector<uint8_t>(6 * 6 * 4, 9));
    EXPECT_FALSE(DecompressTextureBlocks(kTexFormatDXT1, 4, 4, zeros, 8, 4, 4, texels.data()));
}
