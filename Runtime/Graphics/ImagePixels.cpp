/*
 * Reads and writes texels as colours, singly or in rectangles, in four uncompressed formats, and
 * reads DXT as well. UnpackTexel and PackTexel hold the byte order of each format; DXT is first
 * decoded block by block into RGBA32 bytes, which then go through UnpackTexel too. The functions
 * for one texel wrap coordinates outside the image, while those for rectangles refuse them.
 * Bilinear sampling is built on both readers. No state is kept, and callers check the format
 * before the two helpers run, as their last case takes whatever is left for Alpha8.
 */
#include "Runtime/Graphics/ImagePixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/CompressedTextureDecoding.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* const kUnsupportedReadFormat =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT";
const char* const kUnsupportedWriteFormat = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);

bool HasTexelReader(int format)
{
    return format == kTexFormatARGB32 || format == kTexFormatRGBA32 || format == kTexFormatRGB24 ||
           format == kTexFormatAlpha8;
}

ColorRGBA32 UnpackTexel(const uint8_t* p, int format)
{
    switch (format)
    {
    case kTexFormatARGB32: return ColorRGBA32(p[1], p[2], p[3], p[0]);
    case kTexFormatRGBA32: return ColorRGBA32(p[0], p[1], p[2], p[3]);
    case kTexFormatRGB24: return ColorRGBA32(p[0], p[1], p[2], 255);
    default: return ColorRGBA32(255, 255, 255, p[0]);
    }
}

void PackTexel(uint8_t* p, int format, const ColorRGBAf& colour)
{
    uint8_t rgba[4];
    ColorRGBAfToPackedColorRGBA(rgba, colour);
    switch (format)
    {
    case kTexFormatARGB32: p[0] = rgba[3]; p[1] = rgba[0]; p[2] = rgba[1]; p[3] = rgba[2]; break;
    case kTexFormatRGBA32: std::memcpy(p, rgba, 4); break;
    case kTexFormatRGB24: std::memcpy(p, rgba, 3); break;
    default: p[0] = rgba[3]; break;
    }
}

size_t DXTBlockBytes(int format)
{
    return format == kTexFormatDXT1 ? 8 : 16;
}

// Decodes the blocks covering [x0, x0 + w) x [y0, y0 + h) (block-aligned) into rgba, w texels wide.
void DecodeDXTBlocks(const uint8_t* texels, int width, int format, int x0, int y0, int w, int h, uint8_t* rgba)
{
    const int blocksPerRow = std::max(width, 4) / 4;
    for (int by = 0; by < h / 4; ++by)
    {
        for (int bx = 0; bx < w / 4; ++bx)
        {
            // In a DXT1 image 16 texels wide, the block at (4, 8) is number 1 + 2 * 4 = 9 and
            // starts at byte 72.
            const size_t block = size_t(x0 / 4 + bx) + size_t(y0 / 4 + by) * size_t(blocksPerRow);
            // One block a call, since neighbours in the wanted area need not follow each other in
            // memory.
            DecompressTextureBlocks(format, 4, 4, texels + block * DXTBlockBytes(format), DXTBlockBytes(format), w, 4,
                                    rgba + (size_t(by) * 4 * size_t(w) + size_t(bx) * 4) * 4);
        }
    }
}
} // namespace

int WrapTexelCoordinate(int coordinate, int size, int wrapMode)
{
    if (wrapMode == 0)
    {
        if (size <= 0)
            return 0;
        // The remainder keeps the sign of the coordinate: -5 with size 4 gives -1, which becomes
        // 3. The size test above prevents a division by zero.
        const int wrapped = coordinate % size;
        return wrapped < 0 ? wrapped + size : wrapped;
    }
    if (size <= 0 || coordinate < 0)
        return 0;
    return coordinate > size - 1 ? size - 1 : coordinate;
}

ColorRGBA32 ReadImagePixel(const uint8_t* texels, int width, int height, int format, int wrapMode, int x, int y)
{
    if (x < 0 || x > width - 1 || y < 0 || y > height - 1)
    {
        x = WrapTexelCoordinate(x, width, wrapMode);
        y = WrapTexelCoordinate(y, height, wrapMode);
    }
    if (IsAnyDXTFormat(format))
    {
        uint8_t block[16 * 4] = {};
        // Only the block around the texel is decoded: (6, 9) lies in the block at (4, 8), as its
        // column 2 and row 1, so its bytes start at (1 * 4 + 2) * 4 = 24.
        DecodeDXTBlocks(texels, width, format, x & ~3, y & ~3, 4, 4, block);
        return UnpackTexel(block + ((y % 4) * 4 + x % 4) * 4, kTexFormatRGBA32);
    }
    if (!HasTexelReader(format))
    {
        ErrorString(kUnsupportedReadFormat);
        return kOpaqueWhite;
    }
    const int bytes = GetBytesFromTextureFormat(format);
    return UnpackTexel(texels + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytes), format);
}

bool ReadImagePixels(const uint8_t* texels, int width, int height, int format, int x, int y, int blockWidth,
                     int blockHeight, ColorRGBAf* out)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    std::string message;
    // Each failing test replaces the message, so one error is logged, for the last of them. The
    // sums are 64-bit so that a large x or width cannot overflow into range.
    if (x < 0)
        message = StringPrintf("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        message = StringPrintf("Texture rectangle is out of bounds (%d < 0)", y);
    if (int64_t(x) + blockWidth > width)
        message = StringPrintf("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if (int64_t(y) + blockHeight > height)
        message = StringPrintf("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
    if (!message.empty())
    {
        ErrorString(message);
        return false;
    }

    if (!IsAnyDXTFormat(format))
    {
        if (!HasTexelReader(format))
        {
            ErrorString(kUnsupportedReadFormat);
            return false;
        }
        const size_t bytes = size_t(GetBytesFromTextureFormat(format));
        for (int row = 0; row < blockHeight; ++row)
        {
            const uint8_t* in = texels + (size_t(y + row) * size_t(width) + size_t(x)) * bytes;
            for (int column = 0; column < blockWidth; ++column, in += bytes)
                *out++ = ColorRGBAf::FromColor32(UnpackTexel(in, format));
        }
        return true;
    }

    // The rectangle is widened to whole blocks: x 3 with width 2 starts at 0 and ends at 5,
    // rounded up to 8, so w is 8 and two blocks are decoded across.
    const int x0 = x & ~3;
    const int y0 = y & ~3;
    const int w = RoundUpToBlock(x + blockWidth) - x0;
    const int h = RoundUpToBlock(y + blockHeight) - y0;
    const size_t bufferBytes = size_t(w) * size_t(h) * 4;
    uint8_t stackBuffer[2000];
    // A decoded block takes 64 bytes, so up to 31 blocks (1984 bytes) fit on the stack and 32 go
    // to the heap. If that allocation fails the answer is false, with no error logged.
    uint8_t* rgba = bufferBytes < sizeof(stackBuffer) ? stackBuffer : static_cast<uint8_t*>(std::malloc(bufferBytes));
    if (rgba == nullptr)
        return false;
    std::memset(rgba, 0, bufferBytes);
    DecodeDXTBlocks(texels, width, format, x0, y0, w, h, rgba);
    for (int row = 0; row < blockHeight; ++row)
    {
        const uint8_t* in = rgba + (size_t(y - y0 + row) * size_t(w) + size_t(x - x0)) * 4;
        for (int column = 0; column < blockWidth; ++column, in += 4)
            *out++ = ColorRGBAf::FromColor32(UnpackTexel(in, kTexFormatRGBA32));
    }
    if (rgba != stackBuffer)
        std::free(rgba);
    return true;
}

ColorRGBAf ReadImagePixelBilinear(const uint8_t* texels, int width, int height, int format, int wrapMode, float u,
                                  float v)
{
    // Tested once here, or each of the four corner reads would log its own error.
    if (!IsAnyDXTFormat(format) && !HasTexelReader(format))
    {
        ErrorString(kUnsupportedReadFormat);
        return ColorRGBAf(1, 1, 1, 1);
    }
    const float fx = float(width) * u;
    const float fy = float(height) * v;
    const float floorX = std::floor(fx);
    const float floorY = std::floor(fy);
    // Converting a float outside the range of int is undefined, so huge values are clamped first,
    // and infinities and NaN become 0. The limit also leaves room for x0 + 1.
    const int x0 = std::isfinite(floorX) ? int(std::clamp(floorX, -1.0e9f, 1.0e9f)) : 0;
    const int y0 = std::isfinite(floorY) ? int(std::clamp(floorY, -1.0e9f, 1.0e9f)) : 0;
    ColorRGBAf corners[4];
    // Inside the image one 2 x 2 read decodes the shared blocks together; at the edges each corner
    // must be wrapped by itself.
    if (IsAnyDXTFormat(format) && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
        ReadImagePixels(texels, width, height, format, x0, y0, 2, 2, corners);
    else
    {
        // Bit 0 of i steps x and bit 1 steps y, the order ReadImagePixels writes. At u = 1 and
        // width 4, x0 is 4: repeating reads columns 0 and 1, clamping reads column 3 twice.
        for (int i = 0; i < 4; ++i)
            corners[i] = ColorRGBAf::FromColor32(
                ReadImagePixel(texels, width, height, format, wrapMode, x0 + (i & 1), y0 + (i >> 1)));
    }
    // With u 0.375 and width 4, fx is 1.5: x0 is 1 and tx 0.5, halfway between columns 1 and 2.
    const float tx = fx - floorX;
    const float ty = fy - floorY;
    const ColorRGBAf bottom = corners[0] + (corners[1] - corners[0]) * tx;
    const ColorRGBAf top = corners[2] + (corners[3] - corners[2]) * tx;
    return bottom + (top - bottom) * ty;
}

void WriteImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& colour)
{
    if (!image.IsValid())
        return;
    const int format = image.GetFormat();
    if (!HasTexelReader(format))
    {
        ErrorString(kUnsupportedWriteFormat);
        return;
    }
    if (x < 0 || x > image.GetWidth() - 1 || y < 0 || y > image.GetHeight() - 1)
    {
        x = WrapTexelCoordinate(x, image.GetWidth(), wrapMode);
        y = WrapTexelCoordinate(y, image.GetHeight(), wrapMode);
    }
    // Rows are found through the image, while the functions given bare texels take rows as packed,
    // width texels each.
    PackTexel(image.GetRowPtr(y) + size_t(x) * size_t(GetBytesFromTextureFormat(format)), format, colour);
}

bool WriteImagePixels(uint8_t* texels, int width, int height, int format, int x, int y, int blockWidth,
                      int blockHeight, int arrayLength, const ColorRGBAf* colours)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWriteFormat);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // In 64 bits, as 100000 x 100000 would overflow an int. The tests all precede the first write,
    // so a refused call changes no texel.
    const int64_t count = int64_t(blockWidth) * int64_t(blockHeight);
    if (count > std::numeric_limits<int32_t>::max() || arrayLength < count)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    if (!HasTexelReader(format))
    {
        ErrorString(kUnsupportedWriteFormat);
        return false;
    }
    const size_t bytes = size_t(GetBytesFromTextureFormat(format));
    for (int row = 0; row < blockHeight; ++row)
    {
        uint8_t* out = texels + (size_t(y + row) * size_t(width) + size_t(x)) * bytes;
        for (int column = 0; column < blockWidth; ++column, out += bytes)
            PackTexel(out, format, *colours++);
    }
    return true;
}

void ClearImage(const ImageReference& image, const ColorRGBA32& colour, int channels)
{
    if (!image.IsValid())
        return;
    // The word is laid out as ARGB from the top byte: r 16, g 32, b 48 and a 255 give 0xFF102030.
    const uint32_t word = (uint32_t(colour.a) << 24) | (uint32_t(colour.r) << 16) | (uint32_t(colour.g) << 8) | colour.b;
    ClearPixelSurface(MakeBlitSurface(image), word, channels);
}
