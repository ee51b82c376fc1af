/*
 * Checks that a cube map's faces are square powers of two, lets Texture2D lay out six images, and
 * sends them to the device as one cube texture.
 */
#include "Runtime/Graphics/Cubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(Cubemap)

bool Cubemap::InitTexture(int width, int height, int format, int flags, int)
{
    // Both refusals come before the base class runs, so the texture keeps what it had.
    if (!::IsPowerOfTwo(uint32_t(width)) || !::IsPowerOfTwo(uint32_t(height)))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6);
}

void Cubemap::UploadTexture(bool force)
{
    GfxDevice* device = GetGfxDeviceIfExists();
    if (device == nullptr || !GetGraphicsCaps().hasCubeMaps)
        return;
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6)
    {
        AssertString("GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
        return;
    }
    EnsureTextureID(m_TexID);
    device->UploadTextureCube(m_TexID, m_TexData, m_CompleteImageSize, GetGLWidth(), m_TextureFormat, CountGLMipmaps(),
                              force);
    // Set before ApplySettings so that the settings applied include the clamp; it replaces
    // whatever wrap mode the texture had.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_TextureUploaded = true;
}
