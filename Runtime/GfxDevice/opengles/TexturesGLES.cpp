/*
 * Converts texel data to forms OpenGL ES accepts, uploads it level by level, and reads the frame
 * buffer back into images. A table gives each format either its GL names or a fallback.
 * GetUploadFormat combines that table with the device's capabilities; the 2D upload methods ask it
 * first, then look up the GL names of the format it returns, not of the source. Texels go up
 * unchanged, or are rotated, blitted or decompressed into a temporary buffer. The texture is bound
 * to unit 0 before its upload or parameter calls, because those act on the bound texture.
 */
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/CompressedTextureDecoding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// An internalFormat of 0 marks a format GL cannot take directly; GetUploadFormat and the upload
// methods test for it.
const GLESTextureFormat kNoGLFormat = {0, 0, 0, kTexFormatRGBA32};

// GetUploadFormat turns the fallback of 0 into RGBA32 when the device lacks the format.
GLESTextureFormat MakeFormat(GLenum internalFormat, GLenum format, GLenum type)
{
    return GLESTextureFormat{internalFormat, format, type, 0};
}

GLESTextureFormat Fallback(int fallback)
{
    return GLESTextureFormat{0, 0, 0, fallback};
}

// Format and type stay 0 because CompressedTexImage2D takes neither. RGBA32 is what the blocks are
// decompressed to when the device lacks the format.
GLESTextureFormat Compressed(GLenum internalFormat)
{
    return GLESTextureFormat{internalFormat, 0, 0, kTexFormatRGBA32};
}

// The texels of one level as GL takes them in the upload format: ARGB4444
// rotated, other formats blitted into it; the source itself when it already is.
const uint8_t* PrepareUploadTexels(const uint8_t* source, int width, int height, int format, int uploadFormat,
                                   std::vector<uint8_t>& temporary)
{
    // ARGB4444 keeps its format number but not its bit order, so it is caught before the
    // equal-format shortcut below; otherwise its alpha would land in GL's red. The result points
    // into temporary and lasts only until that buffer changes.
    if (uploadFormat == format && format == kTexFormatARGB4444)
    {
        temporary.resize(size_t(width) * size_t(height) * 2);
        RotateARGB4444ToRGBA4444(source, temporary.data(), size_t(width) * size_t(height));
        return temporary.data();
    }
    if (uploadFormat == format)
        return source;
    temporary.assign(size_t(ImageSize(width, height, uploadFormat)) + 4, 0);
    BlitImage(ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, uploadFormat), uploadFormat,
                             temporary.data()),
              ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, format), format,
                             const_cast<uint8_t*>(source)),
              kBlitCopy);
    return temporary.data();
}
} // namespace

const GLESTextureFormat& GetGLESTextureFormat(int format)
{
    // Built once, at the first call, so the references handed out stay valid while the program
    // runs. Entries not named below keep kNoGLFormat. The size 35 is repeated in the range check
    // at the end, and the two must grow together.
    static const struct Table
    {
        GLESTextureFormat entries[35];
        Table()
        {
            for (GLESTextureFormat& e : entries)
                e = kNoGLFormat;
            entries[kTexFormatAlpha8] = MakeFormat(gl::ALPHA, gl::ALPHA, gl::UNSIGNED_BYTE);
            entries[kTexFormatARGB4444] = MakeFormat(gl::RGBA, gl::RGBA, gl::UNSIGNED_SHORT_4_4_4_4);
            entries[kTexFormatRGB24] = MakeFormat(gl::RGB, gl::RGB, gl::UNSIGNED_BYTE);
            entries[kTexFormatRGBA32] = MakeFormat(gl::RGBA, gl::RGBA, gl::UNSIGNED_BYTE);
            entries[kTexFormatARGB32] = Fallback(kTexFormatRGBA32);
            entries[kTexFormatRGBAFloat] = Fallback(kTexFormatRGBA32);
            entries[kTexFormatRGB565] = MakeFormat(gl::RGB, gl::RGB, gl::UNSIGNED_SHORT_5_6_5);
            entries[kTexFormatExtra24] = Fallback(kTexFormatRGB24);
            entries[kTexFormatExtra16] = Fallback(kTexFormatAlpha8);
            entries[kTexFormatDXT1] = Compressed(gl::COMPRESSED_RGB_S3TC_DXT1_EXT);
            entries[kTexFormatDXT3] = Compressed(gl::COMPRESSED_RGBA_S3TC_DXT3_EXT);
            entries[kTexFormatDXT5] = Compressed(gl::COMPRESSED_RGBA_S3TC_DXT5_EXT);
            entries[kTexFormatPVRTC_RGB2] = Compressed(gl::COMPRESSED_RGB_PVRTC_2BPPV1_IMG);
            entries[kTexFormatPVRTC_RGBA2] = Compressed(gl::COMPRESSED_RGBA_PVRTC_2BPPV1_IMG);
            entries[kTexFormatPVRTC_RGB4] = Compressed(gl::COMPRESSED_RGB_PVRTC_4BPPV1_IMG);
            entries[kTexFormatPVRTC_RGBA4] = Compressed(gl::COMPRESSED_RGBA_PVRTC_4BPPV1_IMG);
            entries[kTexFormatETC_RGB4] = Fallback(kTexFormatRGBA32);
        }
    } table;
    return format >= 0 && format < 35 ? table.entries[format] : kNoGLFormat;
}

// A supported compressed format returns with isCompressed true and its data goes up as it is. An
// unsupported one returns with only decompress true, and for uncompressed formats both flags are
// false.
int GetUploadFormat(int format, bool& isCompressed, bool& decompress)
{
    isCompressed = IsCompressedTextureFormat(format);
    decompress = false;
    const GLESTextureFormat& gles = GetGLESTextureFormat(format);
    if (gles.internalFormat != 0 && GetGraphicsCaps().SupportsTextureFormat(format))
        return format;
    if (isCompressed)
    {
        isCompressed = false;
        decompress = true;
        if (IsAnyPVRTCFormat(format))
            ConsolePrintf("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (IsAnyDXTFormat(format))
            ConsolePrintf("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (format == kTexFormatETC_RGB4)
            ConsolePrintf("WARNING: ETC texture format is not supported, decompressing texture\n");
    }
    return gles.fallback != 0 ? gles.fallback : int(kTexFormatRGBA32);
}

// Works on little-endian bytes: 0xF123, stored as 23 F1, becomes 0x123F, stored as 3F 12. Both
// source bytes are read before either is written, so source and destination may be the same
// buffer.
void RotateARGB4444ToRGBA4444(const uint8_t* source, uint8_t* destination, size_t texelCount)
{
    for (size_t i = 0; i < texelCount; ++i)
    {
        const uint16_t texel = uint16_t(source[2 * i] | (source[2 * i + 1] << 8));
        const uint16_t rotated = uint16_t((texel << 4) | (texel >> 12));
        destination[2 * i] = uint8_t(rotated);
        destination[2 * i + 1] = uint8_t(rotated >> 8);
    }
}

// Expects the levels one after another without gaps, largest first, all in the source format.
void GfxDevice::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                                int format, int mipCount, bool, int masterTextureLimit, int)
{
    if (dimension != kTexDim2D)
    {
        ErrorString(StringPrintf("Incorrect texture dimension! (dimension = %d)", dimension));
        return;
    }
    if (data == nullptr || width <= 0 || height <= 0 || mipCount <= 0)
        return;
    bool isCompressed = false;
    bool decompress = false;
    const int uploadFormat = GetUploadFormat(format, isCompressed, decompress);
    const GLESTextureFormat& gles = GetGLESTextureFormat(uploadFormat);
    SetTexture(0, texture, kTexDim2D);
    GLES().PixelStorei(gl::UNPACK_ALIGNMENT, 1);

    const GraphicsCaps& caps = GetGraphicsCaps();
    const int maxLevel = mipCount - 1;
    // The clamp keeps at least the smallest level: with 5 levels and a limit of 9, skip is 4 and
    // only the last level is left.
    const int skip = std::clamp(masterTextureLimit, 0, maxLevel);
    if (caps.hasMipMaxLevel)
        GLES().TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MAX_LEVEL_APPLE, maxLevel);
    const int maxSize = caps.maxTextureSize;
    // The highest level number a texture of the maximum size can have; 1024 gives 10.
    const int topLevel = maxSize > 0 ? int(std::log(double(maxSize)) / std::log(2.0)) : 0;

    std::vector<uint8_t> temporary;
    const uint8_t* source = data;
    int w = width;
    int h = height;
    // GL levels are numbered from the first level uploaded, so that a level
    // skipped for its size never leaves GL level 0 undefined.
    int glLevel = 0;
    for (int j = 0; j <= maxLevel; ++j)
    {
        // Measured in the source format even when another is uploaded, since source must advance
        // by the bytes actually stored, for skipped levels too.
        const size_t levelBytes = size_t(ImageSize(w, h, format));
        if (j >= skip && w <= maxSize && h <= maxSize)
        {
            const uint8_t* pixels = source;
            if (decompress)
            {
                // Whole blocks are decoded (only those the level's bytes hold),
                // then the rows are packed to the level's own width.
                const int blockWidth = RoundUpToBlock(w);
                const int blockHeight = RoundUpToBlock(h);
                temporary.assign(size_t(blockWidth) * size_t(blockHeight) * 4, 0);
                DecompressTextureBlocks(format, w, h, source, levelBytes, blockWidth, blockHeight, temporary.data());
                // With w 2 and blockWidth 4, row 1 moves from byte 16 to byte 8, while row 0 is
                // already in place. Rows only move towards the start, so going from the top down
                // never overwrites one that is still to be moved, and memmove allows a row to
                // overlap its new position.
                for (int y = 1; y < h && blockWidth != w; ++y)
                    std::memmove(&temporary[size_t(y) * size_t(w) * 4], &temporary[size_t(y) * size_t(blockWidth) * 4],
                                 size_t(w) * 4);
                if (format == kTexFormatDXT3 || format == kTexFormatDXT5)
                {
                    ConsolePrintf("swapping DXT channels\n");
                    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
                        std::reverse(&temporary[i * 4], &temporary[i * 4 + 4]);
                }
                pixels = temporary.data();
            }
            else if (!isCompressed)
                pixels = PrepareUploadTexels(source, w, h, format, uploadFormat, temporary);

            if (glLevel <= topLevel)
            {
                if (gles.internalFormat == 0)
                {
                    ErrorString(StringPrintf("Format not supported: %d!", uploadFormat));
                    return;
                }
                if (isCompressed)
                    GLES().CompressedTexImage2D(gl::TEXTURE_2D, glLevel, gles.internalFormat, w, h, 0, GLsizei(levelBytes),
                                                pixels);
                else
                    GLES().TexImage2D(gl::TEXTURE_2D, glLevel, GLint(gles.internalFormat), w, h, 0, gles.format, gles.type,
                                      pixels);
            }
            ++glLevel;
        }
        source += levelBytes;
        // Each side is halved, rounded down and kept at 1 or more: 5x3, 2x1, 1x1.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
}

// Replaces a rectangle in a level that must already exist, since TexSubImage2D allocates nothing.
// Formats that go up compressed or need decompression are ignored without an error.
void GfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                       int height, int format)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return;
    bool isCompressed = false;
    bool decompress = false;
    const int uploadFormat = GetUploadFormat(format, isCompressed, decompress);
    const GLESTextureFormat& gles = GetGLESTextureFormat(uploadFormat);
    if (gles.internalFormat == 0 || isCompressed || decompress)
        return;
    SetTexture(0, texture, kTexDim2D);
    GLES().PixelStorei(gl::UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> temporary;
    const uint8_t* pixels = PrepareUploadTexels(data, width, height, format, uploadFormat, temporary);
    GLES().TexSubImage2D(gl::TEXTURE_2D, mipLevel, x, y, width, height, gles.format, gles.type, pixels);
}

void GfxDevice::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, bool)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDevice::UploadTextureCube(TextureID, const uint8_t*, int, int, int, int, bool)
{
    ErrorString("Cube textures are not supported by OpenGLES!");
}

// Returns false, with the image untouched, for an invalid image, a format other than the four
// tested, or a rectangle that does not fit. Only a negative destination is clipped; running past
// the right or bottom edge is refused.
bool GfxDevice::ReadbackTexture(const ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const int format = image.GetFormat();
    if (!image.IsValid() || width <= 0 || height <= 0 ||
        (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
         format != kTexFormatARGB32))
        return false;
    // A negative destination cuts off the source's first columns or rows, as
    // a negative source position does.
    if (destX < 0)
    {
        // Subtracting a negative destX moves the source to the right: x 5, width 10 and destX -3
        // become 8, 7 and 0.
        x -= destX;
        width += destX;
        destX = 0;
    }
    if (destY < 0)
    {
        y -= destY;
        height += destY;
        destY = 0;
    }
    if (width <= 0 || height <= 0 || destX + width > image.GetWidth() || destY + height > image.GetHeight())
        return false;
    // Rows must be written without padding: with GL's default alignment of 4, a row of three RGB24
    // pixels would take 12 bytes instead of 9.
    GLES().PixelStorei(gl::PACK_ALIGNMENT, 1);
    const int bytes = GetBytesFromTextureFormat(format);
    const ImageReference destination = ClipImage(image, destX, destY, width, height);
    // ReadPixels writes rows back to back, so a direct read needs an image whose rows are exactly
    // as long as the rectangle's.
    if (format == kTexFormatRGBA32 && image.GetRowBytes() == width * bytes)
    {
        GLES().ReadPixels(x, y, width, height, gl::RGBA, gl::UNSIGNED_BYTE, destination.GetImageData());
        return true;
    }
    if (format != kTexFormatARGB32 && format != kTexFormatRGBA32 && image.GetRowBytes() == width * bytes)
    {
        // Besides RGBA bytes, GL ES offers one more format and type pair, chosen by the
        // implementation. Alpha8 and RGB24 are read directly if that pair is theirs and otherwise
        // go through the RGBA copy below.
        GLint readFormat = 0;
        GLint readType = 0;
        GLES().GetIntegerv(gl::IMPLEMENTATION_COLOR_READ_FORMAT_OES, &readFormat);
        GLES().GetIntegerv(gl::IMPLEMENTATION_COLOR_READ_TYPE_OES, &readType);
        const GLESTextureFormat& gles = GetGLESTextureFormat(format);
        if (GLenum(readFormat) == gles.format && GLenum(readType) == gles.type)
        {
            GLES().ReadPixels(x, y, width, height, gles.format, gles.type, destination.GetImageData());
            return true;
        }
    }
    // The general path reads RGBA and lets the blit convert it and step over longer image rows.
    // ARGB32 always comes this way.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4 + 4, 0);
    GLES().ReadPixels(x, y, width, height, gl::RGBA, gl::UNSIGNED_BYTE, rgba.data());
    BlitImage(destination, ImageReference(width, height, width * 4, kTexFormatRGBA32, rgba.data()), kBlitCopy);
    return true;
}

void GfxDevice::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisotropy,
                                 bool hasMipMaps)
{
    SetTexture(0, texture, dimension);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasAnisoFilter)
        GLES().TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisoLevel));
    // Wrap 0 repeats and 1 clamps; any other value reports an error and clamps.
    GLenum wrapMode = gl::CLAMP_TO_EDGE;
    if (wrap == 0)
        wrapMode = gl::REPEAT;
    else if (wrap != 1)
        ErrorString("Wrap mode not supported by OpenGLES!");
    GLES().TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, GLint(wrapMode));
    GLES().TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, GLint(wrapMode));
    GLES().TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, filter == 0 ? GLint(gl::NEAREST) : GLint(gl::LINEAR));
    // Filter 0 is nearest, 1 is linear within the nearest level, and other values also blend
    // between two levels. Without mipmaps a mipmap filter would make the texture incomplete, so
    // the plain filters are used.
    GLenum minFilter;
    if (hasMipMaps)
        minFilter = filter == 0 ? gl::NEAREST_MIPMAP_NEAREST : filter == 1 ? gl::LINEAR_MIPMAP_NEAREST : gl::LINEAR_MIPMAP_LINEAR;
    else
        minFilter = filter == 0 ? gl::NEAREST : gl::LINEAR;
    GLES().TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, GLint(minFilter));
}
