/*
 * Rasterises single glyphs of one font file through FreeType and returns them as tightly packed
 * 8-bit coverage images with whole-pixel metrics. Open must succeed before any metric, glyph or
 * kerning call, because these use the face without checking it. The face has a single glyph slot
 * that the next load overwrites, so each image is copied out before it is returned.
 */
#include "Platform/FreeType/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>

struct FontFace::Impl
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

namespace
{
std::string ErrorText(FT_Error error)
{
    const char* text = FT_Error_String(error);
    if (text != nullptr)
        return text;
    return "FreeType error " + std::to_string(int(error));
}

// FreeType measures in 26.6 fixed point, 64 units to a pixel. Adding 32 rounds to the nearest: 95
// gives 127 >> 6 = 1, 96 gives 128 >> 6 = 2.
int WholePixels(FT_Pos value) { return int((value + 32) >> 6); }
} // namespace

FontFace::FontFace() : m_Impl(new Impl) {}

FontFace::~FontFace()
{
    // The face goes first, while its library still exists. Either may be null after a failed Open.
    if (m_Impl->face != nullptr)
        FT_Done_Face(m_Impl->face);
    if (m_Impl->library != nullptr)
        FT_Done_FreeType(m_Impl->library);
}

bool FontFace::Open(const std::string& path, int pixelSize, std::string& error)
{
    FT_Error status = FT_Init_FreeType(&m_Impl->library);
    if (status == 0)
        status = FT_New_Face(m_Impl->library, path.c_str(), 0, &m_Impl->face);
    // Width 0 means the same as the height.
    if (status == 0)
        status = FT_Set_Pixel_Sizes(m_Impl->face, 0, FT_UInt(pixelSize));
    if (status != 0)
    {
        error = ErrorText(status);
        return false;
    }
    return true;
}

int FontFace::Ascender() const { return WholePixels(m_Impl->face->size->metrics.ascender); }

int FontFace::LineHeight() const { return WholePixels(m_Impl->face->size->metrics.height); }

GlyphImage FontFace::RenderGlyph(unsigned int code) const
{
    GlyphImage image;
    const FT_UInt index = FT_Get_Char_Index(m_Impl->face, FT_ULong(code));
    if (index == 0 || FT_Load_Glyph(m_Impl->face, index, FT_LOAD_RENDER) != 0)
        return image;
    const FT_GlyphSlot slot = m_Impl->face->glyph;
    // An empty bitmap, such as a space's, passes in whatever mode, so its advance is kept.
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && slot->bitmap.rows != 0)
        return image;
    image.present = true;
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.width = int(slot->bitmap.width);
    image.rows = int(slot->bitmap.rows);
    image.advance = float(WholePixels(slot->advance.x));
    image.pixels.resize(size_t(image.width) * size_t(image.rows));
    // Rows are copied singly because pitch, the byte step between them, may differ from the width.
    for (int row = 0; row < image.rows; ++row)
        std::memcpy(&image.pixels[size_t(row) * size_t(image.width)],
                    slot->bitmap.buffer + std::ptrdiff_t(row) * slot->bitmap.pitch, size_t(image.width));
    return image;
}

bool FontFace::HasKerning() const { return FT_HAS_KERNING(m_Impl->face); }

float FontFace::Kerning(unsigned int left, unsigned int right) const
{
    if (!HasKerning())
        return 0;
    FT_Vector delta;
    const FT_UInt a = FT_Get_Char_Index(m_Impl->face, FT_ULong(left));
    const FT_UInt b = FT_Get_Char_Index(m_Impl->face, FT_ULong(right));
    if (a == 0 || b == 0 || FT_Get_Kerning(m_Impl->face, a, b, FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    return float(WholePixels(delta.x));
}
