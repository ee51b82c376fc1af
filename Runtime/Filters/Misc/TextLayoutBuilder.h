#pragma once
// Lays a string out for the retained text components (3D text meshes and
// screen-space GUI texts): y up with lines going down, glyphs scaled by a
// character size, the block placed by a 9-way anchor and each line aligned
// inside it. Lives on its owner's stack for one layout.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Font;

struct TextVertex
{
    Vector3f position;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 20, "text vertices are position then uv");

class TextLayoutBuilder
{
public:
    enum
    {
        // The 16-bit indices reach 4 vertices for every laid-out code unit.
        kMaxCodeUnits = 16382,
    };

    float m_OffsetZ = 0;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 0;
    float m_TabWidth = 0;
    bool m_PixelCorrect = false;
    int m_FontSize = 0;
    int m_FontStyle = 0;

    void SetFont(Font* font) { m_Font = font; }
    Font* GetFont() const;
    // From UTF-8; only the first kMaxCodeUnits code units are laid out.
    void SetText(const std::string& text);
    void SetText(const std::vector<uint16_t>& text);
    const std::vector<uint16_t>& GetText() const { return m_Text; }

    float GetLineHeight() const;
    float NextTabStop(float x) const;
    // (width, next start).
    std::pair<float, int> MeasureLine(int start) const;
    AABB GetBounds() const;
    // Room for 4 vertices and 6 indices per code unit of GetText.
    void Generate(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& bounds) const;

private:
    struct Block
    {
        float x0 = 0, y0 = 0, maxWidth = 0, totalHeight = 0;
    };
    Block PlaceBlock() const;

    std::vector<uint16_t> m_Text;
    Font* m_Font = nullptr;
};
