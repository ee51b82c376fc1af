// The player run with a C# script that creates a cube, over a data folder
// whose built-in resources file was written by the default-resources builder.

#include <gtest/gtest.h>

#include <string>

#include "ScriptedPlayerFixture.h"
#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "tools/lib/DefaultResources.h"
#include "tools/lib/PrimitiveMeshes.h"

namespace
{
const char* const kCubeScript = R"(
using NivexEngine;

public class CubeProbe : MonoBehaviour
{
    void Start()
    {
        GameObject cube = GameObject.CreatePrimitive(3);
        System.Console.WriteLine("cube made [" + (cube != null ? cube.name : "none") + "]");
        Application.Quit();
    }
}
)";

class PlayerPrimitivesEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerPrimitivesEndToEndTest() : ScriptedPlayerFixture("nivex-player-primitives", "CubeProbe", kCubeScript) {}
};
} // namespace

TEST_F(PlayerPrimitivesEndToEndTest, AScriptCreatesACubeWithItsBuiltinMesh)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    // The default shaders are built while they are written, on a device.
    static EGLHeadlessSurface surface;
    static GfxDevice* device = CreateHeadlessGfxDevice(surface, 16, 16);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(WriteDefaultResources(data));

    PlayerRun run = Run("--headless --frames 10 --frame-time 0.02 '" + data + "'", m_Folder);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("cube made [Cube]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Cube.fbx could not be loaded"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("xception"), std::string::npos) << run.output;
}
