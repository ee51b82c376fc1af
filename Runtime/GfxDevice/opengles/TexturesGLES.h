#pragma once
// How each texture format goes up to OpenGL ES: its GL formats, the format
// it is converted (or decompressed) to when the device cannot take it, and
// the rotation ARGB4444 texels need for GL's RGBA 4444 order.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLESTypes.h"

struct GLESTextureFormat
{
    GLenum internalFormat;  // 0 when GL has none for the format
    GLenum format;
    GLenum type;
    int fallback;           // the format converted to; RGBA32 when none is given
};
const GLESTextureFormat& GetGLESTextureFormat(int format);

// The format a texture of this format is uploaded in. Unsupported compressed
// formats are decompressed (decompress true, with a console warning); other
// unsupported formats are converted to their fallback.
int GetUploadFormat(int format, bool& isCompressed, bool& decompress);

// Each 16-bit texel rotated left by 4 bits: alpha from the top nibble to the bottom.
void RotateARGB4444ToRGBA4444(const uint8_t* source, uint8_t* destination, size_t texelCount);
