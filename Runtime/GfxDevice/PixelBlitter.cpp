/*
 * Copies, converts, scales and clears rectangles of texels, treating each texel as an integer of 1
 * to 4 bytes split into channels by bit masks. BlitPixelSurface chooses between a raw row copy, a
 * converting copy, filtered scaling and nearest scaling. TexelConverter prepares its shifts and
 * masks from the two formats once per blit, and FilterFields does the same for blending within one
 * format. Row loops are templates on texel size, picked once per blit through function pointers.
 * Scaling positions are 16.16 fixed point: whole texels in the high part, the blend fraction in
 * the low 16 bits.
 */
#include "Runtime/GfxDevice/PixelBlitter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Grey level weights of each 8-bit channel value, truncated: L = r + g + b of the tables.
struct LuminanceWeights
{
    uint32_t red[256];
    uint32_t green[256];
    uint32_t blue[256];

    LuminanceWeights()
    {
        for (int i = 0; i < 256; ++i)
        {
            // Truncating each product keeps the sum within 8 bits: white gives 76 + 149 + 29 =
            // 254.
            red[i] = uint32_t(float(i) * 0.299f);
            green[i] = uint32_t(float(i) * 0.587f);
            blue[i] = uint32_t(float(i) * 0.114f);
        }
    }
};

const LuminanceWeights& GetLuminanceWeights()
{
    // Built on the first conversion or clear that needs grey, then shared.
    static const LuminanceWeights weights;
    return weights;
}

// Assembles the value byte by byte, lowest first, so masks mean the same on any host byte order
// and a texel needs no alignment. Sizes other than 1 to 3 read four bytes, so callers must check
// the size first.
inline uint32_t ReadTexel(const uint8_t* p, int bytes)
{
    switch (bytes)
    {
    case 1: return p[0];
    case 2: return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    case 3: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    default: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
}

// The mirror of ReadTexel. Value bits above the texel size are dropped, and bytes after the texel
// are not touched.
inline void WriteTexel(uint8_t* p, int bytes, uint32_t value)
{
    p[0] = uint8_t(value);
    if (bytes > 1)
        p[1] = uint8_t(value >> 8);
    if (bytes > 2)
        p[2] = uint8_t(value >> 16);
    if (bytes > 3)
        p[3] = uint8_t(value >> 24);
}

// One field moved from a source mask into a destination mask by its top bit.
// One of the two shifts is always 0, so the move has no branch.
struct ChannelMove
{
    // With zero masks Apply gives 0, so a default move stands for a channel that contributes
    // nothing.
    uint32_t sourceMask = 0;
    uint32_t destinationMask = 0;
    uint32_t left = 0;
    uint32_t right = 0;

    ChannelMove() = default;
    ChannelMove(uint32_t source, uint32_t destination)
    {
        // A channel absent on either side leaves the move empty, and HighestBit is not asked about
        // a zero mask.
        if (source == 0 || destination == 0)
            return;
        sourceMask = source;
        destinationMask = destination;
        // Aligning top bits keeps the most significant part of a channel. From 0xF800 to 0xFF the
        // shift is 7 - 15 = -8, so full 5-bit red becomes 0xF8; the new low bits stay zero.
        const int shift = HighestBit(destination) - HighestBit(source);
        left = shift > 0 ? uint32_t(shift) : 0;
        right = shift < 0 ? uint32_t(-shift) : 0;
    }

    // The first mask removes neighbouring channels before the shift, the second removes low bits
    // the destination has no room for. Moving 0xFF into 0x0F00 shifts left by 4 to 0x0FF0, and the
    // mask leaves 0x0F00.
    uint32_t Apply(uint32_t value) const { return (((value & sourceMask) << left) >> right) & destinationMask; }
};

// Converts one texel value of the source format into the destination format.
struct TexelConverter
{
    TexelConverter(const BlitPixelFormat& destination, const BlitPixelFormat& source)
    {
        // A grey source feeds its one field to red, green and blue alike, so the colour branch
        // below needs no special case.
        const uint32_t sourceRed = source.IsLuminance() ? source.LuminanceMask() : source.red;
        const uint32_t sourceGreen = source.IsLuminance() ? source.LuminanceMask() : source.green;
        const uint32_t sourceBlue = source.IsLuminance() ? source.LuminanceMask() : source.blue;
        toLuminance = destination.IsLuminance();
        luminanceToLuminance = toLuminance && source.IsLuminance();
        // Grey to grey moves the field directly; going through the weight tables would turn 255
        // into 254.
        if (luminanceToLuminance)
            luminance = ChannelMove(source.LuminanceMask(), destination.LuminanceMask());
        else if (toLuminance)
        {
            // Channels are first brought to 8 bits, because Convert uses them as indices into the
            // 256-entry weight tables. A separate move then places the grey sum in the destination
            // field.
            red = ChannelMove(sourceRed, 0xFF);
            green = ChannelMove(sourceGreen, 0xFF);
            blue = ChannelMove(sourceBlue, 0xFF);
            luminance = ChannelMove(0xFF, destination.LuminanceMask());
        }
        else
        {
            red = ChannelMove(sourceRed, destination.red);
            green = ChannelMove(sourceGreen, destination.green);
            blue = ChannelMove(sourceBlue, destination.blue);
        }
        alpha = ChannelMove(source.alpha, destination.alpha);
        // A source without alpha becomes opaque: from RGB565 to RGBA32 this is 0xFF000000, ORed
        // into each texel.
        alphaFill = source.alpha == 0 ? destination.alpha : 0;
    }

    uint32_t Convert(uint32_t value) const
    {
        // The fields of a format are expected not to overlap, so the converted parts can be joined
        // with OR.
        uint32_t result = alpha.Apply(value) | alphaFill;
        if (luminanceToLuminance)
            return result | luminance.Apply(value);
        if (toLuminance)
        {
            const LuminanceWeights& w = GetLuminanceWeights();
            const uint32_t grey = w.red[red.Apply(value)] + w.green[green.Apply(value)] + w.blue[blue.Apply(value)];
            return result | luminance.Apply(grey);
        }
        return result | red.Apply(value) | green.Apply(value) | blue.Apply(value);
    }

    bool toLuminance = false;
    bool luminanceToLuminance = false;
    ChannelMove red, green, blue, alpha, luminance;
    uint32_t alphaFill = 0;
};

// The fields of a format that filtering blends one by one.
struct FilterFields
{
    // For a grey format red and green are left out, because the grey mask is stored in the blue
    // slot.
    explicit FilterFields(const BlitPixelFormat& format)
    {
        const uint32_t masks[4] = {format.IsLuminance() ? 0u : format.red, format.IsLuminance() ? 0u : format.green,
                                   format.blue, format.alpha};
        for (uint32_t mask : masks)
        {
            // Skipping empty masks also protects the next lines, since __builtin_ctz is undefined
            // for 0.
            if (mask == 0)
                continue;
            mask_[count] = mask;
            low_[count] = __builtin_ctz(mask);
            allMasks |= mask;
            // Stays true only while each field, moved down to bit 0, fits in 16 bits; this decides
            // whether 32-bit arithmetic is enough.
            narrow = narrow && (mask >> low_[count]) <= 0xFFFF;
            ++count;
        }
    }

    // Weights sum to 65536, so fields up to 16 bits wide blend in 32 bits.
    template <class Wide>
    uint32_t Blend(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fx, uint32_t fy) const
    {
        // Bits outside the fields cannot be blended sensibly, so they come from the first texel.
        uint32_t result = t00 & ~allMasks;
        for (int i = 0; i < count; ++i)
        {
            const Wide a = (t00 & mask_[i]) >> low_[i];
            const Wide b = (t01 & mask_[i]) >> low_[i];
            const Wide c = (t10 & mask_[i]) >> low_[i];
            const Wide d = (t11 & mask_[i]) >> low_[i];
            // The largest 16-bit case is 65535 * 65536 = 0xFFFF0000, which still fits in 32 bits.
            // With a = 100, b = 200 and fx = 32768, the result is 150.
            const Wide top = (a * (65536 - fx) + b * fx) >> 16;
            const Wide bottom = (c * (65536 - fx) + d * fx) >> 16;
            // The two row results are blended by the vertical fraction. The shifts truncate, so a
            // result may fall slightly below the exact mean but cannot exceed the largest input.
            const Wide value = (top * (65536 - fy) + bottom * fy) >> 16;
            result |= (uint32_t(value) << low_[i]) & mask_[i];
        }
        return result;
    }

    uint32_t mask_[4] = {};
    int low_[4] = {};
    int count = 0;
    uint32_t allMasks = 0;
    bool narrow = true;
};

// One filtered destination row from two source rows, specialised by texel
// size and blend width; the fields are copied so byte stores cannot alias them.
template <int Bytes, class Wide>
void FilterRow(const FilterFields& sharedFields, const uint8_t* row, const uint8_t* nextRow, uint8_t* out, int width,
               int sourceWidth, int64_t position, int64_t step, uint32_t fractionY)
{
    const FilterFields fields = sharedFields;
    for (int x = 0; x < width; ++x, position += step, out += Bytes)
    {
        // The clamp keeps both reads inside the row. At the last texel nextX equals sourceX, so
        // the edge texel blends with itself.
        const int sourceX = std::clamp(int(position >> 16), 0, sourceWidth - 1);
        const int nextX = std::min(sourceX + 1, sourceWidth - 1);
        const uint32_t fractionX = uint32_t(position) & 0xFFFF;
        WriteTexel(out, Bytes,
                   fields.Blend<Wide>(ReadTexel(row + size_t(sourceX) * Bytes, Bytes),
                                      ReadTexel(row + size_t(nextX) * Bytes, Bytes),
                                      ReadTexel(nextRow + size_t(sourceX) * Bytes, Bytes),
                                      ReadTexel(nextRow + size_t(nextX) * Bytes, Bytes), fractionX, fractionY));
    }
}

// Must match the parameter list of FilterRow, whose instances are returned through this type.
typedef void (*FilterRowFunction)(const FilterFields&, const uint8_t*, const uint8_t*, uint8_t*, int, int, int64_t,
                                  int64_t, uint32_t);

template <class Wide>
FilterRowFunction SelectFilterRowOfWidth(int bytes)
{
    switch (bytes)
    {
    case 1: return &FilterRow<1, Wide>;
    case 2: return &FilterRow<2, Wide>;
    case 3: return &FilterRow<3, Wide>;
    default: return &FilterRow<4, Wide>;
    }
}

// Fields wider than 16 bits need the 64-bit variant, because their weighted sums would overflow 32
// bits.
FilterRowFunction SelectFilterRow(int bytes, bool narrow)
{
    return narrow ? SelectFilterRowOfWidth<uint32_t>(bytes) : SelectFilterRowOfWidth<uint64_t>(bytes);
}

// A converted row, specialised by the texel sizes so the inner loop has no branches on them.
typedef void (*ConvertRowFunction)(const TexelConverter& converter, const uint8_t* in, uint8_t* out, int count);

template <int SourceBytes, int DestinationBytes>
void ConvertRow(const TexelConverter& converter, const uint8_t* in, uint8_t* out, int count)
{
    // A local copy: byte stores could alias the caller's converter, which
    // would reload every mask for every texel.
    const TexelConverter local = converter;
    for (int x = 0; x < count; ++x, in += SourceBytes, out += DestinationBytes)
        WriteTexel(out, DestinationBytes, local.Convert(ReadTexel(in, SourceBytes)));
}

template <int SourceBytes>
ConvertRowFunction SelectConvertRowTo(int destinationBytes)
{
    switch (destinationBytes)
    {
    case 1: return &ConvertRow<SourceBytes, 1>;
    case 2: return &ConvertRow<SourceBytes, 2>;
    case 3: return &ConvertRow<SourceBytes, 3>;
    default: return &ConvertRow<SourceBytes, 4>;
    }
}

// Turns two run-time sizes into one of 16 ConvertRow instances in two steps: the source size here,
// the destination size in SelectConvertRowTo.
ConvertRowFunction SelectConvertRow(int sourceBytes, int destinationBytes)
{
    switch (sourceBytes)
    {
    case 1: return SelectConvertRowTo<1>(destinationBytes);
    case 2: return SelectConvertRowTo<2>(destinationBytes);
    case 3: return SelectConvertRowTo<3>(destinationBytes);
    default: return SelectConvertRowTo<4>(destinationBytes);
    }
}

// Must be checked before the row functions are selected or texels are read, as those treat any
// unlisted size as 4 bytes.
inline bool IsRowTexelSize(int bytes)
{
    return bytes >= 1 && bytes <= 4;
}
} // namespace

bool BlitPixelFormat::operator==(const BlitPixelFormat& other) const
{
    // The bit count is part of flags, so equal masks at different texel sizes still compare as
    // different. The trailing pair of values is not compared.
    return flags == other.flags && red == other.red && green == other.green && blue == other.blue &&
           alpha == other.alpha;
}

BlitPixelFormat MakeIntegerBlitFormat(int bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return BlitPixelFormat{uint32_t(bitsPerPixel) | kBlitIntegerFormat, red, green, blue, alpha, {0, 0}};
}

BlitPixelFormat MakeLuminanceBlitFormat(int bitsPerPixel, uint32_t luminance, uint32_t alpha)
{
    // The grey mask goes in the blue slot with red and green empty, an arrangement FilterFields
    // relies on.
    return BlitPixelFormat{uint32_t(bitsPerPixel) | kBlitIntegerFormat | kBlitLuminanceFormat, 0, 0, luminance,
                           alpha, {0, 0}};
}

BlitPixelFormat MakeFloatBlitFormat(int bitsPerPixel)
{
    // Leaves out kBlitIntegerFormat, which sends clears and converting or scaling blits to their
    // error message.
    return BlitPixelFormat{uint32_t(bitsPerPixel), 0, 0, 0, 0, {0, 0}};
}

uint32_t PlaceBlitChannel(uint32_t value, uint32_t sourceMask, uint32_t destinationMask)
{
    // For single values; a blit keeps its ChannelMove objects instead, so the shifts are not
    // worked out again for each texel.
    return ChannelMove(sourceMask, destinationMask).Apply(value);
}

// Gives the start and step, in 16.16 fixed point, with which a blit walks the source along one
// axis. The intermediate products use 64 bits, because a size of 32768 times 65536 no longer fits
// in 32.
BlitScaleSteps ComputeBlitScaleSteps(int sourceSize, int destinationSize, bool filtered)
{
    const int64_t n = sourceSize;
    const int64_t m = destinationSize;
    // An empty destination would otherwise divide by zero.
    if (m <= 0)
        return {0, 0};
    if (!filtered || m < n)
    {
        const int64_t step = (n * 65536) / m;
        // Nearest sampling starts half a step in, at the middle of the source span: 4 to 2 gives
        // step 2.0 and start 1.0, reading texels 1 and 3. Filtering subtracts another half texel,
        // because blend weights count from texel centres: the start becomes 0.5, and each output
        // averages texels 0 and 1, then 2 and 3.
        return {int32_t(filtered ? step / 2 - 32768 : step / 2), int32_t(step)};
    }
    // Filtered enlarging, or keeping the size, maps first texel to first and last to last. From 2
    // to 3 the step is 65536 / 2 = 0.5, giving positions 0, 0.5 and 1. A destination of 1 divides
    // by 1 instead of 0.
    const int64_t step = (n * 65536 - 65536) / (m > 1 ? m - 1 : 1);
    return {0, int32_t(step)};
}

// The colour is laid out as 0xAARRGGBB whatever the surface format. Bit 1 of channels selects
// colour or grey, bit 2 selects alpha.
void ClearPixelSurface(const BlitSurface& surface, uint32_t colour, int channels)
{
    const BlitPixelFormat& format = surface.format;
    if (!format.IsInteger())
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    const int bytes = format.BytesPerPixel();
    if (surface.image == nullptr || surface.width <= 0 || surface.height <= 0 || !IsRowTexelSize(bytes))
        return;

    // writeMask says which bits may change and pixel holds their new values. Both are worked out
    // once, before the loops.
    uint32_t writeMask = 0;
    uint32_t pixel = 0;
    const uint32_t alpha = PlaceBlitChannel(colour, 0xFF000000u, format.alpha);
    if (format.IsLuminance())
    {
        if (channels & 1)
            writeMask |= format.LuminanceMask();
        const LuminanceWeights& w = GetLuminanceWeights();
        const uint32_t grey = w.red[(colour >> 16) & 0xFF] + w.green[(colour >> 8) & 0xFF] + w.blue[colour & 0xFF];
        // The weighted grey is an 8-bit value, so it is moved from mask 0xFF into the format's own
        // grey field.
        pixel = PlaceBlitChannel(grey, 0xFF, format.LuminanceMask()) | alpha;
    }
    else
    {
        if (channels & 1)
            writeMask |= format.red | format.green | format.blue;
        pixel = PlaceBlitChannel(colour, 0x00FF0000u, format.red) | PlaceBlitChannel(colour, 0x0000FF00u, format.green) |
                PlaceBlitChannel(colour, 0x000000FFu, format.blue) | alpha;
    }
    if (channels & 2)
        writeMask |= format.alpha;

    for (int y = 0; y < surface.height; ++y)
    {
        uint8_t* row = surface.image + size_t(y) * surface.pitch;
        for (int x = 0; x < surface.width; ++x, row += bytes)
        {
            const uint32_t old = ReadTexel(row, bytes);
            // Keeps the bits that were not selected: with channels = 2 on RGBA32, only the top
            // byte changes.
            WriteTexel(row, bytes, (pixel & writeMask) | (old & ~writeMask));
        }
    }
}

void BlitPixelSurface(const BlitSurface& destination, const BlitSurface& source, int mode)
{
    if (destination.width <= 0 || destination.height <= 0 || destination.image == nullptr || source.width <= 0 ||
        source.height <= 0 || source.image == nullptr)
        return;

    const bool sizesDiffer = destination.width != source.width || destination.height != source.height;
    const bool convert = destination.format != source.format;
    // Mode 0, or equal sizes in any mode, means no scaling; only the common area is then written.
    const bool scale = (mode == kBlitNearest || mode == kBlitFiltered) && sizesDiffer;
    // Filtering blends within a single set of masks, so it needs equal formats. A filtered request
    // between different formats falls back to nearest scaling with conversion.
    const bool filter = mode == kBlitFiltered && sizesDiffer && !convert;

    const int rows = std::min(destination.height, source.height);
    const int columns = std::min(destination.width, source.width);
    // Comes before the integer check, so float surfaces of equal format can still be copied. Bytes
    // between the end of the copied columns and the pitch are left as they are.
    if (!convert && !scale)
    {
        const size_t rowBytes = size_t(columns) * size_t(source.format.BytesPerPixel());
        // memmove allows source and destination to overlap within a row.
        for (int y = 0; y < rows; ++y)
            std::memmove(destination.image + size_t(y) * destination.pitch, source.image + size_t(y) * source.pitch,
                         rowBytes);
        return;
    }

    if (!destination.format.IsInteger() || !source.format.IsInteger())
    {
        ErrorString("Float blitting is not supported in the standalone player");
        return;
    }
    const int sourceBytes = source.format.BytesPerPixel();
    const int destinationBytes = destination.format.BytesPerPixel();
    // The selectors and ReadTexel below rely on both sizes being 1 to 4.
    if (!IsRowTexelSize(sourceBytes) || !IsRowTexelSize(destinationBytes))
        return;

    const TexelConverter converter(destination.format, source.format);
    if (!scale)
    {
        const ConvertRowFunction convertRow = SelectConvertRow(sourceBytes, destinationBytes);
        for (int y = 0; y < rows; ++y)
            convertRow(converter, source.image + size_t(y) * source.pitch, destination.image + size_t(y) * destination.pitch,
                       columns);
        return;
    }

    const BlitScaleSteps horizontal = ComputeBlitScaleSteps(source.width, destination.width, filter);
    const BlitScaleSteps vertical = ComputeBlitScaleSteps(source.height, destination.height, filter);
    // The source format describes both sides here, since the filter path is taken only when they
    // are equal.
    const FilterFields fields(source.format);
    const FilterRowFunction filterRow = SelectFilterRow(sourceBytes, fields.narrow);
    int64_t positionY = vertical.start;
    for (int y = 0; y < destination.height; ++y, positionY += vertical.step)
    {
        const int sourceY = std::clamp(int(positionY >> 16), 0, source.height - 1);
        // At the last row both pointers name the same row, so the vertical blend reads nothing
        // beyond the image.
        const int nextY = std::min(sourceY + 1, source.height - 1);
        const uint32_t fractionY = uint32_t(positionY) & 0xFFFF;
        const uint8_t* row = source.image + size_t(sourceY) * source.pitch;
        const uint8_t* nextRow = source.image + size_t(nextY) * source.pitch;
        uint8_t* out = destination.image + size_t(y) * destination.pitch;
        if (filter)
        {
            filterRow(fields, row, nextRow, out, destination.width, source.width, horizontal.start, horizontal.step,
                      fractionY);
            continue;
        }
        // Each row starts again from the same horizontal position; only the vertical position
        // carries over.
        int64_t positionX = horizontal.start;
        for (int x = 0; x < destination.width; ++x, positionX += horizontal.step, out += destinationBytes)
        {
            const int sourceX = std::clamp(int(positionX >> 16), 0, source.width - 1);
            const uint32_t texel = ReadTexel(row + size_t(sourceX) * sourceBytes, sourceBytes);
            // With equal formats the texel passes through unchanged, including bits that no mask
            // covers.
            WriteTexel(out, destinationBytes, convert ? converter.Convert(texel) : texel);
        }
    }
}
