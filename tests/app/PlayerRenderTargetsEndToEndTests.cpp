// Render targets in the player, driven by C# scripts: OnRenderImage filters
// on a camera.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "ScriptedPlayerFixture.h"

namespace
{
// Two of these sit on the camera's game object, around the camera. Each
// logs its calls; from frame 3 on the first disables the second from inside
// its own call.
const char* const kImageFilterScript = R"(
using NivexEngine;

public class ImageFilterProbe : MonoBehaviour
{
    static int s_Next;
    static ImageFilterProbe s_Second;
    int m_ID;
    int m_Frame;

    void Awake()
    {
        m_ID = s_Next++;
        if (m_ID == 1)
            s_Second = this;
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ++m_Frame;
        System.Console.WriteLine("image " + m_ID + " frame " + m_Frame + " source " + (source != null) +
                                 " destination " + (destination != null));
        if (m_ID == 0 && m_Frame == 3)
            s_Second.enabled = false;
        if (m_ID == 0 && m_Frame == 5)
            Application.Quit();
    }
}
)";

std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& head)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < output.size())
    {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(at, end - at);
        if (line.rfind(head, 0) == 0)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

class PlayerImageFilterEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerImageFilterEndToEndTest()
        : ScriptedPlayerFixture("/tmp/nivex-player-image-filters-XXXXXX", "ImageFilterProbe", kImageFilterScript)
    {
        // Transform, the first filter, the camera, the second filter.
        m_AdjustLevel = [](GameObject& probe, std::vector<GameObject*>&) {
            MonoBehaviour* first = static_cast<MonoBehaviour*>(probe.GetComponentPtrAtIndex(1));
            Camera* camera = Object::Produce<Camera>();
            camera->Reset();
            camera->SetClearFlags(Camera::kClearSolidColor);
            probe.AttachComponent(*camera);
            MonoBehaviour* second = Object::Produce<MonoBehaviour>();
            second->SetScript(first->GetScriptReference());
            probe.AttachComponent(*second);
        };
    }
};
} // namespace

TEST_F(PlayerImageFilterEndToEndTest, OnRenderImageFiltersRunInComponentOrderAndTheLastWritesTheScreen)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    PlayerRun run = Run("--headless --frames 20 --frame-time 0.02 '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> expected = {
        "image 0 frame 1 source True destination True",  "image 1 frame 1 source True destination False",
        "image 0 frame 2 source True destination True",  "image 1 frame 2 source True destination False",
        "image 0 frame 3 source True destination True",  "image 0 frame 4 source True destination False",
        "image 0 frame 5 source True destination False",
    };
    EXPECT_EQ(expected, LinesStartingWith(run.output, "image ")) << run.output;
}
