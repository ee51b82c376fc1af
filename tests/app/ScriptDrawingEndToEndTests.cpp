// Scripts drawing in the player: a cube primitive made red through a
// material built from shader text, its mesh queued beside it every frame
// with Graphics.DrawMesh and a green property block, and a blue GL quad in
// the bottom-left corner drawn from OnRenderObject after a vertex-colour
// material's SetPass.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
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
// The cube stands at x = -1 and the queued copy 2 units to its right, at x = 1. The copy's
// material keeps its default white, so its green can come only from the property block. For the
// quad, LoadOrtho maps the screen to 0..1, so 0.2 covers about 25 of 128 pixels; ZTest Always
// keeps the cubes' depth from hiding it, and Cull Off makes the vertex order irrelevant.
const char* const kDrawingScript = R"(
using NivexEngine;

public class DrawingProbe : MonoBehaviour
{
    const string kUnlit = "Shader \"Probe/Unlit\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } SubShader { Pass { Color [_Color] } } }";
    const string kVertexColor = "Shader \"Probe/VertexColor\" { SubShader { Pass { ZTest Always ZWrite Off Cull Off BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } } } }";

    GameObject m_Cube;
    Mesh m_Mesh;
    Material m_Queued;
    Material m_Lines;
    MaterialPropertyBlock m_Block;

    void Start()
    {
        m_Cube = GameObject.CreatePrimitive(3);
        m_Cube.transform.position = new Vector3(-1, 0, 0);
        m_Cube.renderer.material = new Material(kUnlit);
        m_Cube.renderer.material.color = Color.red;
        m_Mesh = (Mesh)Resources.GetBuiltinResource(typeof(Mesh), "Cube.fbx");
        m_Queued = new Material(kUnlit);
        m_Lines = new Material(kVertexColor);
        m_Block = new MaterialPropertyBlock();
        System.Console.WriteLine("drawing probe ready: " + (m_Mesh != null));
    }

    void Update()
    {
        m_Block.Clear();
        m_Block.AddColor("_Color", Color.green);
        Graphics.DrawMesh(m_Mesh, m_Cube.transform.position + new Vector3(2, 0, 0), Quaternion.identity, m_Queued, 0, null, 0, m_Block);
        // What the draw copied stays: the block's later state does not reach it.
        m_Block.Clear();
    }

    void OnRenderObject()
    {
        if (!m_Lines.SetPass(0))
            return;
        GL.PushMatrix();
        GL.LoadOrtho();
        GL.Begin(GL.QUADS);
        GL.Color(Color.blue);
        GL.Vertex3(0, 0, 0);
        GL.Vertex3(0, 0.2f, 0);
        GL.Vertex3(0.2f, 0.2f, 0);
        GL.Vertex3(0.2f, 0, 0);
        GL.End();
        GL.PopMatrix();
    }
}
)";

// The command line below repeats this size as text, and PixelOf3D and the golden depend on it too.
const int kSize = 128;

class ScriptDrawingEndToEndTest : public ScriptedPlayerFixture
{
protected:
    ScriptDrawingEndToEndTest() : ScriptedPlayerFixture("nivex-script-drawing", "DrawingProbe", kDrawingScript)
    {
        // No main data callback is set, unlike in fixtures whose level refers to built-in
        // materials: the script makes its own materials and fetches the cube mesh by name at run
        // time.
        m_AdjustLevel = [](GameObject&, std::vector<GameObject*>& level)
        {
            GameObject* camera = NewGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
            camera->SetTag(kMainCameraTag);
            camera->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -5));
            // Only the clear mode is chosen; the colour stays the camera's default, which the
            // background probe below expects.
            camera->QueryComponent<Camera>()->SetClearFlags(Camera::kClearSolidColor);
            level.push_back(camera);
        };
    }

    // The pixel (from the bottom) of a point on the cubes' front faces
    // (z = -0.5) for the camera at (0, 0, -5) with its 60 degree view.
    static std::pair<int, int> PixelOf3D(float x, float y)
    {
        // The front faces lie 5 - 0.5 = 4.5 units away, where half the picture spans 4.5 *
        // tan(30°), about 2.6 units. The point (-1, 0) gives x = (1 - 1 / 2.6) * 64 = 39 and y =
        // 64. A different camera position or cube depth needs a new value here.
        const float depth = 4.5f;
        const float t = std::tan(30.0f * 3.14159265f / 180.0f);
        return {int((x / depth / t + 1.0f) * 0.5f * float(kSize)), int((y / depth / t + 1.0f) * 0.5f * float(kSize))};
    }
};
} // namespace

TEST_F(ScriptDrawingEndToEndTest, MaterialsQueuedMeshesAndGLQuadsReachThePicture)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    // The script's cube primitive and "Cube.fbx" come from the built-in resources, so these have
    // to be in place before the player runs.
    ASSERT_TRUE(LinkBuiltinResources(data));
    ASSERT_TRUE(WriteMainData(data));
    const std::string shot = PathJoin(m_Folder, "drawing.png");
    PlayerRun run = Run("--headless --frames 4 --frame-time 0.02 --size 128x128 --screenshot 3:'" + shot + "' '" +
                        data + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    // Written as the last statement of Start, so it also shows that both shader texts became
    // materials without an exception. C# prints the bool as "True", with a capital.
    EXPECT_NE(run.output.find("drawing probe ready: True"), std::string::npos) << run.output;
    // Each of these three texts fails the test even when the exit status is 0.
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Unsupported: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SetPass before"), std::string::npos) << run.output;

    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(ReadPNGFile(shot, width, height, pixels));
    ASSERT_EQ(width, kSize);
    ASSERT_EQ(height, kSize);
    // These land at (39, 64), (88, 64) and (64, 83). Each front face reaches about 12 pixels from
    // its centre, so the last point lies in the gap between the cubes and above them.
    const auto red = PixelOf3D(-1, 0), green = PixelOf3D(1, 0), background = PixelOf3D(0, 0.8f);
    EXPECT_TRUE(PixelNear(PixelOf(pixels, width, height, red.first, red.second), 255, 0, 0))
        << DescribePixel(PixelOf(pixels, width, height, red.first, red.second));
    // White here would mean that the property block was not applied, or that the Clear right after
    // DrawMesh reached the queued draw.
    EXPECT_TRUE(PixelNear(PixelOf(pixels, width, height, green.first, green.second), 0, 255, 0))
        << DescribePixel(PixelOf(pixels, width, height, green.first, green.second));
    // Well inside the quad's 25 pixels and clear of the red cube, which starts near x = 27, so the
    // blue can come only from OnRenderObject.
    EXPECT_TRUE(PixelNear(PixelOf(pixels, width, height, 5, 5), 0, 0, 255))
        << DescribePixel(PixelOf(pixels, width, height, 5, 5));
    EXPECT_TRUE(PixelNear(PixelOf(pixels, width, height, background.first, background.second), 49, 77, 121))
        << DescribePixel(PixelOf(pixels, width, height, background.first, background.second));
    // The probes name the part that went wrong; the golden then covers the edges and everything
    // between them.
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/script-drawing-player.png", kSize, kSize, pixels));
}
