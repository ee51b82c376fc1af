#pragma once
// The vertex of the generated geometry of flares, halos, lines and trails as
// the dynamic vertex buffer holds it for the channels position, colour and
// first texture coordinate (in that order, 24 bytes).

#include <cstdint>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct EffectVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(EffectVertex) == 24, "position 12, colour 4, texture coordinate 8");

const uint32_t kEffectVertexChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
