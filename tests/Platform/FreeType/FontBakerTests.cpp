/*
 * Bakes DejaVu Sans once for the whole suite and compares the result with the same font file
 * opened directly as a face of size 16. The suite setup fills a shared baked font and face, and
 * the fixture's tests only read them: first the metrics of each character, then the atlas layout
 * and its pixels, then kerning once the data is applied to an engine font. A last test, without
 * the fixture, checks the error text for a path that cannot be read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/FreeType/FontFace.h"
#include "Support/TestFonts.h"
#include "tools/FontBaker/FontBaker.h"

namespace
{
class FontBakerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        s_Baked = new BakedFont;
        // The default options must bake at the size the face is opened with on the next line, or
        // no metric or pixel comparison below could hold.
        ASSERT_TRUE(BakeFont(NIVEX_DEJAVU_SANS, FontBakeOptions(), *s_Baked, error)) << error;
        ASSERT_TRUE(s_Face.Open(NIVEX_DEJAVU_SANS, 16, error)) << error;
    }
    static void TearDownTestSuite() { delete s_Baked; }

    // The pointer leads into the shared baked font, so it is valid until the suite is torn down.
    // Null means that the code was not baked.
    static const CharacterInfo* Find(unsigned code)
    {
        for (const CharacterInfo& info : s_Baked->characters)
            if (info.index == code)
                return &info;
        return nullptr;
    }

    static BakedFont* s_Baked;
    static FontFace s_Face;
};
BakedFont* FontBakerTest::s_Baked = nullptr;
FontFace FontBakerTest::s_Face;
} // namespace

TEST_F(FontBakerTest, EveryCodeOfTheRangesIsBakedWithFreeTypesMetrics)
{
    for (unsigned code = 32; code < 256; ++code)
    {
        // Codes 127 to 159 are control characters, and the test expects nothing of them either
        // way.
        if (code <= 126 || code >= 160)
        {
            EXPECT_NE(nullptr, Find(code)) << code;
        }
    }
    EXPECT_EQ(19, s_Baked->lineSpacing);

    const CharacterInfo* h = Find('H');
    ASSERT_NE(nullptr, h);
    const GlyphImage glyph = s_Face.RenderGlyph('H');
    EXPECT_EQ(glyph.advance, h->width);
    EXPECT_EQ(float(glyph.left), h->vert.x);
    // The offset is taken from the ascender: a top of 12 under an ascender of 15 gives -3.
    EXPECT_EQ(float(glyph.top - s_Face.Ascender()), h->vert.y);
    EXPECT_EQ(float(glyph.width), h->vert.width);
    // Negative, because the rectangle runs downwards from its top edge.
    EXPECT_EQ(-float(glyph.rows), h->vert.height);
    EXPECT_FLOAT_EQ(glyph.width / 256.0f, h->uv.width);

    const CharacterInfo* space = Find(' ');
    ASSERT_NE(nullptr, space);
    EXPECT_GT(space->width, 0) << "the space advances";
    EXPECT_EQ(0, space->vert.width) << "without a glyph";
}

TEST_F(FontBakerTest, GlyphRectanglesNeverOverlapAndHoldTheirCoverage)
{
    // Characters without an image, such as the space, take no room in the atlas and are left out.
    std::vector<const CharacterInfo*> drawn;
    for (const CharacterInfo& info : s_Baked->characters)
        if (info.uv.width > 0)
            drawn.push_back(&info);
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
        {
            const Rectf& a = drawn[i]->uv;
            const Rectf& b = drawn[j]->uv;
            // Shared edges count as apart, so glyphs may be packed without a gap.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << drawn[i]->index << " and " << drawn[j]->index;
        }

    // 'H' in the atlas: v counts upwards, so its top image row is the rectangle's top.
    const CharacterInfo* h = Find('H');
    const GlyphImage glyph = s_Face.RenderGlyph('H');
    // Adding a half before the cut rounds to the nearest texel, so a small float error cannot
    // shift the comparison by one.
    const int x0 = int(h->uv.x * 256 + 0.5f);
    const int topRow = int((h->uv.y + h->uv.height) * 256 + 0.5f) - 1;
    for (int row = 0; row < glyph.rows; ++row)
        for (int col = 0; col < glyph.width; ++col)
            ASSERT_EQ(glyph.pixels[size_t(row * glyph.width + col)],
                      s_Baked->atlas[size_t((topRow - row) * 256 + x0 + col)]);
}

TEST_F(FontBakerTest, KerningFollowsFreeTypeInTheLookupsOrder)
{
    TestFonts fonts;
    Font* font = fonts.NewFont();
    ApplyBakedFont(*s_Baked, *font);
    font->Awake(kDidLoadFromDisk);
    const float expected = s_Face.Kerning('A', 'V');
    ASSERT_NE(0, expected) << "the face kerns A V";
    float amount = 0;
    ASSERT_TRUE(font->GetKerning('A', 'V', amount));
    EXPECT_EQ(expected, amount);
    EXPECT_TRUE(font->HasCharacter(0xE9));
    EXPECT_FALSE(font->IsGridFont());
}

TEST(FontBakerErrorTest, UnreadableFilesNameThePathAndTheReason)
{
    std::string error;
    BakedFont baked;
    EXPECT_FALSE(BakeFont("/nonexistent/font.ttf", FontBakeOptions(), baked, error));
    EXPECT_EQ(0u, error.find("cannot read font file '/nonexistent/font.ttf': ")) << error;
    EXPECT_GT(error.size(), std::string("cannot read font file '/nonexistent/font.ttf': ").size());
}
