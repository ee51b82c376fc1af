/*
 * Answers which characters a font has and gives their boxes, widths and kerning. A grid font
 * computes a character's cell from its index; other fonts look up records, which CacheRects
 * spreads over a direct table for plain characters and a sorted set for the rest. Character
 * lookups go through CharToIndex first, while pair kerning uses its own keys. Dynamic fonts get no
 * glyphs here: Awake reports an error and drops their records. Awake must have run before lookups,
 * since it builds the tables.
 */
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(Font)
IMPLEMENT_OBJECT_SERIALIZE(Font)

namespace
{
const char* const kDynamicNotSupported = "Dynamic Font Rendering is not supported on this platform!";
const char* const kOverridesOnlyDynamic = "Font size and style overrides are only supported for dynamic fonts.";

// Flag recorded on the per-character kerning field of the type tree.
const int kPerCharacterKerningFlags = 0x40000;

// Orders by index, then size, then style. Insertion into m_CharacterSet and the search in
// FindRecord must share this order, or the binary search misses records.
bool CharacterKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return a.style < b.style;
}

int KerningKey(unsigned int code) { return Font::KerningKey(code); }
// Compares by KerningKey rather than by the raw codes; the search in GetKerning needs the table
// sorted in this same order.
bool KerningLess(const KerningPair& a, int first, int second)
{
    const int af = KerningKey(a.first.first);
    if (af != first)
        return af < first;
    return KerningKey(a.first.second) < second;
}

CharacterInfo EmptyCharacter()
{
    CharacterInfo info;
    // Marks a slot that no record has filled. In a serialized record CacheRects takes the same
    // value to mean that the index is the record's position.
    info.index = 0xFFFFFFFFu;
    return info;
}
} // namespace

Font::Font(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_AsciiTable(kAsciiTableSize, EmptyCharacter())
{
}

Font::~Font() = default;

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_FontCountX, "m_FontCountX");
    transfer.Transfer(m_FontCountY, "m_FontCountY");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning", kPerCharacterKerningFlags);
    // Must come before m_CharacterRects, because the branch below tests the value just read.
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font's records are made at run time: none is written, what
    // is read is dropped.
    if (m_ConvertCase == kDynamicFont && !TransferFunction::IsRemapping())
    {
        // An empty list is still transferred, so the field keeps its place in the data.
        std::vector<CharacterInfo> none;
        transfer.Transfer(none, "m_CharacterRects", kRecordedFieldFlag0x1);
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects", kRecordedFieldFlag0x1);
    transfer.Transfer(m_Texture, "m_Texture", kRecordedFieldFlag0x1);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kRecordedFieldFlag0x1);
    transfer.Transfer(m_GridFont, "m_GridFont", kRecordedFieldFlag0x1);
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData", kRecordedFieldFlag0x1);
    transfer.Align();
    // The data holds a float but the member is an int, so reading 12.7 leaves 12 and reading NaN
    // leaves 0.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kRecordedFieldFlag0x1);
    if (TransferFunction::IsReading())
    {
        // Truncated as a cast would, without the undefined cases.
        if (std::isfinite(fontSize) && fontSize > -2147483648.0f && fontSize < 2147483648.0f)
            m_FontSize = int(fontSize);
        else
            m_FontSize = 0;
    }
    transfer.Transfer(m_Ascent, "m_Ascent", kRecordedFieldFlag0x1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kRecordedFieldFlag0x1);
    transfer.Transfer(m_FontNames, "m_FontNames", kRecordedFieldFlag0x1);
}

void Font::Reset()
{
    Super::Reset();
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_ConvertCase = 0;
}

void Font::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // The grid error may be reported once more after each awake, when the fields may have changed.
    m_ReportedBadGrid = false;
    m_SortedPerCharacterKerning.clear();
    for (const auto& entry : m_PerCharacterKerning)
    {
        // Stored by the index CharToIndex would give, since GetCharacterWidth searches with that:
        // with offset 32, character 65 is filed under 33. Unsigned arithmetic lets extreme values
        // wrap instead of overflowing.
        const int index = int(unsigned(entry.first) - unsigned(m_AsciiStartOffset));
        auto at = std::lower_bound(m_SortedPerCharacterKerning.begin(), m_SortedPerCharacterKerning.end(), index,
                                   [](const std::pair<int, float>& e, int key) { return e.first < key; });
        // The list stays sorted for the binary search, and of two entries with one index the first
        // wins.
        if (at == m_SortedPerCharacterKerning.end() || at->first != index)
            m_SortedPerCharacterKerning.insert(at, std::make_pair(index, entry.second));
    }
    CacheRects();
    // The text meshes read the tables, so the refresh has to follow CacheRects.
    if ((int(mode) & 1) == 0)
        RefreshAllTextMeshes();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            m_FontNames.push_back("Arial");
        }
        ErrorStringObject(kDynamicNotSupported, GetInstanceID());
        ResetCachedTexture();
    }
}

// Rebuilds the text meshes it finds without testing which font they use, so its cost grows with
// the amount of text loaded.
void Font::RefreshAllTextMeshes()
{
    std::vector<Object*> meshes;
    Object::FindObjectsOfClassID(TextMesh::kClassID, &meshes);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}

void Font::CacheRects()
{
    // Both tables are emptied first, so calling this again leaves no stale entries behind.
    m_AsciiTable.assign(kAsciiTableSize, EmptyCharacter());
    m_CharacterSet.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // The third record without an index becomes index 2. The number is written back into
        // m_CharacterRects, so later passes find it set.
        if (info.index == 0xFFFFFFFFu)
            info.index = unsigned(i);
        AddCharacterInfoEntry(info);
    }
}

void Font::AddCharacterInfoEntry(const CharacterInfo& info)
{
    // Indices 0 to 255 at default size and style go into the direct table, anything else into the
    // sorted set. Duplicates differ between the two: the set keeps the first record, the table the
    // last.
    if (info.index > 255 || info.size != 0 || info.style != 0)
    {
        auto at = std::lower_bound(m_CharacterSet.begin(), m_CharacterSet.end(), info, CharacterKeyLess);
        if (at == m_CharacterSet.end() || CharacterKeyLess(info, *at))
            m_CharacterSet.insert(at, info);
    }
    else
        m_AsciiTable[info.index] = info;
}

unsigned int Font::CharToIndex(unsigned int code) const
{
    int value = int(code);
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        // Conversion keeps only the low byte of the code and changes ASCII letters alone. In mode
        // 1 with offset 32, 'a' goes from 97 to 65 and ends as index 33.
        int c = int(int8_t(uint8_t(code & 0xFF)));
        if (m_ConvertCase == 1 && c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        else if (m_ConvertCase == 2 && c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        value = c;
    }
    // A code below the offset wraps to a huge index and so fails the range tests: code 10 with
    // offset 32 gives 4294967274.
    return unsigned(value) - unsigned(m_AsciiStartOffset);
}

const CharacterInfo* Font::FindRecord(unsigned int code, int size, int style, bool requireWidth)
{
    const unsigned int index = CharToIndex(code);
    // Asking for the font's own size means the default record, which is filed under size 0.
    if (size == m_FontSize)
        size = 0;
    // A fixed font reports the override and then carries on with its default record, so the caller
    // still gets a character.
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorStringObject(kOverridesOnlyDynamic, GetInstanceID());
        size = 0;
        style = 0;
    }
    if (index < unsigned(kAsciiTableSize) && size == 0 && style == 0)
    {
        const CharacterInfo& slot = m_AsciiTable[index];
        // With requireWidth a slot of zero width counts as missing; without it even an unfilled
        // slot is returned. A missing plain character then ends in null, because the set holds no
        // index up to 255 at default size and style.
        if (!requireWidth || slot.width != 0)
            return &slot;
    }
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    auto at = std::lower_bound(m_CharacterSet.begin(), m_CharacterSet.end(), key, CharacterKeyLess);
    // lower_bound gives the first record not before the key; it is a match only if the key is not
    // before it either.
    if (at != m_CharacterSet.end() && !CharacterKeyLess(key, *at))
        return &*at;
    return nullptr;
}

// The font's own texture wins over the default material's main texture. Callers that can do
// without a texture pass false to stay quiet.
Texture* Font::FindTexture(bool report)
{
    if (Texture* texture = m_Texture)
        return texture;
    Material* material = m_DefaultMaterial;
    if (material == nullptr)
    {
        if (report)
            ErrorStringObject("Unable to find texture for font", GetInstanceID());
        return nullptr;
    }
    Texture* texture = material->GetTexture(FastPropertyName("_MainTex"));
    if (texture == nullptr && report)
        ErrorStringObject("Unable to find texture for font", GetInstanceID());
    return texture;
}

// Guards the divisions by the column and row counts in GetCharacterRenderInfo and GetPixelScale,
// so both ask here first. A missing texture does not make the grid unusable.
bool Font::HasUnusableGrid()
{
    if (!m_GridFont)
        return false;
    bool unusable = m_FontCountX < 1 || m_FontCountY < 1;
    int width = -1;
    if (!unusable)
    {
        Texture* texture = FindTexture(false);
        if (texture != nullptr)
        {
            width = texture->GetGLWidth();
            // Fewer pixels than columns would make a cell 0 pixels wide: 8 / 16 is 0 in whole
            // numbers.
            unusable = width < m_FontCountX;
        }
    }
    // Lookups ask this for one character after another, so the error is given once and the flag
    // holds it back until the next Awake.
    if (unusable && !m_ReportedBadGrid)
    {
        m_ReportedBadGrid = true;
        const std::string texture = width >= 0 ? StringPrintf(" over a texture %d pixels wide", width) : "";
        ErrorStringObject(StringPrintf("Font '%s' has an unusable grid of %d x %d cells%s: it has no characters",
                                       GetName(), m_FontCountX, m_FontCountY, texture.c_str()),
                          GetInstanceID());
    }
    return unusable;
}

bool Font::HasCharacter(unsigned int code)
{
    if (IsDynamic())
        return false;
    return HasCharacterInTexture(code, 0, 0);
}

bool Font::HasCharacterInTexture(unsigned int code, int size, int style)
{
    if (m_GridFont)
    {
        if (HasUnusableGrid())
            return false;
        // A 16 x 16 grid has indices 0 to 255. The unsigned compare also turns away codes below
        // the start offset, whose index has wrapped.
        return CharToIndex(code) < unsigned(m_FontCountX) * unsigned(m_FontCountY);
    }
    const CharacterInfo* info = FindRecord(code, size, style, true);
    return info != nullptr;
}

float Font::GetCharacterWidth(unsigned int code, int size, int style)
{
    if (m_GridFont)
    {
        const int index = int(CharToIndex(code));
        auto at = std::lower_bound(m_SortedPerCharacterKerning.begin(), m_SortedPerCharacterKerning.end(), index,
                                   [](const std::pair<int, float>& e, int key) { return e.first < key; });
        // Grid widths are in cells, matching the box one unit wide from GetCharacterRenderInfo; a
        // character without an entry takes a whole cell before m_Kerning is applied.
        const float factor = at != m_SortedPerCharacterKerning.end() && at->first == index ? at->second : 1.0f;
        return factor * m_Kerning;
    }
    const CharacterInfo* info = FindRecord(code, size, style, false);
    return info != nullptr ? info->width * m_Kerning : 0.0f;
}

// A grid font uses the width of the tab character itself, other fonts that of the space.
float Font::GetTabWidth() { return GetCharacterWidth(m_GridFont ? 9 : 32, 0, 0); }

void Font::GetCharacterRenderInfo(unsigned int code, int size, int style, Rectf& vert, Rectf& uv)
{
    if (m_GridFont)
    {
        if (HasUnusableGrid())
        {
            vert = Rectf();
            uv = Rectf();
            return;
        }
        const unsigned int index = CharToIndex(code);
        // Cells count from the top left, while v grows upward. In a 16 x 16 grid index 33 is
        // column 1, row 2: u starts at 0.0625, the top is 0.875 and the cell's v starts at 0.8125.
        const int column = int16_t(uint16_t(index % unsigned(m_FontCountX)));
        const int row = int16_t(uint16_t(index / unsigned(m_FontCountX)));
        const float cw = 1.0f / float(m_FontCountX);
        const float ch = 1.0f / float(m_FontCountY);
        const float top = 1.0f - float(row) * ch;
        // The negative height makes the box run down from y = 0.
        vert = Rectf(0, 0, 1, -1);
        uv = Rectf(float(column) * cw, top - ch, cw, ch);
        return;
    }
    const CharacterInfo* info = FindRecord(code, size, style, false);
    if (info != nullptr)
    {
        vert = info->vert;
        uv = info->uv;
    }
    else
    {
        // A missing character gets empty boxes, so the outputs are set on each path.
        vert = Rectf();
        uv = Rectf();
    }
}

float Font::GetLineSpacing(int size) const
{
    // A fixed font has no design size to scale by: its spacing is its own.
    if (size == 0 || m_FontSize == 0)
        return m_LineSpacing;
    // Spacing 1.2 in a font of size 16 becomes 2.4 at size 32. The test above also keeps a size of
    // 0 out of the division.
    return m_LineSpacing * float(size) / float(m_FontSize);
}

// Gives the size of one pixel in cell units for a grid font: 256 pixels over 16 columns make
// 16-pixel cells and a scale of 0.0625. Other fonts, and a grid without texture or usable cells,
// get 1.
float Font::GetPixelScale()
{
    if (!m_GridFont)
        return 1.0f;
    Texture* texture = FindTexture(true);
    if (texture == nullptr)
        return 1.0f;
    if (HasUnusableGrid())
        return 1.0f;
    const int cell = texture->GetGLWidth() / m_FontCountX;
    return cell > 0 ? 1.0f / float(cell) : 1.0f;
}

// Leaves amount untouched when it returns false, so the caller must test the result or set a
// default.
bool Font::GetKerning(unsigned int previous, unsigned int next, float& amount) const
{
    if (m_KerningValues.empty())
        return false;
    const int first = KerningKey(previous);
    const int second = KerningKey(next);
    auto at = std::lower_bound(m_KerningValues.begin(), m_KerningValues.end(), std::make_pair(first, second),
                               [](const KerningPair& e, const std::pair<int, int>& key) {
                                   return KerningLess(e, key.first, key.second);
                               });
    // The search may stop at the next larger pair, so both keys are compared again.
    if (at == m_KerningValues.end() || KerningKey(at->first.first) != first ||
        KerningKey(at->first.second) != second)
        return false;
    amount = at->second;
    return true;
}

// A fixed font has its characters already, so the text is not looked at. A dynamic font succeeds
// only if it has a texture, as the reset creates none.
bool Font::CacheFontForText(const uint16_t*, int, int, int)
{
    if (!IsDynamic())
        return true;
    if (static_cast<Texture*>(m_Texture) == nullptr && !ResetCachedTexture())
        return false;
    return true;
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        ErrorStringObject("Font.names can only be set for dynamic fonts.", GetInstanceID());
        return;
    }
    m_FontNames = names;
    ErrorStringObject(kDynamicNotSupported, GetInstanceID());
    ResetCachedTexture();
}

bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return false;
    // The tables are rebuilt from the emptied records at once, so no lookup finds a glyph from
    // before the reset.
    m_CharacterRects.clear();
    CacheRects();
    if (m_TexWidth > kMaxDynamicTextureSize || m_TexHeight > kMaxDynamicTextureSize)
    {
        ErrorStringObject("Failed to generate dynamic font texture, because all the needed characters do not fit "
                          "onto a single texture. Try using less text or a smaller font size.",
                          GetInstanceID());
        // Brought back to the limit, so the next call passes this size test.
        m_TexWidth = kMaxDynamicTextureSize;
        m_TexHeight = kMaxDynamicTextureSize;
        return false;
    }
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return false;
    // Another kind of texture is left as it is, yet the text cache is still cleared and the call
    // succeeds.
    if (Texture2D* texture2D = dynamic_cast<Texture2D*>(texture))
    {
        texture2D->SetIsUnreloadable(true);
        if (texture2D->GetGLWidth() != m_TexWidth || texture2D->GetGLHeight() != m_TexHeight)
        {
            if (!texture2D->InitTexture(m_TexWidth, m_TexHeight, 1, 0, 1))
                return false;
            texture2D->ApplySettings();
        }
        // Clears width times height bytes, one per pixel; a format with larger pixels would need a
        // larger count.
        if (uint8_t* pixels = texture2D->GetRawImageData(0))
            std::memset(pixels, 0, size_t(m_TexWidth) * size_t(m_TexHeight));
        texture2D->UpdateImageData();
    }
    // Text generated earlier may refer to glyph places that are now blank, so it must be made
    // again.
    TextMeshGenerator2::ClearCache();
    return true;
}
