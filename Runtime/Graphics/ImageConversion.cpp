/*
 * Turns PNG and JPEG bytes into texture texels and images into PNG bytes, leaving the file formats
 * themselves to the installed codec. LoadImageIntoTexture tries JPEG, then PNG; each attempt hands
 * the codec a TextureDecodeSink, which the codec asks for memory once it knows the picture's size.
 * The texels land in the texture's own storage, or in a temporary buffer when compressing. If both
 * attempts fail, the error image takes the picture's place. Encoding converts the image to RGB24
 * or RGBA32 first, and saving writes the encoded bytes to a file.
 */
#include "Runtime/Graphics/ImageConversion.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ImageCodec.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"

namespace
{
// Rows from the bottom (row 0) up: '#' red, '.' white.
const char* const kErrorImageRows[8] = {"...##...", "...##...", "........", "...##...",
                                        "....##..", ".##..##.", ".##..##.", "..####.."};

// Texels a temporary compression buffer may hold: 16 x this still fits a signed 32-bit integer.
const int64_t kMaxCompressedTexels = 134217728;

// Decodes into the texture's own level 0, or into an RGBA32 buffer of the
// whole chain when the result is to be compressed.
class TextureDecodeSink : public DecodedImageSink
{
public:
    TextureDecodeSink(Texture2D& texture, bool compress, int targetFormat, int keptFormat,
                      std::vector<uint8_t>& temporary)
        : m_Texture(texture), m_Compress(compress), m_TargetFormat(targetFormat), m_KeptFormat(keptFormat),
          m_Temporary(temporary)
    {
    }

    ImageReference PrepareDestination(int width, int height) override
    {
        // Storage that already has the right size, format and texels is written over in place; any
        // difference makes InitTexture replace it. An uncompressed 64 x 64 PNG decoded into a 64 x
        // 64 ARGB32 texture reuses its memory.
        if (m_Texture.GetDataWidth() != width || m_Texture.GetDataHeight() != height ||
            m_Texture.GetTextureFormat() != m_KeptFormat || m_Texture.GetRawImageData() == nullptr)
        {
            if (!m_Texture.InitTexture(width, height, m_TargetFormat, m_Texture.HasMipMap() ? Texture2D::kMipMapFlag : 0, 1))
                return ImageReference();
        }
        if (!m_Compress)
        {
            ImageReference level;
            m_Texture.GetImageReference(&level, 0, 0);
            return level;
        }
        if (int64_t(width) * int64_t(height) >= kMaxCompressedTexels)
            return ImageReference();
        // The buffer has room for the whole chain: levels of 4, 2 and 1 texels a side take 64 + 16
        // + 4 = 84 bytes. Only level 0 is handed out.
        const int levels = m_Texture.HasMipMap() ? MipLevelCount(width, height, 1) : 1;
        int64_t size = 0;
        for (int k = 0; k < levels; ++k)
            size += int64_t(ImageSize(MipLevelSide(width, k), MipLevelSide(height, k), kTexFormatRGBA32));
        if (size > std::numeric_limits<int32_t>::max())
            return ImageReference();
        m_Temporary.assign(size_t(size) + 4, 0);
        // The image points into m_Temporary, so the vector must not be resized or cleared until
        // the decoder is done.
        return ImageReference(width, height, width * 4, kTexFormatRGBA32, m_Temporary.data());
    }

private:
    Texture2D& m_Texture;
    bool m_Compress;
    int m_TargetFormat;
    int m_KeptFormat;
    std::vector<uint8_t>& m_Temporary;
};

bool DeviceTakesDXT()
{
    return GetGraphicsCaps().SupportsTextureFormat(kTexFormatDXT1);
}
} // namespace

const uint8_t* GetErrorImageTexels()
{
    static uint8_t texels[8 * 8 * 3];
    // The initializer of a function-local static runs once, even when threads race here, so later
    // calls return the filled array.
    static const bool filled = [] {
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                uint8_t* t = texels + (y * 8 + x) * 3;
                // Row 0 has '#' at columns 3 and 4; the texel at column 3 starts at byte (0 * 8 +
                // 3) * 3 = 9 and becomes 255, 0, 0.
                const bool red = kErrorImageRows[y][x] == '#';
                t[0] = 255;
                t[1] = red ? 0 : 255;
                t[2] = red ? 0 : 255;
            }
        }
        return true;
    }();
    (void)filled;
    return texels;
}

bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                         std::vector<uint8_t>& temporary, std::string* failure)
{
    ImageCodec* codec = GetImageCodec();
    // Without a codec or bytes, the texture and failure stay untouched.
    if (codec == nullptr || bytes == nullptr)
        return false;
    const int target = compress ? int(kTexFormatDXT1) : int(kTexFormatRGB24);
    TextureDecodeSink sink(texture, compress, target, target, temporary);
    return codec->DecodeJPEG(bytes, length, compress, sink, failure);
}

bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                        std::vector<uint8_t>& temporary, std::string* failure)
{
    ImageCodec* codec = GetImageCodec();
    if (codec == nullptr || bytes == nullptr)
        return false;
    TextureDecodeSink sink(texture, compress, compress ? int(kTexFormatDXT5) : int(kTexFormatARGB32), kTexFormatARGB32,
                           temporary);
    return codec->DecodePNG(bytes, length, compress, sink, failure);
}

namespace
{
const uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// One reason for bytes neither decoder took: the complaint of the decoder
// whose format the bytes begin as, else what they begin with.
std::string UndecodedImageReason(const uint8_t* bytes, size_t length, const std::string& jpegFailure,
                                 const std::string& pngFailure)
{
    // The order matters: null and empty input must be gone before the bytes are read, and each
    // signature test checks the length first.
    if (GetImageCodec() == nullptr)
        return "no image decoder is installed";
    if (bytes == nullptr || length == 0)
        return "there are no bytes";
    if (length >= 8 && std::memcmp(bytes, kPNGSignature, 8) == 0)
        return "a PNG that cannot be decoded (" + pngFailure + ")";
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return "a JPEG that cannot be decoded (" + jpegFailure + ")";
    std::string start;
    // Each piece brings its own leading space, so bytes that begin with GIF8 are reported as
    // starting with 0x47 0x49 0x46 0x38; shorter input lists what there is.
    for (size_t i = 0; i < length && i < 4; ++i)
    {
        char hex[8];
        snprintf(hex, sizeof(hex), " 0x%02x", bytes[i]);
        start += hex;
    }
    return "the " + std::to_string(length) + " bytes are neither a PNG nor a JPEG file (they start with" + start +
           ")";
}
} // namespace

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress, std::string* failure)
{
    // A device without DXT1 turns the request into a plain uncompressed load.
    compress = compress && DeviceTakesDXT();
    std::vector<uint8_t> temporary;
    bool decoded = true;
    std::string jpegFailure, pngFailure;
    if (!LoadJPEGIntoTexture(texture, bytes, length, compress, temporary, &jpegFailure))
    {
        temporary.clear();
        if (!LoadPNGIntoTexture(texture, bytes, length, compress, temporary, &pngFailure))
        {
            decoded = false;
            if (failure != nullptr)
                *failure = UndecodedImageReason(bytes, length, jpegFailure, pngFailure);
            texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1);
            if (uint8_t* texels = texture.GetRawImageData())
                std::memcpy(texels, GetErrorImageTexels(), 8 * 8 * 3);
        }
    }
    temporary.clear();
    // Leaves before UpdateImageData, so nothing is rebuilt or uploaded. The reason is set only for
    // a decoded picture, so that an earlier one about undecodable bytes is not overwritten.
    if (IsAnyDXTFormat(texture.GetTextureFormat()))
    {
        if (failure != nullptr && decoded)
            *failure = "the decoded image cannot be compressed here";
        return false;
    }
    // Runs for the error image too, which is thus uploaded although the answer is false.
    texture.UpdateImageData();
    return decoded;
}

bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& bytes)
{
    // Cleared first, so a missing codec or an invalid image leaves no old bytes behind.
    bytes.clear();
    ImageCodec* codec = GetImageCodec();
    if (codec == nullptr || !image.IsValid())
        return false;
    const bool rgb = image.GetFormat() == kTexFormatRGB24 || image.GetFormat() == kTexFormatRGB565;
    Image converted(image.GetWidth(), image.GetHeight(), rgb ? kTexFormatRGB24 : kTexFormatRGBA32);
    BlitImage(converted, image, kBlitCopy);
    return codec->EncodePNG(converted, bytes) && !bytes.empty();
}

bool SaveImageToPNGFile(const ImageReference& image, const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!EncodeImageToPNG(image, bytes))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
