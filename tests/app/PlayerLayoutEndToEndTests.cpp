// The player runs a C# screen built with automatic layout, shaped like the
// game's: a fixed area over the screen holding a column with a label, a
// row of buttons "A" and "B" with a gap, a scroll view with both bars
// always shown, and a draggable layout window. A scripted tap presses "B"
// and a drag moves the window by its top.

#include <gtest/gtest.h>
#include <unistd.h>

#include <iterator>

#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "ScriptedPlayerFixture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/GoldenImage.h"
#include "tools/lib/DefaultSkin.h"

namespace
{
const char* const kLayoutScript = R"(
using NivexEngine;

public class LayoutScreen : MonoBehaviour
{
    Vector2 scroll;
    Rect window = new Rect(100, 20, 56, 60);
    bool logged;

    void Note(string name)
    {
        if (Event.current.type != 7 || logged)
            return;
        Rect r = GUIAutoLayoutState.GetLastRect();
        Debug.Log("rect " + name + " " + r.x + "," + r.y + "," + r.width + "," + r.height);
    }

    void OnGUI()
    {
        GUIAutoLayout.BeginFixedArea(new Rect(0, 0, 160, 120));
        GUIAutoLayout.BeginColumn(GUIAutoLayout.WidthOption(90));
        GUIAutoLayout.Label("Layout");
        Note("label");
        GUIAutoLayout.BeginRow();
        if (GUIAutoLayout.Button("A"))
            Debug.Log("A pressed");
        Note("A");
        GUIAutoLayout.Gap(8);
        if (GUIAutoLayout.Button("B"))
            Debug.Log("B pressed");
        Note("B");
        GUIAutoLayout.EndRow();
        Note("row");
        scroll = GUIAutoLayout.BeginScrollView(scroll, true, true);
        for (int i = 0; i < 10; i++)
            GUIAutoLayout.Label("Line " + i);
        GUIAutoLayout.EndScrollView();
        Note("scroll");
        GUIAutoLayout.EndColumn();
        GUIAutoLayout.EndFixedArea();
        Rect now = GUIAutoLayout.Window(1, window, Inside, "Win");
        if (now != window)
            Debug.Log("window moved to " + now.x + "," + now.y + "," + now.width + "," + now.height);
        window = now;
        if (Event.current.type == 7)
            logged = true;
    }

    void Inside(int id)
    {
        GUIAutoLayout.Label("In");
        GUI.MakeWindowDraggable();
    }
}
)";

class PlayerLayoutEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerLayoutEndToEndTest() : ScriptedPlayerFixture("nivex-player-layout", "LayoutScreen", kLayoutScript)
    {
        // A camera clears every frame to its solid colour under the GUI.
        m_AdjustLevel = [](GameObject&, std::vector<GameObject*>& level) {
            GameObject* camera = NewGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
            camera->SetTag(kMainCameraTag);
            camera->QueryComponent<Camera>()->SetClearFlags(Camera::kClearSolidColor);
            level.push_back(camera);
        };
        // The game starts in landscape left, the orientation a landscape
        // window shows unturned.
        m_AdjustGlobalManager = [](int slot, Object& manager) {
            if (slot == kPlayerSettingsSlot)
                static_cast<PlayerSettings&>(manager).defaultScreenOrientation = kLandscapeLeftSetting;
        };
    }

    static const int kLandscapeLeftSetting = 3;
};

// What the script's rectangles are, from the layout rules and the default
// skin: labels and buttons have margins of 4 on every side, labels a
// padding of 3 above and below, buttons 6 left and right and 3 above and
// below; a line of the built-in font is 19 high and "A" and "B" measure 23
// wide in the button style. The column is 90 wide; its children's outer
// left margin (the scroll view has none) stays 0, so the label and the row,
// whose buttons pass their margin up, start at 4 and end 4 before the
// column's edge. Heights run down the column from 0 (a plain column does
// not add its first item's top margin): the label is 3 + 19 + 3 high, the
// row follows 4 lower (the larger of the two margins), then the scroll
// view, 4 lower again, takes what is left of the fixed area's 120. In the
// row, "B" follows "A" after the larger of the two buttons' margins and
// the gap of 8, which has no margins.
const char* const kExpectedRects[] = {
    "rect label 4,0,82,25",
    "rect A 4,29,35,25",
    "rect B 51,29,35,25",
    "rect row 4,29,82,25",
    "rect scroll 0,58,90,62",
};

const DefaultSkinStyle* SkinStyle(const char* name)
{
    for (size_t i = 0; i < kDefaultSkinStyleCount; ++i)
    {
        if (std::string(kDefaultSkinStyles[i].name) == name)
            return &kDefaultSkinStyles[i];
    }
    return nullptr;
}

bool SameOffsets(const DefaultSkinOffsets& o, int left, int right, int top, int bottom)
{
    return o.left == left && o.right == right && o.top == top && o.bottom == bottom;
}
} // namespace

TEST_F(PlayerLayoutEndToEndTest, ATapPressesBAndADragMovesTheWindow)
{
    // The skin's values the table above is worked out from.
    const DefaultSkinStyle* label = SkinStyle("label");
    const DefaultSkinStyle* button = SkinStyle("button");
    const DefaultSkinStyle* scrollView = SkinStyle("scrollview");
    ASSERT_TRUE(label != nullptr && button != nullptr && scrollView != nullptr);
    EXPECT_TRUE(SameOffsets(label->margin, 4, 4, 4, 4) && SameOffsets(label->padding, 0, 0, 3, 3));
    EXPECT_TRUE(SameOffsets(button->margin, 4, 4, 4, 4) && SameOffsets(button->padding, 6, 6, 3, 3));
    EXPECT_TRUE(SameOffsets(scrollView->margin, 0, 0, 0, 0));

    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    const std::string resources = PathJoin(NIVEX_SAMPLE_DATA_FOLDER, kBuiltinResourcesFileName);
    ASSERT_EQ(symlink(resources.c_str(), PathJoin(data, kBuiltinResourcesFileName).c_str()), 0);
    ASSERT_TRUE(WriteMainData(data));
    // A tap in the middle of "B", then a press on the window's title band
    // dragged 10 pixels down.
    std::string touches = WriteText("touches.txt", "# seconds finger phase x y\n"
                                                   "0.030 1 began 68 41\n"
                                                   "0.090 1 ended 68 41\n"
                                                   "0.150 2 began 128 24\n"
                                                   "0.190 2 moved 128 34\n"
                                                   "0.230 2 ended 128 34\n");
    const std::string shot = PathJoin(m_Folder, "layout.png");
    // A landscape window, drawn unturned in the settings' landscape left.
    PlayerRun run = Run("--headless --size 160x120 --frames 16 --frame-time 0.02 --screenshot 15:'" + shot +
                        "' --touches '" + touches + "' '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* once : {"B pressed", "window moved to 100,30,56,60"})
    {
        const size_t first = run.output.find(once);
        ASSERT_NE(first, std::string::npos) << once << "\n" << run.output;
        EXPECT_EQ(run.output.find(once, first + 1), std::string::npos) << once << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find("A pressed"), std::string::npos) << run.output;
    EXPECT_EQ(LinesStartingWith(run.output, "rect "), std::vector<std::string>(std::begin(kExpectedRects), std::end(kExpectedRects)))
        << run.output;

    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(ReadPNGFile(shot, width, height, pixels));
    ASSERT_EQ(width, 160);
    ASSERT_EQ(height, 120);
    // Probes in screen coordinates from the top: both buttons' backgrounds
    // beside their text, and a stroke of the label's text.
    auto at = [&](int x, int y) { return PixelOf(pixels, width, height, x, height - 1 - y); };
    const DefaultSkinTexture* face = FindDefaultSkinTexture(button->states[0].background);
    ASSERT_NE(face, nullptr);
    for (const auto& probe : {std::pair<int, int>{7, 41}, std::pair<int, int>{54, 41}})
        EXPECT_TRUE(PixelNear(at(probe.first, probe.second), face->fill[0], face->fill[1], face->fill[2]))
            << "button at " << probe.first << ": " << DescribePixel(at(probe.first, probe.second));
    const ColorRGBA32 stroke = at(6, 12);
    EXPECT_TRUE(stroke.r > 200 && stroke.g > 200 && stroke.b > 200) << "the label's text: " << DescribePixel(stroke);
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/layout-screen-160x120.png", width, height, pixels));
}
