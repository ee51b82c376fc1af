/*
 * Writes RGBA pixels to a PNG file and reads PNG files back as RGBA, top row first in both
 * directions. Writing encodes the whole picture in memory and opens the file only after that has
 * worked. Reading goes through a stdio file, converts the samples to four 8-bit channels and
 * applies no gamma. In both functions a libpng error jumps back to the setjmp, where the structs
 * are released and the failure is reported, so later steps need no cleanup of their own for it.
 */
#include "Platform/Image/PNGFile.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Platform/Image/PNGErrors.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UserFileWriter.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The string serves as a plain byte buffer; the explicit length keeps zero bytes in the data.
void AppendPNGBytes(png_structp png, png_bytep bytes, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(bytes), length);
}

// libpng's own flush would take the memory as a stdio file.
void FlushNothing(png_structp)
{
}

// Larger images are refused before memory is allocated for them, so that a
// damaged or hostile header cannot ask for gigabytes.
const int kMaxPNGSide = 16384;
} // namespace

// Every C++ object of the calling functions is constructed before the
// setjmp that libpng's error callback (PNGErrors.h) jumps back to, so the
// jump skips no destructor.

bool WritePNGFile(const std::string& path, int width, int height, const unsigned char* rgba)
{
    // The limit also bounds the size: 16384 x 16384 x 4 is 1 GiB of pixels.
    if (width <= 0 || height <= 0 || width > kMaxPNGSide || height > kMaxPNGSide || rgba == nullptr)
    {
        ErrorString(StringPrintf("Cannot write '%s': %dx%d is not a valid image.", path.c_str(), width, height));
        return false;
    }
    std::vector<png_bytep> rows(size_t(height), nullptr);
    // libpng's row type is not const, though writing only reads the pixels. With a width of 3, row
    // 2 starts at byte 2 x 3 x 4 = 24.
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(rgba + size_t(y) * size_t(width) * 4);

    // Made in memory first: a picture that cannot be encoded leaves the
    // file there as it was, and the bytes go out through the writer that
    // never holds the frame for a pipe or a device at the name.
    std::string encoded;
    PNGErrorState errorState;
    errorState.message[0] = '\0';
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errorState, OnPNGError, OnPNGWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        png_destroy_write_struct(&png, &info);
        ErrorString(StringPrintf("Cannot write the image file '%s': out of memory.", path.c_str()));
        return false;
    }
    // The jump buffer lives inside the png struct, so it can be set only once that exists.
    // Failures before this point show up as null pointers instead.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        ErrorString(StringPrintf("Writing the image file '%s' failed: %s", path.c_str(), errorState.message));
        return false;
    }
    png_set_write_fn(png, &encoded, &AppendPNGBytes, &FlushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    // Encoding is over, so the structs go now and the file errors below have only the writer and
    // the string left.
    png_destroy_write_struct(&png, &info);

    UserFileWriter writer;
    std::string reason;
    // O_TRUNC empties an existing file, which is why this waits until the encoded bytes are
    // complete.
    if (!writer.Open(AT_FDCWD, path, O_CREAT | O_TRUNC, reason))
    {
        ErrorString(StringPrintf("Cannot write the image file '%s': %s", path.c_str(), reason.c_str()));
        return false;
    }
    if (!writer.WriteAll(encoded.data(), encoded.size(), "the program reading the image file stopped reading",
                         reason))
    {
        // A half-written file is no picture; a pipe or a device at the name
        // is the user's and stays.
        if (writer.IsRegularFile())
            unlink(path.c_str());
        ErrorString(StringPrintf("Writing the image file '%s' failed: %s", path.c_str(), reason.c_str()));
        return false;
    }
    return true;
}

bool ReadPNGFile(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba)
{
    // Cleared before anything can fail, so that the early returns leave empty outputs too.
    width = 0;
    height = 0;
    rgba.clear();
    std::vector<png_bytep> rows;

    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        ErrorString(StringPrintf("Cannot open the image file '%s': %s", path.c_str(), strerror(errno)));
        return false;
    }
    unsigned char signature[8];
    // A file shorter than 8 bytes fails here as well, with the same message.
    if (fread(signature, 1, sizeof(signature), file) != sizeof(signature) || png_sig_cmp(signature, 0, 8) != 0)
    {
        fclose(file);
        ErrorString(StringPrintf("'%s' is not a PNG file.", path.c_str()));
        return false;
    }

    PNGErrorState errorState;
    errorState.message[0] = '\0';
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errorState, OnPNGError, OnPNGWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        ErrorString(StringPrintf("Cannot read the image file '%s': out of memory.", path.c_str()));
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        // libpng does not close a file given to png_init_io, so it is closed here and again on
        // success.
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        // The pixels may be partly decoded by now, and the caller must not take them for a
        // picture.
        rgba.clear();
        width = 0;
        height = 0;
        ErrorString(StringPrintf("Reading the image file '%s' failed: %s", path.c_str(), errorState.message));
        return false;
    }
    png_init_io(png, file);
    // The signature check has already consumed 8 bytes of the file; without this call libpng would
    // look for the signature in the bytes after them.
    png_set_sig_bytes(png, 8);
    // Must come before png_read_info, which then rejects a larger header as an error, before rgba
    // is sized from it.
    png_set_user_limits(png, kMaxPNGSide, kMaxPNGSide);
    png_read_info(png, info);

    const png_byte colorType = png_get_color_type(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    // Keeps the high byte of a 16-bit sample: 0xABCD becomes 0xAB.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Scales to the full range as well as widening: a 1-bit sample of 1 becomes 255.
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Only for images with no source of alpha. Where tRNS is present, the conversion above already
    // supplies the fourth channel.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Puts the requested conversions into effect, so the row size read below is that of the RGBA
    // output and not of the file.
    png_read_update_info(png, info);

    const int imageWidth = int(png_get_image_width(png, info));
    const int imageHeight = int(png_get_image_height(png, info));
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Jumps to the handler above like an error of libpng's own, so the cleanup is shared.
    if (rowBytes != size_t(imageWidth) * 4)
        png_error(png, "unexpected row size after conversion to RGBA");

    // The row pointers point into rgba, so it gets its full size first and must not grow while
    // libpng uses them.
    rgba.resize(rowBytes * size_t(imageHeight));
    rows.resize(size_t(imageHeight));
    for (int y = 0; y < imageHeight; ++y)
        rows[size_t(y)] = &rgba[size_t(y) * rowBytes];
    png_read_image(png, rows.data());
    // Reads on to the end of the file's chunks, so damage after the pixels can still fail the read
    // and empty the outputs.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    // Set last, so a size other than 0 x 0 is seen only with complete pixels.
    width = imageWidth;
    height = imageHeight;
    return true;
}
