/*
 * Sizes rest on a texel-byte table: a row is width times texel bytes, and an uncompressed level is
 * row times height. Compressed formats take their own branches in ImageSize. MipChainSize adds
 * ImageSize over the shrinking sides, and FullMipChainSize gives it the level count of a 2D image.
 */
#include "Runtime/GfxDevice/TextureFormat.h"

#include <algorithm>

#include "Runtime/Math/PowerOfTwo.h"

int GetBytesFromTextureFormat(int format)
{
    // Indexed by format number. Entries 10 to 12 are 0 because a DXT texel has no whole byte size,
    // so row sizes of those formats are 0 too.
    static const int kBytes[13] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0};
    return format >= 0 && format <= 12 ? kBytes[format] : 0;
}

int GetRowBytesFromWidthAndFormat(int width, int format)
{
    return width * GetBytesFromTextureFormat(format);
}

bool IsValidTextureFormat(int format)
{
    return (format >= 1 && format <= 12) || (format >= 30 && format <= 33) || format == kTexFormatETC_RGB4;
}

bool IsAnyDXTFormat(int format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

bool IsAnyPVRTCFormat(int format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

bool IsCompressedTextureFormat(int format)
{
    return IsAnyDXTFormat(format) || IsAnyPVRTCFormat(format) || format == kTexFormatETC_RGB4;
}

int ImageSize(int width, int height, int format)
{
    switch (format)
    {
    case kTexFormatDXT1:
        return ((width + 3) / 4) * ((height + 3) / 4) * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        return ((width + 3) / 4) * ((height + 3) / 4) * 16;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // Sides are raised to a minimum before counting bits: a 4 x 4 level counts as 8 x 8, (64 *
        // 4 + 7) / 8 = 32 bytes.
        return (std::max(width, 8) * std::max(height, 8) * 4 + 7) / 8;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return (std::max(width, 16) * std::max(height, 8) * 2 + 7) / 8;
    case kTexFormatETC_RGB4:
        return (std::max(width, 4) * std::max(height, 4) * 4 + 7) / 8;
    default:
        return GetRowBytesFromWidthAndFormat(width, format) * height;
    }
}

int CompressedBlockBytes(int width, int height, int format)
{
    // For ETC this can exceed ImageSize: 6 x 6 gives 2 * 2 * 8 = 32 bytes here and 18 there.
    const int blockBytes = (format == kTexFormatDXT1 || format == kTexFormatETC_RGB4) ? 8 : 16;
    return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
}

int MipLevelCount(int width, int height, int depth)
{
    return std::max(HighestBit(uint32_t(width)), std::max(HighestBit(uint32_t(height)), HighestBit(uint32_t(depth)))) +
           1;
}

int MipLevelSide(int side, int level)
{
    // The shift is capped because shifting a 32-bit int by 32 or more is undefined.
    return std::max(side >> std::min(level, 31), 1);
}

int MipChainSize(int width, int height, int format, int levels)
{
    int size = 0;
    for (int level = 0; level < levels; ++level)
        size += ImageSize(MipLevelSide(width, level), MipLevelSide(height, level), format);
    return size;
}

int FullMipChainSize(int width, int height, int format)
{
    return MipChainSize(width, height, format, MipLevelCount(width, height, 1));
}
