// Texel access of Texture2D: single texels, bilinear samples, blocks,
// resizing, reading the render target back and PNG encoding.

#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/CameraViewHooks.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Returned by GetPixel and GetPixelBilinear when they fail, so a caller can tell a failed read
// from a real white texel only by the logged error.
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const char* const kUnsupportedReadFormat = "Unsupported image format - the texture needs to be ARGB32 or RGB24";

// ReadPixels and EncodeToPNG both ask this, so a format added here is let into both and must be
// handled by the device readback as well as by the PNG encoder.
bool IsReadbackFormat(int format)
{
    return format == kTexFormatARGB32 || format == kTexFormatRGB24;
}
} // namespace

// The data pointer alone decides the result. m_IsReadable only selects the message, so a texture
// flagged as not readable still passes while its texels are in memory.
bool Texture2D::CheckHasPixelData() const
{
    if (m_TexData != nullptr)
        return true;
    if (m_IsReadable)
        ErrorStringObject(StringPrintf("Texture '%s' has no data", GetName()), GetInstanceID());
    else
        ErrorStringObject(StringPrintf("Texture '%s' is not readable, the texture memory can not be accessed from "
                                       "scripts. You can make the texture readable in the Texture Import Settings.",
                                       GetName()),
                          GetInstanceID());
    return false;
}

// Reads mip level 0: the start of the image's data goes out together with the full texture size.
// Data and index are checked before GetRawImageData, and coordinates outside the texture are left
// to ReadImagePixel, which gets the wrap mode for them.
ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckHasPixelData())
        return kWhite;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString(StringPrintf("GetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1));
        return kWhite;
    }
    const ColorRGBA32 texel =
        ReadImagePixel(GetRawImageData(image), m_Width, m_Height, m_TextureFormat, GetWrapMode(), x, y);
    // Bytes map to 0..1, so 255 becomes 1.0 and 51 becomes 0.2.
    return ColorRGBAf(texel.r / 255.0f, texel.g / 255.0f, texel.b / 255.0f, texel.a / 255.0f);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckHasPixelData())
        return kWhite;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString(StringPrintf("GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                                 m_ImageCount - 1));
        return kWhite;
    }
    return ReadImagePixelBilinear(GetRawImageData(image), m_Width, m_Height, m_TextureFormat, GetWrapMode(), u, v);
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& colour)
{
    if (!CheckHasPixelData())
        return;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString(StringPrintf("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1));
        return;
    }
    ImageReference reference;
    // Writing needs an image reference, unlike GetPixel, which passes raw data and format. If
    // there is none, the format decides which of the two messages is logged.
    if (!GetImageReference(&reference, image, 0))
    {
        ErrorString(IsCompressedTextureFormat(m_TextureFormat)
                        ? "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"
                        : "Unable to retrieve image reference");
        return;
    }
    WriteImagePixel(reference, x, y, GetWrapMode(), colour);
}

// An empty block succeeds before any check, even on a texture without data, and leaves colours
// untouched. A missing image returns false without a message of its own, while a bad mip level is
// logged.
bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* colours, int image) const
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckHasPixelData() || image < 0 || image >= m_ImageCount)
        return false;
    if (mipLevel < 0 || mipLevel >= CountDataMipmaps())
    {
        ErrorString("Invalid mip level");
        return false;
    }
    ImageReference level;
    if (!GetImageReference(&level, image, mipLevel))
    {
        ErrorString("Unable to retrieve image reference");
        return false;
    }
    // The size is that of the chosen level, so x, y, width and height count texels of that level:
    // level 1 of a 256x256 texture spans 128x128.
    return ReadImagePixels(level.GetImageData(), level.GetWidth(), level.GetHeight(), m_TextureFormat, x, y, width,
                           height, colours);
}

// Applies the same checks as GetPixels but has no result, so a caller can't see that a block was
// dropped. arrayLength travels with colours to WriteImagePixels. Only the texels in memory change
// here; nothing is uploaded.
void Texture2D::SetPixels(int x, int y, int width, int height, int arrayLength, const ColorRGBAf* colours,
                          int mipLevel, int image)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckHasPixelData() || image < 0 || image >= m_ImageCount)
        return;
    if (mipLevel < 0 || mipLevel >= CountDataMipmaps())
    {
        ErrorString("Invalid mip level");
        return;
    }
    ImageReference level;
    if (!GetImageReference(&level, image, mipLevel))
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    WriteImagePixels(level.GetImageData(), level.GetWidth(), level.GetHeight(), m_TextureFormat, x, y, width,
                     height, arrayLength, colours);
}

bool Texture2D::Resize(int width, int height, int format, bool mipMaps)
{
    if (!m_IsReadable)
    {
        ErrorString("Texture is not readable.");
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    // InitTexture is virtual, so a Texture3D also runs its power-of-two check here, and it gets a
    // depth of 1.
    return InitTexture(width, height, format, mipMaps ? kMipMapFlag : 0, 1);
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool rebuildMipMaps)
{
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString(StringPrintf("ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                                 m_ImageCount - 1));
        return;
    }
    if (!IsReadbackFormat(m_TextureFormat))
    {
        ErrorString(kUnsupportedReadFormat);
        return;
    }
    ImageReference reference;
    if (!GetImageReference(&reference, image, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    Rectf window;
    // With no active render texture, x and y are relative to the window rectangle the hook
    // reports. They have to be moved before the clipping below, which works on the final source
    // position.
    CameraViewHooks& views = GetCameraViewHooks();
    if (RenderTexture::GetActive() == nullptr && views.getWindowRect != nullptr && views.getWindowRect(window))
    {
        x = int(float(x) + window.x);
        y = int(float(y) + window.y);
    }
    // The part left of the source is cut off: x = -10 with width = 100 becomes x = 0 with width =
    // 90. destX is not moved along.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Keeps the block inside level 0: destX = 200 and width = 100 in a texture 256 wide leave
    // width = 56. A destination beyond the edge makes the width negative, hence the size test
    // before the flip.
    if (destX + width > GetDataWidth())
        width = GetDataWidth() - destX;
    if (destY + height > GetDataHeight())
        height = GetDataHeight() - destY;
    GetGfxDevice().ReadbackTexture(reference, x, y, width, height, destX, destY);
    if (flip && width > 0 && height > 0)
    {
        // The device moved a negative destination onto the image the same way.
        const int left = destX < 0 ? 0 : destX, bottom = destY < 0 ? 0 : destY;
        // Only texels that were written may be flipped, or their neighbours would move too. For
        // destX = -8 and width = 32 that is left = 0 and w = 24.
        const int w = destX < 0 ? width + destX : width, h = destY < 0 ? height + destY : height;
        if (w > 0 && h > 0)
            FlipImageVertically(ClipImage(reference, left, bottom, w, h));
    }
    // Comes last so that the smaller levels are built from the flipped image.
    if (rebuildMipMaps && m_MipMap)
        RebuildMipMap();
}

// Encodes level 0 of image 0 only. Each failure, be it format, image reference or encoder, logs
// its own message and returns false.
bool Texture2D::EncodeToPNG(std::vector<uint8_t>& bytes) const
{
    if (!IsReadbackFormat(m_TextureFormat))
    {
        ErrorString(kUnsupportedReadFormat);
        return false;
    }
    ImageReference reference;
    if (!GetImageReference(&reference, 0, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return false;
    }
    if (!EncodeImageToPNG(reference, bytes))
    {
        ErrorString("Failed to encode to PNG");
        return false;
    }
    return true;
}
