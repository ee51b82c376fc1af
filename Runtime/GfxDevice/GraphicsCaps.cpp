/*
 * Keeps the capability record, the probe pointer and the render texture switch for the whole
 * process. The record is built on the first GetGraphicsCaps call and handed out by reference, so
 * writers fill in the same object that readers query. The probe and the switch are atomics outside
 * the record; the record's own fields have no lock, so callers must order writes against reads.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<bool> gRenderTexturesEnabled(true);
std::atomic<GraphicsCapsProbe> gProbe(nullptr);
}

// The static defaults: what the engine assumes of a device it has not read.
GraphicsCaps::GraphicsCaps()
    : vendorID(0)
    , deviceID(0)
    , shaderLevel(5)
    , videoMemoryMB(16.0f)
    , maxLights(8)
    , maxAnisoLevel(1)
    , maxProgramTextureParameters(1)
    , furtherLevel(1)
    , maxTexUnits(1)
    , maxTextureSize(256)
    , maxCubeMapSize(64)
    , maxRenderTextureSize(128)
    , hasAnisoFilter(false)
    , hasMipLevelBias(false)
    , hasMipMaxLevel(false)
    , hasFixedFunction(true)
    , hasVertexPrograms(false)
    , hasShadows(false)
    , cameraFlag(false)
    , hasBlendConstants(false)
    , hasSwappedBlendFactors(false)
    , hasSeparateAlphaBlend(false)
    , furtherFlag0(false)
    , hasRuntimeTextureCompression(false)
    , furtherFlag1(true)
    , furtherFlag2(false)
    , hasAutoMipMapsForRenderTextures(false)
    , furtherFlag3(false)
    , supportsRenderTextureFormat{1, 1, 0, 0, 0, 0, 0, 1}
    , hasCubeMaps(false)
    , has3DTextures(false)
    , npotRenderTextures(1)
    , hasRenderToTexture(false)
    , hasRenderToCubemap(false)
    , furtherFlags{}
    , fullScreenForbidden(true)
    , needsSwapRedBlueInVertexColors(false)
    , hasVertexArrayObjects(false)
    , laterFlags{}
{
    // The initialiser list leaves this array out, so without the clear its bytes would be
    // indeterminate. Cleared, each format number reads as unsupported.
    memset(supportsTextureFormat, 0, sizeof(supportsTextureFormat));
}

bool GraphicsCaps::SupportsRenderTextureFormat(int format) const
{
    // A number outside 0 to 7 counts as unsupported instead of indexing past the table.
    if (format < 0 || format >= kRenderTextureFormatCount)
        return false;
    return supportsRenderTextureFormat[format] != 0;
}

bool GraphicsCaps::SupportsTextureFormat(int format) const
{
    if (format < 0 || format >= kGraphicsCapsTextureFormatCount)
        return false;
    return supportsTextureFormat[format] != 0;
}

GraphicsCaps& GetGraphicsCaps()
{
    // A function-local static is constructed on first use, so code running during static
    // initialisation can call this too.
    static GraphicsCaps caps;
    return caps;
}

void ResetGraphicsCaps()
{
    // Assigns over the existing object, so references obtained earlier stay valid. The probe and
    // the render texture switch keep their values.
    GetGraphicsCaps() = GraphicsCaps();
}

void SetGraphicsCapsProbe(GraphicsCapsProbe probe)
{
    gProbe.store(probe);
}

GraphicsCapsProbe GetGraphicsCapsProbe()
{
    return gProbe.load();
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
    // The switch starts on but the default record has no render-to-texture, so the answer is false
    // until the record is filled.
    return GetGraphicsCaps().hasRenderToTexture && GetRenderTexturesEnabled();
}
