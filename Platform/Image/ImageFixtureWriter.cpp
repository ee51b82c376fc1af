/*
 * Encodes raw samples as PNG or JPEG in memory, and decodes PNG to RGBA through libpng's
 * simplified interface. The two public writers own the library structures and call a helper that
 * does the encoding; a library error jumps back to the setjmp in that helper, which then returns
 * false. The writers release the structures on success and failure alike, and give an empty vector
 * when encoding failed.
 */
#include "Platform/Image/ImageFixtureWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

namespace
{
void AppendPNGBytes(png_structp png, png_bytep data, png_size_t count)
{
    std::vector<uint8_t>* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + count);
}

// Memory needs no flushing, but a null pointer here would make libpng use its default, which
// expects a FILE.
void FlushNothing(png_structp)
{
}

bool WritePNGRows(png_structp png, png_infop info, const PNGFixture* fixture, std::vector<uint8_t>* bytes)
{
    // Must be set before the calls below, as libpng reports errors by jumping here.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_write_fn(png, bytes, AppendPNGBytes, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(fixture->width), png_uint_32(fixture->height), fixture->bitDepth,
                 fixture->colorType, fixture->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Three bytes per entry, so 768 bytes make 256 colours.
    if (!fixture->palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(fixture->palette.data()),
                     int(fixture->palette.size() / 3));
    if (!fixture->transparency.empty())
    {
        if (fixture->colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, fixture->transparency.data(), int(fixture->transparency.size()), nullptr);
        else
        {
            png_color_16 value = {};
            const std::vector<uint8_t>& t = fixture->transparency;
            // Reads two bytes, high one first: 0x01, 0x02 give 258. Missing bytes count as 0. Gray
            // and red share the first word because libpng uses only the fields that suit the
            // colour type.
            auto word = [&](size_t i) { return png_uint_16(i + 1 < t.size() ? (t[i] << 8) | t[i + 1] : 0); };
            value.gray = word(0);
            value.red = word(0);
            value.green = word(2);
            value.blue = word(4);
            png_set_tRNS(png, info, nullptr, 0, &value);
        }
    }
    if (fixture->gamma > 0.0)
        png_set_gAMA(png, info, fixture->gamma);
    png_write_info(png, info);
    // Known once the header is set, and counts packed samples: five 4-bit gray pixels take 3
    // bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    // The error jumps to the setjmp above, and WritePNGFixture discards what was already written.
    if (fixture->samples.size() < rowBytes * size_t(fixture->height))
        png_error(png, "too few samples");
    std::vector<png_bytep> rows(size_t(fixture->height));
    for (int y = 0; y < fixture->height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(fixture->samples.data() + size_t(y) * rowBytes);
    // Takes all rows at once because an interlaced image passes over them several times; libpng
    // runs those passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

// pub must stay the first member: libjpeg hands back a pointer to it, which OnJPEGWriteError casts
// to the whole struct.
struct JPEGWriteErrors
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return.
void OnJPEGWriteError(j_common_ptr info)
{
    longjmp(reinterpret_cast<JPEGWriteErrors*>(info->err)->jump, 1);
}

bool WriteJPEGRows(jpeg_compress_struct* info, JPEGWriteErrors* errors, const JPEGFixture* fixture,
                   unsigned char** buffer, unsigned long* size)
{
    // Set before jpeg_create_compress, which can already fail.
    if (setjmp(errors->jump) != 0)
        return false;
    jpeg_create_compress(info);
    jpeg_mem_dest(info, buffer, size);
    info->image_width = JDIMENSION(fixture->width);
    info->image_height = JDIMENSION(fixture->height);
    info->input_components = fixture->components;
    info->in_color_space = fixture->components == 1 ? JCS_GRAYSCALE : fixture->components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults depend on the input colour space, so that is set before; they overwrite quality
    // and scan settings, so those come after.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, fixture->quality, TRUE);
    if (fixture->progressive)
        jpeg_simple_progression(info);
    const size_t rowBytes = size_t(fixture->width) * size_t(fixture->components);
    if (fixture->samples.size() < rowBytes * size_t(fixture->height))
        return false;
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(fixture->samples.data() + size_t(info->next_scanline) * rowBytes);
        // Advances next_scanline, which ends the loop and selects the next row.
        jpeg_write_scanlines(info, &row, 1);
    }
    // Writes out the remaining data, and only then are the caller's buffer and size final.
    jpeg_finish_compress(info);
    return true;
}
} // namespace

std::vector<uint8_t> WritePNGFixture(const PNGFixture& fixture)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && WritePNGRows(png, info, &fixture, &bytes);
    // Copes with null pointers, so this also serves when either create call failed.
    png_destroy_write_struct(&png, &info);
    if (!written)
        bytes.clear();
    return bytes;
}

std::vector<uint8_t> WriteJPEGFixture(const JPEGFixture& fixture)
{
    // Zeroed so that jpeg_destroy_compress finds no memory manager to release if creation failed
    // early.
    jpeg_compress_struct info = {};
    JPEGWriteErrors errors;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnJPEGWriteError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool written = WriteJPEGRows(&info, &errors, &fixture, &buffer, &size);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes;
    if (written && buffer != nullptr)
        bytes.assign(buffer, buffer + size);
    // libjpeg allocated the buffer with malloc, so it is freed here, after the copy.
    std::free(buffer);
    return bytes;
}

bool ReadPNGWithSimplifiedReader(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgba)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    // Set between the two read calls, it makes libpng convert whatever the file holds to four
    // bytes per pixel: an 8 x 8 image needs 256 bytes.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    // The stride of 0 means tightly packed rows, top first. If this fails, rgba has already been
    // resized, so the caller must go by the result.
    const bool read = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}
