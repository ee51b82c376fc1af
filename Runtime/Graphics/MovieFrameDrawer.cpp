/*
 * Draws a movie frame as one textured quad over the screen. MovieFrameRect works out where the
 * frame goes; Draw clears the screen when the frame leaves part of it free, uploads a frame with a
 * new serial into one of two textures used in turn, sets up the device and draws the quad. The
 * serial, the slot shown and each slot's size and filter are kept between calls, so a repeated
 * frame costs no upload. Release gives the textures back and forgets the serial and the slots.
 */
#include "Runtime/Graphics/MovieFrameDrawer.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Math/Matrix4x4.h"

MovieScreenRect MovieFrameRect(int movieWidth, int movieHeight, int screenWidth, int screenHeight, int scalingMode)
{
    MovieScreenRect rect;
    if (movieWidth <= 0 || movieHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return rect;
    const float sw = float(screenWidth), sh = float(screenHeight);
    const float mw = float(movieWidth), mh = float(movieHeight);
    float scale = 1.0f;
    // A 640 x 480 movie on 1920 x 1080 has the ratios 3 and 2.25. Mode 2 takes 3 and covers the
    // screen with 1920 x 1440, y at -180; the default takes 2.25 and shows the whole picture at
    // 1440 x 1080, x at 240. Mode 3 stretches each axis on its own.
    switch (scalingMode)
    {
        case 0: scale = 1.0f; break;
        case 2: scale = std::max(sw / mw, sh / mh); break;
        case 3:
            rect.width = sw;
            rect.height = sh;
            return rect;
        default: scale = std::min(sw / mw, sh / mh); break;
    }
    rect.width = mw * scale;
    rect.height = mh * scale;
    rect.x = (sw - rect.width) * 0.5f;
    rect.y = (sh - rect.height) * 0.5f;
    return rect;
}

MovieFrameDrawer::~MovieFrameDrawer()
{
    Release();
}

void MovieFrameDrawer::Release()
{
    GfxDevice* device = GetGfxDeviceIfExists();
    for (Slot& slot : m_Slots)
    {
        if (slot.texture != 0 && device != nullptr)
            device->DeleteTexture(slot.texture);
        // Slots are reset even when the device is already gone, so that no old texture ID is used
        // on a later device.
        slot = Slot();
    }
    m_Serial = -1;
}

void MovieFrameDrawer::Draw(const uint8_t* rgba, int width, int height, int serial, const float background[4],
                            int scalingMode, int screenWidth, int screenHeight)
{
    GfxDevice* device = GetGfxDeviceIfExists();
    if (device == nullptr)
        return;
    device->SetViewport(0, 0, screenWidth, screenHeight);
    device->SetScissorEnabled(false);
    const bool hasFrame = rgba != nullptr && width > 0 && height > 0;
    const MovieScreenRect rect = MovieFrameRect(width, height, screenWidth, screenHeight, scalingMode);
    // The background shows only around a frame that leaves part of the
    // screen free; the quad ignores depth.
    if (!hasFrame || rect.x > 0.0f || rect.y > 0.0f || rect.x + rect.width < float(screenWidth) ||
        rect.y + rect.height < float(screenHeight))
        device->Clear(kGfxClearColor, ColorRGBAf(background[0], background[1], background[2], background[3]), 1.0f, 0);
    // Tested after the clear, so a call without a frame still paints the background.
    if (!hasFrame)
        return;

    // Each new frame goes into the texture not drawn last, so that its
    // upload need not wait for the draw before it.
    if (serial != m_Serial)
    {
        m_Shown = 1 - m_Shown;
        Slot& slot = m_Slots[m_Shown];
        if (slot.texture == 0 || width != slot.width || height != slot.height)
        {
            if (slot.texture == 0)
                slot.texture = device->AllocateTextureID();
            device->UploadTexture2D(slot.texture, kTexDim2D, rgba, width, height, kTexFormatRGBA32, 1, true, 0, 0);
            slot.width = width;
            slot.height = height;
            // Marks the filter as unset, so that the texture parameters are set again below for
            // the newly filled texture.
            slot.filter = -1;
        }
        else
            device->UploadTextureSubData2D(slot.texture, rgba, 0, 0, 0, width, height, kTexFormatRGBA32);
        // The caller must change the serial along with the pixels, as a repeated one skips the
        // upload.
        m_Serial = serial;
    }
    Slot& slot = m_Slots[m_Shown];

    GfxBlendState blend;
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = kFuncAlways;
    GfxRasterState raster;
    // With culling off, the winding of the quad's corners does not matter.
    raster.cullMode = kCullOff;
    device->SetBlendState(device->CreateBlendState(blend), 0.0f);
    device->SetDepthState(device->CreateDepthState(depth));
    device->SetRasterState(device->CreateRasterState(raster));
    device->SetColorMaterialAndLighting(false, false, 0);
    device->DisableFog();
    device->SetProjectionMatrix(Matrix4x4f::identity);
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetWorldMatrix(Matrix4x4f::identity);
    device->SetTexture(0, slot.texture, kTexDim2D);
    for (int unit = 1; unit < GetGraphicsCaps().maxTexUnits; ++unit)
        device->DisableTextureUnit(unit);

    // Texel for pixel, filtering only costs; scaled, it smooths.
    const int filter = rect.width == float(width) && rect.height == float(height) ? kTexFilterNearest : kTexFilterBilinear;
    if (filter != slot.filter)
    {
        device->SetTextureParams(slot.texture, kTexDim2D, filter, kTexWrapClamp, 1, false);
        slot.filter = filter;
    }
    // With identity matrices the vertices are clip coordinates, -1 to 1 over the viewport: an x of
    // 240 on a width of 1920 gives 240 / 1920 * 2 - 1 = -0.75.
    const float left = rect.x / float(screenWidth) * 2.0f - 1.0f;
    const float right = (rect.x + rect.width) / float(screenWidth) * 2.0f - 1.0f;
    const float bottom = rect.y / float(screenHeight) * 2.0f - 1.0f;
    const float top = (rect.y + rect.height) / float(screenHeight) * 2.0f - 1.0f;
    // The frame's first row is its top.
    const float corners[4][4] = {{left, bottom, 0, 1}, {left, top, 0, 0}, {right, top, 1, 0}, {right, bottom, 1, 1}};
    device->ImmediateBegin(kPrimitiveQuads);
    for (const auto& c : corners)
    {
        device->ImmediateColor(1, 1, 1, 1);
        device->ImmediateTexCoord(0, c[2], c[3]);
        device->ImmediateVertex(c[0], c[1], 0.0f);
    }
    device->ImmediateEnd();
}
