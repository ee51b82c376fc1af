// GUI texts: placement in pixels and viewport units, the fallback to the
// built-in font, and what an empty text draws.

#include "GUIFixture.h"

#include "Support/LogCapture.h"
#include "Support/TestFonts.h"

namespace
{
const char* const kWhiteText = "Shader \"Test/Text\" { SubShader { Pass { Lighting Off Cull Off ZTest Always "
                               "ZWrite Off Color (1,1,1,1) } } }";

class GUITextTest : public GUITest
{
protected:
    // Glyphs 4 wide (3 drawn) hanging 10 below the pen, lines 10 apart.
    Font* MakeFont()
    {
        Font* font = m_Fonts.Rectangles(4, 2, 10);
        font->m_DefaultMaterial = &MakeMaterial(kWhiteText);
        return font;
    }
    GUIText& MakeText(const char* text, const Vector3f& position, Font* font)
    {
        GameObject& go = MakeGUIObject("text", position);
        GUIText& element = Add<GUIText>(go);
        element.SetText(text);
        element.SetFont(font);
        return element;
    }

    TestFonts m_Fonts;
};
} // namespace

TEST_F(GUITextTest, PixelCorrectTextStartsAtItsPixelAndKeepsGlyphSizes)
{
    renderManager->SetWindowRect(Rectf(0, 0, 480, 320));
    GUIText& text = MakeText("AB", Vector3f(0.5f, 0.5f, 0), MakeFont());
    const Rectf r = text.GetScreenRect(nullptr);
    EXPECT_EQ(240, r.x);
    EXPECT_EQ(160, r.y + r.height) << "upper-left anchor: the block hangs below the pen";
    EXPECT_EQ(10, r.height);

    // Viewport units: the glyphs a tenth of their pixels, 0.05 per unit of scale.
    text.m_PixelCorrect = false;
    text.GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_FLOAT_EQ(10 * 0.1f * 0.05f * 2 * 320, text.GetScreenRect(nullptr).height);
}

TEST_F(GUITextTest, TheLayerDrawsTheGlyphsBelowAndRightOfThePen)
{
    MakeText("A", Vector3f(0.5f, 0.5f, 0), MakeFont());
    MakeGUICamera();
    RenderFrame();
    // Pen at (64, 64), y up: the glyph covers x 64-67 and y 54-64.
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 255, 255, 255), ReadPixel(65, 58), 3));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadPixel(69, 58), 0));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadPixel(65, 66), 0));
}

TEST_F(GUITextTest, AnEmptyTextDrawsNothingAndHasAnEmptyRectangle)
{
    GUIText& text = MakeText("", Vector3f(0.5f, 0.5f, 0), MakeFont());
    MakeGUICamera();
    GLESRecorder calls(&GLES());
    calls.Install();
    RenderFrame();
    EXPECT_EQ(0u, calls.Count("glDrawElements"));
    EXPECT_EQ(Rectf(), text.GetScreenRect(nullptr));
}

TEST_F(GUITextTest, WithoutTheBuiltinFontEachCallReportsAndTriesAgain)
{
    // The fixture's built-in resources hold no baked font.
    GUIText& text = MakeText("x", Vector3f(0.5f, 0.5f, 0), nullptr);
    LogCapture log;
    EXPECT_EQ(nullptr, text.GetFontAndMaterial().first);
    EXPECT_EQ(nullptr, text.GetFontAndMaterial().second);
    EXPECT_EQ(2u, log.Count("Couldn't load default font!"));
    text.RenderGUIElement();
    EXPECT_EQ(3u, log.Count("Couldn't load default font!"));

    // A font without a material falls back to the built-in font's, which is missing too.
    Font* bare = m_Fonts.Rectangles(4, 2, 10);
    text.SetFont(bare);
    EXPECT_EQ(nullptr, text.GetFontAndMaterial().second);
}
