#pragma once
// Draws a texture over the whole viewport, texel for pixel when their sizes
// match: identity matrices, white unlit vertices, the texture on unit 0.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"

inline void DrawTextureOverViewport(GfxDevice& device, TextureID texture)
{
    device.SetProjectionMatrix(Matrix4x4f::identity);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.SetTexture(0, texture, kTexDim2D);
    device.ImmediateBegin(kPrimitiveQuads);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        device.ImmediateColor(1, 1, 1, 1);
        device.ImmediateTexCoord(0, c[0], c[1]);
        device.ImmediateVertex(c[0] * 2 - 1, c[1] * 2 - 1, 0);
    }
    device.ImmediateEnd();
}
