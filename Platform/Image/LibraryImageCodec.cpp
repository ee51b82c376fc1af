/*
 * Turns JPEG and PNG bytes in memory into texture rows, and image rows back into PNG bytes. A
 * decode reads the header, asks the sink for a destination of that size, checks what it got and
 * then writes the rows straight into it. Picture files hold the top row first and the images here
 * the bottom row first, so rows are flipped in both directions. The public methods create and
 * destroy the library structs around one call of a helper, and a library error inside that helper
 * comes back as false. A decode that fails late can leave some rows of the destination already
 * written.
 */
#include "Platform/Image/LibraryImageCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <string>

#include "Platform/Image/PNGErrors.h"

// libpng and libjpeg report fatal errors by jumping back to a setjmp. Each
// decoder keeps its C++ objects in the calling function and does the library
// work in a function of its own that holds the setjmp, so a jump skips no
// destructor and leaves no object half-updated in registers.

namespace
{
// libjpeg-turbo keeps images it could not hold in memory on disk by default;
// a hostile header may ask for gigabytes, so decoding is capped instead.
const long kMaxJPEGWorkingMemory = 512L * 1024 * 1024;

// JPEG ------------------------------------------------------------------

struct JPEGErrorManager
{
    // Must stay the first member: libjpeg hands back only a pointer to this part, and the
    // callbacks cast it to the whole struct.
    jpeg_error_mgr pub;
    // Filled by the setjmp in DecodeJPEGRows and usable only while that function is running.
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];  // the library's last message, kept instead of printed
};

// libjpeg's standard output prints on standard error; the text is kept for
// the caller, who may have another decoder take the bytes.
void KeepJPEGMessage(j_common_ptr info)
{
    JPEGErrorManager* errors = reinterpret_cast<JPEGErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
}

// libjpeg does not expect error_exit to return. The text is stored before the jump because the
// jump itself carries no more than the number 1.
void OnJPEGErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

// Shared by both decoders for a destination that is invalid or differs from the request in format
// or size.
std::string DimensionsRefused(int width, int height)
{
    return "the texture cannot hold a " + std::to_string(width) + " x " + std::to_string(height) + " image";
}

// The memory source: libjpeg's record followed by a fake end-of-image
// marker that a file cut short ends on.
struct JPEGMemorySource
{
    // First member for the same reason as in the error manager: info->src is cast back to the
    // whole record.
    jpeg_source_mgr pub;
    JOCTET fakeEnd[2];
};

// Nothing to prepare or release, since the caller owns the bytes, but libjpeg calls both hooks and
// so needs real functions.
void InitJPEGSource(j_decompress_ptr)
{
}

void TermJPEGSource(j_decompress_ptr)
{
}

// Called when the decoder has used up all the bytes. The whole file was given at the start, so
// this means the data ended early. The warning does not stop the decode: libjpeg reads the end
// marker, fills in what is missing, and a file cut short can still load. Returning TRUE says that
// bytes are available, so the decoder never suspends.
boolean FillJPEGInputBuffer(j_decompress_ptr info)
{
    JPEGMemorySource* source = reinterpret_cast<JPEGMemorySource*>(info->src);
    WARNMS(info, JWRN_JPEG_EOF);
    source->fakeEnd[0] = 0xFF;
    source->fakeEnd[1] = JPEG_EOI;
    source->pub.next_input_byte = source->fakeEnd;
    source->pub.bytes_in_buffer = 2;
    return TRUE;
}

// Skips over data the decoder does not want, even past the end of the file. With 10 bytes left and
// a count of 15, the first round leaves 5 to skip, and two refills of 2 bytes leave 1. The third
// refill covers that, and the pointer moves on by 1 with 1 byte left.
void SkipJPEGInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (count > long(source->bytes_in_buffer))
    {
        count -= long(source->bytes_in_buffer);
        FillJPEGInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

// The bytes are not copied, so they must outlive the decode. The record comes from libjpeg's
// permanent pool and is freed by jpeg_destroy_decompress, also after an error jump.
void SetJPEGMemorySource(j_decompress_ptr info, const uint8_t* bytes, size_t length)
{
    if (info->src == nullptr)
        info->src = static_cast<jpeg_source_mgr*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JPEGMemorySource)));
    jpeg_source_mgr* source = info->src;
    source->init_source = InitJPEGSource;
    source->fill_input_buffer = FillJPEGInputBuffer;
    source->skip_input_data = SkipJPEGInputData;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = TermJPEGSource;
    source->next_input_byte = bytes;
    source->bytes_in_buffer = length;
}

bool DecodeJPEGRows(jpeg_decompress_struct* info, JPEGErrorManager* errors, const uint8_t* bytes, size_t length,
                    bool compress, DecodedImageSink* sink, std::string* refusal)
{
    // Has to come before the first libjpeg call, since even jpeg_create_decompress can report an
    // error through the jump.
    if (setjmp(errors->jump) != 0)
        return false;
    jpeg_create_decompress(info);
    // The memory manager exists only once the decompressor is created, so the cap cannot be set
    // earlier.
    info->mem->max_memory_to_use = kMaxJPEGWorkingMemory;
    SetJPEGMemorySource(info, bytes, length);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
    {
        *refusal = "the JPEG holds no image";
        return false;
    }
    // The destination is asked for before the decompressor allocates its
    // buffers, so a size the texture refuses costs nothing.
    jpeg_calc_output_dimensions(info);
    // No output colour space is chosen, so libjpeg's default holds: grey files give 1 component,
    // the usual colour files 3, and CMYK files 4, which are refused here.
    const int components = info->output_components;
    if (components != 1 && components != 3)
    {
        *refusal = "the JPEG has " + std::to_string(components) + " colour components; only grey and colour ones load";
        return false;
    }
    const int width = int(info->output_width);
    const int height = int(info->output_height);
    if (width <= 0 || height <= 0)
    {
        *refusal = "the JPEG's image is empty";
        return false;
    }
    const ImageReference destination = sink->PrepareDestination(width, height);
    const int wantedFormat = compress ? kTexFormatRGBA32 : kTexFormatRGB24;
    // The row loop below writes width times 3 or 4 bytes per row with no further check, so format
    // and size must match exactly before it starts.
    if (!destination.IsValid() || destination.GetFormat() != wantedFormat || destination.GetWidth() != width ||
        destination.GetHeight() != height)
    {
        *refusal = DimensionsRefused(width, height);
        return false;
    }
    if (!jpeg_start_decompress(info))
        return false;
    // The destination was sized from the earlier calculation; another size now would make the loop
    // write outside it.
    if (int(info->output_width) != width || int(info->output_height) != height)
        return false;
    // One row from libjpeg's image pool, freed along with the decompressor, so an error jump in
    // the loop leaves nothing to release.
    JSAMPARRAY scanline = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                     JDIMENSION(width) * JDIMENSION(components), 1);
    const int outBytes = compress ? 4 : 3;
    while (info->output_scanline < info->output_height)
    {
        const int k = int(info->output_scanline);
        if (jpeg_read_scanlines(info, scanline, 1) != 1)
            return false;
        // Flips the picture: with a height of 4, scanline 0 goes to row 3 and scanline 3 to row 0.
        uint8_t* out = destination.GetRowPtr(height - 1 - k);
        const JSAMPLE* in = scanline[0];
        for (int x = 0; x < width; ++x, out += outBytes)
        {
            if (components == 3)
            {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                in += 3;
            }
            else
            {
                // Grey is repeated in all three channels, because the destination has no
                // single-channel format here.
                out[0] = out[1] = out[2] = *in++;
            }
            if (compress)
                out[3] = 255;
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

// PNG -------------------------------------------------------------------

struct PNGMemoryReader
{
    const uint8_t* position;
    size_t remaining;
};

// libpng wants exactly count bytes or an error. When fewer are left, they are handed over and
// png_error jumps away, so the full copy below never runs past the end. Unlike the JPEG source,
// this makes a PNG cut short fail.
void ReadPNGFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    PNGMemoryReader* reader = static_cast<PNGMemoryReader*>(png_get_io_ptr(png));
    if (count > reader->remaining)
    {
        std::memcpy(out, reader->position, reader->remaining);
        reader->position += reader->remaining;
        reader->remaining = 0;
        png_error(png, "Read past the end of the PNG data");
    }
    std::memcpy(out, reader->position, count);
    reader->position += count;
    reader->remaining -= count;
}

bool DecodePNGRows(png_structp png, png_infop info, PNGMemoryReader* reader, bool compress, DecodedImageSink* sink,
                   std::vector<png_bytep>* rows, std::string* refusal)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_read_fn(png, reader, ReadPNGFromMemory);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    // These requests bring the colour types and depths to four 8-bit channels. They only register
    // conversions, which take effect at png_read_update_info, so they must all come before it.
    png_set_strip_16(png);
    png_set_packing(png);
    // Expanding turns palette entries into RGB, widens grey of 1, 2 or 4 bits to 8, and makes a
    // tRNS chunk into a real alpha channel.
    if (colorType == PNG_COLOR_TYPE_PALETTE || ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8) ||
        png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Without compression the texels are ARGB, so alpha moves to the front. The filler goes on the
    // same side, and libpng adds it only to rows that have no alpha of their own.
    if (!compress)
        png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, compress ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    // Only files with a known gamma are converted, for a display exponent of 2.0. A file gamma of
    // 0.5 gives 0.5 x 2.0 = 1, which leaves the samples as they are.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // libpng writes this many bytes through the row pointers, so a row that is not 4 bytes per
    // pixel must stop before a destination is requested.
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "Unexpected row size after the conversion to 8-bit texels");

    const ImageReference destination = sink->PrepareDestination(int(width), int(height));
    const int wantedFormat = compress ? kTexFormatRGBA32 : kTexFormatARGB32;
    if (!destination.IsValid() || destination.GetFormat() != wantedFormat ||
        png_uint_32(destination.GetWidth()) != width || png_uint_32(destination.GetHeight()) != height)
    {
        *refusal = DimensionsRefused(int(width), int(height));
        return false;
    }
    rows->resize(height);
    // The flip is done in the pointers: libpng's first row is the destination's last one.
    for (png_uint_32 k = 0; k < height; ++k)
        (*rows)[k] = destination.GetRowPtr(int(height - 1 - k));
    // An interlaced file takes 7 passes and others 1. The passes share the same rows, because a
    // later pass fills in pixels between those already there.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows->data(), nullptr, height);
    png_read_end(png, nullptr);
    return true;
}

void AppendPNGBytes(png_structp png, png_bytep data, png_size_t count)
{
    std::vector<uint8_t>* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + count);
}

void FlushPNGBytes(png_structp)
{
}

// Needs an image of RGB24 or RGBA32, which EncodePNG checks: their byte order is already that of
// PNG, so rows go out without conversion.
bool EncodePNGRows(png_structp png, png_infop info, const ImageReference* image, std::vector<uint8_t>* bytes)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    bytes->reserve(4096);
    png_set_write_fn(png, bytes, AppendPNGBytes, FlushPNGBytes);
    // Level 1 is zlib's fastest setting, at the price of larger output.
    png_set_compression_level(png, 1);
    const int colorType = image->GetFormat() == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, png_uint_32(image->GetWidth()), png_uint_32(image->GetHeight()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Starts at the highest row, which is the top of the picture.
    for (int y = image->GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image->GetRowPtr(y));
    png_write_end(png, info);
    return true;
}
} // namespace

bool LibraryImageCodec::DecodeJPEG(const uint8_t* bytes, size_t length, bool compress, DecodedImageSink& sink,
                                   std::string* failure)
{
    jpeg_decompress_struct info;
    JPEGErrorManager errors;
    std::memset(&info, 0, sizeof(info));
    // jpeg_std_error fills in the whole table, so the two replacements must come after it.
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnJPEGErrorExit;
    errors.pub.output_message = KeepJPEGMessage;
    errors.message[0] = '\0';
    std::string refusal;
    // Whether it returned or jumped, control comes back here and the decompressor is destroyed
    // once.
    const bool decoded = DecodeJPEGRows(&info, &errors, bytes, length, compress, &sink, &refusal);
    jpeg_destroy_decompress(&info);
    // A refusal from this code goes before the library's text, which may be no more than an
    // earlier warning.
    if (!decoded && failure != nullptr)
        *failure = !refusal.empty() ? refusal : errors.message[0] != '\0' ? errors.message : "no readable JPEG";
    return decoded;
}

bool LibraryImageCodec::DecodePNG(const uint8_t* bytes, size_t length, bool compress, DecodedImageSink& sink,
                                  std::string* failure)
{
    std::string refusal;
    bool decoded = false;
    PNGErrorState errors;
    errors.message[0] = '\0';
    // The order matters: the signature test reads 8 bytes, so null and shorter input must be ruled
    // out first.
    if (bytes == nullptr || length <= 7 || png_sig_cmp(bytes, 0, 8) != 0)
        refusal = "no PNG signature";
    else if (png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, OnPNGError, OnPNGWarning))
    {
        png_infop info = png_create_info_struct(png);
        if (info != nullptr)
        {
            // Starts at byte 0, signature included, since libpng reads and checks it again itself.
            PNGMemoryReader reader = {bytes, length};
            std::vector<png_bytep> rows;
            decoded = DecodePNGRows(png, info, &reader, compress, &sink, &rows, &refusal);
        }
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    if (!decoded && failure != nullptr)
        *failure = !refusal.empty() ? refusal : errors.message[0] != '\0' ? errors.message : "no readable PNG";
    return decoded;
}

bool LibraryImageCodec::EncodePNG(const ImageReference& image, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!image.IsValid() || (image.GetFormat() != kTexFormatRGB24 && image.GetFormat() != kTexFormatRGBA32))
        return false;
    PNGErrorState errors;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPNGError, OnPNGWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const bool encoded = EncodePNGRows(png, info, &image, &bytes);
    png_destroy_write_struct(&png, &info);
    // An error can strike after some chunks were appended, so the partial output is dropped.
    if (!encoded)
        bytes.clear();
    return encoded && !bytes.empty();
}

LibraryImageCodec& GetLibraryImageCodec()
{
    // Created on first use and kept until the program ends, so the pointer given to SetImageCodec
    // stays valid while it runs.
    static LibraryImageCodec codec;
    return codec;
}

void InstallLibraryImageCodec()
{
    SetImageCodec(&GetLibraryImageCodec());
}
