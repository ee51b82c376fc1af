// The screen's samples from the quality settings in the player: "mainData"
// gives two levels antiAliasing values out of range; a script switching to
// the one of 9 (used as 4) has the next frame drawn multisampled, switching
// on to the one of -3 (used as 0) the frame after that is the first picture
// again, byte for byte.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "ScriptedPlayerFixture.h"

namespace
{
const char* const kSamplesScript = R"(
using NivexEngine;

public class SamplesProbe : MonoBehaviour
{
    const string kUnlit = "Shader \"Probe/Unlit\" { SubShader { Pass { Color (1,1,1,1) } } }";
    int m_Frame;

    void Start()
    {
        GameObject cube = GameObject.CreatePrimitive(3);
        cube.transform.rotation = Quaternion.Euler(20, 30, 25);
        cube.renderer.material = new Material(kUnlit);
        QualitySettings.currentLevel = QualityLevel.Beautiful;
        System.Console.WriteLine("quality level: " + QualitySettings.currentLevel);
    }

    void Update()
    {
        if (++m_Frame != 4)
            return;
        QualitySettings.currentLevel = QualityLevel.Fantastic;
        System.Console.WriteLine("quality level: " + QualitySettings.currentLevel);
    }
}
)";

const int kSize = 128;

class PlayerMultisamplingEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerMultisamplingEndToEndTest()
        : ScriptedPlayerFixture("nivex-player-samples", "SamplesProbe", kSamplesScript)
    {
        m_AdjustLevel = [](GameObject&, std::vector<GameObject*>& level)
        {
            GameObject* camera = NewGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
            camera->SetTag(kMainCameraTag);
            camera->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -3));
            camera->QueryComponent<Camera>()->SetClearFlags(Camera::kClearSolidColor);
            level.push_back(camera);
        };
        m_AdjustGlobalManager = [](int slot, Object& manager)
        {
            if (slot != kQualitySettingsSlot)
                return;
            QualitySettings& quality = static_cast<QualitySettings&>(manager);
            quality.GetLevelForEditing(4).antiAliasing = 9;
            quality.GetLevelForEditing(5).antiAliasing = -3;
        };
    }

    static std::vector<unsigned char> ReadShot(const std::string& path)
    {
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;
        EXPECT_TRUE(ReadPNGFile(path, width, height, pixels)) << path;
        EXPECT_EQ(kSize, width);
        EXPECT_EQ(kSize, height);
        return pixels;
    }

    static size_t CountColours(const std::vector<unsigned char>& rgba)
    {
        std::set<unsigned int> colours;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            colours.insert(unsigned(rgba[i]) | unsigned(rgba[i + 1]) << 8 | unsigned(rgba[i + 2]) << 16);
        return colours.size();
    }
};
} // namespace

TEST_F(PlayerMultisamplingEndToEndTest, TheQualitySampleCountReachesTheNextFrameClamped)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(LinkBuiltinResources(data));
    ASSERT_TRUE(WriteMainData(data));
    const std::string before = PathJoin(m_Folder, "before.png");
    const std::string sampled = PathJoin(m_Folder, "sampled.png");
    const std::string after = PathJoin(m_Folder, "after.png");
    PlayerRun run = Run("--headless --frames 7 --frame-time 0.02 --size 128x128 --screenshot 1:'" + before +
                        "' --screenshot 3:'" + sampled + "' --screenshot 6:'" + after + "' '" + data + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("quality level: Beautiful"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("quality level: Fantastic"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("multisampling"), std::string::npos) << run.output;

    const std::vector<unsigned char> first = ReadShot(before);
    const std::vector<unsigned char> multisampled = ReadShot(sampled);
    const std::vector<unsigned char> last = ReadShot(after);
    // Without samples the white cube over the clear colour is two colours;
    // with four its edge pixels are covered by one, two or three of them:
    // three values in between.
    EXPECT_EQ(2u, CountColours(first));
    EXPECT_EQ(5u, CountColours(multisampled));
    EXPECT_EQ(first, last) << "back at no samples the picture is the first one exactly";
}
