#pragma once
// The image codec over libpng and libjpeg (the only code besides PNGFile.cpp
// that sees their headers).

#include "Runtime/Graphics/ImageCodec.h"

class LibraryImageCodec : public ImageCodec
{
public:
    bool DecodeJPEG(const uint8_t* bytes, size_t length, bool compress, DecodedImageSink& sink,
                    std::string* failure) override;
    bool DecodePNG(const uint8_t* bytes, size_t length, bool compress, DecodedImageSink& sink,
                   std::string* failure) override;
    bool EncodePNG(const ImageReference& image, std::vector<uint8_t>& bytes) override;
};

// The one instance, installed with SetImageCodec by the shell and by test mains.
LibraryImageCodec& GetLibraryImageCodec();
// SetImageCodec(&GetLibraryImageCodec()).
void InstallLibraryImageCodec();
