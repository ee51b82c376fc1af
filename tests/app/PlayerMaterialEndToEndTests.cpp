// A C# script creates a cube in the player: its renderer gets the built-in
// "Default-Diffuse.mat" from the build's "nivex default resources".

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "Runtime/Misc/ResourceManager.h"
#include "ScriptedPlayerFixture.h"

namespace
{
// All the work happens in Start, which then quits. The printed line shows that CreatePrimitive
// returned an object; it says nothing about the material.
const char* const kPrimitiveScript = R"(
using NivexEngine;

public class PrimitiveProbe : MonoBehaviour
{
    void Start()
    {
        GameObject cube = GameObject.CreatePrimitive(3);
        System.Console.WriteLine("cube made: " + (cube != null));
        Application.Quit();
    }
}
)";

class PlayerMaterialEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerMaterialEndToEndTest()
        : ScriptedPlayerFixture("nivex-player-material", "PrimitiveProbe", kPrimitiveScript)
    {
    }
};
} // namespace

TEST_F(PlayerMaterialEndToEndTest, ACreatedCubeFindsTheDefaultMaterial)
{
    // The data folder is put together by hand: managed assemblies, main data and the built-in
    // resources. Each step is asserted, since a run on a half-made folder would fail for unrelated
    // reasons.
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    // Linked under the same file name into the player's data folder, before the run.
    ASSERT_EQ(0, symlink(PathJoin(NIVEX_SAMPLE_DATA_FOLDER, kBuiltinResourcesFileName).c_str(),
                         PathJoin(data, kBuiltinResourcesFileName).c_str()));
    PlayerRun run = Run("--headless --frames 5 --frame-time 0.02 '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("cube made: True\n")) << run.output;
    // A cube can exist without its material, so the output is also searched for complaints about
    // the material, the shader and unsupported features.
    EXPECT_EQ(std::string::npos, run.output.find("The resource Default-Diffuse.mat could not be loaded"))
        << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Default Shader has errors")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Unsupported: ")) << run.output;
}
