#pragma once
// Draws a short text into texels with the FreeType layer: lines split at
// "\n", each laid out with the face's whole-pixel advances and pair kerning,
// aligned left, centred or right, the block centred vertically, in one
// colour over a background colour.

#include <string>
#include <vector>

#include "tools/GameData/Assets/DescriptionValues.h"

struct LabelStyle
{
    std::string fontPath;
    int pixelSize = 16;
    RGBA8 colour = {255, 255, 255, 255};
    RGBA8 background = {0, 0, 0, 0};
    enum Align
    {
        kLeft,
        kCenter,
        kRight
    } align = kCenter;
};

// Texels top row first; false with the reason when the font cannot be read
// or the text does not fit width x height.
bool RasterizeLabel(const std::string& text, const LabelStyle& style, int width, int height,
                    std::vector<RGBA8>& texels, std::string& error);
