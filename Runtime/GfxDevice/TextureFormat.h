#pragma once
// The numbered pixel formats of images and textures (stored in serialized
// textures: the values never change), their texel and block sizes, and the
// sizes of image levels and mip chains.

#include <cstdint>

enum TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatRGBAFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatExtra24 = 8,
    kTexFormatExtra16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
};

// Bytes of one texel; 0 for 0, the compressed formats and values that are no format.
int GetBytesFromTextureFormat(int format);
int GetRowBytesFromWidthAndFormat(int width, int format);
bool IsValidTextureFormat(int format);
bool IsCompressedTextureFormat(int format);
bool IsAnyDXTFormat(int format);
bool IsAnyPVRTCFormat(int format);

// Bytes of one level of one image. The sizes of compressed levels are the
// stored files' own rule (ETC1 levels below 4 texels a side are counted as
// 4 x 4 worth of 4-bit texels, which is less than whole blocks when a side
// is not a multiple of 4: readers decode only the blocks the bytes hold).
int ImageSize(int width, int height, int format);
// Bytes of the whole blocks covering a compressed level (8 or 16 per 4 x 4).
int CompressedBlockBytes(int width, int height, int format);

// max(highest bit of each side) + 1.
int MipLevelCount(int width, int height, int depth);
// The size of level `level` of a width x height image (never below 1).
int MipLevelSide(int side, int level);
// Sum of the level sizes before `levels`: also the offset of that level in a packed chain.
int MipChainSize(int width, int height, int format, int levels);
int FullMipChainSize(int width, int height, int format);
