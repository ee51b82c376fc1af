// Screenshots scripts ask for: queued into the Documents folder, written
// after the frame's rendering from the headless context's pixels.
#include "RenderSceneFixture.h"

#include <stdlib.h>

#include "Platform/Image/LibraryImageCodec.h"
#include "Runtime/Camera/CaptureScreenshot.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/HeadlessGL.h"
#include "Support/LogCapture.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// Gives each test its own scratch folder as the application's data folder, and a codec that can
// write the images and read them back.
class ScreenshotTest : public RenderSceneTest
{
protected:
    void SetUp() override
    {
        RenderSceneTest::SetUp();
        const std::string folder = MakeScratchFolder("nivex-screenshots");
        ASSERT_FALSE(folder.empty());
        m_Documents = folder;
        SetApplicationDataFolders(m_Documents, m_Documents);
        InstallLibraryImageCodec();
    }
    void TearDown() override
    {
        // The screenshot thread is joined first, since it could otherwise still be writing into
        // the folder deleted below.
        JoinScreenshotThread();
        SetApplicationDataFolders("", "");
        DeleteFileOrFolderRecursive(m_Documents);
        RenderSceneTest::TearDown();
    }
    // The file's colour at (x, y), bottom row first; magenta when unreadable.
    ColorRGBAf PixelOfFile(const std::string& path, int x, int y)
    {
        std::string bytes;
        if (!ReadStringFromFile(bytes, path))
            return ColorRGBAf(1, 0, 1, 1);
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->Reset();
        texture->SetIsReadable(true);
        LoadImageIntoTexture(*texture, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false);
        // The colour is copied out before the texture, which belongs to this function, is deleted.
        const ColorRGBAf colour = texture->GetPixel(0, x, y);
        DeleteObject(texture);
        return colour;
    }
    std::string m_Documents;
};
} // namespace

TEST_F(ScreenshotTest, OnlyTheLastRequestIsWrittenFromTheFramesPixels)
{
    MakeCamera(Vector3f(0, 0, -3), ColorRGBAf(0, 0, 1, 1));
    ASSERT_TRUE(QueueScreenshot("first.png"));
    // The second request replaces the first, which is never written.
    ASSERT_TRUE(QueueScreenshot("/second.png"));
    EXPECT_EQ(m_Documents + "/second.png", GetQueuedScreenshotPath()) << "a leading / lands inside, one separator";
    // The frame has to be drawn before the update, which takes its pixels from the finished
    // picture.
    RenderFrame();
    UpdateCaptureScreenshot();
    EXPECT_FALSE(FileExists(PathJoin(m_Documents, "first.png")));
    // The file is looked for without joining the thread, so it must be in place by the time
    // UpdateCaptureScreenshot returns.
    ASSERT_TRUE(FileExists(PathJoin(m_Documents, "second.png")));
    // No renderer was made, so the camera's blue background fills the picture and the choice of
    // pixel does not matter.
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), PixelOfFile(PathJoin(m_Documents, "second.png"), 10, 10));
    EXPECT_TRUE(GetQueuedScreenshotPath().empty()) << "written once";
}

TEST_F(ScreenshotTest, NamesClimbingOutAreRefusedAndFailuresLogged)
{
    ASSERT_TRUE(QueueScreenshot("kept.png"));
    LogCapture log;
    // The second name enters "a", comes back with the first "..", and leaves the folder with the
    // next one. Each refused name logs one entry, which makes the three counted below.
    for (const char* name : {"../out.png", "a/../../out.png", ".."})
    {
        EXPECT_FALSE(QueueScreenshot(name)) << name;
        EXPECT_EQ(m_Documents + "/kept.png", GetQueuedScreenshotPath()) << "the earlier request stays";
    }
    EXPECT_EQ(3u, log.Entries().size());
    // This request takes the place of kept.png and is the one the failing read below uses up.
    EXPECT_TRUE(QueueScreenshot("a..b.png")) << "dots inside a name are fine";

    // A GL error while reading, and a folder that is not there.
    {
        GLESRecorder recorder(&GLES());
        recorder.Install();
        // More than the device drains before it reads: the read reports one.
        for (int i = 0; i < 17; ++i)
            recorder.QueueError(gl::INVALID_OPERATION);
        log.Clear();
        UpdateCaptureScreenshot();
        EXPECT_EQ(1u, log.Count("Failed to capture screen shot"));
    }
    // A missing folder does not stop the request from being queued; the failure shows when the
    // file is stored.
    ASSERT_TRUE(QueueScreenshot("missing/shot.png"));
    log.Clear();
    UpdateCaptureScreenshot();
    EXPECT_EQ(1u, log.Count("Failed to store screen shot"));
    EXPECT_TRUE(GetQueuedScreenshotPath().empty()) << "dropped, not retried";
}
