/*
 * Measures text and turns it into textured quads. PlaceBlock runs MeasureLine over the lines to
 * find the block's size and its anchored top-left corner; GetBounds reports that block and
 * Generate walks the text again with a pen starting there. The font, text and settings must be set
 * beforehand, because nothing is cached between calls and each query measures afresh.
 */
#include "Runtime/Filters/Misc/TextLayoutBuilder.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"

namespace
{
// Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2.
float Snap(float v) { return std::floor(v + 0.5f); }
} // namespace

Font* TextLayoutBuilder::GetFont() const { return m_Font != nullptr ? m_Font : GetDefaultFont(); }

void TextLayoutBuilder::SetText(const std::string& text)
{
    UTF16String units = UTF16String::FromUTF8(text.c_str());
    m_Text.assign(units.data, units.data + units.length);
    // At the limit, 16382 * 4 = 65528 vertices, so the highest index, 65527, still fits in 16
    // bits.
    if (m_Text.size() > size_t(kMaxCodeUnits))
        m_Text.resize(size_t(kMaxCodeUnits));
}

void TextLayoutBuilder::SetText(const std::vector<uint16_t>& text)
{
    m_Text.assign(text.begin(), text.begin() + std::ptrdiff_t(std::min(text.size(), size_t(kMaxCodeUnits))));
}

float TextLayoutBuilder::GetLineHeight() const
{
    Font* font = GetFont();
    return font != nullptr ? m_LineSpacing * font->GetLineSpacing(m_FontSize) * m_CharacterSize : 0.0f;
}

float TextLayoutBuilder::NextTabStop(float x) const
{
    // Without a positive stop distance there is no next stop: the pen stays.
    if (!(m_TabWidth > 0))
        return x;
    // A pen exactly on a stop moves on to the next one: with stops 4 apart, 5 goes to 8 and 8 goes
    // to 12.
    return m_TabWidth * (std::floor(x / m_TabWidth) + 1);
}

std::pair<float, int> TextLayoutBuilder::MeasureLine(int start) const
{
    const int length = int(m_Text.size());
    if (start >= length || m_Text[size_t(start)] == 10)
        return {0.0f, start + 1};
    Font* font = GetFont();
    // White space waits in pending until a visible character follows, so trailing spaces add no
    // width. With advances of 1 for letters and 0.5 for spaces and a character size of 2, "a b "
    // measures 2 + (0.5 + 1) * 2 = 5.
    float committed = 0, pending = 0;
    int p = start;
    for (; p < length && m_Text[size_t(p)] != 10; ++p)
    {
        const uint16_t code = m_Text[size_t(p)];
        if (code == 32)
            pending += font != nullptr ? font->GetCharacterWidth(32) : 0.0f;
        else if (code == 9)
            pending += m_TabWidth > 0 ? NextTabStop(committed + pending) : 0.0f;
        else
        {
            committed += (pending + (font != nullptr ? font->GetCharacterWidth(code) : 0.0f)) * m_CharacterSize;
            pending = 0;
        }
    }
    // Skips the newline; on the last line this lies past the end of the text, which stops the loop
    // in PlaceBlock.
    return {committed, p + 1};
}

TextLayoutBuilder::Block TextLayoutBuilder::PlaceBlock() const
{
    Block block;
    int lines = 0;
    // A final newline opens no further line: "a\n" counts as one, and an empty text has none and
    // zero height.
    for (int start = 0; start < int(m_Text.size());)
    {
        const std::pair<float, int> line = MeasureLine(start);
        block.maxWidth = std::max(block.maxWidth, line.first);
        start = line.second;
        ++lines;
    }
    block.totalHeight = float(lines) * GetLineHeight();
    // Anchors outside the 3 x 3 table count as upper left.
    const int anchor = m_Anchor >= 0 && m_Anchor < 9 ? m_Anchor : 0;
    // The remainder picks the column and the quotient the row. Anchor 5 is column 2, row 1: x0 =
    // -maxWidth and y0 = totalHeight / 2, so the origin lies at the middle of the right edge.
    switch (anchor % 3)
    {
    case 1: block.x0 = -block.maxWidth / 2; break;
    case 2: block.x0 = -block.maxWidth; break;
    default: block.x0 = 0; break;
    }
    switch (anchor / 3)
    {
    case 1: block.y0 = block.totalHeight / 2; break;
    case 2: block.y0 = block.totalHeight; break;
    default: block.y0 = 0; break;
    }
    return block;
}

AABB TextLayoutBuilder::GetBounds() const
{
    const Block block = PlaceBlock();
    // y0 is the top edge, so the lower corner is one block height beneath it. The box follows the
    // measured advances, not the glyph rectangles.
    const Vector3f lo(block.x0, block.y0 - block.totalHeight, m_OffsetZ);
    const Vector3f hi(block.x0 + block.maxWidth, block.y0, m_OffsetZ);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void TextLayoutBuilder::Generate(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount,
                                 AABB& bounds) const
{
    Font* font = GetFont();
    vertexCount = 0;
    indexCount = 0;
    // The font is told which text is coming before any width or glyph is asked of it.
    if (font != nullptr)
        font->CacheFontForText(m_Text.data(), int(m_Text.size()), m_FontSize, m_FontStyle);
    const Block block = PlaceBlock();
    // Set ahead of the font check, so the caller receives bounds even when no glyphs can be
    // produced.
    bounds = GetBounds();
    if (font == nullptr)
        return;

    const bool snap = m_PixelCorrect && !font->IsGridFont();
    const bool kerns = font->HasKerningPairs();
    const int alignment = m_Alignment >= 0 && m_Alignment <= 2 ? m_Alignment : 0;
    auto put = [&](float px, float py, const Vector2f& uv) {
        if (snap)
        {
            px = Snap(px);
            py = Snap(py);
        }
        vertices[vertexCount].position = Vector3f(px, py, m_OffsetZ);
        vertices[vertexCount].uv = uv;
        ++vertexCount;
    };
    // Characters without a glyph still emit four coinciding vertices but no indices, so code unit
    // i always owns vertices 4i to 4i + 3.
    auto degenerate = [&](float px, float py) {
        for (int k = 0; k < 4; ++k)
            put(px, py, Vector2f(0, 0));
    };

    float x = block.x0, y = block.y0;
    bool lineStart = true;
    const int length = int(m_Text.size());
    for (int i = 0; i < length; ++i)
    {
        const uint16_t code = m_Text[size_t(i)];
        if (lineStart)
        {
            const float w = MeasureLine(i).first;
            if (alignment == 1)
                x += (block.maxWidth - w) / 2;
            else if (alignment == 2)
                x += block.maxWidth - w;
            lineStart = false;
        }
        if (code == 32)
        {
            degenerate(x, y);
            x += font->GetCharacterWidth(32) * m_CharacterSize;
        }
        else if (code == 9)
        {
            // Stops are counted from the block's left edge, not from the aligned start of the
            // line, so columns match across lines.
            x = block.x0 + NextTabStop(x - block.x0);
            degenerate(x, y);
        }
        else if (code == 10)
        {
            y -= GetLineHeight();
            degenerate(block.x0, y);
            x = block.x0;
            lineStart = true;
        }
        else
        {
            Rectf vert, uv;
            font->GetCharacterRenderInfo(code, m_FontSize, m_FontStyle, vert, uv);
            const float vx = vert.x * m_CharacterSize, vy = vert.y * m_CharacterSize;
            const float vw = vert.width * m_CharacterSize, vh = vert.height * m_CharacterSize;
            float amount = 0;
            // The pair's adjustment moves the pen before the quad is placed, so it shifts this
            // glyph and everything after it on the line. The i > 0 test guards the look back.
            if (i > 0 && kerns && font->GetKerning(m_Text[size_t(i - 1)], code, amount))
                x += m_CharacterSize * amount;
            const int base = vertexCount;
            // The corners run around the rectangle. The edge at vert.y takes the far v, uv.y +
            // uv.height, and the opposite edge takes uv.y.
            put(x + vx, y + vy, Vector2f(uv.x, uv.y + uv.height));
            put(x + vx + vw, y + vy, Vector2f(uv.x + uv.width, uv.y + uv.height));
            put(x + vx + vw, y + vy + vh, Vector2f(uv.x + uv.width, uv.y));
            put(x + vx, y + vy + vh, Vector2f(uv.x, uv.y));
            // Two triangles sharing the diagonal between corners 0 and 2.
            const int order[6] = {1, 2, 0, 2, 3, 0};
            for (int k : order)
                indices[indexCount++] = uint16_t(base + k);
            x += font->GetCharacterWidth(code) * m_CharacterSize;
            // Rounding the pen as well starts the next glyph from a whole position instead of
            // carrying the fraction along.
            if (snap)
                x = Snap(x);
        }
    }
}
