// Atlas packing: placement, growth, shrinking, the atlas format chosen from
// the inputs and DXT blocks copied without decoding; uploads on the
// headless context.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Support/EngineClasses.h"
#include "Support/HeadlessGL.h"

namespace
{
// SetUp saves the global texture size limit before changing it and TearDown puts it back. m_Made
// owns the textures that Make hands out, so a test must not delete one itself or it would be
// deleted twice.
class TextureAtlasTest : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        EnsureEngineClassRegistry();
        // The player's device allows 1024; the bare test context reports less.
        m_SavedMaximum = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 1024;
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        GetGraphicsCaps().maxTextureSize = m_SavedMaximum;
        HeadlessGLTest::TearDown();
    }
    // A width of 0 skips InitTexture and leaves a texture without an image, used as a fresh atlas
    // or as an input without area. Otherwise byte i becomes fill + i modulo 256, so inputs with
    // different fills can be told apart: fill 101 starts 101, 102, 103.
    Texture2D* Make(int width, int height, int format, uint8_t fill = 0)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        m_Made.push_back(texture);
        texture->Reset();
        if (width > 0)
            texture->InitTexture(width, height, format, 0, 1);
        if (uint8_t* data = texture->GetRawImageData())
            for (int i = 0; i < texture->GetCompleteImageSize(); ++i)
                data[i] = uint8_t(fill + i);
        return texture;
    }
    // Returns one rectangle for each input, in input order and in fractions of the atlas size.
    // Without ok a refused pack fails the test; a test that expects the refusal passes ok and
    // checks it itself.
    std::vector<Rectf> Pack(Texture2D& atlas, int maximum, const std::vector<Texture2D*>& inputs, int gap = 0,
                            bool* ok = nullptr)
    {
        // Sized up front because the packer writes through a bare pointer and cannot grow the
        // vector.
        std::vector<Rectf> rects(inputs.size());
        bool packed = PackTexturesIntoAtlas(atlas, maximum, inputs, rects.data(), gap, true, false);
        if (ok != nullptr)
            *ok = packed;
        else
            EXPECT_TRUE(packed);
        return rects;
    }
    std::vector<Object*> m_Made;
    int m_SavedMaximum = 0;
};

void ExpectRect(const Rectf& expected, const Rectf& actual, const char* what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.width, actual.width) << what;
    EXPECT_FLOAT_EQ(expected.height, actual.height) << what;
}

TEST_F(TextureAtlasTest, TwoSquaresSideBySideSharedAndNullEntries)
{
    Texture2D& atlas = *Make(0, 0, 0);
    Texture2D* a = Make(64, 64, kTexFormatARGB32);
    Texture2D* b = Make(64, 64, kTexFormatARGB32, 7);
    // Four entries but two distinct images: two 64 x 64 squares fill 128 x 64 exactly, so a second
    // copy of a would show as a larger atlas.
    std::vector<Rectf> rects = Pack(atlas, 1024, {a, nullptr, b, a});
    EXPECT_EQ(128, atlas.GetDataWidth());
    EXPECT_EQ(64, atlas.GetDataHeight());
    EXPECT_EQ(kTexFormatARGB32, atlas.GetTextureFormat());
    const Rectf left(0, 0, 0.5f, 1), right(0.5f, 0, 0.5f, 1);
    // Which of two equal squares comes first is left open, so both orders pass; 64 of 128 pixels
    // gives a width of 0.5.
    const bool aLeft = rects[0].x == 0;
    ExpectRect(aLeft ? left : right, rects[0], "a");
    ExpectRect(aLeft ? right : left, rects[2], "b");
    ExpectRect(rects[0], rects[3], "a repeated shares its rectangle");
    ExpectRect(Rectf(0, 0, 0, 0), rects[1], "null");
}

TEST_F(TextureAtlasTest, AtlasFormatFollowsTheInputs)
{
    // Equal block formats stay as they are, DXT1 beside DXT5 takes the wider format, and one
    // uncompressed input is enough to give up blocks for ARGB32.
    struct Case
    {
        std::vector<int> formats;
        int atlasFormat;
    } cases[] = {
        {{kTexFormatDXT1, kTexFormatDXT1}, kTexFormatDXT1},
        {{kTexFormatDXT1, kTexFormatDXT5}, kTexFormatDXT5},
        {{kTexFormatDXT1, kTexFormatRGBA32}, kTexFormatARGB32},
    };
    for (const Case& c : cases)
    {
        Texture2D& atlas = *Make(0, 0, 0);
        std::vector<Texture2D*> inputs;
        for (size_t i = 0; i < c.formats.size(); ++i)
            inputs.push_back(Make(8, 8, c.formats[i], uint8_t(40 * i)));
        Pack(atlas, 1024, inputs);
        EXPECT_EQ(c.atlasFormat, atlas.GetTextureFormat()) << "first format " << c.formats[1];
    }
}

TEST_F(TextureAtlasTest, DXT1BlocksAreCopiedUnchangedAndWidenedForDXT5)
{
    Texture2D& atlas = *Make(0, 0, 0);
    Texture2D* a = Make(8, 8, kTexFormatDXT1, 1);
    Texture2D* b = Make(8, 8, kTexFormatDXT1, 101);
    std::vector<Rectf> rects = Pack(atlas, 1024, {a, b});
    ASSERT_EQ(16, atlas.GetDataWidth());
    ASSERT_EQ(8, atlas.GetDataHeight());
    ASSERT_EQ(0, rects[0].x);
    // 4 blocks a row in the atlas, 2 in each input: a's rows are the first
    // halves of the atlas's rows, b's the second.
    const uint8_t* out = atlas.GetRawImageData();
    for (int row = 0; row < 2; ++row)
    {
        // A DXT1 block takes 8 bytes, so a row of blocks is 4 * 8 = 32 bytes in the atlas and 2 *
        // 8 = 16 in an input.
        EXPECT_EQ(0, std::memcmp(out + row * 32, a->GetRawImageData() + row * 16, 16)) << "a row " << row;
        EXPECT_EQ(0, std::memcmp(out + row * 32 + 16, b->GetRawImageData() + row * 16, 16)) << "b row " << row;
    }

    Texture2D& wide = *Make(0, 0, 0);
    Texture2D* five = Make(8, 8, kTexFormatDXT5, 9);
    std::vector<Rectf> mixed = Pack(wide, 1024, {five, a});
    ASSERT_EQ(kTexFormatDXT5, wide.GetTextureFormat());
    // Four pixels make a block: x 0.5 in a 16 wide atlas is pixel 8, block 2, byte 32 at 16 bytes
    // a DXT5 block. No row is added, so a must lie on the first row of blocks.
    const int aBlockX = int(mixed[1].x * wide.GetDataWidth()) / 4;
    const uint8_t* block = wide.GetRawImageData() + aBlockX * 16;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0xFF, block[i]) << "opaque alpha block";
    EXPECT_EQ(0, std::memcmp(block + 8, a->GetRawImageData(), 8)) << "the DXT1 colour block follows";
}

TEST_F(TextureAtlasTest, OversizedInputIsHalvedIntoAnUncompressedAtlas)
{
    Texture2D& atlas = *Make(0, 0, 0);
    Texture2D* strip = Make(2048, 16, kTexFormatDXT1);
    // 2048 is over the limit of 1024, so the strip is scaled down until it spans the atlas, hence
    // the rectangle's width of 1. Scaling needs pixels instead of blocks, so a lone DXT1 input
    // ends in ARGB32 here.
    std::vector<Rectf> rects = Pack(atlas, 1024, {strip});
    EXPECT_EQ(kTexFormatARGB32, atlas.GetTextureFormat());
    ExpectRect(Rectf(0, 0, 1, 1.0f / 64), rects[0], "the halved strip");
}

TEST_F(TextureAtlasTest, MaximumThatIsNoPowerOfTwoCapsTheGrowth)
{
    Texture2D& atlas = *Make(0, 0, 0);
    Texture2D* wide = Make(600, 8, kTexFormatARGB32);
    // 600 does not fit in 512, and the next doubling to 1024 would pass the limit, so the width
    // stops at 1000 itself.
    Pack(atlas, 1000, {wide});
    EXPECT_EQ(1000, atlas.GetDataWidth());
}

TEST_F(TextureAtlasTest, ZeroAreaRequestIsRefusedAndTheAtlasKept)
{
    // The atlas starts with an image of its own, so a refused pack that had already resized it
    // would show in the width.
    Texture2D& atlas = *Make(4, 4, kTexFormatARGB32);
    Texture2D* empty = Make(0, 0, 0);
    bool ok = true;
    Pack(atlas, 1024, {empty}, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(4, atlas.GetDataWidth());
}

TEST_F(TextureAtlasTest, AtlasOfAnInputWithoutReadAccessHasNoReadAccess)
{
    Texture2D& atlas = *Make(0, 0, 0);
    Texture2D* secret = Make(8, 8, kTexFormatARGB32);
    secret->SetReadAllowed(false);
    Pack(atlas, 1024, {secret, Make(8, 8, kTexFormatARGB32)});
    EXPECT_FALSE(atlas.GetReadAllowed());
}

TEST(AtlasNodeTest, InsertWithGapSplitsToALeafWithRoomAroundIt)
{
    AtlasNode root;
    root.Reset(128, 128);
    // The gap is added once to each side length: 64 + 2 = 66, placed at the root's origin.
    AtlasNode* leaf = root.Insert(64, 64, 2, false);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(0, leaf->x);
    EXPECT_EQ(0, leaf->y);
    EXPECT_EQ(66, leaf->width);
    EXPECT_EQ(66, leaf->height);
    EXPECT_EQ(nullptr, root.Insert(200, 10, 0, false)) << "too wide for the root";
}
} // namespace
