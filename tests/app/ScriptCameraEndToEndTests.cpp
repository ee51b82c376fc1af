// Scripts driving the camera, a light and the scene settings in the player:
// the main camera cleared to black, the level's directional light found by
// type and turned red, the ambient light set, and the camera moved one unit
// along x on frame 3. Frames 2 and 4 are compared with goldens and with the
// lit cube's colour at the screen point the script logged.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "ScriptedPlayerFixture.h"
#include "Support/GoldenImage.h"

namespace
{
const char* const kCameraScript = R"(
using NivexEngine;

public class CameraProbe : MonoBehaviour
{
    GameObject m_Cube;
    int m_Frame;

    void Start()
    {
        Camera camera = Camera.main;
        System.Console.WriteLine("main camera found: " + (camera != null && camera.gameObject.name == "Main Camera"));
        System.Console.WriteLine("screen width: " + Screen.width);
        camera.clearFlags = CameraClearFlags.SolidColor;
        camera.backgroundColor = Color.black;
        Light[] lights = Light.GetLights(LightType.Directional, 0);
        System.Console.WriteLine("directional lights: " + lights.Length);
        lights[0].color = Color.red;
        lights[0].intensity = 0.25f;
        RenderSettings.ambientLight = new Color(0.2f, 0.4f, 0.2f, 1);
        m_Cube = GameObject.CreatePrimitive(3);
    }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 3)
            Camera.main.transform.position += new Vector3(1, 0, 0);
        // The middle of the cube's front face.
        Vector3 point = Camera.main.WorldToScreenPoint(m_Cube.transform.position + new Vector3(0, 0, -0.5f));
        System.Console.WriteLine("frame " + m_Frame + " point " + (int)point.x + " " + (int)point.y);
    }
}
)";

const int kSize = 128;

class ScriptCameraEndToEndTest : public ScriptedPlayerFixture
{
protected:
    ScriptCameraEndToEndTest() : ScriptedPlayerFixture("nivex-script-camera", "CameraProbe", kCameraScript)
    {
        m_AdjustLevel = [](GameObject&, std::vector<GameObject*>& level)
        {
            GameObject* camera = NewGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
            camera->SetTag(kMainCameraTag);
            camera->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -5));
            level.push_back(camera);
            // Shining along +z, onto the cube's front face.
            GameObject* light = NewGameObjectWithComponents("Sun", "Transform", "Light", nullptr);
            light->QueryComponent<Light>()->SetType(kLightDirectional);
            level.push_back(light);
        };
    }

    // The point the script logged for a frame, or (-1, -1).
    static std::pair<int, int> LoggedFramePoint(const std::string& output, int frame)
    {
        return LoggedPoint(output, "frame " + std::to_string(frame) + " point ");
    }
};
} // namespace

TEST_F(ScriptCameraEndToEndTest, AScriptMovesTheCameraAndLightsTheCube)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(LinkBuiltinResources(data));
    ASSERT_TRUE(WriteMainData(data));
    const std::string before = PathJoin(m_Folder, "frame2.png"), after = PathJoin(m_Folder, "frame4.png");
    PlayerRun run = Run("--headless --frames 5 --frame-time 0.02 --size 128x128 --screenshot 2:'" + before +
                        "' --screenshot 4:'" + after + "' '" + data + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("main camera found: True"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("screen width: 128"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("directional lights: 1"), std::string::npos) << run.output;

    // White texture times the lit colour, doubled: the red light at 0.25 full
    // on the face plus half the ambient (0.2, 0.4, 0.2), each channel doubled.
    const int litR = int((0.25f + 0.1f) * 2.0f * 255.0f + 0.5f), litG = int(0.2f * 2.0f * 255.0f + 0.5f),
              litB = int(0.1f * 2.0f * 255.0f + 0.5f);
    const std::pair<int, int> first = LoggedFramePoint(run.output, 2), moved = LoggedFramePoint(run.output, 4);
    ASSERT_EQ(first, std::make_pair(kSize / 2, kSize / 2)) << run.output;
    ASSERT_LT(moved.first, first.first - 10) << run.output;
    EXPECT_EQ(moved.second, first.second);

    int width = 0, height = 0;
    std::vector<unsigned char> frame2, frame4;
    ASSERT_TRUE(ReadPNGFile(before, width, height, frame2));
    ASSERT_EQ(width, kSize);
    ASSERT_EQ(height, kSize);
    ASSERT_TRUE(ReadPNGFile(after, width, height, frame4));
    const ColorRGBA32 lit2 = PixelOf(frame2, width, height, first.first, first.second);
    const ColorRGBA32 lit4 = PixelOf(frame4, width, height, moved.first, moved.second);
    const ColorRGBA32 left = PixelOf(frame4, width, height, first.first, first.second);
    EXPECT_TRUE(PixelNear(lit2, litR, litG, litB)) << DescribePixel(lit2);
    EXPECT_TRUE(PixelNear(lit4, litR, litG, litB)) << DescribePixel(lit4);
    // The cube has moved left by a unit (about 25 pixels, twice its half
    // width): the old point is background.
    EXPECT_TRUE(PixelNear(left, 0, 0, 0)) << DescribePixel(left);
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/script-camera-frame2.png", kSize, kSize, frame2));
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/script-camera-frame4.png", kSize, kSize, frame4));
}
