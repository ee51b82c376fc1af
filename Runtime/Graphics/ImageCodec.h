#pragma once
// What the image code asks of the PNG and JPEG libraries, behind an interface
// of ours: the platform layer implements it over libpng and libjpeg and the
// shell (or a test, benchmark or fuzz main) installs it. Without an installed
// codec every decode and encode fails.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Image.h"

// Receives a decoded picture: told its size once the file's header is read,
// it answers with the image the decoder fills, or an empty image to refuse.
// The decoder stores the top row of the picture in the last row.
class DecodedImageSink
{
public:
    virtual ~DecodedImageSink() {}
    virtual ImageReference PrepareDestination(int width, int height) = 0;
};

class ImageCodec
{
public:
    virtual ~ImageCodec() {}

    // A JPEG with 1 (grey) or 3 colour components into an RGB24 destination,
    // or RGBA32 (alpha 255) when compressing. A file cut short decodes what it
    // holds. False when the data is no JPEG the decoder can read, with the
    // reason in failure (when given). The decoders print nothing: the caller
    // decides whether a failure is worth a line.
    virtual bool DecodeJPEG(const uint8_t* bytes, size_t length, bool compress, DecodedImageSink& sink,
                            std::string* failure) = 0;
    // Any PNG into an ARGB32 destination (alpha 255 where the file has none),
    // or RGBA32 when compressing. False when the data is no readable PNG,
    // with the reason as above.
    virtual bool DecodePNG(const uint8_t* bytes, size_t length, bool compress, DecodedImageSink& sink,
                           std::string* failure) = 0;
    // An RGB24 image as an RGB PNG, an RGBA32 one as an RGBA PNG, the last row
    // first. Other formats are refused.
    virtual bool EncodePNG(const ImageReference& image, std::vector<uint8_t>& bytes) = 0;
};

// Null removes the codec.
void SetImageCodec(ImageCodec* codec);
ImageCodec* GetImageCodec();
