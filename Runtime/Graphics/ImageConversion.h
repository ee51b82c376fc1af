#pragma once
// PNG and JPEG bytes decoded straight into a Texture2D, and images encoded
// to PNG, through the installed image codec (ImageCodec.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Image.h"

class Texture2D;

// Decodes a JPEG, else a PNG, into the texture (RGB24 or ARGB32 texels at the
// picture's size, the texture's mip-map flag kept), then rebuilds its mip
// chain and uploads it. Bytes that neither decoder takes (none at all
// included) leave an 8 x 8 RGB24 question-mark image and the answer is
// false, with one reason for both decoders in failure (when given). False
// too when compression was asked for and the device takes DXT: the texture
// is then left in its compressed format without texels, as no compressor
// exists. Prints nothing, nor do the decoders: a caller that reports the
// failure says it in one line of its own.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                          std::string* failure = nullptr);
bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                         std::vector<uint8_t>& temporary, std::string* failure = nullptr);
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                        std::vector<uint8_t>& temporary, std::string* failure = nullptr);

// RGB24 and RGB565 images become RGB PNGs, every other format an RGBA PNG;
// the top of the picture (the last row) is written first.
bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& bytes);
bool SaveImageToPNGFile(const ImageReference& image, const std::string& path);

// The 8 x 8 RGB24 error image (a red question mark on white), bottom row first.
const uint8_t* GetErrorImageTexels();
