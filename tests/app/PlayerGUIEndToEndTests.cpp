// The player runs three C# OnGUI scripts under a touch script: every queued
// event gets the layout-off script first, then a layout pass in attachment
// order and the event in depth order; every repaint the same, drawn back to
// front.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedPlayerFixture.h"
#include "Platform/Image/PNGFile.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/GoldenImage.h"
#include "tools/FontBaker/FontBaker.h"
#include "tools/lib/DefaultSkin.h"

namespace
{
const char* const kGUIScripts = R"(
using NivexEngine;

public static class GUILog
{
    public static void Line(string name)
    {
        Event e = Event.current;
        string line = "gui " + name + " " + e.rawType;
        if (e.rawType == 0 || e.rawType == 1)
            line += " at " + e.mousePosition.x + "," + e.mousePosition.y;
        System.Console.WriteLine(line);
    }
}

public class GuiA : MonoBehaviour
{
    void OnGUI() { GUI.depth = -1; GUILog.Line("A"); }
}

public class GuiB : MonoBehaviour
{
    void OnGUI() { GUILog.Line("B"); }
}

public class GuiC : MonoBehaviour
{
    void Awake() { useGUILayout = false; }
    void OnGUI() { GUILog.Line("C"); }
}
)";

class PlayerGUIEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerGUIEndToEndTest() : ScriptedPlayerFixture("nivex-player-gui", "GuiA", kGUIScripts) {}

    // B and C on game objects of their own, after A's.
    void AddScripts()
    {
        m_AdjustLevel = [this](GameObject&, std::vector<GameObject*>& level) {
            for (const char* name : {"GuiB", "GuiC"})
            {
                MonoScript* script = Object::Produce<MonoScript>();
                script->SetName(name);
                script->SetScriptClassName(name);
                script->SetNameSpace("");
                script->SetAssemblyName("Assembly-CSharp.dll");
                m_ExtraObjects.push_back(script);
                GameObject* holder = NewGameObjectWithComponents(name, "Transform", nullptr);
                MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
                behaviour->SetScript(PPtr<MonoScript>(script));
                holder->AttachComponent(*behaviour);
                level.push_back(holder);
            }
        };
    }
};
} // namespace

TEST_F(PlayerGUIEndToEndTest, QueuedEventsAndRepaintsReachTheScriptsInDepthOrder)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(LinkBuiltinResources(data));
    AddScripts();
    ASSERT_TRUE(WriteMainData(data));
    // One tap at window (30, 20): the emulated mouse goes down and up there.
    std::string touches = WriteText("touches.txt", "# seconds finger phase x y\n"
                                                   "0.030 1 began 30 20\n"
                                                   "0.050 1 ended 30 20\n");
    PlayerRun run = Run("--headless --frames 8 --frame-time 0.02 --touches '" + touches + "' '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const char* const expected[] = {
        // The press: C alone, layout of A and B, then A (depth -1) before B.
        "gui C 0 at 30,20\ngui A 8\ngui B 8\ngui A 0 at 30,20\ngui B 0 at 30,20\n",
        "gui C 1 at 30,20\ngui A 8\ngui B 8\ngui A 1 at 30,20\ngui B 1 at 30,20\n",
        // Repaint: B (depth 1) draws first, A in front.
        "gui C 7\ngui A 8\ngui B 8\ngui B 7\ngui A 7\n",
    };
    for (const char* sequence : expected)
        EXPECT_NE(run.output.find(sequence), std::string::npos) << sequence << "\n" << run.output;
}

namespace
{
const char* const kMenuScript = R"(
using NivexEngine;

public class MenuScript : MonoBehaviour
{
    void Start() { Debug.Log("screen " + Screen.width + "x" + Screen.height); }

    void OnGUI()
    {
        GUI.Label(new Rect(20, 20, 120, 30), "Score 42");
        if (GUI.Button(new Rect(20, 60, 120, 40), "Play"))
            Debug.Log("Play pressed");
    }
}
)";

// The menu's camera clears to this colour.
const ColorRGBA32 kMenuBackground(25, 51, 76, 255);

class PlayerGUIControlsEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerGUIControlsEndToEndTest() : ScriptedPlayerFixture("nivex-player-menu", "MenuScript", kMenuScript)
    {
        m_AdjustLevel = [](GameObject&, std::vector<GameObject*>& level) {
            GameObject* cameraObject = NewGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
            Camera* camera = cameraObject->QueryComponent<Camera>();
            camera->SetClearFlags(Camera::kClearSolidColor);
            camera->SetBackgroundColor(ColorRGBAf::FromColor32(kMenuBackground));
            level.push_back(cameraObject);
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

// The width of a line of the built-in font: the baked advances and pair
// kerning of the packaged font the resources are made from.
float TextWidth(const BakedFont& font, const std::string& text)
{
    float width = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        for (const CharacterInfo& info : font.characters)
            if (info.index == unsigned(uint8_t(text[i])))
                width += info.width;
        if (i == 0)
            continue;
        for (const KerningPair& pair : font.kerning)
            if (pair.first.first == uint8_t(text[i - 1]) && pair.first.second == uint8_t(text[i]))
                width += pair.second;
    }
    return width;
}

struct PixelBox
{
    int x0, y0, x1, y1;  // from the top left, inclusive
    bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Text in the skin's light grey: every channel well above the background,
// the button faces and the outlines.
bool IsTextPixel(const ColorRGBA32& c)
{
    return c.r > 150 && c.g > 150 && c.b > 150;
}

ColorRGBA32 TopDownPixel(const std::vector<unsigned char>& rgba, int width, int x, int y)
{
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return ColorRGBA32(rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]);
}

void ExpectColour(const ColorRGBA32& actual, const uint8_t expected[3], const std::string& what)
{
    // Within what a 565 colour buffer keeps.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(int(actual[channel]), int(expected[channel]), 8) << what << " " << DescribePixel(actual);
}
} // namespace

// A scripted tap pressed and released inside the button makes it fire
// exactly once, in the release; the frames show the default skin: the
// button's image at its edge, its pressed image while held, both texts in
// the built-in font where the styles put them, the camera's colour around.
TEST_F(PlayerGUIControlsEndToEndTest, ATapOnTheButtonFiresItOnce)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(LinkBuiltinResources(data));
    ASSERT_TRUE(WriteMainData(data));
    std::string touches = WriteText("touches.txt", "# seconds finger phase x y\n"
                                                   "0.030 1 began 40 80\n"
                                                   "0.090 1 ended 41 81\n");
    const std::string pressedShot = PathJoin(m_Folder, "pressed.png"), lastShot = PathJoin(m_Folder, "last.png");
    // A landscape window, drawn unturned in the settings' landscape left.
    PlayerRun run = Run("--headless --size 160x120 --frames 10 --frame-time 0.02 --touches '" + touches + "' " +
                        "--screenshot 3:'" + pressedShot + "' --screenshot 10:'" + lastShot + "' '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t first = run.output.find("Play pressed");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Play pressed", first + 1), std::string::npos) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("could not be loaded")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("screen 160x120")) << run.output;

    const int width = 160, height = 120;
    std::vector<unsigned char> pressed, last;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPNGFile(pressedShot, w, h, pressed) && w == width && h == height) << run.output;
    ASSERT_TRUE(ReadPNGFile(lastShot, w, h, last) && w == width && h == height) << run.output;
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/gui-menu-160x120.png", width, height, last));

    // The button (20, 60, 120, 40): its left edge column is the image's
    // outline (a one-texel edge drawn 1:1 inside the 6-pixel border), its
    // face beside the text the image's fill. The mouse stays where the
    // finger left, so the last frame draws the hover image; the frame with
    // the finger down draws the active one.
    const DefaultSkinStyle& buttonStyle = kDefaultSkinStyles[1];
    ASSERT_STREQ("button", buttonStyle.name);
    const DefaultSkinTexture* hover = FindDefaultSkinTexture(buttonStyle.states[1].background);
    const DefaultSkinTexture* active = FindDefaultSkinTexture(buttonStyle.states[2].background);
    ASSERT_TRUE(hover != nullptr && active != nullptr);
    ExpectColour(TopDownPixel(last, width, 20, 80), hover->outline, "the button's edge");
    ExpectColour(TopDownPixel(last, width, 30, 80), hover->fill, "the hovered face");
    ExpectColour(TopDownPixel(pressed, width, 20, 80), active->outline, "the pressed button's edge");
    ExpectColour(TopDownPixel(pressed, width, 30, 80), active->fill, "the pressed face");

    // The texts: lines of the baked 16-pixel font (19 high). "Score 42" in
    // the label style (padding 0, 0, 3, 3, upper left) from (20, 23);
    // "Play" centred in the button less its padding (6, 6, 3, 3), that is in
    // (26, 63, 108, 34). Two pixels of slack for rounding and antialiasing.
    BakedFont font;
    std::string error;
    ASSERT_TRUE(BakeFont(NIVEX_DEJAVU_SANS, FontBakeOptions(), font, error)) << error;
    const DefaultSkinStyle& labelStyle = kDefaultSkinStyles[3];
    ASSERT_STREQ("label", labelStyle.name);
    const int line = int(font.lineSpacing);
    const float scoreWidth = TextWidth(font, "Score 42"), playWidth = TextWidth(font, "Play");
    const int labelX = 20 + labelStyle.padding.left, labelY = 20 + labelStyle.padding.top;
    const PixelBox score = {labelX - 2, labelY - 2, labelX + int(scoreWidth) + 2, labelY + line + 2};
    const float contentX = 20.0f + float(buttonStyle.padding.left);
    const float contentWidth = 120.0f - float(buttonStyle.padding.left + buttonStyle.padding.right);
    const float contentY = 60.0f + float(buttonStyle.padding.top);
    const float contentHeight = 40.0f - float(buttonStyle.padding.top + buttonStyle.padding.bottom);
    const int playX = int(contentX + 0.5f * (contentWidth - playWidth)), playY = int(contentY + 0.5f * (contentHeight - float(line)));
    const PixelBox play = {playX - 2, playY - 2, playX + int(playWidth) + 2, playY + line + 2};
    for (const std::vector<unsigned char>* frame : {&pressed, &last})
    {
        int inScore = 0, inPlay = 0, outside = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                if (!IsTextPixel(TopDownPixel(*frame, width, x, y)))
                    continue;
                if (score.Contains(x, y))
                    ++inScore;
                else if (play.Contains(x, y))
                    ++inPlay;
                else
                    ++outside;
            }
        const char* which = frame == &pressed ? "pressed" : "last";
        EXPECT_GT(inScore, 40) << which << ": \"Score 42\" in (" << score.x0 << ", " << score.y0 << ") - (" << score.x1 << ", " << score.y1 << ")";
        EXPECT_GT(inPlay, 20) << which << ": \"Play\" in (" << play.x0 << ", " << play.y0 << ") - (" << play.x1 << ", " << play.y1 << ")";
        EXPECT_EQ(0, outside) << which << ": no text elsewhere";
        // The camera's colour in the corners.
        const uint8_t background[3] = {kMenuBackground.r, kMenuBackground.g, kMenuBackground.b};
        ExpectColour(TopDownPixel(*frame, width, 0, 0), background, std::string(which) + " top-left corner");
        ExpectColour(TopDownPixel(*frame, width, width - 1, height - 1), background, std::string(which) + " bottom-right corner");
    }
}
