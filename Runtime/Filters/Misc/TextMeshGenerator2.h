#pragma once
// Lays a string out in one font as one quad per character (the GUI's y-down
// pixel space), with the pen position before every character. Layouts are
// cached by text, font and settings and dropped after a few idle frames.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class ChannelAssigns;
class Font;
class Mesh;

// The GUI's string: 16-bit code units, owned or borrowed.
struct UTF16String
{
    uint16_t* data = nullptr;
    int length = 0;
    bool owns = false;

    UTF16String() = default;
    // Borrows the characters.
    UTF16String(const uint16_t* text, int count);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other) = delete;
    ~UTF16String();
    // From UTF-8, owned.
    static UTF16String FromUTF8(const char* text);

    bool operator==(const UTF16String& other) const;
};

class TextMeshGenerator2
{
public:
    enum
    {
        kAnyAlignment = 9,
        kMaxCharacters = 16382,
        kIdleFramesBeforeRelease = 6,
    };

    static TextMeshGenerator2& Get(const UTF16String& text, Font* font, int alignment, float wordWrapWidth,
                                   float tabSize, int fontSize, int fontStyle);
    static void ClearCache();
    static void GarbageCollect();
    static int GetCacheSizeForTests();

    ~TextMeshGenerator2();
    TextMeshGenerator2(const TextMeshGenerator2&) = delete;
    TextMeshGenerator2& operator=(const TextMeshGenerator2&) = delete;

    Font* GetFont() const;
    void RenderRaw(const ChannelAssigns& channels);
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& position) const;

    const Rectf& GetTextRect() const { return m_TextRect; }
    Mesh* GetMesh() const { return m_Mesh; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPos; }
    int GetAlignment() const { return m_Alignment; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }

private:
    TextMeshGenerator2(const UTF16String& text, Font* font, int alignment, float wordWrapWidth, float tabSize,
                       int fontSize, int fontStyle);
    void Generate();
    void AlignLine(float width, int first, int last);
    void OffsetCharacters(const Vector2f& offset, int first, int last);
    int CompareCursor(int mid, const Vector2f& p, float lineHeight) const;
    float LineHeight() const;

    float m_WordWrapWidth;
    int m_Alignment;
    float m_TabSize;
    PPtr<Font> m_Font;
    int m_FontSize;
    int m_FontStyle;
    Rectf m_TextRect;
    UTF16String m_UTF16Text;
    Mesh* m_Mesh = nullptr;
    std::vector<Vector2f> m_CursorPos;
    int m_LastUsedFrame = 0;
    // The quads while they are laid out; moved into the mesh at the end.
    std::vector<Vector3f> m_WorkVertices;
};

// The built-in font "Arial.ttf"; null (reported, tried again next time)
// when it cannot be loaded.
Font* GetDefaultFont();
