/*
 * Checks the text layouts that TextMeshGenerator2::Get hands out from a shared cache: cursor
 * positions, quads, text rectangle, hit testing and how long an entry lives. Tests ask for a
 * layout through the fixture's Layout and age the cache by calling NextFrame, which advances the
 * time manager and then collects. The references belong to the cache, so one must not be used
 * after a collection that may have dropped its entry. In these layouts y grows downwards, and
 * there is one cursor position per code unit plus one for the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Input/TimeManager.h"
#include "Support/LogCapture.h"
#include "Support/TestFonts.h"

namespace
{
class TextMeshGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = Object::Produce<TimeManager>();
        // NextFrame updates this same object, so code that reads the time through the manager
        // table sees the frames a test steps through.
        GetGlobalManagerTable().managers[kTimeManagerSlot] = m_Time;
        // Advance 4, space 2, lines 10 apart.
        m_Font = m_Fonts.Rectangles(4, 2, 10);
    }
    void TearDown() override
    {
        // The cache is static and outlives the fixture. Entries left behind would upset the cache
        // counts of later tests and outlast the fonts in m_Fonts. The slot is emptied before the
        // manager is deleted, so the table never points to a dead object.
        TextMeshGenerator2::ClearCache();
        GetGlobalManagerTable().managers[kTimeManagerSlot] = nullptr;
        DeleteObject(m_Time);
    }

    // Converts UTF-8 text to UTF-16 and gets its layout. A null font stands for m_Font, and a wrap
    // width of 0 leaves lines unbroken.
    TextMeshGenerator2& Layout(const std::string& text, int alignment = 0, float wrap = 0, float tab = 8,
                               Font* font = nullptr)
    {
        UTF16String units = UTF16String::FromUTF8(text.c_str());
        return TextMeshGenerator2::Get(units, font != nullptr ? font : m_Font, alignment, wrap, tab, 0, 0);
    }
    void NextFrame()
    {
        // The time moves on first, so that the collection runs in the new frame.
        m_Time->Update();
        TextMeshGenerator2::GarbageCollect();
    }

    TestFonts m_Fonts;
    Font* m_Font = nullptr;
    TimeManager* m_Time = nullptr;
};

std::vector<Vector2f> Cursors(const TextMeshGenerator2& generator) { return generator.GetCursorPositions(); }
} // namespace

TEST_F(TextMeshGeneratorTest, WrappingMovesTheSecondWordDownAndAlignmentMovesEachLine)
{
    // With a wrap width of 12, "ab" ends at 8 and the space at 10, so "cd" would reach 18 and
    // moves down a line. The space keeps its cursor at 8 but does not widen the block, which stays
    // 8 wide.
    const std::vector<Vector2f> expected = {{0, 0}, {4, 0}, {8, 0}, {0, 10}, {4, 10}, {8, 10}};
    TextMeshGenerator2& left = Layout("ab cd", 0, 12);
    EXPECT_EQ(expected, Cursors(left));
    EXPECT_EQ(Rectf(0, 0, 8, 20), left.GetTextRect());

    TextMeshGenerator2& centred = Layout("ab cd", 1, 12);
    std::vector<Vector2f> moved = expected;
    // Both lines are 8 wide, so centring moves each of them left by 4.
    for (Vector2f& p : moved)
        p.x -= 4;
    EXPECT_EQ(moved, Cursors(centred));
    EXPECT_EQ(Rectf(-4, 0, 8, 20), centred.GetTextRect());

    // A 5-pixel line moves by round(-2.5) = -2, the block reports -round(2.5) = -3.
    Font* five = m_Fonts.Rectangles(5, 2, 10);
    TextMeshGenerator2& odd = Layout("a", 1, 0, 8, five);
    EXPECT_EQ(-2, odd.GetCursorPositions()[0].x);
    EXPECT_EQ(-3, odd.GetTextRect().x);

    // A word wider than the line breaks before the first glyph that crosses it.
    TextMeshGenerator2& word = Layout("abcdef", 0, 12);
    // Three glyphs of 4 fill the width of 12 exactly and stay; the fourth would end at 16 and
    // starts the next line.
    EXPECT_EQ(Vector2f(8, 0), word.GetCursorPositions()[2]);
    EXPECT_EQ(Vector2f(0, 10), word.GetCursorPositions()[3]);
    EXPECT_EQ(Vector2f(8, 10), word.GetCursorPositions()[5]);
}

TEST_F(TextMeshGeneratorTest, QuadsFollowTheVertexOrderWithUnroundedKerning)
{
    // Kerning pulls the pen from 4 back to 2.5 for the second glyph. Its quad is 3 wide and ends
    // at 5.5, while the advance of 4 puts the end cursor at 6.5. A pen rounded to whole pixels
    // would fail both checks.
    m_Font->m_KerningValues.push_back({{'A', 'V'}, -1.5f});
    TextMeshGenerator2& generator = Layout("AV");
    const Mesh& mesh = *generator.GetMesh();
    ASSERT_EQ(12, mesh.GetVertexCount()) << "two glyphs and the end";
    const std::vector<Vector3f> quad(mesh.GetVertices().begin() + 4, mesh.GetVertices().begin() + 8);
    EXPECT_EQ((std::vector<Vector3f>{{2.5f, 0, 0}, {5.5f, 0, 0}, {5.5f, 10, 0}, {2.5f, 10, 0}}), quad);
    const std::vector<Vector2f> uv(mesh.GetUV().begin() + 4, mesh.GetUV().begin() + 8);
    // Texture v runs against y: the corners at y = 0 have v = 0.1, those at y = 10 have v = 0.
    EXPECT_EQ((std::vector<Vector2f>{{0, 0.1f}, {0.1f, 0.1f}, {0.1f, 0}, {0, 0}}), uv);
    // Twelve indices cover the two glyphs only; the quad for the end has vertices but is not
    // drawn.
    ASSERT_EQ(12, mesh.GetIndexCount());
    const uint16_t* indices = static_cast<const uint16_t*>(mesh.GetSubMeshIndices(0));
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}), std::vector<uint16_t>(indices, indices + 12));
    EXPECT_EQ(Vector2f(6.5f, 0), generator.GetCursorPositions()[2]);
}

TEST_F(TextMeshGeneratorTest, EmptyTextIsOneLineOfOneDegenerateQuad)
{
    TextMeshGenerator2& generator = Layout("");
    // The one quad belongs to the end position, so even empty text has a cursor and a line height
    // of 10.
    EXPECT_EQ(4, generator.GetMesh()->GetVertexCount());
    EXPECT_EQ(0, generator.GetMesh()->GetIndexCount());
    EXPECT_EQ(Rectf(0, 0, 0, 10), generator.GetTextRect());

    TextMeshGenerator2& lines = Layout("A\nB");
    // Cursor 2 is the one after the newline, at the start of the second line.
    EXPECT_EQ(Vector2f(0, 10), lines.GetCursorPositions()[2]);
    EXPECT_EQ(20, lines.GetTextRect().height);
}

TEST_F(TextMeshGeneratorTest, CursorIndicesAndPositionsAgree)
{
    TextMeshGenerator2& generator = Layout("ab\ncd e\n\tf", 4);
    const Rectf rect(10, 20, 100, 60);
    const int count = int(generator.GetCursorPositions().size());
    // Each cursor position must map back to its own index, across line breaks, a space and a tab.
    // Indices outside the range are clamped to the first or last cursor, as the two checks after
    // the loop show.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(i, generator.GetCursorIndexAtPosition(rect, generator.GetCursorPosition(rect, i))) << i;
    EXPECT_EQ(generator.GetCursorPosition(rect, count - 1), generator.GetCursorPosition(rect, count + 5));
    EXPECT_EQ(generator.GetCursorPosition(rect, 0), generator.GetCursorPosition(rect, -3));
    // Middle centre: origin at round(x + w / 2), round(y + (h - 30) / 2).
    EXPECT_EQ(Vector2f(60, 35), generator.GetTextOffset(rect));
}

TEST_F(TextMeshGeneratorTest, LayoutsAreCachedWhileUsedAndDroppedWhenIdle)
{
    TextMeshGenerator2* first = &Layout("cached", 2);
    for (int frame = 0; frame < 10; ++frame)
    {
        // This second request comes before the first collection and finds the cached entry, which
        // then survives. The layout with alignment 0 further down is requested only once and goes
        // at the next collection.
        EXPECT_EQ(first, &Layout("cached", 2));
        NextFrame();
    }
    EXPECT_EQ(1, TextMeshGenerator2::GetCacheSizeForTests());
    EXPECT_EQ(first, &Layout("cached", TextMeshGenerator2::kAnyAlignment)) << "alignment 9 finds any";
    EXPECT_EQ(1, TextMeshGenerator2::GetCacheSizeForTests());
    // A different alignment makes a separate entry, whereas the wildcard above reused the one with
    // alignment 2.
    EXPECT_NE(first, &Layout("cached", 0));
    EXPECT_EQ(2, TextMeshGenerator2::GetCacheSizeForTests());

    // A new layout starts unused: the next collection drops it unless it is drawn.
    NextFrame();
    EXPECT_EQ(1, TextMeshGenerator2::GetCacheSizeForTests());
    for (int frame = 0; frame < 4; ++frame)
        NextFrame();
    // Five collections have passed since the entry was last requested, one before this loop and
    // four in it; the sixth drops it.
    EXPECT_EQ(1, TextMeshGenerator2::GetCacheSizeForTests());
    NextFrame();
    EXPECT_EQ(0, TextMeshGenerator2::GetCacheSizeForTests()) << "six idle frames";
}

TEST_F(TextMeshGeneratorTest, BadInputLaysOutFinitelyWithinTheLimit)
{
    // A tab stop distance of 0 leaves the pen where it is.
    TextMeshGenerator2& tab = Layout("a\tb", 0, 0, 0);
    EXPECT_EQ(Vector2f(4, 0), tab.GetCursorPositions()[2]);
    // Here a negative tab distance meets wrapping, since "b" would end at 8, past the width of 6.
    // Only finite positions are required, not exact ones.
    TextMeshGenerator2& wrappedTab = Layout("a\tb", 0, 6, -1);
    for (const Vector2f& p : wrappedTab.GetCursorPositions())
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

    // Anchors outside the table count as 0.
    EXPECT_EQ(0, Layout("x", 77).GetAlignment());
    EXPECT_EQ(0, Layout("x", -5).GetAlignment());

    // Over-long text: the first 16382 code units, every index inside the mesh.
    TextMeshGenerator2& huge = Layout(std::string(20000, 'w'), 0, 300);
    const Mesh& mesh = *huge.GetMesh();
    // The end position adds a quad to the 16382 glyphs, which makes 65532 vertices, still within
    // reach of 16-bit indices.
    EXPECT_EQ(16383 * 4, mesh.GetVertexCount());
    EXPECT_EQ(16382 * 6, mesh.GetIndexCount());
    const uint16_t* indices = static_cast<const uint16_t*>(mesh.GetSubMeshIndices(0));
    uint16_t highest = 0;
    for (int i = 0; i < mesh.GetIndexCount(); ++i)
        highest = std::max(highest, indices[i]);
    EXPECT_LT(int(highest), mesh.GetVertexCount());
}
