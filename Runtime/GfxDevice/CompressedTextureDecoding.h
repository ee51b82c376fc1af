#pragma once
// Software decoding of block-compressed levels into RGBA32 texels (red,
// green, blue, alpha bytes). Only ETC1 has a decoder; the other compressed
// formats are reported as not handled.

#include <cstddef>
#include <cstdint>

// Decodes a width x height level of `format` from sourceBytes bytes of blocks
// (rows of (width + 3) / 4 blocks) into destination, destinationWidth texels
// per row. Only the whole blocks the bytes hold are decoded; texels of the
// blocks they lack are left as they are. The destination must cover whole
// blocks: at least width and height rounded up to multiples of 4. False,
// with nothing written, for formats other than ETC1 and for a destination
// that does not cover the whole blocks.
bool DecompressTextureBlocks(int format, int width, int height, const uint8_t* source, size_t sourceBytes,
                             int destinationWidth, int destinationHeight, uint8_t* destination);

// One ETC1 block (its two big-endian words) into the 4 x 4 texels at (x0, y0).
void DecodeETC1Block(uint32_t high, uint32_t low, uint8_t* destination, int destinationWidth, int x0, int y0);

// Width or height rounded up to whole 4-texel blocks.
inline int RoundUpToBlock(int side)
{
    return (side + 3) & ~3;
}
