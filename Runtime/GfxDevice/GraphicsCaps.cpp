#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <atomic>

namespace
{
std::atomic<bool> gRenderTexturesEnabled(true);
}

// Values a device keeps unless its probe learns better: the fixed-function
// shader level, the video memory of the smallest supported device, one level
// of image effects, and colour and depth targets for the device-native
// formats. No strings and no render-to-texture until a context is probed.
GraphicsCaps::GraphicsCaps()
    : vendorID(0)
    , deviceID(0)
    , shaderLevel(6)
    , videoMemoryMB(24.0f)
    , hasVertexPrograms(false)
    , hasShadows(false)
    , supportsRenderTextureFormat{1, 1, 0, 0, 0, 0, 0}
    , imageEffectSupportLevel(1)
    , hasRenderToTexture(false)
    , probed(false)
{
}

bool GraphicsCaps::SupportsRenderTextureFormat(int format) const
{
    if (format < 0 || format >= kRenderTextureFormatCount)
        return false;
    return supportsRenderTextureFormat[format] != 0;
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}

void ResetGraphicsCaps()
{
    GetGraphicsCaps() = GraphicsCaps();
}

void SetRenderTexturesEnabled(bool enabled)
{
    gRenderTexturesEnabled.store(enabled);
}

bool GetRenderTexturesEnabled()
{
    return gRenderTexturesEnabled.load();
}

bool RenderTexturesAvailable()
{
    return GetGraphicsCaps().hasRenderToTexture && GetRenderTexturesEnabled();
}
