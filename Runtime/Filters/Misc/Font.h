#pragma once
// The font asset: maps character codes to glyph rectangles in a font texture
// and answers the four questions text layout asks (does a character exist,
// its advance, its vertex and texture rectangles, the line spacing).
// Grid fonts cut their texture into equal cells; rectangle fonts carry one
// record per character; dynamic fonts keep their file and names but have no
// rasteriser here, so they yield no characters.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Material;
class Texture;

struct CharacterInfo
{
    unsigned int index = 0xFFFFFFFFu;
    Rectf uv;
    // Relative to the pen: x to the right, y up (a glyph hanging below its
    // top has a negative height).
    Rectf vert;
    float width = 0;
    // Lookup key parts; 0 for every record read from a file.
    int size = 0;
    int style = 0;

    DECLARE_SERIALIZE(CharacterInfo)
};

template <class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
}

// Pair kerning as stored: a map on file, kept in the order read because the
// lookup's comparison (low 8 bits of each code) is what stored files are
// sorted by.
using KerningPair = std::pair<std::pair<unsigned short, unsigned short>, float>;
struct KerningValueList : std::vector<KerningPair>
{
};

template <>
struct SerializeTraits<KerningValueList>
{
    static std::string GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayHoldReferences = false;
    static constexpr int kNodeFlags = 0;
    static constexpr size_t kMinimumStreamSize = 4;

    template <class TransferFunction>
    static void Transfer(KerningValueList& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(static_cast<std::vector<KerningPair>&>(data));
    }
};

class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject, 128)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kDynamicFont = -2,
        kAsciiTableSize = 256,
        kMaxDynamicTextureSize = 4096,
    };

    Font(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Font() override;

    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;

    unsigned int CharToIndex(unsigned int code) const;
    bool HasCharacter(unsigned int code);
    bool HasCharacterInTexture(unsigned int code, int size, int style);
    float GetCharacterWidth(unsigned int code, int size = 0, int style = 0);
    float GetTabWidth();
    void GetCharacterRenderInfo(unsigned int code, int size, int style, Rectf& vert, Rectf& uv);
    float GetLineSpacing(int size = 0) const;
    float GetPixelScale();
    bool HasKerningPairs() const { return !m_KerningValues.empty(); }
    // False when no pair of equal key is stored.
    bool GetKerning(unsigned int previous, unsigned int next, float& amount) const;
    bool CacheFontForText(const uint16_t* text, int length, int size, int style);
    void SetFontNames(const std::vector<std::string>& names);
    bool ResetCachedTexture();

    // The pair-kerning order: the low 8 bits of a code, taken signed.
    static int KerningKey(unsigned int code) { return int(int8_t(uint8_t(code & 0xFF))); }

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    bool IsGridFont() const { return m_GridFont; }

    // Stored fields.
    int m_AsciiStartOffset = 0;
    int m_FontCountX = 16;
    int m_FontCountY = 16;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    std::vector<std::pair<int, float>> m_PerCharacterKerning;
    int m_ConvertCase = 0;
    PPtr<Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValueList m_KerningValues;
    bool m_GridFont = true;
    std::vector<char> m_FontData;
    int m_FontSize = 0;
    float m_Ascent = 0;
    unsigned int m_DefaultStyle = 0;
    std::vector<std::string> m_FontNames;

    // Every live text mesh rebuilds its mesh.
    static void RefreshAllTextMeshes();

private:
    void CacheRects();
    void AddCharacterInfoEntry(const CharacterInfo& info);
    // The record of a rectangle font's character, null when there is none.
    const CharacterInfo* FindRecord(unsigned int code, int size, int style, bool requireWidth);
    // Grid counts that cannot cut a texture: such a font has no characters.
    bool HasUnusableGrid();
    Texture* FindTexture(bool report);

    std::vector<std::pair<int, float>> m_SortedPerCharacterKerning;
    std::vector<CharacterInfo> m_AsciiTable;
    std::vector<CharacterInfo> m_CharacterSet;
    int m_TexWidth = 256;
    int m_TexHeight = 256;
    bool m_ReportedBadGrid = false;
};
