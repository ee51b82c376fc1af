// The player draws text: a level whose camera has a GUI layer shows, on a
// 120 x 160 portrait screen, a
// centred GUI text in the built-in font, a GUI texture in the top-left
// corner and a text mesh in front of the camera; the headless screenshot
// matches its golden and the probes find glyph pixels inside the text's
// rectangle, background around it and the image's top-left texel.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "ScriptedPlayerFixture.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Support/GoldenImage.h"

namespace
{
// The class has no methods and draws nothing; the whole scene is built in C++ below. It is there
// because the fixture's constructor takes a script, and its name must match the "TextProbe" passed
// along with it.
const char* const kTextScript = R"(
using NivexEngine;

public class TextProbe : MonoBehaviour
{
}
)";

// Local IDs of the built-in resources file.
const int32_t kBuiltinFontLocalID = 10102;
const int32_t kBuiltinFontMaterialLocalID = 10100;

// Four different colours, so that an image drawn with its rows or columns swapped puts a wrong
// colour under the corner probes.
const ColorRGBA32 kTopLeft(255, 64, 0, 255), kTopRight(0, 255, 0, 255), kBottomLeft(0, 0, 255, 255),
    kBottomRight(255, 255, 255, 255);
// Has to agree with the background colour given to the camera below, since IsBackground compares
// against it.
const int kBackground[3] = {0, 0, 0};

class PlayerTextEndToEnd : public ScriptedPlayerFixture
{
protected:
    PlayerTextEndToEnd() : ScriptedPlayerFixture("nivex-player-text", "TextProbe", kTextScript)
    {
        // Both pointers are filled here and read by the level callback, which therefore has to run
        // later; before that they are null.
        m_AdjustMainDataWriter = [this](SerializedFileWriter& writer) {
            ReferToBuiltinResources(writer);
            m_Font = BuiltinResourceStandIn<Font>(writer, kBuiltinFontLocalID);
            m_FontMaterial = BuiltinResourceStandIn<Material>(writer, kBuiltinFontMaterialLocalID);
        };
        m_AdjustLevel = [this](GameObject& probe, std::vector<GameObject*>& level) {
            GameObject* cameraObject = NewGameObjectWithComponents("Camera", "Transform", "Camera", "GUILayer", nullptr);
            cameraObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -10));
            Camera* camera = cameraObject->QueryComponent<Camera>();
            camera->SetClearFlags(Camera::kClearSolidColor);
            camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
            level.push_back(cameraObject);

            GameObject* title = NewGameObjectWithComponents("Title", "Transform", "GUIText", nullptr);
            // GUI positions are fractions of the screen: on 120 x 160 pixels (0.5, 0.5) is the
            // point (60, 80), around which the test expects the line to be centred.
            title->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5f, 0.5f, 0));
            GUIText* text = title->QueryComponent<GUIText>();
            text->SetText("Nivex 42");
            text->m_Anchor = 4;
            text->m_Alignment = 1;
            text->SetFont(m_Font);
            level.push_back(title);

            Texture2D* image = Object::Produce<Texture2D>();
            image->Reset();
            image->SetName("Corner");
            image->InitTexture(2, 2, kTexFormatRGBA32, 0, 1);
            // The cast relies on the RGBA32 format storing four bytes per texel in the order of
            // ColorRGBA32. The bottom row comes first, so indices 0 and 1 are the lower texels and
            // 2 and 3 the upper ones.
            ColorRGBA32* texels = reinterpret_cast<ColorRGBA32*>(image->GetRawImageData());
            texels[0] = kBottomLeft;
            texels[1] = kBottomRight;
            texels[2] = kTopLeft;
            texels[3] = kTopRight;
            // The probes need flat colours with no blending between texels: 2 texels across 32
            // pixels give each one a block of 16 x 16.
            image->GetSettings().m_FilterMode = 0;
            // The texture is not a GameObject, so it cannot go into the level list and is handed
            // to the fixture separately.
            m_ExtraObjects.push_back(image);
            GameObject* corner = NewGameObjectWithComponents("Corner", "Transform", "GUITexture", nullptr);
            Transform* cornerTransform = corner->QueryComponent<Transform>();
            cornerTransform->SetLocalPosition(Vector3f(0, 1, 0));
            // With no x or y scale the size comes from the pixel inset alone. The anchor (0, 1) is
            // pixel (0, 160), and the inset's -32 moves the lower edge down to 128.
            cornerTransform->SetLocalScale(Vector3f(0, 0, 1));
            GUITexture* element = corner->QueryComponent<GUITexture>();
            element->SetPixelInset(Rectf(0, -32, 32, 32));
            element->m_Texture = image;
            level.push_back(corner);

            GameObject* sign = NewGameObjectWithComponents("Sign", "Transform", "MeshRenderer", "TextMesh", nullptr);
            // Seen from 10 units away with a 60 degree view, half the screen is about 5.77 units
            // high and 4.33 wide, so this point lands near pixel (32, 38), in the lower left
            // quarter that the last probe counts.
            sign->QueryComponent<Transform>()->SetLocalPosition(Vector3f(-2, -3, 0));
            MeshRenderer* renderer = sign->QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            // The mesh takes its glyphs from the font, but the renderer draws them with its own
            // material, so the font's material has to be set here as well.
            renderer->SetMaterial(PPtr<Material>(m_FontMaterial), 0);
            TextMesh* mesh = sign->QueryComponent<TextMesh>();
            mesh->m_Text = "3D";
            mesh->m_Font = m_Font;
            mesh->m_CharacterSize = 1;
            level.push_back(sign);
            (void)probe;
        };
    }

    Font* m_Font = nullptr;
    Material* m_FontMaterial = nullptr;
};

bool IsBackground(const ColorRGBA32& c)
{
    // Alpha is ignored, and a channel of up to 8 still passes as black, so very faint glyph edges
    // are not counted as lit.
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(int(c[channel]) - kBackground[channel]) > 8)
            return false;
    return true;
}
} // namespace

TEST_F(PlayerTextEndToEnd, TheScreenshotShowsTheGUITextTheImageAndTheTextMesh)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    // No object was added to this writer, so the shared assets file exists but holds none.
    ASSERT_TRUE(SerializedFileWriter().WriteToFile(PathJoin(data, "sharedassets0.assets")));
    // The build's built-in resources hold the baked font.
    ASSERT_TRUE(LinkBuiltinResources(data));

    const std::string shot = PathJoin(m_Folder, "text.png");
    PlayerRun run = Run("--headless --frames 3 --size 120x160 --screenshot 2:'" + shot + "' '" + data + "'", m_Folder);
    ASSERT_EQ(run.status, 0) << run.output;
    // A log entry with this text fails the test even if the player ended with status 0.
    EXPECT_EQ(std::string::npos, run.output.find("(Filename: ")) << run.output;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(ReadPNGFile(shot, width, height, rgba));
    ASSERT_EQ(120, width);
    ASSERT_EQ(160, height);
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/text-scene-120x160.png", width, height, rgba));

    // "Nivex 42" in the baked 16-pixel font: a line 19 pixels high centred on
    // (60, 80); its eight glyphs (about 8 pixels each) span about 66 pixels.
    int lit = 0;
    // The rows 71 to 89 are the 19 of the line, 80 give or take 9.5; the columns leave about two
    // pixels beyond the text's expected 27 to 93. The threshold of 150 is a small part of the 1330
    // pixels scanned.
    for (int y = 71; y < 90; ++y)
        for (int x = 25; x < 95; ++x)
            if (!IsBackground(PixelOf(rgba, width, height, x, y)))
                ++lit;
    EXPECT_GT(lit, 150) << "glyph pixels inside the text's rectangle";
    // These samples frame the text a few pixels outside its rectangle, so a line that is shifted,
    // too large or wrapped would hit them.
    for (int x = 15; x < 105; x += 5)
    {
        EXPECT_TRUE(IsBackground(PixelOf(rgba, width, height, x, 93))) << x << " above the line";
        EXPECT_TRUE(IsBackground(PixelOf(rgba, width, height, x, 67))) << x << " below the line";
    }
    for (int y = 71; y < 90; y += 3)
    {
        EXPECT_TRUE(IsBackground(PixelOf(rgba, width, height, 18, y))) << y << " left of the text";
        EXPECT_TRUE(IsBackground(PixelOf(rgba, width, height, 102, y))) << y << " right of the text";
    }
    // The image covers x 0-31, y 128-159 (y up), its top row at the top.
    const ColorRGBA32 topLeft = PixelOf(rgba, width, height, 4, 155);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(int(kTopLeft[channel]), int(topLeft[channel]), 8) << "the image's top-left texel";
    const ColorRGBA32 topRight = PixelOf(rgba, width, height, 27, 155);
    // Green alone tells this texel (255) from its left neighbour (64), so a mirrored image fails
    // here.
    EXPECT_NEAR(255, int(topRight[1]), 8);
    // Three pixels past the image's last column and within its height, so an image drawn too wide
    // is caught.
    EXPECT_TRUE(IsBackground(PixelOf(rgba, width, height, 34, 140)));
    // The text mesh below the centre, in front of the camera.
    int meshLit = 0;
    // This region ends below the title's first row, 71, and far below the image, so neither of
    // them can add to the count.
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < 60; ++x)
            if (!IsBackground(PixelOf(rgba, width, height, x, y)))
                ++meshLit;
    EXPECT_GT(meshLit, 20) << "the text mesh's glyphs";
}
