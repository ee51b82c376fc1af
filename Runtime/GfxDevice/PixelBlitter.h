#pragma once
// Clears and copies of pixel surfaces: format conversion between integer
// pixel formats described by bit masks, and nearest or filtered rescaling in
// 16.16 fixed point. Channels are converted by aligning the highest bit of
// the source field with the highest bit of the destination field and masking
// (a narrower field keeps its top bits, a wider one gets zeros below); no
// rounding and no bit replication, so values stay exactly what stored
// images were made with.

#include <cstdint>

// Word 0 of a pixel format.
enum BlitPixelFormatFlags
{
    kBlitBitsPerPixelMask = 0xFFFF,
    kBlitLuminanceFormat = 1u << 27,
    kBlitIntegerFormat = 1u << 31,
};

// Seven words: flags (bits per pixel, integer, luminance), the red, green and
// blue masks (for a luminance format the blue word holds the luminance mask),
// the alpha mask and two words that only take part in copies.
struct BlitPixelFormat
{
    uint32_t flags;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t alpha;
    uint32_t extra[2];

    int BitsPerPixel() const { return int(flags & kBlitBitsPerPixelMask); }
    int BytesPerPixel() const { return BitsPerPixel() / 8; }
    bool IsInteger() const { return (flags & kBlitIntegerFormat) != 0; }
    bool IsLuminance() const { return (flags & kBlitLuminanceFormat) != 0; }
    uint32_t LuminanceMask() const { return blue; }
    // Formats are equal when the flags and the four masks are.
    bool operator==(const BlitPixelFormat& other) const;
    bool operator!=(const BlitPixelFormat& other) const { return !(*this == other); }
};

BlitPixelFormat MakeIntegerBlitFormat(int bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
// A luminance-plus-alpha format; an empty luminance mask makes a pure alpha format.
BlitPixelFormat MakeLuminanceBlitFormat(int bitsPerPixel, uint32_t luminance, uint32_t alpha);
// A floating-point format of the given size: every conversion refuses it.
BlitPixelFormat MakeFloatBlitFormat(int bitsPerPixel);

struct BlitSurface
{
    BlitSurface(int width, int height, uint32_t pitch, const BlitPixelFormat& format, void* image)
        : width(width), height(height), pitch(pitch), format(format), image(static_cast<uint8_t*>(image))
    {
    }

    int width;
    int height;
    uint32_t pitch;  // bytes from one row to the next
    BlitPixelFormat format;
    uint8_t* image;  // first byte of row 0; null for none
};

enum BlitMode
{
    kBlitCopy = 0,      // copy or convert the common area, no scaling
    kBlitNearest = 1,   // scale to the destination size, nearest texel
    kBlitFiltered = 2,  // scale with filtering; nearest when a conversion is needed too
};

// Colour is 0xAARRGGBB; channels bit 0 writes the colour fields, bit 1 the alpha field.
void ClearPixelSurface(const BlitSurface& surface, uint32_t colour, int channels);
void BlitPixelSurface(const BlitSurface& destination, const BlitSurface& source, int mode);

// The 16.16 start and step of one axis scaled from sourceSize to destinationSize.
struct BlitScaleSteps
{
    int32_t start;
    int32_t step;
};
BlitScaleSteps ComputeBlitScaleSteps(int sourceSize, int destinationSize, bool filtered);

// A channel taken from sourceMask placed into destinationMask by its highest bit.
uint32_t PlaceBlitChannel(uint32_t value, uint32_t sourceMask, uint32_t destinationMask);
