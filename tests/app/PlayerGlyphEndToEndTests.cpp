// Whole glyphs on the small screen: the screens draw their 960 x 640 canvas
// through a GUI matrix of the screen's scale, so on the phone's 480 x 320 a
// screen font baked at 24 pixels is drawn at 12. One line in the body font
// (DejaVu Sans baked at 24, as the game bakes it) drawn at four placements
// at both sizes: the small drawing is its golden, and it is the large one
// reduced by two within a tolerance, with no stroke lost: along every
// column, each run of ink in the reduced drawing keeps at least half its
// ink in the small one (within a pixel). The atlas point-sampled without
// its smaller levels, as the game's fonts once were, loses six such runs
// in the last line: the top bar of its 5 and the bar of its 7.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "ScriptedPlayerFixture.h"
#include "Support/GoldenImage.h"
#include "tools/FontBaker/FontBaker.h"

namespace
{
const char* const kGlyphScript = R"(
using NivexEngine;

public class GlyphProbe : MonoBehaviour
{
    GUIStyle style;

    void OnGUI()
    {
        if (style == null)
        {
            style = new GUIStyle();
            style.font = GameObject.Find("Glyphs").GetComponent<GUIText>().font;
            style.normal.textColor = Color.white;
        }
        float scale = Screen.width / 960f;
        GUI.matrix = Matrix4x4.Scale(new Vector3(scale, scale, 1f));
        // On whole pixels of the small screen, between them, and a quarter
        // of a pixel off them, where a label centred in its rectangle lands
        // when the room left over is odd: point samples of the full atlas
        // skip whole strokes there (the bar of the 7).
        GUI.Label(new Rect(16, 16, 928, 48), "Rules Restart Road 0123456789", style);
        GUI.Label(new Rect(17, 81, 928, 48), "Rules Restart Road 0123456789", style);
        GUI.Label(new Rect(16.5f, 146.5f, 928, 48), "Rules Restart Road 0123456789", style);
        GUI.Label(new Rect(17.5f, 211.5f, 928, 48), "Rules Restart Road 0123456789", style);
    }
}
)";

// The lines' band on the small screen: canvas (16, 16) to (944, 260) halved.
const int kBandX0 = 8, kBandY0 = 8, kBandX1 = 472, kBandY1 = 130;
// Ink: the red channel of white text on black.
const int kInk = 64;
// The reduced large drawing and the small one may differ by this much in a
// pixel, in at most 1% of the band's pixels: both are the same glyphs
// averaged over two texels, but each size puts a glyph on its own whole
// pixels, so an edge may lie up to one small pixel apart.
const int kChannelTolerance = 128;

class PlayerGlyphEndToEnd : public ScriptedPlayerFixture
{
protected:
    PlayerGlyphEndToEnd() : ScriptedPlayerFixture("nivex-player-glyphs", "GlyphProbe", kGlyphScript)
    {
        m_AdjustLevel = [this](GameObject&, std::vector<GameObject*>& level) {
            GameObject* cameraObject = NewGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
            cameraObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -10));
            Camera* camera = cameraObject->QueryComponent<Camera>();
            camera->SetClearFlags(Camera::kClearSolidColor);
            camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
            level.push_back(cameraObject);

            BakedFont baked;
            std::string error;
            EXPECT_TRUE(BakeScreenFont(NIVEX_DEJAVU_SANS, 24, baked, error)) << error;
            Texture2D* atlas = MakeScreenFontAtlas(baked);
            ASSERT_TRUE(atlas != nullptr);
            Font* font = Object::Produce<Font>();
            font->Reset();
            font->SetName("Body24");
            ApplyBakedFont(baked, *font);
            font->m_Texture = atlas;
            m_ExtraObjects.push_back(atlas);
            m_ExtraObjects.push_back(font);
            // The probe takes the font from this text, which draws nothing.
            GameObject* holder = NewGameObjectWithComponents("Glyphs", "Transform", "GUIText", nullptr);
            holder->QueryComponent<GUIText>()->SetFont(font);
            level.push_back(holder);
        };
        // Landscape, as the game: the window shows the screen unturned.
        m_AdjustGlobalManager = [](int slot, Object& manager) {
            if (slot == kPlayerSettingsSlot)
                static_cast<PlayerSettings&>(manager).defaultScreenOrientation = kLandscapeLeftSetting;
        };
    }

    static const int kLandscapeLeftSetting = 3;

    bool MakeData()
    {
        const std::string data = PathJoin(m_Folder, "Data");
        CreateDirectory(data);
        return MakeManagedFolder(data) && LinkBuiltinResources(data) && WriteMainData(data) &&
               SerializedFileWriter().WriteToFile(PathJoin(data, "sharedassets0.assets"));
    }

    bool Shoot(const std::string& size, std::vector<unsigned char>& rgba, int& width, int& height)
    {
        const std::string data = PathJoin(m_Folder, "Data");
        const std::string shot = PathJoin(m_Folder, "glyphs-" + size + ".png");
        const PlayerRun run =
            Run("--headless --frames 6 --size " + size + " --screenshot 5:'" + shot + "' '" + data + "'", m_Folder);
        EXPECT_EQ(run.status, 0) << run.output;
        return run.status == 0 && ReadPNGFile(shot, width, height, rgba);
    }
};

int Red(const std::vector<unsigned char>& rgba, int width, int x, int y)
{
    return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
}
} // namespace

TEST_F(PlayerGlyphEndToEnd, TheBodyFontAtHalfSizeKeepsEveryStroke)
{
    std::vector<unsigned char> small, large;
    int smallWidth = 0, smallHeight = 0, largeWidth = 0, largeHeight = 0;
    ASSERT_TRUE(MakeData());
    ASSERT_TRUE(Shoot("480x320", small, smallWidth, smallHeight));
    ASSERT_TRUE(Shoot("960x640", large, largeWidth, largeHeight));
    ASSERT_EQ(smallWidth, 480);
    ASSERT_EQ(largeWidth, 960);

    std::vector<unsigned char> band;
    for (int y = kBandY0; y < kBandY1; ++y)
        for (int x = kBandX0; x < kBandX1; ++x)
            for (int c = 0; c < 4; ++c)
                band.push_back(small[(size_t(y) * size_t(smallWidth) + size_t(x)) * 4 + size_t(c)]);
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/glyphs-body-480x320.png", kBandX1 - kBandX0,
                              kBandY1 - kBandY0, band));

    // The reduced large drawing, by its 2 x 2 blocks.
    std::vector<int> reduced(size_t(smallWidth) * size_t(smallHeight), 0);
    for (int y = kBandY0; y < kBandY1; ++y)
        for (int x = kBandX0; x < kBandX1; ++x)
            reduced[size_t(y) * size_t(smallWidth) + size_t(x)] =
                (Red(large, largeWidth, 2 * x, 2 * y) + Red(large, largeWidth, 2 * x + 1, 2 * y) +
                 Red(large, largeWidth, 2 * x, 2 * y + 1) + Red(large, largeWidth, 2 * x + 1, 2 * y + 1)) / 4;
    auto reducedAt = [&](int x, int y) { return reduced[size_t(y) * size_t(smallWidth) + size_t(x)]; };
    // The small drawing's ink at (x, y) or beside it in its row: the two
    // sizes place a glyph on their own whole pixels across (the advances
    // are rounded at each size), but their rows are the same.
    auto inkNear = [&](int x, int y) {
        int most = 0;
        for (int dx = -1; dx <= 1; ++dx)
            most = std::max(most, Red(small, smallWidth, x + dx, y));
        return most;
    };

    // A stroke is a run of ink down a column of the reduced drawing; the
    // small drawing keeps it when it has at least half the run's ink there.
    int inked = 0, far = 0;
    std::vector<std::string> lost;
    for (int x = kBandX0; x < kBandX1; ++x)
    {
        int runStart = -1, runPeak = 0, keptPeak = 0;
        for (int y = kBandY0; y <= kBandY1; ++y)
        {
            const bool ink = y < kBandY1 && reducedAt(x, y) >= kInk;
            if (y < kBandY1)
            {
                far += std::abs(reducedAt(x, y) - Red(small, smallWidth, x, y)) > kChannelTolerance;
                inked += ink;
            }
            if (ink)
            {
                if (runStart < 0)
                    runStart = y, runPeak = 0, keptPeak = 0;
                runPeak = std::max(runPeak, reducedAt(x, y));
                keptPeak = std::max(keptPeak, inkNear(x, y));
            }
            else if (runStart >= 0)
            {
                if (2 * keptPeak < runPeak)
                    lost.push_back("column " + std::to_string(x) + " rows " + std::to_string(runStart) + "-" +
                                   std::to_string(y - 1) + ": " + std::to_string(keptPeak) + " of " +
                                   std::to_string(runPeak));
                runStart = -1;
            }
        }
    }
    EXPECT_GT(inked, 600) << "the line was not drawn";
    EXPECT_LE(far, (kBandX1 - kBandX0) * (kBandY1 - kBandY0) / 100) << "pixels further than " << kChannelTolerance << " from the large drawing reduced by two";
    std::string where;
    for (const std::string& one : lost)
        where += "\n  " + one;
    EXPECT_TRUE(lost.empty()) << lost.size() << " strokes inked at 960 x 640 are lost at 480 x 320:" << where;
}
