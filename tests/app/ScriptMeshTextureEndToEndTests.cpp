// Scripts building geometry and textures in the player: a camera-facing quad
// mesh with UVs, textured with a 2 x 2 point-filtered Texture2D the script
// filled, drawn through a MeshFilter and MeshRenderer added by type; and
// three cubes merged with BatchingUtility.Combine, whose picture equals the
// one drawn without batching.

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
// Runs two C# scripts in the real player and judges the pictures they draw. Each script is
// compiled into the data folder of a fixture whose level holds the script's object and a fixed
// camera; RunLevel writes that folder once, starts the player and hands back its output and the
// screenshot's pixels. The quad test reads one pixel per texel and compares the picture with a
// golden. The batching test runs the same data twice, switched by an environment variable, and
// compares the two pictures with each other.
const char* const kQuadScript = R"(
using NivexEngine;

public class QuadProbe : MonoBehaviour
{
    const string kTextured = "Shader \"Probe/Textured\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} } SubShader { Pass { Cull Off SetTexture [_MainTex] { combine texture } } } }";

    void Start()
    {
        Texture2D texture = new Texture2D(2, 2, TextureFormat.ARGB32, false);
        texture.filterMode = FilterMode.Point;
        texture.wrapMode = TextureWrapMode.Clamp;
        // Bottom row first: red, green; top row: blue, white.
        texture.SetPixels(new Color[] { Color.red, Color.green, Color.blue, Color.white });
        texture.Apply();

        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(1, -1, 0), new Vector3(1, 1, 0), new Vector3(-1, 1, 0) };
        mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
        mesh.triangles = new int[] { 0, 2, 1, 0, 3, 2 };
        mesh.RecalculateBounds();

        GameObject quad = new GameObject("Quad");
        ((MeshFilter)quad.AddComponent(typeof(MeshFilter))).mesh = mesh;
        Renderer renderer = (Renderer)quad.AddComponent(typeof(MeshRenderer));
        Material material = new Material(kTextured);
        material.mainTexture = texture;
        renderer.material = material;
        System.Console.WriteLine("quad probe ready: " + mesh.vertexCount + " " + texture.GetPixel(1, 1));
    }
}
)";

// The cubes sit at (-1.5, -0.3), (0, 0) and (1.5, 0.3), tilted by 0, 20 and 40 degrees about x, so
// the middle one covers the picture's centre. The shader draws a flat colour, which makes the
// expected pixel independent of lighting. PROBE_BATCH is the only difference between the two runs,
// and the printed flags tell which path was taken.
const char* const kCubesScript = R"(
using NivexEngine;

public class CubesProbe : MonoBehaviour
{
    const string kUnlit = "Shader \"Probe/Unlit\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } SubShader { Pass { Color [_Color] } } }";

    void Start()
    {
        GameObject root = new GameObject("Cubes");
        Material material = new Material(kUnlit);
        material.color = new Color(1, 0.5f, 0, 1);
        GameObject[] cubes = new GameObject[3];
        for (int i = 0; i < 3; ++i)
        {
            cubes[i] = GameObject.CreatePrimitive(3);
            cubes[i].transform.position = new Vector3(-1.5f + 1.5f * i, 0.3f * i - 0.3f, 0);
            cubes[i].transform.rotation = Quaternion.Euler(20 * i, 30, 0);
            cubes[i].transform.parent = root.transform;
            cubes[i].renderer.sharedMaterial = material;
        }
        if (System.Environment.GetEnvironmentVariable("PROBE_BATCH") == "1")
            BatchingUtility.Combine(root);
        System.Console.WriteLine("cubes batched: " + cubes[0].renderer.isPartOfStaticBatch + " " + cubes[2].renderer.isPartOfStaticBatch);
    }
}
)";

// Width and height of the screenshot. It has to agree with the --size text in RunLevel, and the
// single value for both sides lets the quad test use one projection factor for x and y.
const int kSize = 128;

// The camera at (0, 0, -5) looking along +z with its 60 degree view.
void AddCamera(GameObject&, std::vector<GameObject*>& level)
{
    GameObject* camera = NewGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
    camera->SetTag(kMainCameraTag);
    camera->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -5));
    camera->QueryComponent<Camera>()->SetClearFlags(Camera::kClearSolidColor);
    // Only objects in this list, with their components, are given local IDs and written to
    // "mainData".
    level.push_back(camera);
}

std::string Describe(const ColorRGBA32& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Alpha is not compared. The tolerance of 8 absorbs rounding: a channel of 0.5 may arrive as 127
// or 128 and passes against 128 either way.
bool Near(const ColorRGBA32& c, int r, int g, int b)
{
    return std::abs(int(c.r) - r) <= 8 && std::abs(int(c.g) - g) <= 8 && std::abs(int(c.b) - b) <= 8;
}

class ScriptMeshTextureTest : public ScriptedPlayerFixture
{
protected:
    // scriptClass must be the class name used in source, outside any namespace: the fixture stores
    // it in the level's MonoScript with an empty namespace, and the player finds the class by it.
    ScriptMeshTextureTest(const char* pattern, const char* scriptClass, const char* source)
        : ScriptedPlayerFixture(pattern, scriptClass, source)
    {
        // Must be set before the first RunLevel, since WriteMainData calls it while building the
        // level.
        m_AdjustLevel = &AddCamera;
    }

    // Runs the level for four frames and reads the screenshot of frame 3.
    PlayerRun RunLevel(bool batch, std::vector<unsigned char>& pixels)
    {
        const std::string data = PathJoin(m_Folder, "Data");
        // The batching test comes here twice. Writing the folder again would fail, because symlink
        // refuses a path that already exists.
        if (!m_DataWritten)
        {
            CreateDirectory(data);
            // EXPECT rather than ASSERT, here and below: ASSERT returns without a value, which a
            // function returning PlayerRun cannot do. The tests therefore check the run's status
            // themselves.
            EXPECT_TRUE(MakeManagedFolder(data));
            EXPECT_TRUE(LinkBuiltinResources(data));
            EXPECT_TRUE(WriteMainData(data));
            m_DataWritten = true;
        }
        // Both runs write to this same path, so the pixels have to be read before the next run
        // starts.
        const std::string shot = PathJoin(m_Folder, "frame.png");
        // The player inherits the switch the cube script reads.
        if (batch)
            setenv("PROBE_BATCH", "1", 1);
        else
            unsetenv("PROBE_BATCH");
        PlayerRun run = Run("--headless --frames 4 --frame-time 0.02 --size 128x128 --screenshot 3:'" +
                            shot + "' '" + data + "'");
        // Keeps the switch from reaching players that later tests start from this process.
        unsetenv("PROBE_BATCH");
        int width = 0, height = 0;
        pixels.clear();
        EXPECT_TRUE(ReadPNGFile(shot, width, height, pixels)) << run.output;
        EXPECT_EQ(width, kSize);
        EXPECT_EQ(height, kSize);
        return run;
    }

    // googletest builds a new fixture object for each test, so this covers the runs within one
    // test only.
    bool m_DataWritten = false;
};

class ScriptQuadEndToEndTest : public ScriptMeshTextureTest
{
protected:
    ScriptQuadEndToEndTest() : ScriptMeshTextureTest("nivex-script-quad", "QuadProbe", kQuadScript) {}
};

class ScriptBatchingEndToEndTest : public ScriptMeshTextureTest
{
protected:
    ScriptBatchingEndToEndTest() : ScriptMeshTextureTest("nivex-script-batching", "CubesProbe", kCubesScript) {}
};
} // namespace

TEST_F(ScriptQuadEndToEndTest, AScriptBuiltTexturedQuadReachesThePicture)
{
    std::vector<unsigned char> pixels;
    PlayerRun run = RunLevel(false, pixels);
    ASSERT_EQ(run.status, 0) << run.output;
    // Four vertices, and white as the last colour passed to SetPixels, which is texel (1, 1) at
    // the top right.
    EXPECT_NE(run.output.find("quad probe ready: 4 RGBA(1.000, 1.000, 1.000, 1.000)"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
    // Guards the pixel lookups below: 128 x 128 x 4 = 65536 bytes.
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize * 4));
    // The quad's quadrant centres (+-0.5, +-0.5) at depth 5 through the projection.
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    // For x = -0.5: 0.5 / 5 / 0.577 = 0.173, and (1 - 0.173) / 2 x 128 = 52.9, so column 52; +0.5
    // gives column 75. Rows work alike and count upwards, so the negative y meets the texture's
    // bottom row.
    auto pixel = [&](float x, float y) {
        return PixelOf(pixels, kSize, kSize, int((x / 5.0f / t + 1.0f) * 0.5f * kSize),
                       int((y / 5.0f / t + 1.0f) * 0.5f * kSize));
    };
    // Four different colours expose a wrong orientation: upside down, this point would be blue;
    // mirrored, green.
    EXPECT_TRUE(Near(pixel(-0.5f, -0.5f), 255, 0, 0)) << Describe(pixel(-0.5f, -0.5f));
    EXPECT_TRUE(Near(pixel(0.5f, -0.5f), 0, 255, 0)) << Describe(pixel(0.5f, -0.5f));
    EXPECT_TRUE(Near(pixel(-0.5f, 0.5f), 0, 0, 255)) << Describe(pixel(-0.5f, 0.5f));
    EXPECT_TRUE(Near(pixel(0.5f, 0.5f), 255, 255, 255)) << Describe(pixel(0.5f, 0.5f));
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/script-textured-quad-player.png", kSize, kSize, pixels));
}

TEST_F(ScriptBatchingEndToEndTest, BatchedCubesDrawTheSamePicture)
{
    std::vector<unsigned char> plain, batched;
    PlayerRun first = RunLevel(false, plain);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("cubes batched: False False"), std::string::npos) << first.output;
    PlayerRun second = RunLevel(true, batched);
    ASSERT_EQ(second.status, 0) << second.output;
    // Without this check, two unbatched runs would also give equal pictures and pass.
    EXPECT_NE(second.output.find("cubes batched: True True"), std::string::npos) << second.output;
    ASSERT_EQ(plain.size(), batched.size());
    int differing = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        differing += std::abs(int(plain[i]) - int(batched[i])) > 3 ? 1 : 0;
    // Counts channels, not pixels: of 65536, at most 327 may differ by more than 3.
    EXPECT_LE(differing, int(plain.size() / 200)) << "channels differing beyond 3";
    // Two pictures of bare background would also match, so the centre must show the cube at the
    // origin in its orange, (1, 0.5, 0).
    const ColorRGBA32 middle = PixelOf(batched, kSize, kSize, kSize / 2, kSize / 2);
    EXPECT_TRUE(Near(middle, 255, 128, 0)) << "the middle cube is drawn: " << Describe(middle);
}
