/*
 * Lays out short strings with test fonts and checks the vertices, indices and bounds that come
 * back. A builder starts out in Builder, the test then sets public fields on it, and the result is
 * read through GetBounds or through Generate, which supplies the output buffers. A code unit takes
 * one quad of four vertices, so the tests find a character at its position in the text times 4.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Filters/Misc/TextLayoutBuilder.h"
#include "Support/TestFonts.h"

namespace
{
// Result of one Generate call. The vectors are larger than the output, so only the first
// vertexCount and indexCount entries hold layout data.
struct Layout
{
    std::vector<TextVertex> vertices;
    std::vector<uint16_t> indices;
    int vertexCount = 0;
    int indexCount = 0;
    AABB bounds;
};

Layout Generate(const TextLayoutBuilder& builder)
{
    Layout out;
    // Sized from the builder's own text, which may be shorter than the string passed to SetText.
    // The spare quad keeps the buffers non-empty for empty text.
    out.vertices.resize(builder.GetText().size() * 4 + 4);
    out.indices.resize(builder.GetText().size() * 6 + 6);
    builder.Generate(out.vertices.data(), out.indices.data(), out.vertexCount, out.indexCount, out.bounds);
    return out;
}

TextLayoutBuilder Builder(Font* font, const std::string& text)
{
    TextLayoutBuilder builder;
    builder.SetFont(font);
    builder.SetText(text);
    builder.m_LineSpacing = 1;
    return builder;
}
} // namespace

TEST(TextLayoutBuilderTest, AnchorPlacesTheBlockAndAlignmentEachLine)
{
    TestFonts fonts;
    // Advance 1, lines 2 apart: "xxxxxxxxxx" is 10 wide, "xxxxxx" 6.
    Font* font = fonts.Rectangles(1, 1, 2);
    TextLayoutBuilder builder = Builder(font, "xxxxxxxxxx\nxxxxxx");
    // Anchor 4 centres the block on the origin: 10 wide gives -5 to 5, two lines of 2 give -2 to
    // 2.
    builder.m_Anchor = 4;
    const AABB bounds = builder.GetBounds();
    EXPECT_EQ(Vector3f(-5, -2, 0), bounds.GetMin());
    EXPECT_EQ(Vector3f(5, 2, 0), bounds.GetMax());

    // Alignment 1 centres each line, so the 6-wide second line starts at -6 / 2 = -3.
    builder.m_Alignment = 1;
    const Layout layout = Generate(builder);
    // The newline's quad is 4 vertices after the first line's 10 glyphs.
    EXPECT_FLOAT_EQ(-3, layout.vertices[11 * 4].position.x) << "the second line starts at -3";
    EXPECT_FLOAT_EQ(0, layout.vertices[11 * 4].position.y);
    // The newline takes vertices but no indices: 16 glyphs are indexed, while all 17 code units
    // have quads.
    EXPECT_EQ(16 * 6, layout.indexCount);
    EXPECT_EQ(17 * 4, layout.vertexCount);
}

TEST(TextLayoutBuilderTest, LinesTabsAndEmptyText)
{
    TestFonts fonts;
    Font* font = fonts.Rectangles(3, 1, 1);
    struct Case
    {
        const char* text;
        float height;
    };
    // A trailing newline adds no height, but the empty line between two others does.
    const Case cases[] = {{"A\n", 1}, {"\n", 1}, {"A\n\nB", 3}, {"", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextLayoutBuilder builder = Builder(font, c.text);
        const AABB bounds = builder.GetBounds();
        EXPECT_FLOAT_EQ(c.height, bounds.GetMax().y - bounds.GetMin().y);
    }
    const Layout empty = Generate(Builder(font, ""));
    EXPECT_EQ(0, empty.vertexCount);
    EXPECT_EQ(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), empty.bounds);

    TextLayoutBuilder tabs = Builder(font, "\t\t");
    tabs.m_TabWidth = 4;
    const Layout layout = Generate(tabs);
    // A tab's quad lies where the pen lands after the jump, so the two quads sit at stops 4 and 8.
    EXPECT_FLOAT_EQ(4, layout.vertices[0].position.x);
    EXPECT_FLOAT_EQ(8, layout.vertices[4].position.x);
    EXPECT_FLOAT_EQ(0, tabs.MeasureLine(0).first) << "trailing tabs do not count";

    // Without a positive stop distance a tab leaves the pen where it is.
    tabs.m_TabWidth = 0;
    EXPECT_FLOAT_EQ(0, Generate(tabs).vertices[4].position.x);
}

TEST(TextLayoutBuilderTest, SnappingOnlyForRectangleFonts)
{
    TestFonts fonts;
    Font* rectangles = fonts.Rectangles(3, 1, 1);
    rectangles->m_CharacterRects[1].vert = Rectf(0.3f, 0.2f, 2.6f, -0.7f);
    rectangles->Awake(kDidLoadFromDisk);
    TextLayoutBuilder builder = Builder(rectangles, "!!! !");
    // The fractional rectangle and scale would leave corners between whole units if nothing were
    // rounded.
    builder.m_CharacterSize = 0.37f;
    builder.m_Anchor = 4;
    builder.m_PixelCorrect = true;
    Layout layout = Generate(builder);
    for (int i = 0; i < layout.vertexCount; ++i)
    {
        EXPECT_EQ(std::floor(layout.vertices[size_t(i)].position.x), layout.vertices[size_t(i)].position.x);
        EXPECT_EQ(std::floor(layout.vertices[size_t(i)].position.y), layout.vertices[size_t(i)].position.y);
    }

    TextLayoutBuilder grid = Builder(fonts.Grid(), "!!");
    grid.m_CharacterSize = 0.37f;
    grid.m_PixelCorrect = true;
    layout = Generate(grid);
    // Vertex 1 is the right side of the first cell and vertex 4 the left side of the second, so
    // both lie one scaled advance, 0.37, from the start.
    EXPECT_FLOAT_EQ(0.37f, layout.vertices[1].position.x) << "a grid cell is not snapped";
    EXPECT_FLOAT_EQ(0.37f, layout.vertices[4].position.x);
}

TEST(TextLayoutBuilderTest, BadSettingsStayInsideTheTablesAndTheIndexRange)
{
    TestFonts fonts;
    Font* font = fonts.Rectangles(2, 1, 1);
    TextLayoutBuilder builder = Builder(font, "ab\ncdef");
    builder.m_Anchor = 31;
    builder.m_Alignment = -7;
    const Layout layout = Generate(builder);
    EXPECT_FLOAT_EQ(0, layout.bounds.GetMin().x) << "treated as anchor 0";
    EXPECT_FLOAT_EQ(0, layout.vertices[3 * 4].position.x) << "treated as alignment 0";

    TextLayoutBuilder huge = Builder(font, std::string(20000, 'q'));
    EXPECT_EQ(size_t(TextLayoutBuilder::kMaxCodeUnits), huge.GetText().size());
    const Layout big = Generate(huge);
    int highest = 0;
    for (int i = 0; i < big.indexCount; ++i)
        highest = std::max(highest, int(big.indices[size_t(i)]));
    // Indices are 16 bits wide: 16382 quads end at vertex 65527, which still fits, while 20000
    // quads would need 80000 vertices.
    EXPECT_LT(highest, big.vertexCount);
    EXPECT_EQ(16382 * 4, big.vertexCount);
}
