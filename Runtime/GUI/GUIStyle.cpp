/*
 * Draws and measures GUI styles: a control's background, text and image, tinted by global colours
 * and cut to one global clip rectangle. Draw and DrawWithTextSelection round the rectangle, pick a
 * state, then draw the background before the content. Textures end in DrawClippedGUITexture and
 * text in DrawText, and both also append to a record list while recording is on.
 * SetGUIClipTextureRect turns the clip rectangle into a texture mapping that applies to the draws
 * after it, so code that narrows it must put the old one back. The measuring and cursor methods
 * lay text out through the same generator type as the drawing.
 */
#include "Runtime/GUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kHideAndDontSave = 13;

ColorRGBAf s_GUIColor(1.0f, 1.0f, 1.0f, 1.0f);
ColorRGBAf s_GUIBackgroundColor(1.0f, 1.0f, 1.0f, 1.0f);
ColorRGBAf s_GUIContentColor(1.0f, 1.0f, 1.0f, 1.0f);
bool s_GUIEnabled = true;
Rectf s_GUIClipTextureRect(0.0f, 0.0f, 0.0f, 0.0f);
// First two rows of the clip matrix, kept so the mapping can be read back without a device: s =
// S[0] * x + S[3] and t = T[1] * y + T[3].
float s_ClipMappingS[4] = {0.0f, 0.0f, 0.0f, 0.0f};
float s_ClipMappingT[4] = {0.0f, 0.0f, 0.0f, 0.0f};
PPtr<Font> s_GUIDefaultFont;
// Filled by GetCurrentFont the first time neither the style nor the default supplies a font.
PPtr<Font> s_GUIBuiltinFont;

PPtr<Material> s_BlitMaterial;
PPtr<Material> s_ClipMaterial;
PPtr<Material> s_ClipTextMaterial;
// An instance ID, not a pointer, so InitializeGUIClipTexture can notice that the texture is gone
// and build a new one. 0 means none was made yet.
int s_ClipTexture = 0;

bool s_Recording = false;
std::vector<GUIDrawRecord> s_Records;

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2, where std::round would give
// -3.
float Round(float v)
{
    return std::floor(v + 0.5f);
}

bool IsFiniteRect(const Rectf& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Rectangles that don't meet give zero size, not a negative one: spans 0 to 10 and 20 to 30 give x
// 20 and width 0, which SetGUIClipTextureRect then treats as empty.
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    return Rectf(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
}

Rectf Moved(const Rectf& r, const Vector2f& by)
{
    return Rectf(r.x + by.x, r.y + by.y, r.width, r.height);
}

Vector2f Sum(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}

ColorRGBAf HalveAlphaWhenDisabled(ColorRGBAf color)
{
    if (!s_GUIEnabled)
        color.a *= 0.5f;
    return color;
}

// Returns the slot's material, or makes it on first use. The slot is written only on success, so
// while the shader can't be found every call looks it up again and returns null; callers must
// check.
Material* MakeMaterial(PPtr<Material>& slot, const char* shaderName)
{
    if (Material* existing = slot)
        return existing;
    Shader* shader = ResourceManager::GetBuiltinResource<Shader>(shaderName);
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateFromShader(shader, kHideAndDontSave);
    slot = material;
    // Runs for each new material, and returns early when the clip texture is already loaded.
    InitializeGUIClipTexture();
    return material;
}

// Keeps the previous clip rectangle and puts it back.
struct ClipScope
{
    // The current rectangle is saved even when the scope is inactive; only putting it back depends
    // on the flag. DrawContent and DrawWithTextSelection also read the saved value to narrow the
    // clip within it.
    explicit ClipScope(bool active_) : active(active_), saved(s_GUIClipTextureRect) {}
    ~ClipScope()
    {
        if (active)
            SetGUIClipTextureRect(saved);
    }
    bool active;
    Rectf saved;
};

Font* ResolveFont(const PPtr<Font>& font)
{
    return font;
}

// The image's pixel size unless the style shows text only.
void MeasureImage(Texture* image, int imagePosition, float& width, float& height)
{
    width = height = 0.0f;
    if (image != nullptr && imagePosition != GUIStyle::kTextOnly)
    {
        width = float(image->GetDataWidth());
        height = float(image->GetDataHeight());
    }
}

// Text and image side by side, stacked, or one of them, by image position.
Vector2f CombineContent(int imagePosition, float tw, float th, float iw, float ih)
{
    // A 16 by 16 image with 40 by 12 text takes 56 by 16 side by side and 40 by 28 stacked. An
    // unknown position counts as no content at all.
    switch (imagePosition)
    {
    case GUIStyle::kImageLeft: return Vector2f(iw + tw, std::max(ih, th));
    case GUIStyle::kImageAbove: return Vector2f(std::max(iw, tw), ih + th);
    case GUIStyle::kImageOnly: return Vector2f(iw, ih);
    case GUIStyle::kTextOnly: return Vector2f(tw, th);
    default: return Vector2f(0.0f, 0.0f);
    }
}
} // namespace

// Edge offsets --------------------------------------------------------------

Rectf EdgeOffsets::Add(const Rectf& r) const
{
    return Rectf(r.x - float(left), r.y - float(top), r.width + float(left) + float(right),
                 r.height + float(top) + float(bottom));
}

Rectf EdgeOffsets::Remove(const Rectf& r) const
{
    // Nothing is clamped here: a width of 10 less 8 on each side gives -6. Code that uses the
    // result has to cope with a negative size.
    return Rectf(r.x + float(left), r.y + float(top), r.width - float(left) - float(right),
                 r.height - float(top) - float(bottom));
}

// Global state ----------------------------------------------------------------

void SetGUIColor(const ColorRGBAf& color) { s_GUIColor = color; }
void SetGUIBackgroundColor(const ColorRGBAf& color) { s_GUIBackgroundColor = color; }
void SetGUIContentColor(const ColorRGBAf& color) { s_GUIContentColor = color; }
void SetGUIEnabled(bool enabled) { s_GUIEnabled = enabled; }
const ColorRGBAf& GetGUIColor() { return s_GUIColor; }
const ColorRGBAf& GetGUIBackgroundColor() { return s_GUIBackgroundColor; }
const ColorRGBAf& GetGUIContentColor() { return s_GUIContentColor; }
bool GetGUIEnabled() { return s_GUIEnabled; }

Material* GetGUIBlitMaterial() { return MakeMaterial(s_BlitMaterial, "Internal-GUITextureBlit.shader"); }
Material* GetGUIClipMaterial() { return MakeMaterial(s_ClipMaterial, "Internal-GUITextureClip.shader"); }
Material* GetGUIClipTextMaterial() { return MakeMaterial(s_ClipTextMaterial, "Internal-GUITextureClipText.shader"); }

void InitializeGUIClipTexture()
{
    // An ID whose object is no longer loaded counts as no texture, so it is built again.
    if (s_ClipTexture != 0 && InstanceIDToObjectIfLoaded(s_ClipTexture) != nullptr)
        return;
    // Without a device the ID stays 0, and a later call can still make the texture.
    if (GetGfxDeviceIfExists() == nullptr)
        return;
    // Transparent on the one-texel border, opaque inside.
    Texture2D* texture = CreateBuiltinTexture2D(
        16, 16, kTexFormatAlpha8, [](Texture2D&, uint8_t* texel, int x, int y, int width, int height) {
            *texel = (x == 0 || y == 0 || x == width - 1 || y == height - 1) ? 0 : 255;
        });
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    texture->ApplySettings();
    s_ClipTexture = texture->GetInstanceID();
    if (Zelvik::ShaderProperties* globals = Zelvik::GetGlobalProperties())
    {
        // Set as a global property, not per material. With eye-linear generation the texture
        // coordinates come from positions after the view transform, put through the clip matrix;
        // DrawText relies on this when it places text with the view matrix.
        Zelvik::TexEnv& env = globals->SetTexture(FastPropertyName("_GUIClipTexture").index, texture);
        env.SetMatrixProperty(FastPropertyName("_GUIClipTextureMatrix").index);
        env.SetTexGenMode(kTexGenEyeLinear);
    }
    // The rectangle may have been set while there was no device to take the matrix, so it is
    // applied again now.
    SetGUIClipTextureRect(s_GUIClipTextureRect);
}

// Stores the rectangle and derives the mapping from screen position to clip texture. The size
// tests are written as negated comparisons so that NaN also counts as empty.
void SetGUIClipTextureRect(const Rectf& r)
{
    s_GUIClipTextureRect = r;
    // A rectangle without area maps every position onto the transparent
    // border instead of dividing by zero.
    const bool empty = !(r.width > 0.0f) || !(r.height > 0.0f) || !IsFiniteRect(r);
    // One texel of 16 is 0.0625, and the 14 opaque ones span 0.875. For x 100 and width 200 the
    // scale is 0.004375 and the offset -0.375, so 100 maps to 0.0625 and 300 to 0.9375, the two
    // edges of the opaque part. Positions outside land on the transparent border.
    const float sx = empty ? 0.0f : 0.875f / r.width;
    const float ty = empty ? 0.0f : 0.875f / r.height;
    s_ClipMappingS[0] = sx;
    s_ClipMappingS[1] = 0.0f;
    s_ClipMappingS[2] = 0.0f;
    s_ClipMappingS[3] = empty ? 0.0f : 0.0625f - sx * r.x;
    s_ClipMappingT[0] = 0.0f;
    s_ClipMappingT[1] = ty;
    s_ClipMappingT[2] = 0.0f;
    s_ClipMappingT[3] = empty ? 0.0f : 0.0625f - ty * r.y;
    Matrix4x4f m;
    m.SetZero();
    for (int column = 0; column < 4; ++column)
    {
        m.Get(0, column) = s_ClipMappingS[column];
        m.Get(1, column) = s_ClipMappingT[column];
    }
    // Keeps w unchanged by the transform. The third row stays zero, as only s and t are used.
    m.Get(3, 3) = 1.0f;
    // The matrix is one of the device's built-in values.
    const FastPropertyName name("_GUIClipTextureMatrix");
    if (name.IsBuiltinMatrix())
    {
        // Without a device the matrix is dropped, but the rectangle and the mapping rows above are
        // already stored.
        if (GfxDevice* device = GetGfxDeviceIfExists())
            device->GetBuiltinParamValues().matrices[name.BuiltinIndex()] = m;
    }
    else if (Zelvik::ShaderProperties* globals = Zelvik::GetGlobalProperties())
    {
        globals->SetMatrix(name.index, m);
    }
}

const Rectf& GetGUIClipTextureRect()
{
    return s_GUIClipTextureRect;
}

void GetGUIClipTextureMapping(float s[4], float t[4])
{
    std::copy(s_ClipMappingS, s_ClipMappingS + 4, s);
    std::copy(s_ClipMappingT, s_ClipMappingT + 4, t);
}

void SetGUIDrawRecording(bool on)
{
    // The records are cleared on every call, so read them before switching recording off.
    s_Recording = on;
    s_Records.clear();
}

std::vector<GUIDrawRecord>& GetGUIDrawRecords()
{
    // This is the live list, not a copy: later draws append to it while recording is on, and the
    // caller may empty it between draws.
    return s_Records;
}

void DrawClippedGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder,
                           int topBorder, int bottomBorder, const ColorRGBAf& color)
{
    // A rectangle with NaN or infinity is neither recorded nor drawn.
    if (!IsFiniteRect(screenRect))
        return;
    ColorRGBA32 packed;
    ColorRGBAfToPackedColorRGBA(&packed.r, color);
    // Recorded before the checks for material, texture and device, so a host without a graphics
    // device still sees what would be drawn. A null texture is recorded with ID 0. The clip
    // rectangle is stored with each record because it changes between draws.
    if (s_Recording)
        s_Records.push_back(GUIDrawRecord{GUIDrawRecord::kQuad, screenRect, Rectf(0.0f, 0.0f, 1.0f, 1.0f), packed,
                                          texture != nullptr ? texture->GetInstanceID() : 0, s_GUIClipTextureRect,
                                          {leftBorder, rightBorder, topBorder, bottomBorder}});
    Material* material = GetGUIClipMaterial();
    if (material == nullptr || texture == nullptr || GetGfxDeviceIfExists() == nullptr)
        return;
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder,
                   bottomBorder, packed, material);
}

// GUIStyle ----------------------------------------------------------------------

GUIStyle::GUIStyle()
{
    // Every state starts with opaque black text.
    for (GUIStyleStateRecord& state : m_States)
        state.m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

// A null font selects the built-in one, which the first text draw loads
// (every skin made current sets its font: loading here would repeat per pass).
void GUIStyle::SetDefaultFont(Font* font)
{
    s_GUIDefaultFont = font;
}

// Tries the style's own font, then the default set by SetDefaultFont, then the cached built-in
// one, and only then loads the built-in font. The result can be null.
Font* GUIStyle::GetCurrentFont() const
{
    if (Font* font = ResolveFont(m_Font))
        return font;
    if (Font* font = ResolveFont(s_GUIDefaultFont))
        return font;
    if (Font* font = ResolveFont(s_GUIBuiltinFont))
        return font;
    // A failed load leaves the slot null, so the next call that gets this far tries again and logs
    // the error again.
    Font* builtin = ResourceManager::GetBuiltinResource<Font>("Arial.ttf");
    s_GUIBuiltinFont = builtin;
    if (builtin == nullptr)
        ErrorString("Couldn't load default font or font material!");
    return builtin;
}

int GUIStyle::ClampedAlignment() const
{
    // Values out of range become 0, not the nearest valid one: 9 gives 0, the top left, just as in
    // DrawContent.
    return m_Alignment >= 0 && m_Alignment <= 8 ? m_Alignment : 0;
}

Rectf GUIStyle::ApplyFixedSize(const Rectf& rect) const
{
    // Zero means the size isn't fixed. The top left corner stays where it is, so a fixed size
    // grows or shrinks the rectangle to the right and downwards.
    return Rectf(rect.x, rect.y, m_FixedWidth != 0.0f ? m_FixedWidth : rect.width,
                 m_FixedHeight != 0.0f ? m_FixedHeight : rect.height);
}

bool GUIStyle::HasBackground(int state) const
{
    // A state out of range counts as having no background, as does a texture that isn't a
    // Texture2D.
    return state >= 0 && state < kStateCount && dynamic_pptr_cast<Texture2D>(static_cast<Object*>(
                                                    m_States[state].m_Background)) != nullptr;
}

// States 0 to 3 are normal, hover, active and focused, and 4 to 7 the same with the control on.
// Later tests override earlier ones: hover, focus, active, then disabled. The result is either a
// state with a background or 0, so the text colour of another state takes effect only if that
// state has a background too.
int GUIStyle::GetStyleState(bool hover, bool active, bool on, bool keyboardFocus) const
{
    const int hoverState = on ? 5 : 1;
    const int activeState = on ? 6 : 2;
    const int focusedState = on ? 7 : 3;
    int s = hover && HasBackground(hoverState) ? hoverState : -1;
    if (keyboardFocus)
    {
        // Focus wins over hover. Without a focused background the hover one stands in, even when
        // the pointer is elsewhere.
        if (HasBackground(focusedState))
            s = focusedState;
        else if (HasBackground(hoverState))
            s = hoverState;
    }
    // Needs hover as well, so a control held down shows as pressed only while the pointer is over
    // it.
    if (hover && active && HasBackground(activeState))
        s = activeState;
    if (!s_GUIEnabled)
        s = 0;
    // Falls back to the plain on state. With a background only in state 4, a hovered control that
    // is on leaves s at -1 above and ends up here as 4.
    if (on && (s == -1 || !HasBackground(s) || !s_GUIEnabled))
        s = 4;
    // If state 4 has no background either, the normal state is used.
    return s != -1 && HasBackground(s) ? s : 0;
}

// Picks the font and wrap width and gets the text layout for them. Returns null without a font, or
// for a word-wrapped style that shows only its image, so callers must check. Without word wrap the
// rectangle has no influence and the wrap width is 0.
TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& rect, const UTF16String& text, Texture* image)
{
    Font* font = GetCurrentFont();
    if (font == nullptr)
        return nullptr;
    float wrapWidth = 0.0f;
    int size = m_FontSize;
    int style = m_FontStyle;
    if (m_WordWrap)
    {
        if (m_ImagePosition == kImageOnly)
            return nullptr;
        const Rectf content = m_Padding.Remove(rect);
        wrapWidth = content.width;
        if (m_ImagePosition == kImageLeft && image != nullptr && image->GetDataWidth() > 0)
        {
            // The image beside the text takes its share of the line first. In a 100 by 20 content
            // area a 40 by 40 image is scaled by 0.5 to 20 wide, which leaves 80 for the text. The
            // scale stays between 0 and 1, so a small image isn't enlarged and a negative area
            // gives no image width.
            const float iw = float(image->GetDataWidth());
            const float ih = float(std::max(image->GetDataHeight(), 1));
            float k = std::min(content.width / iw, content.height / ih);
            k = std::max(0.0f, std::min(k, 1.0f));
            wrapWidth -= std::floor(0.5f + k * iw);
        }
        if (ResolveFont(m_Font) == nullptr)
        {
            size = 0;
            style = 0;
        }
        if (!std::isfinite(wrapWidth))
            wrapWidth = 0.0f;
        // Padding wider than the rectangle would make this negative. It becomes 0, the same value
        // as passed for text without word wrap.
        wrapWidth = std::max(wrapWidth, 0.0f);
    }
    return &TextMeshGenerator2::Get(text, font, ClampedAlignment(), wrapWidth, 16.0f, size, style);
}

void GUIStyle::Draw(const Rectf& rectIn, const UTF16String& text, Texture* image, bool hover, bool active, bool on,
                    bool keyboardFocus)
{
    const Rectf fixed = ApplyFixedSize(rectIn);
    if (!IsFiniteRect(fixed))
        return;
    // The edges are rounded, not the size, so neighbours that share an edge still meet without a
    // gap or overlap. For x 0.4 and width 10.4 the edges are 0 and 11, giving width 11, where
    // rounding the width alone would give 10.
    const float x0 = Round(fixed.x);
    const float y0 = Round(fixed.y);
    const float x1 = Round(fixed.x + fixed.width);
    const float y1 = Round(fixed.y + fixed.height);
    const Rectf rect(x0, y0, x1 - x0, y1 - y0);
    const int state = GetStyleState(hover, active, on, keyboardFocus);
    DrawBackground(rect, state);
    DrawContent(rect, text, image, state);
}

void GUIStyle::DrawBackground(const Rectf& rect, int state)
{
    if (!HasBackground(state))
        return;
    Texture2D* background = dynamic_pptr_cast<Texture2D>(static_cast<Object*>(m_States[state].m_Background));
    const ColorRGBAf color = HalveAlphaWhenDisabled(s_GUIColor * s_GUIBackgroundColor);
    // Overflow enlarges only the background; the content is laid out in the rectangle without it.
    // The borders are the texture's edge widths that go along to DrawGUITexture.
    DrawClippedGUITexture(m_Overflow.Add(rect), background, m_Border.left, m_Border.right, m_Border.top,
                          m_Border.bottom, color);
}

// Measures the text, scales the image into the room that is left, aligns the two as one block and
// draws them, clipped if they don't fit. The text must be measured first because its size limits
// the image.
void GUIStyle::DrawContent(const Rectf& rect, const UTF16String& text, Texture* image, int state)
{
    const Rectf c = m_Padding.Remove(rect);
    float tw = 0.0f, th = 0.0f;
    TextMeshGenerator2* generator = nullptr;
    if (m_ImagePosition != kImageOnly && text.length > 0)
    {
        // A null generator leaves the text size at zero, and the text draw below is then skipped.
        generator = GetGenerator(rect, text, image);
        if (generator != nullptr)
        {
            tw = generator->GetTextRect().width;
            th = generator->GetTextRect().height;
        }
    }
    float iw = 0.0f, ih = 0.0f;
    MeasureImage(image, m_ImagePosition, iw, ih);
    if (iw > 0.0f && ih > 0.0f)
    {
        float k = 1.0f;
        switch (m_ImagePosition)
        {
        // The image gets the width that the text leaves free. In a 100 by 20 area with text 60
        // wide, an 80 by 40 image is scaled by 0.5 to 40 by 20. If the text fills the area the
        // scale is 0 and no image is drawn.
        case kImageLeft: k = std::max(0.0f, std::min(std::min((c.width - tw) / iw, c.height / ih), 1.0f)); break;
        // Stacked, the text takes its height first and the image is scaled into what remains above
        // it.
        case kImageAbove: k = std::max(0.0f, std::min(std::min(c.width / iw, (c.height - th) / ih), 1.0f)); break;
        case kImageOnly: k = std::min(std::min(c.width / iw, c.height / ih), 1.0f); break;
        default: break;
        }
        if (!std::isfinite(k))
            k = 0.0f;
        iw = std::floor(k * iw + 0.5f);
        ih = std::floor(k * ih + 0.5f);
    }
    else
    {
        iw = ih = 0.0f;
    }
    const Vector2f total = CombineContent(m_ImagePosition, tw, th, iw, ih);
    const float totalWidth = total.x, totalHeight = total.y;
    // Share of the free space placed left of and above the block, row by row from top left to
    // bottom right. For alignment 4, a block 40 wide in an area 100 wide starts 30 in; a block
    // wider than the area sticks out evenly on both sides.
    static const float kFactors[9][2] = {{0, 0},   {0.5f, 0},   {1, 0},   {0, 0.5f}, {0.5f, 0.5f},
                                         {1, 0.5f}, {0, 1},      {0.5f, 1}, {1, 1}};
    const float fx = m_Alignment >= 0 && m_Alignment <= 8 ? kFactors[m_Alignment][0] : 0.0f;
    const float fy = m_Alignment >= 0 && m_Alignment <= 8 ? kFactors[m_Alignment][1] : 0.0f;
    // Rounded to whole pixels after the offset is added, so a fractional content offset can't put
    // the block between pixels.
    const float x = std::floor(c.x + (c.width - totalWidth) * fx + m_ContentOffset.x + 0.5f);
    const float y = std::floor(c.y + (c.height - totalHeight) * fy + m_ContentOffset.y + 0.5f);

    // The state is clamped so that it is a valid index whatever the caller passes.
    const ColorRGBAf textColor =
        HalveAlphaWhenDisabled(m_States[std::max(0, std::min(state, kStateCount - 1))].m_TextColor * s_GUIColor *
                               s_GUIContentColor);
    const ColorRGBAf imageColor = HalveAlphaWhenDisabled(s_GUIColor * s_GUIContentColor);

    Vector2f imagePos(x, y), textPos(x, y);
    switch (m_ImagePosition)
    {
    case kImageLeft:
        imagePos = Vector2f(x, y + (totalHeight - ih) / 2);
        // Text after an image starts one pixel further right; without an image it starts at the
        // block's edge. Both are centred vertically within the block.
        textPos = iw > 0.0f ? Vector2f(x + iw + 1, y + (totalHeight - th) / 2) : Vector2f(x, y + (totalHeight - th) / 2);
        break;
    case kImageAbove:
        // Image and text are centred on each other here, whatever the alignment of the whole
        // block.
        imagePos = Vector2f(std::floor(x + (totalWidth - iw) / 2 + 0.5f), y);
        textPos = Vector2f(std::floor(x + (totalWidth - tw) / 2 + 0.5f), y + ih);
        break;
    case kImageOnly:
        imagePos = Vector2f(std::floor(x + (totalWidth - iw) / 2 + 0.5f), y);
        break;
    default:
        break;
    }

    // Only content larger than its area changes the clip rectangle; content that fits is drawn
    // under the one already set.
    const bool clip = m_Clipping != 0 && (totalWidth > c.width || totalHeight > c.height);
    ClipScope scope(clip);
    // Intersected with the saved rectangle, so a style can narrow the clip around it but not widen
    // it. The scope puts the old one back when the method returns, after both draws.
    if (clip)
        SetGUIClipTextureRect(Intersect(Moved(c, Sum(m_ContentOffset, m_ClipOffset)), scope.saved));
    if (tw != 0.0f && generator != nullptr)
        DrawText(Rectf(textPos.x, textPos.y, tw, th), *generator, textColor);
    if (iw != 0.0f)
        DrawClippedGUITexture(Rectf(imagePos.x, imagePos.y, iw, ih), image, 0, 0, 0, 0, imageColor);
}

void GUIStyle::DrawText(const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBAf& color)
{
    // As with textures, the record is made before the font, material and device are checked.
    if (s_Recording)
    {
        ColorRGBA32 packed;
        ColorRGBAfToPackedColorRGBA(&packed.r, color);
        s_Records.push_back(GUIDrawRecord{GUIDrawRecord::kText, rect, Rectf(0, 0, 1, 1), packed, 0,
                                          s_GUIClipTextureRect, {0, 0, 0, 0}});
    }
    Font* font = GetCurrentFont();
    Material* material = GetGUIClipTextMaterial();
    GfxDevice* device = GetGfxDeviceIfExists();
    if (font == nullptr || material == nullptr || device == nullptr)
        return;
    material->SetColor(FastPropertyName("_Color"), color);
    // A font without a texture of its own uses the main texture of its default material.
    Texture* fontTexture = font->m_Texture;
    if (fontTexture == nullptr)
    {
        if (Material* fontMaterial = font->m_DefaultMaterial)
            fontTexture = fontMaterial->GetTexture(FastPropertyName("_MainTex"));
    }
    material->SetTexture(FastPropertyName("_MainTex"), fontTexture);
    // The device's matrices are shared with whatever is drawn next, so both are put back after the
    // passes.
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Vector2f offset = generator.GetTextOffset(rect);
    const float pixelScale = font->GetPixelScale();
    // The generator's mesh is scaled back by the font's pixel scale: with a scale of 2, vertices
    // shrink by 0.5. A scale of zero counts as 1 to avoid dividing by it.
    const float inverse = pixelScale != 0.0f ? 1.0f / pixelScale : 1.0f;
    Matrix4x4f view;
    view.MakeTranslation(Vector3f(offset.x, offset.y, 0.0f));
    view.Scale(Vector3f(inverse, inverse, 1.0f));
    // Position and scale go into the view matrix and the world matrix is the identity, so
    // positions after the view transform are GUI pixels, which is what the clip mapping expects.
    device->SetViewMatrix(view);
    device->SetWorldMatrix(Matrix4x4f::identity);
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        if (const ChannelAssigns* channels = material->SetPass(pass))
            generator.RenderRaw(*channels);
    }
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

Vector2f GUIStyle::CalcSize(const UTF16String& text, Texture* image)
{
    // With both sizes fixed, the text needs no layout at all.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    float tw = 0.0f, th = 0.0f;
    if (text.length > 0 && m_ImagePosition != kImageOnly)
    {
        // An empty rectangle brings the wrap width down to 0, so word-wrapped text is measured as
        // if it didn't wrap.
        if (TextMeshGenerator2* generator = GetGenerator(Rectf(0, 0, 0, 0), text, image))
        {
            tw = generator->GetTextRect().width;
            th = generator->GetTextRect().height;
        }
    }
    float iw = 0.0f, ih = 0.0f;
    MeasureImage(image, m_ImagePosition, iw, ih);
    const Vector2f content = CombineContent(m_ImagePosition, tw, th, iw, ih);
    const float w = content.x;
    float h = content.y;
    // A style without any content still gets one line of height, so an empty text field doesn't
    // collapse to its padding.
    if (image == nullptr && text.length == 0 && m_ImagePosition != kImageOnly)
    {
        Font* font = GetCurrentFont();
        h = font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
    }
    // A fixed size is the whole size and gets no padding added.
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : float(m_Padding.left) + float(m_Padding.right) + w,
                    m_FixedHeight != 0.0f ? m_FixedHeight : float(m_Padding.top) + float(m_Padding.bottom) + h);
}

float GUIStyle::CalcHeight(const UTF16String& text, Texture* image, float width)
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    float th = 0.0f;
    if (text.length > 0 && m_ImagePosition != kImageOnly)
    {
        // The text wraps at the given width less the padding. The height of 1000 matters only for
        // scaling an image beside wrapped text, and is large so that the width is normally the
        // limit.
        if (TextMeshGenerator2* generator = GetGenerator(Rectf(0, 0, width, 1000), text, image))
            th = generator->GetTextRect().height;
    }
    float iw = 0.0f, ih = 0.0f;
    MeasureImage(image, m_ImagePosition, iw, ih);
    // Only the height is used, so the widths are passed as zero. The image counts with its full
    // pixel height, not scaled to the width.
    const float h = CombineContent(m_ImagePosition, 0.0f, th, 0.0f, ih).y;
    return float(m_Padding.top) + h + float(m_Padding.bottom);
}

// The maximum is the width of the text laid out without wrapping. With word wrap the minimum is at
// most 32: text 120 wide with 4 of padding on each side gives 40 and 128.
void GUIStyle::CalcMinMaxWidth(const UTF16String& text, Texture* image, float& minWidth, float& maxWidth)
{
    if (m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = m_FixedWidth;
        return;
    }
    float max = 0.0f;
    Font* font = GetCurrentFont();
    if (font != nullptr && text.length > 0 && m_ImagePosition != kImageOnly)
    {
        const bool own = ResolveFont(m_Font) != nullptr;
        TextMeshGenerator2& generator = TextMeshGenerator2::Get(text, font, ClampedAlignment(), 0.0f, 16.0f,
                                                                own ? m_FontSize : 0, own ? m_FontStyle : 0);
        max = generator.GetTextRect().width;
    }
    float min = m_WordWrap ? std::min(max, 32.0f) : max;
    if (image != nullptr)
    {
        const float w = float(image->GetDataWidth());
        // A stacked image sets a lower bound for both widths, an image alone replaces them, and
        // one beside the text adds to them.
        switch (m_ImagePosition)
        {
        case kImageAbove: min = std::max(min, w); max = std::max(max, w); break;
        case kImageOnly: min = max = w; break;
        case kImageLeft: min += w; max += w; break;
        default: break;
        }
    }
    const float padding = float(m_Padding.left) + float(m_Padding.right);
    minWidth = min + padding;
    maxWidth = max + padding;
}

float GUIStyle::GetLineHeight()
{
    Font* font = GetCurrentFont();
    return font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const UTF16String& text, Texture* image, int index)
{
    TextMeshGenerator2* generator = GetGenerator(rect, text, image);
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector2f p = generator->GetCursorPosition(m_Padding.Remove(rect), index);
    // Both offsets are added here and subtracted from the point in GetCursorStringIndex, so the
    // two methods stay each other's inverse. Change them together.
    return Sum(Sum(p, m_ContentOffset), m_ClipOffset);
}

int GUIStyle::GetCursorStringIndex(const Rectf& rect, const UTF16String& text, Texture* image, const Vector2f& point)
{
    TextMeshGenerator2* generator = GetGenerator(rect, text, image);
    if (generator == nullptr)
        return 0;
    const Vector2f offset = Sum(m_ContentOffset, m_ClipOffset);
    return generator->GetCursorIndexAtPosition(m_Padding.Remove(rect),
                                               Vector2f(point.x - offset.x, point.y - offset.y));
}

Vector2f GUIStyle::CursorPoint(const Rectf& rect, const UTF16String& text, Texture* image, int index)
{
    const Vector2f p = GetCursorPixelPosition(rect, text, image, index);
    // DrawContent places text with the content offset but without the clip offset, so that one is
    // taken out again for the cursor and selection to line up with the drawn text.
    return Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
}

void GUIStyle::DrawWithTextSelection(const Rectf& rectIn, const UTF16String& text, Texture* image, bool hover,
                                     bool active, bool on, bool keyboardFocus, bool drawSelectionAsComposition,
                                     int firstIndex, int lastIndex, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor)
{
    const Rectf fixed = ApplyFixedSize(rectIn);
    if (!IsFiniteRect(fixed))
        return;
    const Rectf rect(Round(fixed.x), Round(fixed.y), Round(fixed.width), Round(fixed.height));
    const int clampLimit = std::max(text.length, 0);
    // Indices from the caller may lie beyond the text, for instance after it got shorter. Both are
    // brought into 0 to the text's length.
    firstIndex = std::max(0, std::min(firstIndex, clampLimit));
    lastIndex = std::max(0, std::min(lastIndex, clampLimit));
    const int state = GetStyleState(hover, active, on, keyboardFocus);
    DrawBackground(rect, state);
    // Selection and cursor appear only in a focused control while the GUI is enabled. The block
    // ends before DrawContent, so the clip is restored by then and the text is drawn over the
    // selection.
    if (keyboardFocus && s_GUIEnabled)
    {
        Rectf content = m_Padding.Remove(rect);
        const bool clip = m_Clipping != 0;
        ClipScope scope(clip);
        if (clip)
        {
            content = Moved(Intersect(content, scope.saved), Sum(m_ContentOffset, m_ClipOffset));
            SetGUIClipTextureRect(content);
        }
        if (drawSelectionAsComposition)
        {
            DrawCompositionUnderline(rect, content, text, image, firstIndex, lastIndex, state);
            // Passing the last index twice draws just the cursor, at the end of the composition.
            DrawTextSelection(rect, content, text, image, lastIndex, lastIndex, cursorColor, selectionColor);
        }
        else
        {
            DrawTextSelection(rect, content, text, image, firstIndex, lastIndex, cursorColor, selectionColor);
        }
    }
    DrawContent(rect, text, image, state);
}

void GUIStyle::DrawTextSelection(const Rectf& rect, const Rectf& c, const UTF16String& text, Texture* image,
                                 int first, int last, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    Texture* white = GetBuiltinWhiteTexture();
    const float lineHeight = GetLineHeight();
    if (first == last)
    {
        Vector2f p = CursorPoint(rect, text, image, first);
        // A cursor after the last character can sit on or past the right edge and would be
        // invisible there; with a rectangle from 0 to 100, a cursor at 100 moves to 99.
        if (first == text.length && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawClippedGUITexture(Rectf(p.x, p.y, 1.0f, lineHeight), white, 0, 0, 0, 0, cursorColor * s_GUIColor);
        return;
    }
    const ColorRGBAf color = selectionColor * s_GUIColor;
    // The selection may run backwards, so the smaller index gives the start and the larger the
    // end.
    const Vector2f a = CursorPoint(rect, text, image, std::min(first, last));
    const Vector2f b = CursorPoint(rect, text, image, std::max(first, last));
    if (a.y == b.y)
    {
        DrawClippedGUITexture(Rectf(a.x, a.y, b.x - a.x + 1.0f, lineHeight), white, 0, 0, 0, 0, color);
        return;
    }
    // Over several lines the selection has three parts: from the start to the right edge, the full
    // lines between, and the last line up to the end. With line height 15, start y 0 and end y 45,
    // the middle part begins at 15 and is 30 high; for two adjacent lines its height is 0.
    DrawClippedGUITexture(Rectf(a.x, a.y, c.x + c.width - a.x, lineHeight), white, 0, 0, 0, 0, color);
    DrawClippedGUITexture(Rectf(c.x, a.y + lineHeight, c.width, b.y - a.y - lineHeight), white, 0, 0, 0, 0, color);
    // When the end is at the left edge, nothing is selected on the last line.
    if (b.x != c.x)
        DrawClippedGUITexture(Rectf(c.x, b.y, b.x - c.x + 1.0f, lineHeight), white, 0, 0, 0, 0, color);
}

void GUIStyle::DrawCompositionUnderline(const Rectf& rect, const Rectf& c, const UTF16String& text, Texture* image,
                                        int first, int last, int state)
{
    Texture* white = GetBuiltinWhiteTexture();
    const ColorRGBAf color =
        m_States[std::max(0, std::min(state, kStateCount - 1))].m_TextColor * s_GUIColor * s_GUIContentColor;
    const float lineHeight = GetLineHeight();
    const Vector2f a = CursorPoint(rect, text, image, std::min(first, last));
    const Vector2f b = CursorPoint(rect, text, image, std::max(first, last));
    // Three percent of the line height but at least one pixel: 1.5 for a height of 50, and 1 for a
    // height of 20.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const float step = std::ceil(lineHeight);
    float x = a.x;
    float y = a.y;
    // Bounded by the lines between the two positions.
    for (int lines = 0; y < b.y - 0.01f && step > 0.0f && lines < 100000; ++lines)
    {
        // The line's lower edge is at 95 percent of the line height: with height 20 and thickness
        // 1 it starts 18 below the top of the line.
        DrawClippedGUITexture(Rectf(x, y + 0.95f * lineHeight - thickness, c.x + c.width - x + 1.0f, thickness), white,
                              0, 0, 0, 0, color);
        y += step;
        // Only the first line starts at the composition's first character; the following ones
        // start at the left edge of the content.
        x = c.x;
    }
    DrawClippedGUITexture(Rectf(x, y + 0.95f * lineHeight - thickness, b.x - x + 1.0f, thickness), white, 0, 0, 0, 0,
                          color);
}

void GUIStyle::DrawCursor(const Rectf& rect, const UTF16String& text, Texture* image, int index,
                          const ColorRGBAf& color)
{
    // Keyboard focus isn't checked here, and the clip rectangle already set is used as it is; both
    // are up to the caller.
    if (!s_GUIEnabled || !IsFiniteRect(rect))
        return;
    index = std::max(0, std::min(index, std::max(text.length, 0)));
    const Vector2f p = CursorPoint(rect, text, image, index);
    DrawClippedGUITexture(Rectf(p.x, p.y, 1.0f, GetLineHeight()), GetBuiltinWhiteTexture(), 0, 0, 0, 0,
                          color * s_GUIColor);
}
