// Render targets in the player, driven by C# scripts: OnRenderImage filters
// on a camera, a camera drawing into a render texture stored in the level,
// and a screenshot a script asks for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Image/LibraryImageCodec.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/ImageCodec.h"
#include "Runtime/Graphics/RenderTexture.h"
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

// Two copies of the same script sit on one game object, so only their place around the camera
// tells them apart. The static counter in Awake gives the first to awake the number 0 and the next
// 1, and the expected log lines rely on that following component order.
class PlayerImageFilterEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerImageFilterEndToEndTest()
        : ScriptedPlayerFixture("nivex-player-image-filters", "ImageFilterProbe", kImageFilterScript)
    {
        // Transform, the first filter, the camera, the second filter.
        m_AdjustLevel = [](GameObject& probe, std::vector<GameObject*>&) {
            // Index 0 is the Transform, so index 1 is the script the fixture has already attached.
            MonoBehaviour* first = static_cast<MonoBehaviour*>(probe.GetComponentPtrAtIndex(1));
            Camera* camera = Object::Produce<Camera>();
            // Reset comes before the setters, so that the values set here are the ones that get
            // written.
            camera->Reset();
            camera->SetClearFlags(Camera::kClearSolidColor);
            probe.AttachComponent(*camera);
            MonoBehaviour* second = Object::Produce<MonoBehaviour>();
            // Sharing the first component's script reference makes this one an ImageFilterProbe
            // too, and both then share the static fields s_Next and s_Second.
            second->SetScript(first->GetScriptReference());
            probe.AttachComponent(*second);
        };
    }
};
} // namespace

// The script logs whether each destination is null, and a null destination stands for the screen.
// The test compares that log with the whole expected sequence.
TEST_F(PlayerImageFilterEndToEndTest, OnRenderImageFiltersRunInComponentOrderAndTheLastWritesTheScreen)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    // The script quits in its fifth call, so 20 frames is only an upper bound that ends the run if
    // the quit fails.
    PlayerRun run = Run("--headless --frames 20 --frame-time 0.02 '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // In frames 1 and 2 filter 0 writes to a texture and filter 1 to the screen. In frame 3 filter
    // 0 already holds its texture when it disables filter 1, so its destination is still True and
    // filter 1 logs nothing. From frame 4 filter 0 is the last one left and gets the null
    // destination. That makes 2 + 2 + 1 + 1 + 1 = 7 lines.
    const std::vector<std::string> expected = {
        "image 0 frame 1 source True destination True",  "image 1 frame 1 source True destination False",
        "image 0 frame 2 source True destination True",  "image 1 frame 2 source True destination False",
        "image 0 frame 3 source True destination True",  "image 0 frame 4 source True destination False",
        "image 0 frame 5 source True destination False",
    };
    // Comparing the whole list makes a missing, extra or reordered call fail, not just a wrong
    // value.
    EXPECT_EQ(expected, LinesStartingWith(run.output, "image ")) << run.output;
}

namespace
{
// Asks for a screenshot in its second frame, with a camera on its game
// object drawing the background.
const char* const kScreenshotScript = R"(
using NivexEngine;

public class ScreenshotProbe : MonoBehaviour
{
    int m_Frame;

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 2)
        {
            Application.CaptureScreenshot("../escape.png");
            Application.CaptureScreenshot("shot.png");
            System.Console.WriteLine("documents: " + Application.persistentDataPath);
        }
        if (m_Frame == 4)
            Application.Quit();
    }
}
)";

// ARGB32 texels of a PNG file's bytes; empty when they are none.
std::vector<uint8_t> DecodePNG(const std::string& bytes)
{
    // The decoder asks this sink for memory once it knows the image's size. The vector owns the
    // texels and the returned reference only points into them, so the sink has to outlive the
    // decoding.
    struct Sink : DecodedImageSink
    {
        ImageReference PrepareDestination(int width, int height) override
        {
            // The vector gets its full size before its address is taken, as a later resize could
            // move the storage. A 2 by 2 image takes 16 bytes, in rows of 8.
            texels.assign(size_t(width) * size_t(height) * 4, 0);
            return ImageReference(width, height, width * 4, kTexFormatARGB32, texels.data());
        }
        std::vector<uint8_t> texels;
    } sink;
    if (!GetLibraryImageCodec().DecodePNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, sink,
                                          nullptr))
        return {};
    return sink.texels;
}

// The camera has nothing but its background to draw, so the frame is one known colour. Its three
// channels differ, which lets a single texel show a mixed-up channel order.
class PlayerScreenshotEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerScreenshotEndToEndTest()
        : ScriptedPlayerFixture("nivex-player-screenshot", "ScreenshotProbe", kScreenshotScript)
    {
        m_AdjustLevel = [](GameObject& probe, std::vector<GameObject*>&) {
            Camera* camera = Object::Produce<Camera>();
            camera->Reset();
            camera->SetClearFlags(Camera::kClearSolidColor);
            camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
            probe.AttachComponent(*camera);
        };
    }
};
} // namespace

// The same frame is captured twice, by the script into the player's documents folder and by the
// command line into the test's folder, and the two images are compared texel by texel.
TEST_F(PlayerScreenshotEndToEndTest, AScriptsScreenshotIsTheFrameTheShellCapturesToo)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    const std::string shell = PathJoin(m_Folder, "frame2.png");
    // The 2 before the colon is the frame to capture, and it has to match the frame in which the
    // script asks for its own screenshot.
    PlayerRun run = Run("--headless --frames 10 --frame-time 0.02 --screenshot '2:" + shell + "' '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string head = "documents: ";
    const size_t at = run.output.find(head);
    ASSERT_NE(std::string::npos, at) << run.output;
    // The path runs from the end of the label to the end of the line. With the label of 11
    // characters at 10 and the line break at 40, it starts at 21 and is 40 - 10 - 11 = 19
    // characters long.
    const std::string documents = run.output.substr(at + head.size(), run.output.find('\n', at) - at - head.size());
    // The name climbs out of the documents folder. The refusal must be logged and the file must be
    // absent, since either check alone could pass without the other.
    EXPECT_NE(std::string::npos, run.output.find("Screenshot name \"../escape.png\" refused")) << run.output;
    EXPECT_FALSE(FileExists(PathJoin(documents, "../escape.png")));

    std::string scripted, captured;
    ASSERT_TRUE(ReadStringFromFile(scripted, PathJoin(documents, "shot.png"))) << run.output;
    ASSERT_TRUE(ReadStringFromFile(captured, shell)) << run.output;
    const std::vector<uint8_t> scriptedTexels = DecodePNG(scripted), capturedTexels = DecodePNG(captured);
    // DecodePNG returns an empty vector on failure, so without this check two undecodable files
    // would compare as equal.
    ASSERT_FALSE(scriptedTexels.empty());
    EXPECT_TRUE(scriptedTexels == capturedTexels) << "the same frame";
    // The background's blue (0.75) in the first texel's ARGB.
    EXPECT_NEAR(191, int(scriptedTexels[3]), 3);
}

namespace
{
const char* const kTargetFilterScript = R"(
using NivexEngine;

public class TargetFilterProbe : MonoBehaviour
{
    int m_Frame;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ++m_Frame;
        System.Console.WriteLine("target filter: source " + (source != null) + " destination " +
                                 (destination != null) + " same " + (source == destination));
        if (m_Frame == 2)
            Application.Quit();
    }
}
)";

// The camera draws into a texture saved with the level instead of the screen, so the player has to
// load that texture and resolve the camera's reference to it.
class PlayerRenderTextureEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerRenderTextureEndToEndTest()
        : ScriptedPlayerFixture("nivex-player-render-texture", "TargetFilterProbe", kTargetFilterScript)
    {
        // The lambda captures this because the texture has to be added to the fixture's
        // m_ExtraObjects. It is not a component, so attaching the camera does not bring it into
        // the level.
        m_AdjustLevel = [this](GameObject& probe, std::vector<GameObject*>&) {
            // The texture is written by the project's writer beside the level.
            RenderTexture* texture = Object::Produce<RenderTexture>();
            texture->Reset();
            texture->SetName("Stored target");
            texture->SetWidth(64);
            texture->SetHeight(64);
            texture->SetDepthFormat(2);
            m_ExtraObjects.push_back(texture);
            Camera* camera = Object::Produce<Camera>();
            camera->Reset();
            camera->SetClearFlags(Camera::kClearSolidColor);
            camera->SetTargetTexture(PPtr<RenderTexture>(texture));
            probe.AttachComponent(*camera);
        };
    }
};
} // namespace

TEST_F(PlayerRenderTextureEndToEndTest, AStoredRenderTextureIsTheCamerasTargetInThePlayer)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    PlayerRun run = Run("--headless --frames 10 --frame-time 0.02 '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = LinesStartingWith(run.output, "target filter: ");
    // The script logs one line per call and quits in its second, hence two lines.
    ASSERT_EQ(2u, lines.size()) << run.output;
    // This lone filter is also the last, which on a screen camera would get a null destination.
    // Here it is non-null because the camera has a target texture, and it must differ from the
    // source so that the filter never reads what it writes.
    EXPECT_EQ("target filter: source True destination True same False", lines[0]) << "into the stored texture";
    EXPECT_EQ(std::string::npos, run.output.find("RenderTexture.Create failed")) << run.output;
}
