#pragma once
// One texture stage of a pass, as the description gives it and as the
// device applies it: the texture property it shows, an optional matrix
// property, its colour and alpha combine codes and its constant colour.

#include <cstdint>

#include "External/zelvik/Library/ShaderValues.h"

namespace Zelvik
{
struct TextureStage
{
    int textureID = -1;
    int matrixID = -1;
    uint32_t colorCombine = 0x01010000; // the texture alone
    uint32_t alphaCombine = 0x01050004; // the texture's alpha alone
    VectorValue constantColor;
    bool hasConstantColor = false;
};
} // namespace Zelvik
