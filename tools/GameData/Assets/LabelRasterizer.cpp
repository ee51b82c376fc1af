/*
 * Draws a text of one or more lines into a picture of a given size. The UTF-8 text is first cut
 * into lines of code points, which are measured and refused if they don't fit; only then is the
 * picture filled with the background and each glyph blended over it. Measuring and drawing both
 * add up the same advances and kerning, and must stay alike, or aligned lines would be off their
 * place. Row 0 of the result is the top of the picture.
 */
#include "tools/GameData/Assets/LabelRasterizer.h"

#include <algorithm>

#include "Platform/FreeType/FontFace.h"

namespace
{
std::vector<std::u32string> SplitLines(const std::string& utf8)
{
    // Starts with one line, so an empty text is one empty line, and a newline at the end adds
    // another that counts in the block's height.
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        char32_t code = lead;
        size_t length = 1;
        if (lead >= 0xF0)
            code = lead & 0x07, length = 4;
        else if (lead >= 0xE0)
            code = lead & 0x0F, length = 3;
        else if (lead >= 0xC0)
            code = lead & 0x1F, length = 2;
        // Each following byte adds its low six bits: C3 A9 gives 3 * 64 + 0x29 = 0xE9. The second
        // bound keeps a sequence cut off by the end of the text from being read past it.
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (code == U'\n')
            lines.emplace_back();
        else
            lines.back().push_back(code);
    }
    return lines;
}

int LineWidth(const FontFace& face, const std::u32string& line)
{
    float width = 0;
    for (size_t i = 0; i < line.size(); ++i)
    {
        width += face.RenderGlyph(line[i]).advance;
        // Kerning belongs to a pair, so the last glyph adds none.
        if (i + 1 < line.size())
            width += face.Kerning(line[i], line[i + 1]);
    }
    return int(width + 0.5f);
}

// Straight-alpha "over": a glyph's edge over a clear background keeps the
// text colour and only fades, with no dark fringe.
void BlendOver(RGBA8& under, const RGBA8& colour, unsigned coverage)
{
    const float source = coverage / 255.0f;
    const float destination = under.a / 255.0f * (1.0f - source);
    const float alpha = source + destination;
    // Nothing covers a clear texel here, so it stays as it is; going on would divide by zero.
    if (alpha <= 0)
        return;
    const auto mix = [&](uint8_t over, uint8_t below) {
        // Each colour is weighted by its share of the resulting alpha. White at coverage 128 over
        // a clear texel has a destination of 0, so the colour stays 255 and just the alpha becomes
        // 128.
        return uint8_t((over * source + below * destination) / alpha + 0.5f);
    };
    under = {mix(colour.r, under.r), mix(colour.g, under.g), mix(colour.b, under.b), uint8_t(alpha * 255.0f + 0.5f)};
}
} // namespace

bool RasterizeLabel(const std::string& text, const LabelStyle& style, int width, int height,
                    std::vector<RGBA8>& texels, std::string& error)
{
    FontFace face;
    std::string reason;
    if (!face.Open(style.fontPath, style.pixelSize, reason))
    {
        error = "cannot read font file '" + style.fontPath + "': " + reason;
        return false;
    }
    const std::vector<std::u32string> lines = SplitLines(text);
    const int lineHeight = face.LineHeight();
    const int blockHeight = lineHeight * int(lines.size());
    int widest = 0;
    for (const std::u32string& line : lines)
        widest = std::max(widest, LineWidth(face, line));
    if (widest > width || blockHeight > height)
    {
        error = "the label (" + std::to_string(widest) + " x " + std::to_string(blockHeight) +
                " pixels) does not fit " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }

    texels.assign(size_t(width) * size_t(height), style.background);
    // An odd texel left over goes below the block: a height of 33 with a block of 20 gives 6 above
    // and 7 below.
    const int top = (height - blockHeight) / 2;
    for (size_t l = 0; l < lines.size(); ++l)
    {
        const std::u32string& line = lines[l];
        const int lineWidth = LineWidth(face, line);
        float pen = style.align == LabelStyle::kLeft     ? 0.0f
                    : style.align == LabelStyle::kCenter ? float((width - lineWidth) / 2)
                                                         : float(width - lineWidth);
        const int baseline = top + int(l) * lineHeight + face.Ascender();
        for (size_t i = 0; i < line.size(); ++i)
        {
            const GlyphImage glyph = face.RenderGlyph(line[i]);
            for (int row = 0; row < glyph.rows; ++row)
            {
                const int y = baseline - glyph.top + row;
                // The size test above measures advances and line heights, but a glyph's ink can
                // reach past both, so rows and columns outside the picture are dropped; without
                // this the texel index would be wrong.
                if (y < 0 || y >= height)
                    continue;
                for (int column = 0; column < glyph.width; ++column)
                {
                    // The pen keeps its fraction and is cut only for placing, so rounding doesn't
                    // add up: advances of 7.4 put glyphs at 0, 7, 14 and 22.
                    const int x = int(pen) + glyph.left + column;
                    if (x < 0 || x >= width)
                        continue;
                    const unsigned coverage =
                        glyph.pixels[size_t(row) * size_t(glyph.width) + size_t(column)] * style.colour.a / 255u;
                    BlendOver(texels[size_t(y) * size_t(width) + size_t(x)], style.colour, coverage);
                }
            }
            pen += glyph.advance;
            if (i + 1 < line.size())
                pen += face.Kerning(line[i], line[i + 1]);
        }
    }
    return true;
}
