/*
 * Checks how a GUI style draws, measures and clips by reading back records of what was drawn.
 * SetUp switches recording on; Draw and DrawWithTextSelection then leave quad and text records,
 * which Quads and Text pick out of one global list. That list grows from draw to draw, so a test
 * that draws again clears it first. The enabled flag, the clip rectangle and the recording switch
 * are global too: SetUp sets all three, and TearDown puts the flag and the switch back.
 */
#include <gtest/gtest.h>

#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Support/TestFonts.h"

namespace
{
class GUIStyleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Font = m_Fonts.Rectangles(10.0f, 10.0f, 10.0f);
        m_Style.m_Font = m_Font;
        SetGUIEnabled(true);
        SetGUIClipTextureRect(Rectf(-10000, -10000, 40000, 40000));
        SetGUIDrawRecording(true);
    }
    void TearDown() override
    {
        SetGUIDrawRecording(false);
        SetGUIEnabled(true);
        // Done while m_Fonts still exists: fixture members are destroyed after TearDown.
        TextMeshGenerator2::ClearCache();
        for (Texture2D* texture : m_Textures)
            DeleteObject(texture);
    }

    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
        m_Textures.push_back(texture);
        return texture;
    }

    std::vector<GUIDrawRecord> Quads() const
    {
        std::vector<GUIDrawRecord> quads;
        for (const GUIDrawRecord& r : GetGUIDrawRecords())
            if (r.kind == GUIDrawRecord::kQuad)
                quads.push_back(r);
        return quads;
    }
    // First text record, or null if there is none. It points into the live list, so clearing that
    // list or drawing again can leave it dangling; Quads returns copies instead.
    const GUIDrawRecord* Text() const
    {
        for (const GUIDrawRecord& r : GetGUIDrawRecords())
            if (r.kind == GUIDrawRecord::kText)
                return &r;
        return nullptr;
    }

    TestFonts m_Fonts;
    Font* m_Font = nullptr;
    GUIStyle m_Style;
    std::vector<Texture2D*> m_Textures;
};

TEST_F(GUIStyleTest, DrawRoundsByEdgesAndTheSelectionFormBySides)
{
    m_Style.m_States[0].m_Background = NewTexture(8, 8);
    // Draw rounds the two edges: 10.4 gives 10 and 10.4 + 20.2 = 30.6 gives 31, so the side is 21.
    // The selection form rounds the side itself, 20.2 to 20.
    m_Style.Draw(Rectf(10.4f, 10.4f, 20.2f, 20.2f), UTF16String(), nullptr, false, false, false, false);
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].rect, Rectf(10, 10, 21, 21));
    GetGUIDrawRecords().clear();
    m_Style.DrawWithTextSelection(Rectf(10.4f, 10.4f, 20.2f, 20.2f), UTF16String(), nullptr, false, false, false,
                                  false, false, 0, 0, ColorRGBAf(), ColorRGBAf());
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].rect, Rectf(10, 10, 20, 20));
}

// Which state draws: only states with a background are ever chosen.
TEST_F(GUIStyleTest, TheStateChoiceFollowsBackgroundsFlagsAndTheEnabledFlag)
{
    struct Case
    {
        std::vector<int> withBackground;
        bool hover, active, on, focus, enabled;
        int expected;
    };
    // Index 1 is the hover state, 2 the active, 3 the focused and 4 the one for "on". Active wins
    // over hover in the fifth row. Index 5 has a background in two rows but is not expected in
    // either, because both are disabled.
    const Case cases[] = {
        {{0}, true, false, false, false, true, 0},        // hover without a background: normal
        {{0, 1}, true, false, false, false, true, 1},
        {{0, 1, 3}, false, false, false, true, true, 3},  // focus: the focused background
        {{0, 1}, false, false, false, true, true, 1},     // else the hover one, hovered or not
        {{0, 1, 2}, true, true, false, false, true, 2},
        {{0, 4}, false, false, true, false, true, 4},
        {{0, 4, 5}, true, false, true, false, false, 4},  // disabled and on: state 4
        {{0, 5}, true, false, true, false, false, 0},     // disabled, on without state 4: normal
        {{0, 1, 2, 3}, true, true, false, true, false, 0},
    };
    for (const Case& c : cases)
    {
        GUIStyle style;
        for (int state : c.withBackground)
            style.m_States[state].m_Background = NewTexture(4, 4);
        SetGUIEnabled(c.enabled);
        EXPECT_EQ(style.GetStyleState(c.hover, c.active, c.on, c.focus), c.expected)
            << "hover " << c.hover << " active " << c.active << " on " << c.on << " focus " << c.focus;
    }
}

TEST_F(GUIStyleTest, ColoursComeFromTheChosenStateAndHalveWhenDisabled)
{
    m_Style.m_States[0].m_Background = NewTexture(4, 4);
    m_Style.m_States[0].m_TextColor = ColorRGBAf(0, 1, 0, 1);
    m_Style.m_States[1].m_TextColor = ColorRGBAf(1, 0, 0, 1);
    const UTF16String text = UTF16String::FromUTF8("ab");
    m_Style.Draw(Rectf(0, 0, 100, 20), text, nullptr, true, false, false, false);
    ASSERT_NE(Text(), nullptr);
    EXPECT_EQ(Text()->color, ColorRGBA32(0, 255, 0, 255)) << "hover has no background: the normal colour";
    GetGUIDrawRecords().clear();
    SetGUIEnabled(false);
    m_Style.Draw(Rectf(0, 0, 100, 20), text, nullptr, false, false, false, false);
    // Half of 255 is 127.5 and is recorded as 128, for the text and the background quad alike.
    EXPECT_EQ(Text()->color.a, 128);
    EXPECT_EQ(Quads()[0].color.a, 128);
}

TEST_F(GUIStyleTest, ContentIsPlacedByImagePositionAndAlignment)
{
    // A 64 x 64 image left of no text in a 40 x 32 box shrinks to 32 x 32.
    m_Style.Draw(Rectf(0, 0, 40, 32), UTF16String(), NewTexture(64, 64), false, false, false, false);
    // No state has a background here, so the one quad is the image. Height is the tighter side: 32
    // / 64 = 0.5 against 40 / 64 = 0.625, and 64 x 0.5 = 32 both ways.
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].rect.width, 32.0f);
    EXPECT_EQ(Quads()[0].rect.height, 32.0f);

    // Middle centre: 40 x 10 text in a 100 x 20 content rectangle.
    GetGUIDrawRecords().clear();
    m_Style.m_Alignment = 4;
    m_Style.m_Padding.left = 3;
    m_Style.m_Padding.top = 2;
    m_Style.Draw(Rectf(0, 0, 103, 22), UTF16String::FromUTF8("abcd"), nullptr, false, false, false, false);
    ASSERT_NE(Text(), nullptr);
    // Padding takes 3 from the left and 2 from the top, leaving 100 x 20. The free space is
    // halved: (100 - 40) / 2 = 30 and (20 - 10) / 2 = 5.
    EXPECT_EQ(Text()->rect, Rectf(3 + 30, 2 + 5, 40, 10));

    // Out-of-range alignments and image positions place at the content corner.
    for (int value : {-1, 9, 1 << 30})
    {
        GetGUIDrawRecords().clear();
        m_Style.m_Alignment = value;
        m_Style.m_ImagePosition = value;
        m_Style.Draw(Rectf(0, 0, 100, 20), UTF16String::FromUTF8("abcd"), NewTexture(4, 4), false, false, false,
                     false);
        ASSERT_NE(Text(), nullptr);
        // The padding set above is still in force, so the content corner is 3, 2 and not 0, 0.
        EXPECT_EQ(Text()->rect.x, 3.0f);
        EXPECT_EQ(Text()->rect.y, 2.0f);
    }
}

TEST_F(GUIStyleTest, ASelectionOverThreeLinesDrawsThreeRectanglesUnlessItEndsAtALineStart)
{
    const UTF16String text = UTF16String::FromUTF8("aaaa\nbbbb\ncccc");
    struct Case
    {
        int first, last;
        size_t rectangles;
    };
    // The lines start at characters 0, 5 and 10. A range of 1 to 12 touches all three, one ending
    // at 10 takes nothing of the third, and -50 to 5000 is cut to the text. Without a background,
    // the quads are the selection rectangles.
    for (const Case& c : {Case{1, 12, 3u}, Case{1, 10, 2u}, Case{1, 3, 1u}, Case{-50, 5000, 3u}})
    {
        GetGUIDrawRecords().clear();
        m_Style.DrawWithTextSelection(Rectf(0, 0, 200, 100), text, nullptr, false, false, false, true, false, c.first,
                                      c.last, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 1, 1));
        EXPECT_EQ(Quads().size(), c.rectangles) << c.first << ".." << c.last;
    }
    GetGUIDrawRecords().clear();
    SetGUIEnabled(false);
    m_Style.DrawWithTextSelection(Rectf(0, 0, 200, 100), text, nullptr, false, false, false, true, false, 1, 12,
                                  ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(Quads().size(), 0u) << "no selection while the GUI is disabled";
}

TEST_F(GUIStyleTest, MeasuringAddsPaddingAndAnEmptyTextIsOneLine)
{
    m_Style.m_Padding = EdgeOffsets{1, 2, 3, 4};
    const Vector2f empty = m_Style.CalcSize(UTF16String(), nullptr);
    EXPECT_EQ(empty.x, 3.0f);
    // The first two offsets add to the width, 1 + 2 = 3, the last two to the height, 3 + 4 = 7.
    EXPECT_EQ(empty.y, 7.0f + m_Font->GetLineSpacing(0));
    const Vector2f text = m_Style.CalcSize(UTF16String::FromUTF8("abcd"), nullptr);
    EXPECT_EQ(text.x, 43.0f);
    m_Style.m_WordWrap = true;
    float minWidth = 0, maxWidth = 0;
    m_Style.CalcMinMaxWidth(UTF16String::FromUTF8("abcdefgh"), nullptr, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 32.0f + 3.0f);
    // Unwrapped, eight characters of 10 make 80, plus 3 of padding.
    EXPECT_EQ(maxWidth, 80.0f + 3.0f);
}

TEST_F(GUIStyleTest, TheClipMatrixMapsTheRectangleOntoTheOpaqueTexels)
{
    float s[4], t[4];
    SetGUIClipTextureRect(Rectf(10, 20, 100, 50));
    GetGUIClipTextureMapping(s, t);
    // The rectangle's edges land at 1/16 and 15/16. For x that makes the slope 0.875 / 100 =
    // 0.00875 and the offset 0.0625 - 0.0875 = -0.025.
    EXPECT_FLOAT_EQ(s[0] * 10 + s[3], 0.0625f);
    EXPECT_FLOAT_EQ(s[0] * 110 + s[3], 0.9375f);
    EXPECT_FLOAT_EQ(t[1] * 20 + t[3], 0.0625f);
    EXPECT_FLOAT_EQ(t[1] * 70 + t[3], 0.9375f);
    // No area: every position lands on the transparent border texel.
    for (const Rectf& empty : {Rectf(10, 20, 0, 50), Rectf(10, 20, 100, 0), Rectf(0, 0, NAN, 5)})
    {
        // A check like width <= 0 is false for NaN, so the NaN row covers what the zero sizes do
        // not. Zero results at both -1000 and 1000 mean that slope and offset are both zero.
        SetGUIClipTextureRect(empty);
        GetGUIClipTextureMapping(s, t);
        for (float x : {-1000.0f, 0.0f, 10.0f, 1000.0f})
        {
            EXPECT_EQ(s[0] * x + s[3], 0.0f);
            EXPECT_EQ(t[1] * x + t[3], 0.0f);
        }
    }
}
} // namespace
