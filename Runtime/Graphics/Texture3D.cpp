/*
 * Adds a power-of-two check in front of the Texture2D setup and an upload that hands all slices to
 * the device in one call.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(Texture3D)

bool Texture3D::InitTexture(int width, int height, int format, int flags, int depth)
{
    // Tested before the base class is called, so a refused size such as 64x64x6 leaves the
    // existing texture as it was.
    if (!::IsPowerOfTwo(uint32_t(width)) || !::IsPowerOfTwo(uint32_t(height)) || !::IsPowerOfTwo(uint32_t(depth)))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, depth);
}

void Texture3D::UploadTexture(bool force)
{
    // Without a device m_TextureUploaded keeps its value, as nothing was sent.
    GfxDevice* device = GetGfxDeviceIfExists();
    if (device == nullptr)
        return;
    const int mipCount = m_MipMap ? MipLevelCount(GetGLWidth(), GetGLHeight(), m_ImageCount) : 1;
    EnsureTextureID(m_TexID);
    device->UploadTexture3D(m_TexID, m_TexData, GetGLWidth(), GetGLHeight(), m_ImageCount, m_TextureFormat, mipCount,
                            force);
    ApplySettings();
    m_TextureUploaded = true;
}
