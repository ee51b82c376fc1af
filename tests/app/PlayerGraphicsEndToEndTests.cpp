// The player creates its one graphics device at start-up: it prints the
// context's extensions and the device's creation line, and a C# script sees
// the live renderer's name through SystemInfo.

#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <string>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "ScriptedPlayerFixture.h"

namespace
{
const char* const kDeviceNameScript = R"(
using NivexEngine;

public class DeviceNameProbe : MonoBehaviour
{
    void Start()
    {
        System.Console.WriteLine("device name: [" + SystemInfo.graphicsDeviceName + "]");
        System.Console.WriteLine("device vendor: [" + SystemInfo.graphicsDeviceVendor + "]");
        Application.Quit();
    }
}
)";

class PlayerGraphicsEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerGraphicsEndToEndTest()
        : ScriptedPlayerFixture("nivex-player-graphics", "DeviceNameProbe", kDeviceNameScript)
    {
    }

    // What the player's headless context will report, read from a context
    // of our own on the same driver.
    static std::string HeadlessString(GLenum name)
    {
        EGLHeadlessSurface surface;
        GLSurfaceRequest request;
        request.width = 8;
        request.height = 8;
        if (!surface.Create(request))
            return "";
        const GLubyte* text = glGetString(name);
        return text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
};
} // namespace

TEST_F(PlayerGraphicsEndToEndTest, TheDeviceIsCreatedOnTheLiveContextAndScriptsSeeItsName)
{
    const std::string renderer = HeadlessString(GL_RENDERER);
    const std::string vendor = HeadlessString(GL_VENDOR);
    const std::string extensions = HeadlessString(GL_EXTENSIONS);
    ASSERT_FALSE(renderer.empty());
    ASSERT_FALSE(extensions.empty());

    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    PlayerRun run = Run("--headless --frames 10 --frame-time 0.02 '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;

    const size_t extensionLine = run.output.find(extensions + "\n");
    const size_t creation = run.output.find("Creating OpenGLES1.x graphics device\n");
    ASSERT_NE(std::string::npos, extensionLine) << run.output;
    ASSERT_NE(std::string::npos, creation) << run.output;
    EXPECT_LT(extensionLine, creation) << "the extensions are read before the device is made";
    EXPECT_NE(std::string::npos, run.output.find("device name: [" + renderer + "]\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("device vendor: [" + vendor + "]\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("OpenGLES error")) << run.output;
}
