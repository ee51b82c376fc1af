/*
 * Checks how a Font answers for a character code: whether it exists, how wide it is, and which
 * rectangles it draws and samples. Cases set the public fields directly and then call Awake, which
 * turns them into the lookup the queries use. Grid fonts compute their cells, rectangle fonts
 * search their records, and dynamic fonts end up with no characters. The last two cases pin the
 * stored form, once as exact bytes and once as a type tree, so changing a serialized field means
 * changing both.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/GoldenBytes.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Support/TestFonts.h"

namespace
{
// Compares field by field, so a failure names the one that differs. Heights may be negative, as in
// the grid's (0, 0, 1, -1).
void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}
} // namespace

TEST(FontTest, GridCellsAndCaseConversion)
{
    TestFonts fonts;
    Font* grid = fonts.Grid();
    struct Case
    {
        unsigned code;
        bool exists;
        Rectf uv;
    };
    // The grid has 16 by 16 cells of 1 / 16 = 0.0625 and starts at code 32. Rows count from the
    // top while v counts from the bottom: code 65 is in row 2, so v = 1 - 3 / 16 = 0.8125. Index
    // 255 is the last cell, at column 15 and v 0, and index 256 is outside.
    const Case cases[] = {
        {65, true, Rectf(0.0625f, 0.8125f, 0.0625f, 0.0625f)}, // index 33: column 1, row 2
        {32, true, Rectf(0, 0.9375f, 0.0625f, 0.0625f)},
        {32 + 255, true, Rectf(0.9375f, 0, 0.0625f, 0.0625f)},
        {32 + 256, false, Rectf()},
        {31, false, Rectf()}, // below the offset: a huge unsigned index
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.exists, grid->HasCharacter(c.code));
        if (!c.exists)
            continue;
        Rectf vert, uv;
        grid->GetCharacterRenderInfo(c.code, 0, 0, vert, uv);
        ExpectRect(Rectf(0, 0, 1, -1), vert);
        ExpectRect(c.uv, uv);
    }

    // The grid's tab width measures code 9, whose factor differs here.
    grid->m_PerCharacterKerning = {{9, 3.0f}, {32, 0.5f}, {9, 7.0f}};
    // The factors reach the lookup through Awake, so it has to run again after the fields change.
    grid->Awake(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(3.0f, grid->GetTabWidth()) << "the first of equal keys wins";
    EXPECT_FLOAT_EQ(0.5f, grid->GetCharacterWidth(32));
    // A code without an entry keeps the factor 1.
    EXPECT_FLOAT_EQ(1.0f, grid->GetCharacterWidth(65));

    Font* upper = fonts.Rectangles(5, 2, 10);
    upper->m_ConvertCase = 1;
    // The records start at code 32, so this is the one for 'A'. Its width of 9 marks every lookup
    // that ends there.
    upper->m_CharacterRects[0x41 - 32].width = 9;
    upper->Awake(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(9, upper->GetCharacterWidth('a'));
    EXPECT_FLOAT_EQ(9, upper->GetCharacterWidth('A'));
    // 353 = 256 + 97. The conversion looks at 97, which is 'a', and so arrives at the record for
    // 'A'.
    EXPECT_FLOAT_EQ(9, upper->GetCharacterWidth(353)) << "353 is 'a' in its low 8 bits";
}

// Builds a font record by record and checks the rules Awake applies to odd ones: an index of -1,
// duplicate codes and zero width. Widths are doubled throughout by the kerning factor of 2.
TEST(FontTest, RectangleRecordsBuildTheLookup)
{
    TestFonts fonts;
    Font* font = fonts.NewFont();
    font->m_GridFont = false;
    font->m_Kerning = 2;
    // Seven ordinary records fill positions 0 to 6, so the next one, with index -1, sits at
    // position 7 and becomes character 7.
    for (int i = 0; i < 7; ++i)
        font->m_CharacterRects.push_back(TestFonts::Glyph(100 + unsigned(i), 1));
    font->m_CharacterRects.push_back(TestFonts::Glyph(0xFFFFFFFFu, 4, Rectf(1, 2, 3, 4), Rectf(0.5f, 0.5f, 0.25f, 0.25f)));
    font->m_CharacterRects.push_back(TestFonts::Glyph(300, 5));
    font->m_CharacterRects.push_back(TestFonts::Glyph(300, 6));
    font->m_CharacterRects.push_back(TestFonts::Glyph(40, 7));
    font->m_CharacterRects.push_back(TestFonts::Glyph(40, 8));
    font->m_CharacterRects.push_back(TestFonts::Glyph(50, 0));
    font->Awake(kDidLoadFromDisk);

    EXPECT_EQ(7u, font->m_CharacterRects[7].index) << "-1 becomes the record's position";
    Rectf vert, uv;
    font->GetCharacterRenderInfo(7, 0, 0, vert, uv);
    ExpectRect(Rectf(1, 2, 3, 4), vert);
    ExpectRect(Rectf(0.5f, 0.5f, 0.25f, 0.25f), uv);
    EXPECT_FLOAT_EQ(8, font->GetCharacterWidth(7)) << "width times the kerning factor";
    // Code 300 has widths 5 and 6, and 5 * 2 = 10 picks the first. Code 40 has 7 and 8, and 8 * 2
    // = 16 picks the last.
    EXPECT_FLOAT_EQ(10, font->GetCharacterWidth(300)) << "above 255 the first record stays";
    EXPECT_FLOAT_EQ(16, font->GetCharacterWidth(40)) << "below 256 the last record wins";
    EXPECT_FALSE(font->HasCharacter(50)) << "a record without width does not count";
    EXPECT_FALSE(font->HasCharacter(301));
    EXPECT_FLOAT_EQ(0, font->GetCharacterWidth(301));
    // vert still holds (1, 2, 3, 4) from the earlier call, so the zero rectangle must have been
    // written for the missing character.
    font->GetCharacterRenderInfo(301, 0, 0, vert, uv);
    ExpectRect(Rectf(), vert);

    LogCapture log;
    EXPECT_FLOAT_EQ(16, font->GetCharacterWidth(40, 12, 0)) << "the override is dropped";
    EXPECT_TRUE(log.Contains("Font size and style overrides are only supported for dynamic fonts."));
    EXPECT_FLOAT_EQ(1, font->GetPixelScale()) << "rectangle fonts are in pixels";
}

// Pairs are found by binary search over the stored order, so the list has to be sorted by first
// and then second code, as the three entries here are. Only the low 8 bits of each code take part.
TEST(FontTest, PairKerningSearchesTheLowEightBitsInStoredOrder)
{
    TestFonts fonts;
    Font* font = fonts.Rectangles(4, 2, 10);
    font->m_KerningValues.push_back({{'A', 'V'}, -1.5f});
    font->m_KerningValues.push_back({{'T', 'o'}, -2.0f});
    font->m_KerningValues.push_back({{'V', 'A'}, -1.0f});
    float amount = 0;
    ASSERT_TRUE(font->GetKerning('A', 'V', amount));
    EXPECT_FLOAT_EQ(-1.5f, amount);
    ASSERT_TRUE(font->GetKerning('A' + 256, 'V' + 512, amount)) << "codes differing above bit 7 share a key";
    EXPECT_FLOAT_EQ(-1.5f, amount);
    EXPECT_FALSE(font->GetKerning('V', 'V', amount));

    // Out of order: the binary search misses the pair, nothing breaks.
    font->m_KerningValues.clear();
    // The search starts at the middle entry (A, V), finds (V, A) to be greater and goes on to the
    // right, where only (B, B) is left. The wanted pair, at the front, is never looked at.
    font->m_KerningValues.push_back({{'V', 'A'}, -1.0f});
    font->m_KerningValues.push_back({{'A', 'V'}, -1.5f});
    font->m_KerningValues.push_back({{'B', 'B'}, -1.5f});
    EXPECT_FALSE(font->GetKerning('V', 'A', amount));
}

// Line spacing scales with the requested size only once the font has a design size; pixel scale
// comes from the width of one cell in the texture.
TEST(FontTest, LineSpacingAndPixelScale)
{
    TestFonts fonts;
    Font* grid = fonts.Grid();
    grid->m_LineSpacing = 19;
    EXPECT_FLOAT_EQ(19, grid->GetLineSpacing(0));
    EXPECT_FLOAT_EQ(19, grid->GetLineSpacing(12)) << "a fixed font has no design size to scale by";
    grid->m_FontSize = 16;
    // 19 * 32 / 16 = 38: twice the design size gives twice the spacing.
    EXPECT_FLOAT_EQ(19 * 32 / 16.0f, grid->GetLineSpacing(32));

    {
        LogCapture log;
        EXPECT_FLOAT_EQ(1, grid->GetPixelScale());
        EXPECT_TRUE(log.Contains("Unable to find texture for font"));
    }
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(256, 256, 1, 0, 1));
    grid->m_Texture = texture;
    // 256 pixels over 16 columns make a cell 16 pixels wide, so one pixel is 1 / 16 of a cell.
    EXPECT_FLOAT_EQ(1 / 16.0f, grid->GetPixelScale());
    DeleteObject(texture);
}

// A dynamic font logs that it cannot be rendered and loses its records in Awake. Font names belong
// to this kind alone: an empty list gets a default name, and setting names on a fixed font is
// refused.
TEST(FontTest, DynamicFontsHaveNoCharacters)
{
    TestFonts fonts;
    Font* font = fonts.NewFont();
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_GridFont = false;
    // A usable record, so that the empty list after Awake shows it was dropped.
    font->m_CharacterRects.push_back(TestFonts::Glyph(65, 4));
    LogCapture log;
    font->Awake(kDidLoadFromDisk);
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    EXPECT_TRUE(log.Contains("Dynamic Font Rendering is not supported on this platform!"));
    EXPECT_EQ(std::vector<std::string>{"Arial"}, font->m_FontNames);
    EXPECT_FALSE(font->HasCharacter(65));
    EXPECT_TRUE(font->m_CharacterRects.empty());

    font->SetFontNames({"Sans"});
    EXPECT_EQ(std::vector<std::string>{"Sans"}, font->m_FontNames);

    Font* fixed = fonts.Grid();
    log.Clear();
    fixed->SetFontNames({"Sans"});
    EXPECT_TRUE(log.Contains("Font.names can only be set for dynamic fonts."));
    EXPECT_TRUE(fixed->m_FontNames.empty());
}

TEST(FontTest, UnusableGridsHaveNoCharactersAndScaleOne)
{
    TestFonts fonts;
    struct Case
    {
        int countX, countY, textureWidth;
    };
    // The first three have a zero or negative cell count. In the last, 8 pixels over 16 columns
    // leave less than one pixel per cell, which is 0 in whole pixels.
    const Case cases[] = {{0, 16, 256}, {16, 0, 256}, {-3, 16, 256}, {16, 16, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.countX << " x " << c.countY << " over " << c.textureWidth);
        Font* grid = fonts.Grid();
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->Reset();
        ASSERT_TRUE(texture->InitTexture(c.textureWidth, 16, 1, 0, 1));
        grid->m_Texture = texture;
        grid->m_FontCountX = c.countX;
        grid->m_FontCountY = c.countY;
        LogCapture log;
        grid->Awake(kDidLoadFromDisk);
        EXPECT_EQ(1, grid->GetPixelScale());
        EXPECT_FALSE(grid->HasCharacter(65));
        Rectf vert, uv;
        grid->GetCharacterRenderInfo(65, 0, 0, vert, uv);
        // Dividing by a cell count of 0 would give infinite or undefined coordinates here.
        EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.width));
        // The queries above ran after Awake and added no entries of their own.
        EXPECT_EQ(1u, log.Entries().size()) << "reported once per awake";
        EXPECT_EQ(c.countX, grid->m_FontCountX) << "stored values are kept";
        DeleteObject(texture);
    }
}

// Spells out the stored form field by field, in the order the font writes it, then reads it back
// and writes it again. A changed order, size or padding breaks the byte comparison.
TEST(FontTest, StoredFormRoundTripsAndMatchesTheGolden)
{
    TestFonts fonts;
    Font* font = fonts.NewFont();
    font->m_GridFont = false;
    font->m_LineSpacing = 19;
    font->m_CharacterRects.push_back(TestFonts::Glyph(65, 9, Rectf(0, -1, 8, -11), Rectf(0, 0.5f, 0.25f, 0.125f)));
    font->m_CharacterRects.push_back(TestFonts::Glyph(66, 10));
    font->m_KerningValues.push_back({{65, 86}, -1});
    font->m_FontSize = 16;

    const std::vector<uint8_t> bytes = WriteObject(*font);
    Golden golden;
    golden.I32(0); // m_Name ""
    golden.I32(0).I32(16).I32(16).F32(1).F32(19); // offset, counts, kerning, spacing
    golden.I32(0);                                // m_PerCharacterKerning
    golden.I32(0);                                // m_ConvertCase
    golden.I32(0).I32(0);                         // m_DefaultMaterial (memory form)
    golden.I32(2);
    // Each record is its index, the uv rectangle, the vertex rectangle and the width: 10 values of
    // 4 bytes, 40 bytes in all. The next record shows the rectangles Glyph fills in when none are
    // given.
    golden.I32(65).Floats({0, 0.5f, 0.25f, 0.125f, 0, -1, 8, -11, 9});
    golden.I32(66).Floats({0, 0, 0.1f, 0.1f, 0, 0, 3, -8, 10});
    golden.I32(0).I32(0); // m_Texture
    // One map entry: two 16-bit codes, low byte first, and then the float amount.
    golden.I32(1).Byte(65).Byte(0).Byte(86).Byte(0).F32(-1);
    golden.Byte(0).Byte(0).Byte(0).Byte(0); // m_GridFont, aligned
    golden.I32(0);                          // m_FontData
    golden.F32(16).F32(0).I32(0).I32(0);    // size, ascent, style, names
    EXPECT_EQ(golden.bytes, bytes);

    Font* copy = fonts.NewFont();
    ASSERT_TRUE(ReadObject(*copy, bytes));
    copy->Awake(kDidLoadFromDisk);
    // Awake ran on the copy in between, so this also shows that building the lookup does not alter
    // the stored fields.
    EXPECT_EQ(bytes, WriteObject(*copy));
    EXPECT_EQ(16, copy->m_FontSize);
    EXPECT_FLOAT_EQ(9, copy->GetCharacterWidth(65));

    // A dynamic font writes no records and drops what it reads.
    copy->m_ConvertCase = Font::kDynamicFont;
    std::vector<uint8_t> dynamicBytes = WriteObject(*copy);
    // Two records of 40 bytes are gone, while the count in front of them is still written.
    EXPECT_EQ(bytes.size() - 2 * 40, dynamicBytes.size());
}

// Pins the names, types, flags and versions that describe the stored layout. The table lists the
// fields in the order of the golden bytes above.
TEST(FontTest, TypeTreePinsVersionsAndFlags)
{
    TestFonts fonts;
    Font* font = fonts.NewFont();
    TypeTreeNode root;
    {
        // The inner scope ends the builder before the tree is read.
        TypeTreeBuilder builder(root, 0, font, sizeof(Font));
        font->VirtualTransferTypeTree(builder);
    }
    EXPECT_EQ(3, root.m_Version);
    struct Field
    {
        const char* name;
        const char* type;
        int flags;
    };
    const Field fields[] = {
        {"m_Name", "string", 0x4001},
        {"m_AsciiStartOffset", "int", 0},
        {"m_FontCountX", "int", 0},
        {"m_FontCountY", "int", 0},
        {"m_Kerning", "float", 0},
        {"m_LineSpacing", "float", 0},
        {"m_PerCharacterKerning", "vector", 0x40000},
        {"m_ConvertCase", "int", 0},
        {"m_DefaultMaterial", "PPtr<Material>", 0},
        {"m_CharacterRects", "vector", 0x1},
        {"m_Texture", "PPtr<Texture>", 0x1},
        {"m_KerningValues", "map", 0x1},
        {"m_GridFont", "bool", 0x4001},
        {"m_FontData", "vector", 0x4001},
        {"m_FontSize", "float", 0x1},
        {"m_Ascent", "float", 0x1},
        {"m_DefaultStyle", "UInt32", 0x1},
        {"m_FontNames", "vector", 0x1},
    };
    // Must hold before the loop, since child() would otherwise step past the end of a shorter
    // list.
    ASSERT_EQ(std::size(fields), root.m_Children.size());
    // Child n of a node (the type tree keeps children in a list).
    auto child = [](const TypeTreeNode& node, size_t n) -> const TypeTreeNode& {
        return *std::next(node.m_Children.begin(), std::ptrdiff_t(n));
    };
    for (size_t i = 0; i < std::size(fields); ++i)
    {
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(fields[i].name, child(root, i).m_Name);
        EXPECT_EQ(fields[i].type, child(root, i).m_Type);
        // Bit 0x8000 is masked out, so the table does not pin it.
        EXPECT_EQ(fields[i].flags, child(root, i).m_MetaFlag & ~0x8000);
    }
    // Child 9 is m_CharacterRects. Below it comes the array node, whose second child describes one
    // element; the map at child 11 is built the same way.
    const TypeTreeNode& record = child(child(child(root, 9), 0), 1);
    EXPECT_EQ("CharacterInfo", record.m_Type);
    EXPECT_EQ(2, record.m_Version);
    const TypeTreeNode& pair = child(child(child(root, 11), 0), 1);
    // Goes from the pair to its key to the key's first code, which is 16 bits wide and matches the
    // two bytes per code in the golden data.
    EXPECT_EQ("UInt16", child(child(pair, 0), 0).m_Type);
}
