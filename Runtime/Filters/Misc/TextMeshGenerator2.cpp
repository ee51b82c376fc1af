/*
 * Turns a string into a mesh of character quads plus a list of pen positions, and answers drawing,
 * anchoring and caret queries from them. A lookup goes through a shared list of finished layouts;
 * on a miss a new one is built, generated once and added to that list, which owns it. Generation
 * walks the text a single time, placing quads as it goes and shifting characters already placed
 * when a line is aligned or a word wraps. Caret queries rely on the resulting positions being in
 * reading order. References handed out by the lookup last until a cache sweep or a full clear
 * deletes the layout.
 */
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Filters/DrawMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Owns its entries: ClearCache and GarbageCollect delete them, which also deletes their meshes.
std::vector<TextMeshGenerator2*> s_Generators;
PPtr<Font> s_FallbackFont;

// Column of an anchor: 0 left, 1 centre, 2 right. The row is anchor / 3, so anchor 5 is column 2
// in row 1, the right end of the middle row.
const int kHorizontalPart[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};

// Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2.
float Round(float v) { return std::floor(v + 0.5f); }

int CurrentFrame()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Anchors outside the table count as the first.
int CheckedAnchor(int anchor) { return anchor >= 0 && anchor < 9 ? anchor : 0; }
} // namespace

// UTF16String

UTF16String::UTF16String(const uint16_t* text, int count)
{
    if (text != nullptr && count > 0)
    {
        // The const is dropped just to share the member with owned strings; owns stays false, so
        // the destructor leaves these characters alone.
        data = const_cast<uint16_t*>(text);
        length = count;
    }
}

// A copy owns its characters even when the source borrowed them. That lets a cached layout outlive
// the buffer the caller passed in.
UTF16String::UTF16String(const UTF16String& other)
{
    if (other.length > 0)
    {
        data = new uint16_t[size_t(other.length)];
        std::memcpy(data, other.data, size_t(other.length) * 2);
        length = other.length;
        owns = true;
    }
}

UTF16String::~UTF16String()
{
    if (owns)
        delete[] data;
}

UTF16String UTF16String::FromUTF8(const char* text)
{
    std::vector<uint16_t> units;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    while (*p != 0)
    {
        // The lead byte gives the top bits and the number of bytes to follow. For E2 82 AC, c
        // starts as 2, becomes 0x82 after the second byte and 0x20AC after the third.
        unsigned int c = *p++;
        int more = 0;
        if (c >= 0xF0 && c < 0xF8)
        {
            c &= 0x07;
            more = 3;
        }
        else if (c >= 0xE0)
        {
            c &= 0x0F;
            more = 2;
        }
        else if (c >= 0xC0)
        {
            c &= 0x1F;
            more = 1;
        }
        // Stops at the first byte that is not a continuation. The terminating zero is not one
        // either, so a sequence cut short at the end can't read past the string.
        for (; more > 0 && (*p & 0xC0) == 0x80; --more)
            c = (c << 6) | (*p++ & 0x3F);
        // Code points above 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // splits into D83D and DE00. Such a character therefore takes two places in the layout.
        if (c >= 0x10000)
        {
            c -= 0x10000;
            units.push_back(uint16_t(0xD800 + (c >> 10)));
            units.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
        }
        else
            units.push_back(uint16_t(c));
    }
    // This view points into the local vector, so the return makes an owning copy before the vector
    // goes away.
    UTF16String borrowed(units.data(), int(units.size()));
    return UTF16String(borrowed);
}

bool UTF16String::operator==(const UTF16String& other) const
{
    // The length test keeps memcmp away from the null data of empty strings.
    return length == other.length && (length == 0 || std::memcmp(data, other.data, size_t(length) * 2) == 0);
}

// The default font

Font* GetDefaultFont()
{
    Font* font = s_FallbackFont;
    if (font == nullptr)
    {
        font = ResourceManager::GetBuiltinResource<Font>("Arial.ttf");
        if (font == nullptr)
            ErrorString("Couldn't load default font!");
        s_FallbackFont = font;
    }
    return font;
}

// TextMeshGenerator2

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, Font* font, int alignment, float wordWrapWidth,
                                       float tabSize, int fontSize, int fontStyle)
    : m_WordWrapWidth(wordWrapWidth), m_Alignment(alignment), m_TabSize(tabSize), m_Font(font),
      m_FontSize(fontSize), m_FontStyle(fontStyle), m_UTF16Text(text)
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    if (m_Mesh != nullptr)
        DeleteObject(m_Mesh);
}

// The arguments are normalised before the search so that equivalent requests meet in one entry.
// The text is compared by content, and a new entry keeps its own copy.
TextMeshGenerator2& TextMeshGenerator2::Get(const UTF16String& text, Font* font, int alignment, float wordWrapWidth,
                                            float tabSize, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultFont();
    if (alignment != kAnyAlignment)
        alignment = CheckedAnchor(alignment);
    bool hadOverrides = false;
    // A font that is not dynamic ignores size and style, so both are zeroed and such requests
    // share the plain layout.
    if (font != nullptr && !font->IsDynamic() && (fontSize != 0 || fontStyle != 0))
    {
        hadOverrides = true;
        fontSize = 0;
        fontStyle = 0;
    }
    const int fontID = font != nullptr ? font->GetInstanceID() : 0;
    for (TextMeshGenerator2* generator : s_Generators)
    {
        // kAnyAlignment accepts an entry of whatever alignment; if none fits, the new layout is
        // made with alignment 0.
        if (generator->m_Font.GetInstanceID() == fontID &&
            (generator->m_Alignment == alignment || alignment == kAnyAlignment) &&
            generator->m_WordWrapWidth == wordWrapWidth && generator->m_TabSize == tabSize &&
            generator->m_UTF16Text == text && generator->m_FontSize == fontSize &&
            generator->m_FontStyle == fontStyle)
        {
            generator->m_LastUsedFrame = CurrentFrame();
            return *generator;
        }
    }
    // Reported after the search has failed, so a cached layout doesn't repeat the warning on each
    // call.
    if (hadOverrides)
        NIVEX_REPORT("Font size and style overrides are only supported for dynamic fonts.", kLogModeScriptWarning);
    TextMeshGenerator2* generator = new TextMeshGenerator2(text, font, alignment == kAnyAlignment ? 0 : alignment,
                                                           wordWrapWidth, tabSize, fontSize, fontStyle);
    generator->Generate();
    s_Generators.push_back(generator);
    return *generator;
}

void TextMeshGenerator2::ClearCache()
{
    while (!s_Generators.empty())
    {
        delete s_Generators.back();
        s_Generators.pop_back();
    }
}

void TextMeshGenerator2::GarbageCollect()
{
    const int frame = CurrentFrame();
    // Runs backwards because erase moves the later entries down; those have been visited already.
    for (size_t i = s_Generators.size(); i-- > 0;)
    {
        if (frame - s_Generators[i]->m_LastUsedFrame >= kIdleFramesBeforeRelease)
        {
            delete s_Generators[i];
            s_Generators.erase(s_Generators.begin() + std::ptrdiff_t(i));
        }
    }
}

int TextMeshGenerator2::GetCacheSizeForTests() { return int(s_Generators.size()); }

Font* TextMeshGenerator2::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    return GetDefaultFont();
}

float TextMeshGenerator2::LineHeight() const
{
    Font* font = GetFont();
    return font != nullptr ? Round(font->GetLineSpacing(m_FontSize)) : 0.0f;
}

void TextMeshGenerator2::RenderRaw(const ChannelAssigns& channels)
{
    if (m_Mesh != nullptr)
        DrawMeshSubMesh(channels, *m_Mesh, 0);
    // Drawing counts as use and restarts the idle count, just as a cache hit does.
    m_LastUsedFrame = CurrentFrame();
}

// Gives the shift from layout space to the rectangle. Horizontally just the anchor point is
// needed, since AlignLine has already put each line left of or around x = 0. Vertically the layout
// starts at 0, so the text height comes in: y 10, height 100 and text height 40 in the middle row
// give 10 + 30 = 40.
Vector2f TextMeshGenerator2::GetTextOffset(const Rectf& rect) const
{
    Vector2f offset;
    switch (kHorizontalPart[m_Alignment])
    {
    case 0: offset.x = Round(rect.x); break;
    case 1: offset.x = Round(rect.x + rect.width / 2); break;
    default: offset.x = Round(rect.x + rect.width); break;
    }
    const float h = m_TextRect.height;
    switch (m_Alignment / 3)
    {
    case 0: offset.y = Round(rect.y); break;
    case 1: offset.y = Round(rect.y + (rect.height - h) / 2); break;
    default: offset.y = Round(rect.y + rect.height - h); break;
    }
    return offset;
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int index) const
{
    // There is one position more than there are characters, so an index equal to the length is
    // valid and means the end of the text. Indices outside are clamped.
    const int n = int(m_CursorPos.size()) - 1;
    index = std::max(0, std::min(index, n));
    return m_CursorPos[size_t(index)] + GetTextOffset(rect);
}

// Tells the binary search where entry mid lies: -1 before the point, 1 after it, 0 a hit. Lines
// are compared first; with a line height of 20, an entry at y 0 covers y from 0 up to but not
// including 20.
int TextMeshGenerator2::CompareCursor(int mid, const Vector2f& p, float lineHeight) const
{
    const int count = int(m_CursorPos.size());
    const Vector2f& c = m_CursorPos[size_t(mid)];
    if (c.y <= p.y - lineHeight)
        return -1;
    if (p.y < c.y)
        return 1;
    const Vector2f& next = m_CursorPos[size_t(mid + 1 < count ? mid + 1 : mid)];
    // The border between two carets is halfway between them: with carets at 10 and 20, x 14 picks
    // the first and 16 the second. A neighbour on another line is treated as far away, so a point
    // beyond a line's end still picks that line's last caret.
    const float nx = next.y == c.y ? next.x : 10000.0f;
    if (p.x > (nx + c.x) / 2)
        return -1;
    const Vector2f& prev = m_CursorPos[size_t(mid > 0 ? mid - 1 : 0)];
    const float px = prev.y == c.y ? prev.x : -10000.0f;
    return p.x < (px + c.x) / 2 ? 1 : 0;
}

int TextMeshGenerator2::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& position) const
{
    // The stored positions are relative to the layout, so the point is moved there first.
    const Vector2f p = position - GetTextOffset(rect);
    const float lineHeight = LineHeight();
    int lo = 0;
    int hi = int(m_CursorPos.size()) - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const int order = CompareCursor(mid, p, lineHeight);
        if (order == 0)
            return mid;
        if (order > 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // Without an exact hit, hi is the last entry before the point. It is -1 for a point ahead of
    // the first entry, which becomes 0.
    return std::max(hi, 0);
}

void TextMeshGenerator2::AlignLine(float width, int first, int last)
{
    const int horizontal = kHorizontalPart[m_Alignment];
    if (horizontal == 0)
        return;
    // Lines are laid out from x = 0 and moved once their width is known: a right-aligned one ends
    // at 0, a centred one straddles it.
    const float dx = horizontal == 2 ? -width : Round(-width / 2);
    OffsetCharacters(Vector2f(dx, 0), first, last);
}

// Moves quads and pen positions together, last included, so carets stay with their characters.
void TextMeshGenerator2::OffsetCharacters(const Vector2f& offset, int first, int last)
{
    for (int i = first; i <= last; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            Vector3f& v = m_WorkVertices[size_t(i) * 4 + size_t(k)];
            v.x += offset.x;
            v.y += offset.y;
        }
        m_CursorPos[size_t(i)] += offset;
    }
}

void TextMeshGenerator2::Generate()
{
    Font* font = GetFont();
    int n = m_UTF16Text.length;
    // Asks for the whole text up front, before any width or glyph rectangle is read below.
    if (font != nullptr)
        font->CacheFontForText(m_UTF16Text.data, n, m_FontSize, m_FontStyle);
    // Indices are 16-bit and the end of the text takes a slot as well. 16382 characters give 16383
    // * 4 = 65532 vertices; text beyond that gets neither quads nor carets.
    if ((n + 1) * 4 > 65535)
        n = kMaxCharacters;

    if (m_Mesh == nullptr)
    {
        m_Mesh = Object::Produce<Mesh>();
        m_Mesh->Reset();
        m_Mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Mesh->SetHideFlags(13);
    }
    else
        m_Mesh->Clear();

    std::vector<Vector2f> uvs(size_t(n + 1) * 4);
    // Character i has vertices i * 4 to i * 4 + 3, visible or not. OffsetCharacters depends on
    // this fixed spacing.
    m_WorkVertices.assign(size_t(n + 1) * 4, Vector3f(0, 0, 0));
    m_CursorPos.assign(size_t(n + 1), Vector2f(0, 0));
    std::vector<uint16_t> indices;
    indices.reserve(size_t(n) * 6);

    const uint16_t* text = m_UTF16Text.data;
    const float lineHeight = LineHeight();
    const bool wrap = m_WordWrapWidth != 0;
    const bool kerns = font != nullptr && font->HasKerningPairs();

    // x and y are the pen. pending holds the spaces since the last visible character and joins
    // lineWidth when another one follows, so trailing spaces don't affect alignment. widthAtBreak
    // is the line's width if it ends at the last break, xAtBreak is where the word after it
    // starts, and wordWidth is how much of that word is placed.
    float x = 0, y = 0, lineWidth = 0, maxWidth = 0, pending = 0, wordWidth = 0, widthAtBreak = 0, xAtBreak = 0;
    int lineStart = 0, lastBreak = 0;
    uint16_t vertexBase = 0;

    auto degenerate = [&](int i, float px, float py) {
        for (int k = 0; k < 4; ++k)
            m_WorkVertices[size_t(i) * 4 + size_t(k)] = Vector3f(px, py, 0);
    };

    for (int i = 0; i <= n; ++i)
    {
        m_CursorPos[size_t(i)] = Vector2f(x, y);
        // The end of the text closes a line just as a newline does, so even an empty string is one
        // line high.
        if (i == n || text[i] == 10)
        {
            degenerate(i, x, y);
            AlignLine(lineWidth, lineStart, i);
            maxWidth = std::max(maxWidth, lineWidth);
            lineWidth = 0;
            x = 0;
            // The break values may stay stale here: the next space, tab or forced break sets them
            // before they are read. Clearing pending matters, since the first space of a run is
            // recognised by it.
            pending = 0;
            y += lineHeight;
            lineStart = lastBreak = i + 1;
        }
        else if (text[i] == 32)
        {
            degenerate(i, x, y);
            const float w = font != nullptr ? font->GetCharacterWidth(32, m_FontSize, m_FontStyle) : 0.0f;
            // Taken at the first space of a run, so that a line broken here is aligned without the
            // whole run. Spaces themselves don't cause a wrap.
            if (pending == 0)
                widthAtBreak = x;
            x += w;
            pending += w;
            xAtBreak = x;
            wordWidth = 0;
            lastBreak = i + 1;
        }
        else if (text[i] == 9)
        {
            if (pending == 0)
                widthAtBreak = x;
            // A tab stop distance that is not positive has no next stop.
            const bool stops = m_TabSize > 0;
            // Goes to the next stop strictly after x: with stops every 32, x 40 goes to 64, and so
            // does x 32.
            const float newX = stops ? m_TabSize * (std::floor(x / m_TabSize) + 1) : x;
            if (!wrap || newX <= m_WordWrapWidth || !stops)
            {
                degenerate(i, newX, y);
                x = xAtBreak = lineWidth = newX;
                pending = wordWidth = 0;
                lastBreak = i + 1;
            }
            else
            {
                AlignLine(lineWidth, lineStart, i - 1);
                x = lineWidth = m_TabSize;
                y += lineHeight;
                maxWidth = std::max(maxWidth, m_TabSize);
                pending = 0;
                lineStart = lastBreak = i + 1;
                degenerate(i, x, y);
            }
        }
        else
        {
            const unsigned int c = text[i];
            Rectf vert, uv;
            float adv = 0;
            if (font != nullptr)
            {
                font->GetCharacterRenderInfo(c, m_FontSize, m_FontStyle, vert, uv);
                adv = Round(font->GetCharacterWidth(c, m_FontSize, m_FontStyle));
                float amount = 0;
                // The pair adjustment moves the pen before the quad is placed.
                if (i > 0 && kerns && font->GetKerning(text[i - 1], c, amount))
                    x += amount;
            }
            const float vx = Round(vert.x), vy = Round(vert.y), vw = Round(vert.width), vh = Round(vert.height);
            Vector3f* v = &m_WorkVertices[size_t(i) * 4];
            // Glyph rectangles count upwards while the layout's y grows downwards, hence the
            // subtraction.
            v[0] = Vector3f(x + vx, y - vy, 0);
            v[1] = Vector3f(x + vx + vw, y - vy, 0);
            v[2] = Vector3f(x + vx + vw, y - (vy + vh), 0);
            v[3] = Vector3f(x + vx, y - (vy + vh), 0);
            Vector2f* t = &uvs[size_t(i) * 4];
            t[0] = Vector2f(uv.x, uv.y + uv.height);
            t[1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
            t[2] = Vector2f(uv.x + uv.width, uv.y);
            t[3] = Vector2f(uv.x, uv.y);
            // Two triangles sharing the edge from corner 0 to corner 2. Spaces, tabs and newlines
            // add no indices and so draw nothing.
            const uint16_t order[6] = {1, 2, 0, 2, 3, 0};
            for (uint16_t k : order)
                indices.push_back(uint16_t(vertexBase + k));

            // Checked after the quad is written, so the current character moves down with its
            // word. Say the limit is 100, letters are 10 wide and spaces 5: in "aaaa bbbbbb" the
            // sixth b would end at 105. The first line is aligned with width 40, the b's move left
            // by 45 and down a line, and x goes from 95 to 50 before the last b is added.
            if (wrap && x + adv > m_WordWrapWidth)
            {
                // No break on this line yet, so the word is cut right before this character.
                if (lastBreak == lineStart)
                {
                    lastBreak = i;
                    widthAtBreak = xAtBreak = x;
                    wordWidth = 0;
                }
                // Stops before the moved word, which is aligned later with its own line.
                AlignLine(widthAtBreak, lineStart, lastBreak - 1);
                OffsetCharacters(Vector2f(-xAtBreak, lineHeight), lastBreak, i);
                maxWidth = std::max(maxWidth, lineWidth);
                lineWidth = wordWidth;
                x -= xAtBreak;
                y += lineHeight;
                pending = 0;
                xAtBreak = 0;
                lineStart = lastBreak;
            }
            lineWidth += pending + adv;
            x += adv;
            wordWidth += adv;
            pending = 0;
        }
        // Advances for characters without indices too, in step with the fixed four vertices per
        // character.
        vertexBase = uint16_t(vertexBase + 4);
    }

    const float w = Round(maxWidth);
    float xOffset = 0;
    switch (kHorizontalPart[m_Alignment])
    {
    case 1: xOffset = -Round(maxWidth / 2); break;
    case 2: xOffset = -w; break;
    default: break;
    }
    // x follows the same anchoring as the lines: a width of 41 centred starts at -21. y is the
    // summed height of the lines.
    m_TextRect = Rectf(xOffset, 0, w, y);

    m_Mesh->SetVertices(m_WorkVertices.data(), m_WorkVertices.size());
    m_Mesh->SetUV(uvs.data(), uvs.size());
    m_Mesh->SetIndicesWithFlags(indices.empty() ? nullptr : indices.data(), indices.size(), 0,
                                Mesh::kIndicesSource16Bit);
    m_Mesh->SetChannelsDirty(true, false);
    // Swapping with an empty vector releases the memory, where clear() would keep the capacity for
    // as long as the layout is cached.
    std::vector<Vector3f>().swap(m_WorkVertices);
}
