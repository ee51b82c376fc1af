#pragma once
// What the graphics device can do. One global record: static defaults until
// GfxDevice::ReadCapabilities fills it, once, from the live context before
// the device is constructed; everything that depends on the device (system
// information, render textures, image effects, texture uploads, passes)
// reads it. Until then it says that render-to-texture is unavailable.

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
    kRenderTextureFormatDefault = 7,
    kRenderTextureFormatCount = 8,
};

// One support byte per texture format number 0..34.
enum
{
    kGraphicsCapsTextureFormatCount = 35
};

struct GraphicsCaps
{
    GraphicsCaps();

    // The live context's strings: the renderer names the device.
    std::string deviceName;
    std::string vendorString;
    std::string rendererString;
    std::string versionString;
    std::string fifthString; // empty on this device
    int vendorID;
    int deviceID;
    int shaderLevel;
    float videoMemoryMB;
    int maxLights;
    int maxAnisoLevel;
    // Texture parameters GPU programs may take; 0 on a fixed-function device.
    int maxProgramTextureParameters;
    int furtherLevel; // 2 on this device, read by nothing here
    int maxTexUnits;
    int maxTextureSize;
    int maxCubeMapSize;
    int maxRenderTextureSize;

    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasMipMaxLevel;
    bool hasFixedFunction;
    bool hasVertexPrograms;
    bool hasShadows;
    bool cameraFlag; // read by cameras; false on this device
    bool hasBlendConstants;
    bool hasSwappedBlendFactors;
    bool hasSeparateAlphaBlend;
    bool furtherFlag0; // true on this device
    bool hasRuntimeTextureCompression;
    bool furtherFlag1; // true
    bool furtherFlag2; // false
    bool hasAutoMipMapsForRenderTextures;
    bool furtherFlag3; // true

    // Non-zero where a texture of that format can be uploaded as it is.
    unsigned char supportsTextureFormat[kGraphicsCapsTextureFormatCount];
    // Non-zero where a render texture of that format can be rendered into.
    unsigned char supportsRenderTextureFormat[kRenderTextureFormatCount];

    bool hasCubeMaps;
    bool has3DTextures;
    // Non-power-of-two render textures; also the system information's answer
    // for image effects.
    int npotRenderTextures;
    // Frame-buffer objects.
    bool hasRenderToTexture;
    bool hasRenderToCubemap;
    bool furtherFlags[5];
    // Set before any device exists; the screen manager then refuses full
    // screen. The device clears it.
    bool fullScreenForbidden;
    bool needsSwapRedBlueInVertexColors;
    bool hasVertexArrayObjects;
    bool laterFlags[7];

    // The table entry for a format; false for a format without an entry.
    bool SupportsRenderTextureFormat(int format) const;
    bool SupportsTextureFormat(int format) const;
};

GraphicsCaps& GetGraphicsCaps();
// Puts the record back to its defaults (tests).
void ResetGraphicsCaps();

// What the platform layer learns of the live context: its name strings and
// which colour formats a frame buffer can render into. Installed with the
// platform's GL table; GfxDevice::ReadCapabilities runs it.
typedef bool (*GraphicsCapsProbe)(GraphicsCaps& caps);
void SetGraphicsCapsProbe(GraphicsCapsProbe probe);
GraphicsCapsProbe GetGraphicsCapsProbe();

// Whether render textures are used at all; scripts switch it through
// RenderTexture.enabled. On by default.
void SetRenderTexturesEnabled(bool enabled);
bool GetRenderTexturesEnabled();

// True when the device supports render-to-texture and render textures are
// enabled.
bool RenderTexturesAvailable();
