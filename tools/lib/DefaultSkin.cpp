/*
 * Describes the default GUI skin as constant tables and draws its images from numbers instead of
 * loading them. Each texture row gives a rounded box with outline, fill and an optional mark;
 * DrawDefaultSkinImage turns such a row into RGBA texels by measuring each texel's distance to the
 * box edge, and FillDefaultSkinTexels reverses the row order for the texture. The style table
 * refers to textures by local ID, which FindDefaultSkinTexture resolves to a row.
 */
#include "tools/lib/DefaultSkin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A dark skin: grey panels with a one-texel dark outline, blue for what is
// on or focused, light grey text.
const DefaultSkinTexture kDefaultSkinTextures[] = {
    {11001, "GameSkin/box.png", 16, 16, {0, 0, 0, 0}, 4.0f, {70, 70, 70, 200}, {26, 26, 26, 160}, kSkinMarkNone, {0, 0, 0, 0}},
    {11002, "GameSkin/button active.png", 16, 16, {0, 0, 0, 0}, 4.0f, {10, 10, 10, 255}, {48, 48, 52, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11003, "GameSkin/button hover.png", 16, 16, {0, 0, 0, 0}, 4.0f, {20, 20, 20, 255}, {112, 112, 120, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11004, "GameSkin/button on hover.png", 16, 16, {0, 0, 0, 0}, 4.0f, {20, 20, 20, 255}, {82, 120, 178, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11005, "GameSkin/button on.png", 16, 16, {0, 0, 0, 0}, 4.0f, {20, 20, 20, 255}, {62, 96, 150, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11006, "GameSkin/button.png", 16, 16, {0, 0, 0, 0}, 4.0f, {20, 20, 20, 255}, {88, 88, 94, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11007, "GameSkin/horizontal scrollbar thumb.png", 16, 16, {1, 1, 1, 1}, 6.0f, {20, 20, 20, 255}, {110, 110, 116, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11008, "GameSkin/horizontal scrollbar.png", 32, 16, {0, 0, 0, 0}, 8.0f, {30, 30, 30, 220}, {40, 40, 40, 200}, kSkinMarkNone, {0, 0, 0, 0}},
    {11009, "GameSkin/horizontalslider.png", 16, 16, {0, 6, 0, 6}, 2.0f, {20, 20, 20, 255}, {50, 50, 54, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11010, "GameSkin/slider thumb active.png", 16, 16, {2, 2, 2, 2}, 6.0f, {20, 20, 20, 255}, {110, 110, 118, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11011, "GameSkin/slider thumb.png", 16, 16, {2, 2, 2, 2}, 6.0f, {20, 20, 20, 255}, {150, 150, 158, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11012, "GameSkin/slidert humb hover.png", 16, 16, {2, 2, 2, 2}, 6.0f, {20, 20, 20, 255}, {180, 180, 188, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11013, "GameSkin/toggle active.png", 16, 16, {0, 0, 2, 2}, 3.0f, {20, 20, 20, 255}, {40, 40, 44, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11014, "GameSkin/toggle hover.png", 16, 16, {0, 0, 2, 2}, 3.0f, {20, 20, 20, 255}, {80, 80, 86, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11015, "GameSkin/toggle on hover.png", 16, 16, {0, 0, 2, 2}, 3.0f, {20, 20, 20, 255}, {80, 80, 86, 255}, kSkinMarkCheck, {240, 240, 240, 255}},
    {11016, "GameSkin/toggle on.png", 16, 16, {0, 0, 2, 2}, 3.0f, {20, 20, 20, 255}, {60, 60, 64, 255}, kSkinMarkCheck, {230, 230, 230, 255}},
    {11017, "GameSkin/toggle on active.png", 16, 16, {0, 0, 2, 2}, 3.0f, {20, 20, 20, 255}, {40, 40, 44, 255}, kSkinMarkCheck, {200, 200, 200, 255}},
    {11018, "GameSkin/toggle.png", 16, 16, {0, 0, 2, 2}, 3.0f, {20, 20, 20, 255}, {60, 60, 64, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11019, "GameSkin/vertical scrollbar thumb.png", 16, 16, {1, 1, 1, 1}, 6.0f, {20, 20, 20, 255}, {110, 110, 116, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11020, "GameSkin/vertical scrollbar.png", 16, 32, {0, 0, 0, 0}, 8.0f, {30, 30, 30, 220}, {40, 40, 40, 200}, kSkinMarkNone, {0, 0, 0, 0}},
    {11021, "GameSkin/verticalslider.png", 16, 16, {6, 0, 6, 0}, 2.0f, {20, 20, 20, 255}, {50, 50, 54, 255}, kSkinMarkNone, {0, 0, 0, 0}},
    {11022, "GameSkin/window on.png", 32, 32, {0, 0, 0, 0}, 6.0f, {20, 20, 20, 255}, {58, 58, 64, 245}, kSkinMarkTitleBand, {54, 78, 120, 255}},
    {11023, "GameSkin/window.png", 32, 32, {0, 0, 0, 0}, 6.0f, {20, 20, 20, 255}, {50, 50, 54, 235}, kSkinMarkTitleBand, {36, 36, 40, 255}},
    {11024, "GameSkin/textfield.png", 16, 16, {0, 0, 0, 0}, 2.0f, {80, 80, 84, 255}, {20, 20, 22, 230}, kSkinMarkNone, {0, 0, 0, 0}},
    {11025, "GameSkin/textfield on.png", 16, 16, {0, 0, 0, 0}, 2.0f, {90, 130, 200, 255}, {24, 24, 28, 240}, kSkinMarkNone, {0, 0, 0, 0}},
    {11026, "GameSkin/textfield hover.png", 16, 16, {0, 0, 0, 0}, 2.0f, {120, 120, 126, 255}, {20, 20, 22, 230}, kSkinMarkNone, {0, 0, 0, 0}},
};
// Taken from the array itself, so a row added above is counted without further changes.
const size_t kDefaultSkinTextureCount = sizeof(kDefaultSkinTextures) / sizeof(kDefaultSkinTextures[0]);

// Returns a pointer into the constant table, which the caller must not delete, or null for an
// unknown ID. The ID 0, used by styles for a state without a texture, is not in the table and so
// gives null.
const DefaultSkinTexture* FindDefaultSkinTexture(int32_t localID)
{
    for (const DefaultSkinTexture& texture : kDefaultSkinTextures)
    {
        if (texture.localID == localID)
            return &texture;
    }
    return nullptr;
}

namespace
{
float Clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// Signed distance from p to a rounded rectangle (negative inside).
float RoundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius)
{
    // The radius is limited to half the shorter side, so that opposite corner circles cannot
    // overlap. A 12 by 12 slider thumb with radius 6 just reaches that limit and becomes a full
    // circle.
    const float r = std::min(radius, 0.5f * std::min(x1 - x0, y1 - y0));
    const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
    // qx and qy tell how far p lies beyond the rectangle shrunk by r on each side. Where both are
    // positive, p is in a corner zone and hypot measures from the corner circle's centre;
    // elsewhere the larger one decides. For a 16 by 16 box with radius 4, p = (0.5, 8) gives qx =
    // 3.5, qy = -4 and a distance of 3.5 - 4 = -0.5.
    const float qx = std::fabs(px - cx) - (0.5f * (x1 - x0) - r);
    const float qy = std::fabs(py - cy) - (0.5f * (y1 - y0) - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

// Distance from p to the segment from a to b. Clamping t keeps the nearest point between the ends,
// which gives the stroke round caps. The two ends must differ, because the squared length is the
// divisor.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = Clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

void Mix(float out[4], const uint8_t colour[4], float weight)
{
    for (int c = 0; c < 4; ++c)
        out[c] = out[c] * (1.0f - weight) + float(colour[c]) * weight;
}
} // namespace

// Writes width * height * 4 bytes, with the top row first.
void DrawDefaultSkinImage(const DefaultSkinTexture& t, uint8_t* texels)
{
    // The insets are left, top, right and bottom. {0, 6, 0, 6} on a 16 by 16 slider leaves a strip
    // from y = 6 to 10, and {0, 0, 2, 2} leaves a toggle a 14 by 14 box at the upper left.
    const float x0 = float(t.inset[0]), y0 = float(t.inset[1]);
    const float x1 = float(t.width - t.inset[2]), y1 = float(t.height - t.inset[3]);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
        {
            // Distances are measured from the texel's centre, hence the half.
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float d = RoundedRectDistance(px, py, x0, y0, x1, y1, t.radius);
            // Coverage fades over one texel around the edge, and inner is the same ramp moved one
            // texel inwards. On a straight side the first texel has d = -0.5, so coverage 1 and
            // inner 0 make it pure outline; the next has d = -1.5 and is pure fill. At the corner
            // of a box with radius 4, the texel at (1.5, 0.5) has d = 0.30 and gets coverage 0.20.
            const float coverage = Clamp01(0.5f - d);
            // Within a texel of the edge: outline; further in: the fill.
            const float inner = Clamp01(-0.5f - d);
            float colour[4] = {float(t.outline[0]), float(t.outline[1]), float(t.outline[2]), float(t.outline[3])};
            // One row of outline and 16 rows of band: with y0 = 0, row 16 (py = 16.5) is the last
            // inside. The window style's border of 18 spans these 17 rows and one more, so the two
            // should change together.
            const bool inBand = t.mark == kSkinMarkTitleBand && py < y0 + 1.0f + 16.0f;
            Mix(colour, inBand ? t.markColor : t.fill, inner);
            if (t.mark == kSkinMarkCheck)
            {
                // The tick is two strokes sharing their lower point, placed as fractions of the
                // box so that it scales with it. In a toggle's 14 by 14 box it runs from (3.5, 7)
                // through (6.0, 10.1) to (10.8, 3.9).
                const float w = x1 - x0, h = y1 - y0;
                const float d1 = SegmentDistance(px, py, x0 + 0.25f * w, y0 + 0.5f * h, x0 + 0.43f * w, y0 + 0.72f * h);
                const float d2 = SegmentDistance(px, py, x0 + 0.43f * w, y0 + 0.72f * h, x0 + 0.77f * w, y0 + 0.28f * h);
                // Full colour up to 0.3 texels from the line, fading to none at 1.3. Taking the
                // nearer stroke avoids blending twice at the joint, and the factor inner keeps the
                // tick off the outline.
                Mix(colour, t.markColor, Clamp01(1.3f - std::min(d1, d2)) * inner);
            }
            uint8_t* texel = texels + 4 * (y * t.width + x);
            // Colour is not multiplied by coverage. Transparent corner texels thus still carry the
            // outline colour, and filtering across the edge brings in no foreign tint.
            for (int c = 0; c < 3; ++c)
                texel[c] = uint8_t(std::lround(colour[c]));
            texel[3] = uint8_t(std::lround(colour[3] * coverage));
        }
}

// Draws into a temporary image and copies its rows in reverse, so with height 16 image row 0 lands
// in texture row 15. textureTexels must hold width * height * 4 bytes, which is 4096 for the 32 by
// 32 windows.
void FillDefaultSkinTexels(const DefaultSkinTexture& t, uint8_t* textureTexels)
{
    const size_t row = size_t(t.width) * 4;
    uint8_t* image = new uint8_t[row * size_t(t.height)];
    DrawDefaultSkinImage(t, image);
    for (int y = 0; y < t.height; ++y)
        std::memcpy(textureTexels + row * size_t(t.height - 1 - y), image + row * size_t(y), row);
    delete[] image;
}

// The order matches the eight state entries of each style row below. In the button's row, entry 1
// (m_Hover) is texture 11003 and entry 4 (m_OnNormal) is 11005.
const char* const kDefaultSkinStateFields[8] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};

namespace
{
// Text colours are floats from 0 to 1, while the texture table above uses bytes.
#define TEXT {0.9f, 0.9f, 0.9f, 1.0f}
#define BRIGHT {1.0f, 1.0f, 1.0f, 1.0f}
// A state with a text colour but no texture. The colour has to be passed as a macro name such as
// TEXT: braces do not protect commas in macro arguments, so a literal {r, g, b, a} would be split
// into four.
#define NONE(colour) {0, colour}
// For styles that draw no background in any state, such as the label and the scrollbar buttons. It
// needs one entry for each name in kDefaultSkinStateFields.
#define ALL_TEXT {NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT)}
const DefaultSkinOffsets kNoOffsets = {0, 0, 0, 0};
const DefaultSkinOffsets kControlMargin = {4, 4, 4, 4};
} // namespace

// Alignment: 0 upper left, 1 upper centre, 3 middle left, 4 middle centre;
// image position 0 (image left of the text); clipping 1 (clipped).
const DefaultSkinStyle kDefaultSkinStyles[] = {
    {"m_Box", "box",
     {{11001, {0.8f, 0.8f, 0.8f, 1.0f}}, NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT)},
     {6, 6, 6, 6}, {4, 4, 4, 4}, kControlMargin, kNoOffsets, 0, 1, false, 1, {0, 0}, 0, 0, true, false},
    {"m_Button", "button",
     {{11006, TEXT}, {11003, BRIGHT}, {11002, TEXT}, NONE(TEXT), {11005, BRIGHT}, {11004, BRIGHT}, {11002, BRIGHT}, NONE(TEXT)},
     {6, 6, 6, 6}, {6, 6, 3, 3}, kControlMargin, kNoOffsets, 0, 4, false, 1, {0, 0}, 0, 0, true, false},
    {"m_Toggle", "toggle",
     {{11018, TEXT}, {11014, BRIGHT}, {11013, TEXT}, NONE(TEXT), {11016, TEXT}, {11015, BRIGHT}, {11017, TEXT}, NONE(TEXT)},
     {14, 1, 14, 1}, {18, 0, 0, 0}, kControlMargin, kNoOffsets, 0, 0, false, 1, {0, 0}, 0, 0, true, false},
    {"m_Label", "label", ALL_TEXT,
     kNoOffsets, {0, 0, 3, 3}, kControlMargin, kNoOffsets, 0, 0, true, 1, {0, 0}, 0, 0, true, false},
    {"m_TextField", "textfield",
     {{11024, TEXT}, {11026, BRIGHT}, {11024, TEXT}, {11025, BRIGHT}, {11025, TEXT}, {11026, BRIGHT}, {11025, TEXT}, {11025, BRIGHT}},
     {3, 3, 3, 3}, {3, 3, 1, 2}, kControlMargin, kNoOffsets, 3, 0, false, 1, {0, 0}, 0, 0, true, false},
    {"m_TextArea", "textarea",
     {{11024, TEXT}, {11026, BRIGHT}, {11024, TEXT}, {11025, BRIGHT}, {11025, TEXT}, {11026, BRIGHT}, {11025, TEXT}, {11025, BRIGHT}},
     {3, 3, 3, 3}, {3, 3, 1, 2}, kControlMargin, kNoOffsets, 0, 0, true, 1, {0, 0}, 0, 0, true, false},
    {"m_Window", "window",
     {{11023, TEXT}, NONE(TEXT), NONE(TEXT), NONE(TEXT), {11022, BRIGHT}, NONE(TEXT), NONE(TEXT), NONE(TEXT)},
     {8, 8, 18, 8}, {8, 8, 20, 8}, kNoOffsets, kNoOffsets, 0, 1, false, 1, {0, -18}, 0, 0, true, false},
    {"m_HorizontalSlider", "horizontalslider",
     {{11009, TEXT}, NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT)},
     {3, 3, 0, 0}, {-1, -1, 0, 0}, kControlMargin, kNoOffsets, 2, 0, false, 1, {0, 0}, 0, 16, true, false},
    {"m_HorizontalSliderThumb", "horizontalsliderthumb",
     {{11011, TEXT}, {11012, TEXT}, {11010, TEXT}, NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT)},
     kNoOffsets, {6, 6, 0, 0}, kNoOffsets, kNoOffsets, 2, 0, false, 1, {0, 0}, 16, 16, false, false},
    {"m_VerticalSlider", "verticalslider",
     {{11021, TEXT}, NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT)},
     {0, 0, 3, 3}, {0, 0, -1, -1}, kControlMargin, kNoOffsets, 2, 0, false, 1, {0, 0}, 16, 0, false, true},
    {"m_VerticalSliderThumb", "verticalsliderthumb",
     {{11011, TEXT}, {11012, TEXT}, {11010, TEXT}, NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT)},
     kNoOffsets, {0, 0, 6, 6}, kNoOffsets, kNoOffsets, 2, 0, false, 1, {0, 0}, 16, 16, false, false},
    {"m_HorizontalScrollbar", "horizontalscrollbar",
     {{11008, TEXT}, NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT)},
     {8, 8, 0, 0}, kNoOffsets, {4, 4, 1, 4}, kNoOffsets, 2, 0, false, 1, {0, 0}, 0, 16, true, false},
    {"m_HorizontalScrollbarThumb", "horizontalscrollbarthumb",
     {{11007, TEXT}, NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT)},
     {7, 7, 0, 0}, {7, 7, 0, 0}, kNoOffsets, kNoOffsets, 2, 0, false, 1, {0, 0}, 0, 16, true, false},
    {"m_HorizontalScrollbarLeftButton", "horizontalscrollbarleftbutton", ALL_TEXT,
     kNoOffsets, kNoOffsets, kNoOffsets, kNoOffsets, 2, 0, false, 1, {0, 0}, 0, 0, false, false},
    {"m_HorizontalScrollbarRightButton", "horizontalscrollbarrightbutton", ALL_TEXT,
     kNoOffsets, kNoOffsets, kNoOffsets, kNoOffsets, 2, 0, false, 1, {0, 0}, 0, 0, false, false},
    {"m_VerticalScrollbar", "verticalscrollbar",
     {{11020, TEXT}, NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT)},
     {0, 0, 8, 8}, kNoOffsets, {1, 4, 4, 4}, kNoOffsets, 2, 0, false, 1, {0, 0}, 16, 0, false, true},
    {"m_VerticalScrollbarThumb", "verticalscrollbarthumb",
     {{11019, TEXT}, NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT), NONE(TEXT)},
     {0, 0, 7, 7}, {0, 0, 7, 7}, kNoOffsets, kNoOffsets, 2, 0, false, 1, {0, 0}, 16, 0, false, true},
    {"m_VerticalScrollbarUpButton", "verticalscrollbarupbutton", ALL_TEXT,
     kNoOffsets, kNoOffsets, kNoOffsets, kNoOffsets, 2, 0, false, 1, {0, 0}, 0, 0, false, false},
    {"m_VerticalScrollbarDownButton", "verticalscrollbardownbutton", ALL_TEXT,
     kNoOffsets, kNoOffsets, kNoOffsets, kNoOffsets, 2, 0, false, 1, {0, 0}, 0, 0, false, false},
    {"m_ScrollView", "scrollview", ALL_TEXT,
     kNoOffsets, kNoOffsets, kNoOffsets, kNoOffsets, 0, 0, false, 1, {0, 0}, 0, 0, true, true},
};
// Follows the table by itself when a style is added. Every texture ID in a new row should be 0 or
// one found in kDefaultSkinTextures, as FindDefaultSkinTexture returns null for others.
const size_t kDefaultSkinStyleCount = sizeof(kDefaultSkinStyles) / sizeof(kDefaultSkinStyles[0]);

#undef ALL_TEXT
#undef NONE
#undef BRIGHT
#undef TEXT

const DefaultSkinSettings kDefaultSkinSettings = {{1.0f, 1.0f, 1.0f, 1.0f}, -1.0f, {0.3f, 0.45f, 0.8f, 0.6f}};
