#pragma once
// Texels of one image level read and written as colours: the texture wrap
// rule for coordinates, bilinear sampling, and clears to one colour. Bytes
// cross as ColorRGBA32, floats as ColorRGBAf written back clamped to 0..1 as
// truncate(0.5 + value x 255).

#include <cstdint>

#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Math/Color.h"

// Wrap mode 0 repeats (-1 is size - 1), any other clamps to the edge.
int WrapTexelCoordinate(int coordinate, int size, int wrapMode);

// One texel; coordinates outside the image are wrapped. Formats without a
// reader log an error and give opaque white.
ColorRGBA32 ReadImagePixel(const uint8_t* texels, int width, int height, int format, int wrapMode, int x, int y);
// blockWidth x blockHeight texels from (x, y), bottom row first; false (logged) when out of bounds.
bool ReadImagePixels(const uint8_t* texels, int width, int height, int format, int x, int y, int blockWidth,
                     int blockHeight, ColorRGBAf* out);
// u, v from 0 to 1 across the image; the sample point is the texel corner.
ColorRGBAf ReadImagePixelBilinear(const uint8_t* texels, int width, int height, int format, int wrapMode, float u,
                                  float v);

void WriteImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& colour);
bool WriteImagePixels(uint8_t* texels, int width, int height, int format, int x, int y, int blockWidth,
                      int blockHeight, int arrayLength, const ColorRGBAf* colours);

// Channels bit 0 writes the colour channels, bit 1 alpha.
void ClearImage(const ImageReference& image, const ColorRGBA32& colour, int channels);
