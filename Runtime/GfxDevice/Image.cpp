/*
 * Works on whole images through ImageReference views, with Image adding ownership of a heap
 * buffer. Conversion and scaling are delegated: BlitImage turns both views into blitter surfaces,
 * and ReformatImage and BuildMipChain go through it. Flipping, clipping and padding move bytes
 * directly, using the row stride and the texel size. Compressed data cannot live in a view, so the
 * two block functions take raw pointers and count in 4x4 blocks.
 */
#include "Runtime/GfxDevice/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* image)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(nullptr)
{
    // Size, stride and format are recorded even when the texels are refused, so test IsValid, not
    // the size, before touching texels.
    if (width > 0 && height > 0 && IsImageRecordFormat(format))
        m_Image = static_cast<uint8_t*>(image);
}

namespace
{
uint8_t* AllocateImageTexels(int width, int height, int format)
{
    if (width <= 0 || height <= 0 || !IsImageRecordFormat(format))
        return nullptr;
    const size_t bytesPerTexel = size_t(GetBytesFromTextureFormat(format));
    // The size_t casts come before the multiplication so that large images do not overflow int. A
    // 4x4 image at 4 bytes per texel takes 64 + 4 = 68 bytes.
    return static_cast<uint8_t*>(std::calloc(size_t(width) * size_t(height) * bytesPerTexel + bytesPerTexel, 1));
}
} // namespace

Image::Image(int width, int height, int format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
    m_Image = AllocateImageTexels(width, height, format);
}

Image::~Image()
{
    // Matches the calloc in AllocateImageTexels; free accepts the null pointer of an empty image.
    std::free(m_Image);
}

void Image::ReformatImage(int width, int height, int format, int mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // The new buffer must be filled before the old one is freed, because the blit reads the old
    // texels. With an invalid new size or format this is null, the blit does nothing and the image
    // ends up empty.
    uint8_t* texels = AllocateImageTexels(width, height, format);
    const ImageReference destination(width, height, GetRowBytesFromWidthAndFormat(width, format), format, texels);
    // The member fields still describe the old image here, so they may change only after this
    // call. Texels the blit does not reach stay zero from the allocation.
    BlitImage(destination, *this, mode);
    std::free(m_Image);
    m_Image = texels;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
}

// Masks apply to a texel read with its first byte lowest. RGBA32 therefore has red in 0x000000FF,
// byte 0, while ARGB32 has alpha there and red in byte 1.
BlitPixelFormat MakeBlitterFormat(int format)
{
    switch (format)
    {
    // A grey format with an empty grey mask: only alpha survives a conversion to it, and a
    // conversion from it gives zero colour.
    case kTexFormatAlpha8: return MakeLuminanceBlitFormat(8, 0, 0xFF);
    case kTexFormatARGB4444: return MakeIntegerBlitFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    case kTexFormatRGB24:
    case kTexFormatExtra24: return MakeIntegerBlitFormat(24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    case kTexFormatRGBA32: return MakeIntegerBlitFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    case kTexFormatARGB32: return MakeIntegerBlitFormat(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF);
    // Carries no channel masks, so float texels can be copied unscaled to the same format but not
    // converted or scaled.
    case kTexFormatRGBAFloat: return MakeFloatBlitFormat(128);
    case kTexFormatRGB565: return MakeIntegerBlitFormat(16, 0xF800, 0x07E0, 0x001F, 0);
    default: return MakeFloatBlitFormat(0);
    }
}

BlitSurface MakeBlitSurface(const ImageReference& image)
{
    return BlitSurface(image.GetWidth(), image.GetHeight(), uint32_t(image.GetRowBytes()),
                       MakeBlitterFormat(image.GetFormat()), image.GetImageData());
}

void BlitImage(const ImageReference& destination, const ImageReference& source, int mode)
{
    if (!destination.IsValid() || !source.IsValid())
        return;
    BlitPixelSurface(MakeBlitSurface(destination), MakeBlitSurface(source), mode);
}

void FlipImageVertically(const ImageReference& image)
{
    if (!image.IsValid())
        return;
    const size_t rowBytes = size_t(image.GetRowBytes());
    uint8_t* swap = static_cast<uint8_t*>(std::malloc(rowBytes));
    if (swap == nullptr)
        return;
    // Swaps rows from both ends towards the middle. With height 5, rows 0 and 4 then 1 and 3
    // change places and row 2 stays.
    for (int y = 0; y < image.GetHeight() / 2; ++y)
    {
        uint8_t* low = image.GetRowPtr(y);
        uint8_t* high = image.GetRowPtr(image.GetHeight() - 1 - y);
        std::memcpy(swap, low, rowBytes);
        std::memcpy(low, high, rowBytes);
        std::memcpy(high, swap, rowBytes);
    }
    std::free(swap);
}

ImageReference ClipImage(const ImageReference& image, int x, int y, int width, int height)
{
    // The origin is clamped first because the size limits depend on it. In an image 10 wide, x = 8
    // and width = 5 give width 2. A negative x moves to 0 without shortening the width.
    x = std::clamp(x, 0, image.GetWidth());
    y = std::clamp(y, 0, image.GetHeight());
    width = std::max(std::min(width, image.GetWidth() - x), 0);
    height = std::max(std::min(height, image.GetHeight() - y), 0);
    // The result points into the same texels, so it must not outlive them. An origin on the far
    // edge gives a pointer past the last texel, but the size is then 0 and the constructor drops
    // it.
    uint8_t* corner = image.IsValid()
                          ? image.GetRowPtr(y) + size_t(x) * size_t(GetBytesFromTextureFormat(image.GetFormat()))
                          : nullptr;
    // Keeps the parent's stride, since the next row of the clipped area is still one full parent
    // row away.
    return ImageReference(width, height, image.GetRowBytes(), image.GetFormat(), corner);
}

void PadImageEdges(const ImageReference& image, int usedWidth, int usedHeight)
{
    if (!image.IsValid() || usedWidth <= 0 || usedHeight <= 0)
        return;
    usedWidth = std::min(usedWidth, image.GetWidth());
    usedHeight = std::min(usedHeight, image.GetHeight());
    const size_t bytes = size_t(GetBytesFromTextureFormat(image.GetFormat()));
    // Columns go first, so that the row repeated upwards below is already padded to its full
    // width. With width 8 and usedWidth 5, columns 5 to 7 copy column 4.
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + size_t(usedWidth - 1) * bytes;
        for (int x = usedWidth; x < image.GetWidth(); ++x)
            std::memcpy(row + size_t(x) * bytes, last, bytes);
    }
    // Counts texel bytes, not the stride, so any padding after a row is left alone.
    const size_t rowBytes = size_t(image.GetWidth()) * bytes;
    for (int y = usedHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), image.GetRowPtr(usedHeight - 1), rowBytes);
}

void BuildMipChain(uint8_t* texels, int width, int height, int bytesPerTexel, int format)
{
    const int levels = MipLevelCount(width, height, 1);
    uint8_t* level = texels;
    // Each pass reads the level written by the pass before, so the order matters. The buffer must
    // have room for the whole chain.
    for (int i = 0; i + 1 < levels; ++i)
    {
        // Halving stops at 1, so an 8x2 level is followed by 4x1, then 2x1 and 1x1.
        const int nextWidth = std::max(width / 2, 1);
        const int nextHeight = std::max(height / 2, 1);
        // Levels follow each other without gaps: at 4 bytes per texel, the level after an 8x2 one
        // starts 64 bytes later.
        uint8_t* next = level + size_t(width) * size_t(height) * size_t(bytesPerTexel);
        BlitImage(ImageReference(nextWidth, nextHeight, nextWidth * bytesPerTexel, format, next),
                  ImageReference(width, height, width * bytesPerTexel, format, level), kBlitFiltered);
        level = next;
        width = nextWidth;
        height = nextHeight;
    }
}

void WidenDXT1Blocks(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth)
{
    // Partial blocks count as whole ones: a width of 5 needs 2 blocks.
    const int blocksWide = (width + 3) / 4;
    const int blocksHigh = (height + 3) / 4;
    // The source is tightly packed, but output rows step by the destination width, so a wider
    // destination keeps its blocks on the right unchanged.
    const size_t destinationRow = size_t((destinationWidth + 3) / 4) * 16;
    for (int by = 0; by < blocksHigh; ++by)
    {
        uint8_t* out = destination + size_t(by) * destinationRow;
        for (int bx = 0; bx < blocksWide; ++bx, source += 8, out += 16)
        {
            // Sets both alpha endpoints to 255 and each 3-bit index to 7. With equal endpoints,
            // index 7 means 255, so the block is fully opaque.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, source, 8);
        }
    }
}

void CopyCompressedBlockRows(int format, const uint8_t* source, int width, int height, uint8_t* destination,
                             int destinationWidth, int destinationHeight, bool zeroRest)
{
    // Formats other than these two are taken to use 16 bytes per 4x4 block.
    const size_t blockBytes = (format == kTexFormatETC_RGB4 || format == kTexFormatDXT1) ? 8 : 16;
    const size_t sourceRow = size_t((width + 3) / 4) * blockBytes;
    const size_t destinationRow = size_t((destinationWidth + 3) / 4) * blockBytes;
    const int sourceRows = (height + 3) / 4;
    const int destinationRows = (destinationHeight + 3) / 4;
    // Limits the copy to the narrower of the two rows, so neither side is overrun.
    const size_t copied = std::min(sourceRow, destinationRow);
    // An 8x8 level of 8-byte blocks going into 16x16 has 2 source rows of 16 bytes and 4
    // destination rows of 32. Rows 0 and 1 get 16 copied bytes and, with zeroRest, 16 zeros; rows
    // 2 and 3 are then zeroed whole.
    for (int row = 0; row < destinationRows; ++row)
    {
        uint8_t* out = destination + size_t(row) * destinationRow;
        if (row < sourceRows)
        {
            std::memcpy(out, source + size_t(row) * sourceRow, copied);
            if (zeroRest)
                std::memset(out + copied, 0, destinationRow - copied);
        }
        else if (zeroRest)
            std::memset(out, 0, destinationRow);
    }
}
