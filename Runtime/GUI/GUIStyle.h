#pragma once
// The native half of the immediate-mode GUI's look: the global drawing state
// (three tints and the enabled flag), the style record every managed style
// owns, and the operations that measure and draw a control with a style
// (background, image, text, cursor, selection, composition underline). It
// also owns the GUI materials and the clip texture whose alpha confines GUI
// drawing to the current clip rectangle. Main thread only.

#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Font;
class Material;
class Texture;
class Texture2D;
class TextMeshGenerator2;
struct UTF16String;

struct GUIStyleStateRecord
{
    PPtr<Texture2D> m_Background;
    ColorRGBAf m_TextColor;
};

struct EdgeOffsets
{
    int left = 0, right = 0, top = 0, bottom = 0;

    Rectf Add(const Rectf& r) const;
    Rectf Remove(const Rectf& r) const;
};

class GUIStyle
{
public:
    enum
    {
        kStateCount = 8,
        kImageLeft = 0,
        kImageAbove = 1,
        kImageOnly = 2,
        kTextOnly = 3,
    };

    GUIStyle();

    void Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool hover, bool active, bool on,
              bool keyboardFocus);
    void DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool hover, bool active,
                               bool on, bool keyboardFocus, bool drawSelectionAsComposition, int firstIndex,
                               int lastIndex, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
    void DrawCursor(const Rectf& rect, const UTF16String& text, Texture* image, int index, const ColorRGBAf& color);

    Vector2f CalcSize(const UTF16String& text, Texture* image);
    float CalcHeight(const UTF16String& text, Texture* image, float width);
    void CalcMinMaxWidth(const UTF16String& text, Texture* image, float& minWidth, float& maxWidth);
    float GetLineHeight();
    Vector2f GetCursorPixelPosition(const Rectf& rect, const UTF16String& text, Texture* image, int index);
    int GetCursorStringIndex(const Rectf& rect, const UTF16String& text, Texture* image, const Vector2f& point);

    Rectf ApplyFixedSize(const Rectf& rect) const;
    // Index of the state to draw with.
    int GetStyleState(bool hover, bool active, bool on, bool keyboardFocus) const;
    Font* GetCurrentFont() const;
    // Null for image-only wrapped styles and without a font.
    TextMeshGenerator2* GetGenerator(const Rectf& rect, const UTF16String& text, Texture* image);

    static void SetDefaultFont(Font* font);

    GUIStyleStateRecord m_States[kStateCount];
    EdgeOffsets m_Border;
    EdgeOffsets m_Margin;
    EdgeOffsets m_Padding;
    EdgeOffsets m_Overflow;
    PPtr<Font> m_Font;
    int m_Alignment = 0;
    bool m_WordWrap = false;
    int m_Clipping = 1;
    int m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    Vector2f m_ClipOffset;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int m_FontSize = 0;
    int m_FontStyle = 0;

private:
    bool HasBackground(int state) const;
    void DrawBackground(const Rectf& rect, int state);
    void DrawContent(const Rectf& rect, const UTF16String& text, Texture* image, int state);
    void DrawText(const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBAf& color);
    void DrawTextSelection(const Rectf& rect, const Rectf& content, const UTF16String& text, Texture* image,
                           int first, int last, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
    void DrawCompositionUnderline(const Rectf& rect, const Rectf& content, const UTF16String& text, Texture* image,
                                  int first, int last, int state);
    Vector2f CursorPoint(const Rectf& rect, const UTF16String& text, Texture* image, int index);
    int ClampedAlignment() const;
};

// Global drawing state.
void SetGUIColor(const ColorRGBAf& color);
void SetGUIBackgroundColor(const ColorRGBAf& color);
void SetGUIContentColor(const ColorRGBAf& color);
void SetGUIEnabled(bool enabled);
const ColorRGBAf& GetGUIColor();
const ColorRGBAf& GetGUIBackgroundColor();
const ColorRGBAf& GetGUIContentColor();
bool GetGUIEnabled();

// The GUI materials, made on first use from the built-in shaders (null, with
// the resource's message, when a shader is missing).
Material* GetGUIBlitMaterial();
Material* GetGUIClipMaterial();
Material* GetGUIClipTextMaterial();
// Makes the clip texture once and binds it globally as "_GUIClipTexture".
void InitializeGUIClipTexture();
// Maps GUI pixel positions inside rect onto the clip texture's opaque texels.
void SetGUIClipTextureRect(const Rectf& rect);
const Rectf& GetGUIClipTextureRect();
// The clip texture matrix's rows s and t (what SetGUIClipTextureRect set).
void GetGUIClipTextureMapping(float s[4], float t[4]);

// A quad with the clip material: DrawGUITexture with the whole texture.
void DrawClippedGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                           int bottomBorder, const ColorRGBAf& color);

// What a style drew, for tests and the managed test host: one record per
// quad (background, image, cursor, selection, underline) and per text.
struct GUIDrawRecord
{
    enum Kind
    {
        kQuad,
        kText,
    };
    Kind kind;
    Rectf rect;
    Rectf uv;
    ColorRGBA32 color;
    int textureInstanceID;
    Rectf clip;
    int border[4];
};
void SetGUIDrawRecording(bool on);
std::vector<GUIDrawRecord>& GetGUIDrawRecords();
