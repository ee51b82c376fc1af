/*
 * Unpacks ETC1 blocks of 8 bytes into 4 x 4 RGBA32 texels. The level decoder checks format and
 * destination, walks the blocks row by row, builds two big-endian words from each and hands them
 * to the block decoder. That one derives two base colours, one per half of the block, and adds to
 * each texel a signed brightness step chosen by its 2-bit index.
 */
#include "Runtime/GfxDevice/CompressedTextureDecoding.h"

#include <algorithm>

#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Intensity modifiers of the eight table codewords: small and large steps.
const int kETC1Modifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

inline int Expand4(uint32_t c)
{
    // Multiplying by 17 repeats the four bits in both halves of the byte: 0xA gives 170, which is
    // 0xAA.
    return int(c * 17);
}

// A 5-bit component to 8 bits. Differential colours that leave 0..31 are
// expanded from the out-of-range value and cut to a byte, as decoders do in
// hardware and as Mesa does.
inline int Expand5(int c)
{
    // The double complement rounds a negative shift downwards without relying on how the compiler
    // shifts negative numbers. 31 gives 248 | 7 = 255, 33 gives 264, cut to 8, and -1 gives -1,
    // cut to 255.
    const int shifted = c < 0 ? ~(~c >> 2) : c >> 2;
    return uint8_t(c * 8 | shifted);
}

inline int SignExtend3(uint32_t delta)
{
    // Three-bit two's complement: 3 stays 3, 5 becomes -3.
    return (delta & 4) ? int(delta) - 8 : int(delta);
}

inline uint8_t ClampByte(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}
} // namespace

void DecodeETC1Block(uint32_t high, uint32_t low, uint8_t* destination, int destinationWidth, int x0, int y0)
{
    int base[2][3];
    // Differential mode: the second colour is the first 5-bit one plus a signed 3-bit delta per
    // component. Otherwise both colours are stored independently with 4 bits per component.
    if (high & 2)
    {
        const int red = int((high >> 27) & 0x1F);
        const int green = int((high >> 19) & 0x1F);
        const int blue = int((high >> 11) & 0x1F);
        base[0][0] = Expand5(red);
        base[0][1] = Expand5(green);
        base[0][2] = Expand5(blue);
        base[1][0] = Expand5(red + SignExtend3((high >> 24) & 7));
        base[1][1] = Expand5(green + SignExtend3((high >> 16) & 7));
        base[1][2] = Expand5(blue + SignExtend3((high >> 8) & 7));
    }
    else
    {
        base[0][0] = Expand4((high >> 28) & 0xF);
        base[1][0] = Expand4((high >> 24) & 0xF);
        base[0][1] = Expand4((high >> 20) & 0xF);
        base[1][1] = Expand4((high >> 16) & 0xF);
        base[0][2] = Expand4((high >> 12) & 0xF);
        base[1][2] = Expand4((high >> 8) & 0xF);
    }
    const uint32_t codewords[2] = {(high >> 5) & 7, (high >> 2) & 7};
    const bool flip = (high & 1) != 0;

    for (int y = 0; y < 4; ++y)
    {
        uint8_t* out = destination + (size_t(y0 + y) * size_t(destinationWidth) + size_t(x0)) * 4;
        for (int x = 0; x < 4; ++x, out += 4)
        {
            // With flip set the halves lie one above the other, otherwise side by side.
            const int subBlock = flip ? (y >= 2) : (x >= 2);
            // Index bits run down the columns: the texel at x = 2, y = 1 has number 9, so its
            // index takes bit 25 of the low word as high bit and bit 9 as low bit.
            const int bit = x * 4 + y;
            const uint32_t index = (((low >> (16 + bit)) & 1) << 1) | ((low >> bit) & 1);
            const int step = kETC1Modifiers[codewords[subBlock]][index & 1];
            // The low index bit picks the small or large step and the high bit negates it:
            // codeword 0 with index 3 gives -8.
            const int modifier = (index & 2) ? -step : step;
            out[0] = ClampByte(base[subBlock][0] + modifier);
            out[1] = ClampByte(base[subBlock][1] + modifier);
            out[2] = ClampByte(base[subBlock][2] + modifier);
            out[3] = 255;
        }
    }
}

bool DecompressTextureBlocks(int format, int width, int height, const uint8_t* source, size_t sourceBytes,
                             int destinationWidth, int destinationHeight, uint8_t* destination)
{
    if (format != kTexFormatETC_RGB4)
        return false;
    // Tested before the empty-level case, so a null destination fails even when there is nothing
    // to decode.
    if (destination == nullptr || destinationWidth < RoundUpToBlock(width) ||
        destinationHeight < RoundUpToBlock(height))
        return false;
    if (width <= 0 || height <= 0 || source == nullptr)
        return true;
    const int blocksWide = (width + 3) / 4;
    const int blocksHigh = (height + 3) / 4;
    // The division drops an incomplete last block: 20 bytes hold 2 blocks.
    const size_t blocksHeld = sourceBytes / 8;
    size_t block = 0;
    for (int by = 0; by < blocksHigh; ++by)
    {
        for (int bx = 0; bx < blocksWide; ++bx, ++block)
        {
            if (block >= blocksHeld)
                return true;
            const uint8_t* b = source + block * 8;
            const uint32_t high = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
            const uint32_t low = (uint32_t(b[4]) << 24) | (uint32_t(b[5]) << 16) | (uint32_t(b[6]) << 8) | b[7];
            DecodeETC1Block(high, low, destination, destinationWidth, bx * 4, by * 4);
        }
    }
    return true;
}
