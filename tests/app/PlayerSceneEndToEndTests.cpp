// The player draws a level's scene: a C# script that moves the cube moves
// it in the next screenshot, where the camera's projection puts it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptedPlayerFixture.h"
#include "Support/GoldenImage.h"

namespace
{
// The script sits on the probe object, not on the cube, so it finds the cube's object by name. It
// moves it once, in the third Update, and never quits; the frame limit on the command line ends
// the run.
const char* const kMoveScript = R"(
using NivexEngine;

public class MovePlayer : MonoBehaviour
{
    int frames;
    void Update()
    {
        frames++;
        if (frames == 3)
        {
            Transform t = GameObject.Find("Player").transform;
            t.position = t.position + new Vector3(1, 0, 0);
        }
    }
}
)";

// These must agree with the --size argument of the run, as the projection below is worked out from
// them.
const int kWidth = 64, kHeight = 96;

// The level holds a camera, a light and a cube at known places, so the test can work out which
// pixels the cube covers instead of comparing whole images.
class PlayerSceneEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerSceneEndToEndTest()
        : ScriptedPlayerFixture("nivex-player-scene", "MovePlayer", kMoveScript)
    {
        // This hook has to run before m_AdjustLevel, which stores the two pointers it sets in the
        // cube's components.
        m_AdjustMainDataWriter = [this](SerializedFileWriter& writer)
        {
            ReferToBuiltinResources(writer);
            m_Cube = BuiltinResourceStandIn<Mesh>(writer, 10202);
            m_Material = BuiltinResourceStandIn<Material>(writer, 10302);
        };
        m_AdjustLevel = [this](GameObject&, std::vector<GameObject*>& level)
        {
            GameObject* camera = NewGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
            // The fixed position matters to ColumnOf and RowOfCubeCentre, which have the camera's
            // height and distance written into them; move it and they must change too.
            camera->SetTag(kMainCameraTag);
            camera->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 1, -10));
            camera->QueryComponent<Camera>()->SetClearFlags(Camera::kClearSolidColor);
            GameObject* light = NewGameObjectWithComponents("Light", "Transform", "Light", nullptr);
            light->QueryComponent<Light>()->SetType(kLightDirectional);
            light->QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(70, 0, 0));
            GameObject* player =
                NewGameObjectWithComponents("Player", "Transform", "MeshRenderer", "MeshFilter", nullptr);
            player->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0.5f, 0));
            player->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(m_Cube));
            MeshRenderer* renderer = player->QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(m_Material), 0);
            level.insert(level.end(), {camera, light, player});
        };
    }

    // The pixel column where the camera at (0, 1, -10) with its 60 degree
    // vertical field of view puts a point at x on the cube's front face (z = -0.5).
    static int ColumnOf(float x)
    {
        // The field of view is vertical, so the horizontal extent is scaled by the aspect, 64 / 96
        // = 0.667. The distance is 10 - 0.5 = 9.5. For x = 0 ndc is 0 and the column 32; for x = 1
        // ndc is about 0.273 and the column 40.75, cut to 40.
        const float aspect = float(kWidth) / float(kHeight);
        const float ndc = x / 9.5f / (std::tan(30.0f * 3.14159265f / 180.0f) * aspect);
        return int((ndc + 1.0f) * 0.5f * float(kWidth));
    }
    static int RowOfCubeCentre()
    {
        // The cube's centre is at height 0.5 and the camera's at 1, so ndc is about -0.091 and the
        // row 43.6, cut to 43. Rows count upwards from the bottom edge, and no aspect is needed
        // vertically.
        const float ndc = (0.5f - 1.0f) / 9.5f / std::tan(30.0f * 3.14159265f / 180.0f);
        return int((ndc + 1.0f) * 0.5f * float(kHeight));
    }
    static bool IsBackground(const ColorRGBA32& c)
    {
        // All three channels must lie within 8 of the background colour, which the level leaves at
        // the camera's default. A red of 57 still passes, 58 does not.
        return std::abs(int(c.r) - 49) <= 8 && std::abs(int(c.g) - 77) <= 8 && std::abs(int(c.b) - 121) <= 8;
    }

    Mesh* m_Cube = nullptr;
    Material* m_Material = nullptr;
};
} // namespace

TEST_F(PlayerSceneEndToEndTest, AScriptMovingThePlayerMovesTheCubeInTheNextScreenshot)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    // The cube's mesh and material are only references into the built-in resources, so that file
    // must be in the data folder before the player starts.
    ASSERT_TRUE(LinkBuiltinResources(data));
    ASSERT_TRUE(WriteMainData(data));
    const std::string before = PathJoin(m_Folder, "before.png"), after = PathJoin(m_Folder, "after.png");
    // The script moves the cube in frame 3, so the captures in frames 2 and 4 lie on either side
    // of the move.
    PlayerRun run = Run("--headless --frames 5 --frame-time 0.02 --size 64x96 --screenshot 2:'" + before +
                        "' --screenshot 4:'" + after + "' '" + data + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;

    int width = 0, height = 0;
    std::vector<unsigned char> first, second;
    ASSERT_TRUE(ReadPNGFile(before, width, height, first));
    ASSERT_TRUE(ReadPNGFile(after, width, height, second));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    const int row = RowOfCubeCentre();
    // Before: the cube at x = 0; after: at x = 1, and x = 0 shows the background.
    EXPECT_FALSE(IsBackground(PixelOf(first, width, height, ColumnOf(0.0f), row)));
    // Column 41, one further from the cube than the projected 40, must still be empty. Together
    // with the next two checks this tells a moved cube from one that was stretched or drawn twice.
    EXPECT_TRUE(IsBackground(PixelOf(first, width, height, ColumnOf(1.0f) + 1, row)));
    EXPECT_FALSE(IsBackground(PixelOf(second, width, height, ColumnOf(1.0f), row)));
    EXPECT_TRUE(IsBackground(PixelOf(second, width, height, ColumnOf(0.0f) - 1, row)));
}

namespace
{
const char* const kRenderObjectScript = R"(
using NivexEngine;

public class RenderObjectCounter : MonoBehaviour
{
    int frames;
    void Update()
    {
        frames++;
        System.Console.WriteLine("update " + frames);
        if (frames == 4)
            Application.Quit();
    }
    void OnRenderObject()
    {
        System.Console.WriteLine("render object");
    }
}
)";

// Two cameras are added beside the script's own object, so a callback made once per camera can be
// told from one made once per frame.
class PlayerRenderObjectEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerRenderObjectEndToEndTest()
        : ScriptedPlayerFixture("nivex-player-render-object", "RenderObjectCounter",
                                kRenderObjectScript)
    {
        m_AdjustLevel = [](GameObject&, std::vector<GameObject*>& level)
        {
            for (const char* name : {"First Camera", "Second Camera"})
                level.push_back(NewGameObjectWithComponents(name, "Transform", "Camera", nullptr));
        };
    }
};
} // namespace

TEST_F(PlayerRenderObjectEndToEndTest, WithTwoCamerasAScriptsOnRenderObjectRunsTwiceAFrame)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    // The script quits in its fourth Update, so the limit of 10 frames only matters if that quit
    // fails.
    PlayerRun run = Run("--headless --frames 10 --frame-time 0.02 '" + data + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t second = run.output.find("update 2\n"), third = run.output.find("update 3\n");
    ASSERT_NE(second, std::string::npos) << run.output;
    ASSERT_NE(third, std::string::npos) << run.output;
    // Update is logged before the frame's rendering, so the text from one update line to the next
    // holds the render calls of exactly one frame. The second frame is used because both its ends
    // are marked.
    const std::string frame = run.output.substr(second, third - second);
    size_t count = 0;
    for (size_t at = frame.find("render object\n"); at != std::string::npos;
         at = frame.find("render object\n", at + 1))
        ++count;
    // One call for each of the two cameras; a single call per frame would give 1.
    EXPECT_EQ(count, 2u) << frame;
}
