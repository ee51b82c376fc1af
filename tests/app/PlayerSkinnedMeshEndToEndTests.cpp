// A level's skinned tube drawn by the player: a C# script that turns the
// tube's upper bone by 90 degrees in Start bends it on screen.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptedPlayerFixture.h"
#include "Support/GoldenImage.h"
#include "tools/lib/SkinnedTube.h"

namespace
{
// The class name has to match the "BendTube" passed to the fixture, and the name looked up has to
// match the "Upper bone" object created below. The turn is set once, in Start, so later frames
// keep the same pose.
const char* const kBendScript = R"(
using NivexEngine;

public class BendTube : MonoBehaviour
{
    void Start()
    {
        GameObject.Find("Upper bone").transform.localEulerAngles = new Vector3(0, 0, 90);
    }
}
)";

// PixelOf3D scales by this, while the player's command line spells the size out as 128x128; the
// two and the golden image must change together.
const int kSize = 128;

class PlayerSkinnedMeshEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerSkinnedMeshEndToEndTest() : ScriptedPlayerFixture("nivex-player-skinned", "BendTube", kBendScript)
    {
        // The level callback reads the pointer stored here, so this one has to run first;
        // otherwise the renderer would get the null that m_Material starts with.
        m_AdjustMainDataWriter = [this](SerializedFileWriter& writer)
        {
            ReferToBuiltinResources(writer);
            m_Material = BuiltinResourceStandIn<Material>(writer, 10302);
        };
        m_AdjustLevel = [this](GameObject&, std::vector<GameObject*>& level)
        {
            GameObject* camera = NewGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
            camera->SetTag(kMainCameraTag);
            camera->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 1, -5));
            camera->QueryComponent<Camera>()->SetClearFlags(Camera::kClearSolidColor);
            GameObject* light = NewGameObjectWithComponents("Light", "Transform", "Light", nullptr);
            light->QueryComponent<Light>()->SetType(kLightDirectional);
            light->QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(45, 0, 0));
            GameObject* root = NewGameObjectWithComponents("Root bone", "Transform", nullptr);
            GameObject* upper = NewGameObjectWithComponents("Upper bone", "Transform", nullptr);
            // Nothing parents this bone to the root, so its local position and the script's local
            // angles are world values too, and the turn pivots about the joint.
            upper->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, SkinnedTube::kJoint, 0));
            m_Tube = Object::Produce<Mesh>();
            SkinnedTube::Build(*m_Tube);
            m_ExtraObjects = {m_Tube};
            GameObject* tube = NewGameObjectWithComponents("Tube", "Transform", "SkinnedMeshRenderer", nullptr);
            SkinnedMeshRenderer* renderer = tube->QueryComponent<SkinnedMeshRenderer>();
            // Skin weights name bones by index: the root is 0 and the upper bone 1, so swapping
            // them would move the wrong half.
            renderer->SetBones({PPtr<Transform>(root->QueryComponent<Transform>()),
                                PPtr<Transform>(upper->QueryComponent<Transform>())});
            renderer->SetSharedMesh(PPtr<Mesh>(m_Tube));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(m_Material), 0);
            level.insert(level.end(), {camera, light, root, upper, tube});
        };
    }

    // The pixel (from the bottom) where the camera at (0, 1, -5) with its 60
    // degree field of view puts a point on the tube's front line (z = -0.3).
    static std::pair<int, int> PixelOf3D(float x, float y)
    {
        // Half the height seen at this depth is 4.7 * tan(30°), about 2.71 units, which maps to 64
        // pixels. The point (0, 0.5) therefore lands at x = 64, y = (1 - 0.5 / 2.71) * 64 = 52.
        // One t serves both axes because the picture is square.
        const float depth = 5.0f - SkinnedTube::kRadius;
        const float t = std::tan(30.0f * 3.14159265f / 180.0f);
        return {int((x / depth / t + 1.0f) * 0.5f * float(kSize)), int(((y - 1.0f) / depth / t + 1.0f) * 0.5f * float(kSize))};
    }
    static bool IsBackground(const ColorRGBA32& c)
    {
        // Neither the level nor the script sets a background colour, so this is the camera's
        // default. All three channels must be within 8; a pixel that is off in just one counts as
        // drawn.
        return std::abs(int(c.r) - 49) <= 8 && std::abs(int(c.g) - 77) <= 8 && std::abs(int(c.b) - 121) <= 8;
    }

    Mesh* m_Tube = nullptr;
    Material* m_Material = nullptr;
};
} // namespace

TEST_F(PlayerSkinnedMeshEndToEndTest, AScriptTurningTheUpperBoneBendsTheTube)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(LinkBuiltinResources(data));
    ASSERT_TRUE(WriteMainData(data));
    const std::string shot = PathJoin(m_Folder, "bent.png");
    PlayerRun run = Run("--headless --frames 4 --frame-time 0.02 --size 128x128 --screenshot 3:'" + shot + "' '" +
                        data + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
    // Any output containing "bone" fails the test, so the script must not log the name of the
    // object it turns.
    EXPECT_EQ(run.output.find("bone"), std::string::npos) << run.output;

    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(ReadPNGFile(shot, width, height, pixels));
    ASSERT_EQ(width, kSize);
    ASSERT_EQ(height, kSize);
    // The lower half stands; the upper half lies along -x at the joint's
    // height, and where it stood the background shows.
    const auto lower = PixelOf3D(0, 0.5f), bent = PixelOf3D(-0.6f, 1.0f), straight = PixelOf3D(0, 1.8f);
    // The probes fall on (64, 52), (49, 64) and (64, 82). A tube left straight would fail the last
    // two: it is only 0.3 wide to each side, so it misses x = -0.6 and still covers the point at
    // height 1.8.
    EXPECT_FALSE(IsBackground(PixelOf(pixels, width, height, lower.first, lower.second)));
    EXPECT_FALSE(IsBackground(PixelOf(pixels, width, height, bent.first, bent.second)));
    EXPECT_TRUE(IsBackground(PixelOf(pixels, width, height, straight.first, straight.second)));
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/skinned-tube-bent-player.png", kSize, kSize, pixels));
}
