#pragma once
// What the graphics device can do, as its capability probe found it. One
// global record: the device fills it once its context exists, and everything
// that depends on the device (system information, render textures, image
// effects, shadows) reads it. Until a probe has run it holds the defaults
// below and says that render-to-texture is unavailable.

#include <string>

// Render texture formats with an entry in the support table.
enum
{
    kRenderTextureFormatARGB32 = 0,
    kRenderTextureFormatDepth = 1,
    kRenderTextureFormatARGBHalf = 2,
    kRenderTextureFormatShadowMap = 3,
    kRenderTextureFormatRGB565 = 4,
    kRenderTextureFormatARGB4444 = 5,
    kRenderTextureFormatARGB1555 = 6,
    kRenderTextureFormatCount = 7,
};

struct GraphicsCaps
{
    GraphicsCaps();

    std::string deviceName;
    std::string vendorString;
    std::string rendererString;
    std::string versionString;
    int vendorID;
    int deviceID;
    int shaderLevel;
    float videoMemoryMB;
    bool hasVertexPrograms;
    bool hasShadows;
    // Non-zero where a render texture of that format can be rendered into.
    unsigned char supportsRenderTextureFormat[kRenderTextureFormatCount];
    int imageEffectSupportLevel;
    bool hasRenderToTexture;
    // Set by the probe; false while the record holds only its defaults.
    bool probed;

    // The table entry for a format; false for a format without an entry.
    bool SupportsRenderTextureFormat(int format) const;
};

GraphicsCaps& GetGraphicsCaps();
// Puts the record back to its defaults (device lost, tests).
void ResetGraphicsCaps();

// Whether render textures are used at all; scripts switch it through
// RenderTexture.enabled. On by default.
void SetRenderTexturesEnabled(bool enabled);
bool GetRenderTexturesEnabled();

// True when the device supports render-to-texture and render textures are
// enabled.
bool RenderTexturesAvailable();
