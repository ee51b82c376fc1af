#pragma once
// One colour or depth buffer of a render texture, made and owned through the
// device: a texture name, a render buffer name, or (depth-format colour
// surfaces, depth surfaces without depth) neither.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderSurface
{
    TextureID textureID = 0;
    int width = 0;
    int height = 0;
    bool powerOfTwo = false;
    bool isColor = false;
    unsigned int renderBuffer = 0;
    // The render-texture format for a colour surface, the depth format for a depth surface.
    int format = 0;
    bool cubeMap = false;
    bool mipMaps = false;

    // Colour surfaces of depth formats and depth surfaces of depth format 0
    // have nothing behind them.
    bool HasStorage() const { return isColor ? (textureID != 0 && !IsDepthFormat()) : (textureID != 0 || renderBuffer != 0); }
    bool IsDepthFormat() const { return isColor && (format == 1 || format == 3); }
};

// Render-texture formats 1 and 3 hold depth only.
inline bool IsDepthRenderTextureFormat(int format)
{
    return format == 1 || format == 3;
}

// Depth bits as a depth format: none, 16-bit, 24-bit.
inline int DepthBitsToFormat(int bits)
{
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}
