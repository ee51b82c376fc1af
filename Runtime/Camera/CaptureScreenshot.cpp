/*
 * Carries a screenshot from a script's request to a PNG on disk. Queueing checks the name and
 * stores a full path; the per-frame update then reads the window's pixels, converts them and saves
 * the file. The path string is the only state they share: non-empty means a request is waiting,
 * and both the capture and the shut-down step clear it.
 */
#include "Runtime/Camera/CaptureScreenshot.h"

#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/PixelBlitter.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Misc/ApplicationFolders.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
std::string gQueuedPath;

// A ".." part would climb out of the Documents folder.
bool ClimbsOut(const std::string& name)
{
    size_t start = 0;
    // Looks at each part between slashes: "a/../b" has the part ".." and is refused, while "a..b"
    // is a single part and passes. The test allows start to equal the size, so an empty last part
    // is harmless.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}
} // namespace

bool QueueScreenshot(const std::string& filename)
{
    if (ClimbsOut(filename))
    {
        ErrorString("Screenshot name \"" + filename + "\" refused: it leaves the Documents folder");
        return false;
    }
    const std::string documents = GetPersistentDataPath();
    if (documents.empty())
    {
        ErrorString("No folder to write the screenshot " + filename + " into");
        return false;
    }
    // Reached only after both checks, so a refused request leaves an earlier one in place.
    gQueuedPath = PathJoin(documents, filename);
    return true;
}

const std::string& GetQueuedScreenshotPath()
{
    return gQueuedPath;
}

void UpdateCaptureScreenshot()
{
    if (gQueuedPath.empty())
        return;
    GfxDevice* device = GetGfxDeviceIfExists();
    RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0, 0, 0, 0);
    const int x = int(window.x), y = int(window.y), width = int(window.width), height = int(window.height);
    Image image(width, height, kTexFormatRGBA32);
    if (device == nullptr || width <= 0 || height <= 0 || !device->ReadPixels(x, y, width, height, image.GetImageData()))
    {
        ErrorString("Failed to capture screen shot");
    }
    else
    {
        // Drops the alpha read from the screen, so the picture has no see-through areas.
        image.ReformatImage(width, height, kTexFormatRGB24, kBlitCopy);
        if (!SaveImageToPNGFile(image, gQueuedPath))
            ErrorString("Failed to store screen shot");
    }
    // Cleared after a failure too, so the error is logged once and not again each frame.
    gQueuedPath.clear();
}

void JoinScreenshotThread()
{
    gQueuedPath.clear();
}

void InstallCaptureScreenshotHooks()
{
    GetLevelLoadingHooks().stopScreenshotWorker = &JoinScreenshotThread;
}
