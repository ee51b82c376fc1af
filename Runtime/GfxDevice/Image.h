#pragma once
// Image records passed between textures, codecs and uploads, and the
// whole-image operations over them: converted and scaled copies through the
// pixel blitter, reformatting, flips, clipping, edge padding, mip chains and
// copies of compressed block rows. Row 0 is the bottom row of the picture.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/PixelBlitter.h"
#include "Runtime/GfxDevice/TextureFormat.h"

// A view of texels it does not own. The texels are kept only for a positive
// size and an uncompressed format (1 to 8); otherwise the view is empty and
// every operation on it does nothing.
class ImageReference
{
public:
    ImageReference() : m_Format(0), m_Width(0), m_Height(0), m_RowBytes(0), m_Image(nullptr) {}
    ImageReference(int width, int height, int rowBytes, int format, void* image);

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + size_t(y) * size_t(m_RowBytes); }
    bool IsValid() const { return m_Image != nullptr; }

protected:
    int m_Format;
    int m_Width;
    int m_Height;
    int m_RowBytes;
    uint8_t* m_Image;
};

// An image owning its texels: width x height texels and one spare texel,
// zero-filled; no buffer for an invalid size or format.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Takes the new size and format when any differs, keeping the old
    // contents blitted into it with `mode`.
    void ReformatImage(int width, int height, int format, int mode);
};

// Whether an image record may hold texels of this format.
inline bool IsImageRecordFormat(int format)
{
    return format >= kTexFormatAlpha8 && format <= kTexFormatExtra24;
}

// The blitter's description of a texture format (an empty format for those it cannot convert).
BlitPixelFormat MakeBlitterFormat(int format);
BlitSurface MakeBlitSurface(const ImageReference& image);

// Mode 0: converted copy of the common area; 1: nearest scaling to the
// destination size; 2: filtered scaling when the formats are equal, else nearest.
void BlitImage(const ImageReference& destination, const ImageReference& source, int mode);
void FlipImageVertically(const ImageReference& image);
ImageReference ClipImage(const ImageReference& image, int x, int y, int width, int height);
// Repeats column usedWidth - 1 to the right edge and row usedHeight - 1 to the top.
void PadImageEdges(const ImageReference& image, int usedWidth, int usedHeight);
// Fills levels 1 .. of a packed chain whose level 0 is at texels, each a filtered half of the one before.
void BuildMipChain(uint8_t* texels, int width, int height, int bytesPerTexel, int format);

// DXT1 blocks become DXT5 blocks with an opaque alpha block in front.
void WidenDXT1Blocks(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth);
// Copies the block rows of a width x height compressed level into the first
// blocks of a larger one; with zeroRest the rest of the destination is zero.
void CopyCompressedBlockRows(int format, const uint8_t* source, int width, int height, uint8_t* destination,
                             int destinationWidth, int destinationHeight, bool zeroRest);
