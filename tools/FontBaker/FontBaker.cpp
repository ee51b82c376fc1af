#include "tools/FontBaker/FontBaker.h"

#include <algorithm>

#include "Platform/FreeType/FontFace.h"

namespace
{
// The font's kerning order: the low 8 bits of each code, taken signed.
int KerningKey(unsigned code) { return int(int8_t(uint8_t(code & 0xFF))); }
} // namespace

bool BakeFont(const std::string& path, const FontBakeOptions& options, BakedFont& out, std::string& error)
{
    FontFace face;
    std::string reason;
    if (!face.Open(path, options.pixelSize, reason))
    {
        error = "cannot read font file '" + path + "': " + reason;
        return false;
    }
    out = BakedFont();
    out.ascender = face.Ascender();
    out.lineSpacing = float(face.LineHeight());
    out.atlas.assign(size_t(BakedFont::kAtlasSize) * BakedFont::kAtlasSize, 0);

    std::vector<unsigned> codes;
    for (const auto& range : options.ranges)
        for (unsigned code = range.first; code <= range.second; ++code)
            codes.push_back(code);

    // Shelves from the top of the atlas down, one free texel around each glyph.
    const int size = BakedFont::kAtlasSize;
    int penX = 1, penY = 1, shelf = 0;
    for (unsigned code : codes)
    {
        const GlyphImage glyph = face.RenderGlyph(code);
        if (!glyph.present)
            continue;
        CharacterInfo info;
        info.index = code;
        info.width = glyph.advance;
        if (glyph.width > 0 && glyph.rows > 0)
        {
            if (penX + glyph.width + 1 > size)
            {
                penX = 1;
                penY += shelf + 1;
                shelf = 0;
            }
            if (penY + glyph.rows + 1 > size)
            {
                error = "the glyphs of '" + path + "' do not fit a 256 x 256 atlas";
                return false;
            }
            for (int row = 0; row < glyph.rows; ++row)
            {
                const int imageRow = size - 1 - (penY + row);
                std::copy_n(&glyph.pixels[size_t(row) * size_t(glyph.width)], glyph.width,
                            &out.atlas[size_t(imageRow) * size_t(size) + size_t(penX)]);
            }
            info.uv = Rectf(float(penX) / size, float(size - (penY + glyph.rows)) / size, float(glyph.width) / size,
                            float(glyph.rows) / size);
            info.vert = Rectf(float(glyph.left), float(glyph.top - out.ascender), float(glyph.width),
                              -float(glyph.rows));
            penX += glyph.width + 1;
            shelf = std::max(shelf, glyph.rows);
        }
        out.characters.push_back(info);
    }

    if (face.HasKerning())
    {
        for (unsigned first : codes)
            for (unsigned second : codes)
            {
                const float amount = face.Kerning(first, second);
                if (amount != 0)
                    out.kerning.push_back({{uint16_t(first), uint16_t(second)}, amount});
            }
        std::stable_sort(out.kerning.begin(), out.kerning.end(), [](const KerningPair& a, const KerningPair& b) {
            const int af = KerningKey(a.first.first), bf = KerningKey(b.first.first);
            if (af != bf)
                return af < bf;
            return KerningKey(a.first.second) < KerningKey(b.first.second);
        });
    }
    return true;
}

void ApplyBakedFont(const BakedFont& baked, Font& font)
{
    font.m_GridFont = false;
    font.m_ConvertCase = 0;
    font.m_AsciiStartOffset = 0;
    font.m_Kerning = 1;
    font.m_FontSize = 0;
    font.m_LineSpacing = baked.lineSpacing;
    font.m_CharacterRects = baked.characters;
    font.m_KerningValues.assign(baked.kerning.begin(), baked.kerning.end());
}
