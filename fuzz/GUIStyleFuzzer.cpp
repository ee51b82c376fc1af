// Decodes bytes into a native style record (any edge offsets, NaN offsets
// and sizes, out-of-range alignment, image position and clipping, any font
// size), a UTF-16 text of up to 20,000 units, a rectangle, state flags and
// cursor indices, and runs every draw, measure and cursor query of the style
// on the recording GL table with a small font made in code. Nothing may
// crash or read outside the alignment tables or the text.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "fuzz/RecordingGfxDevice.h"
#include "fuzz/SyntheticFont.h"

namespace
{
// Cursor over the fuzz input that turns its bytes into typed values in call order. It does not own
// the bytes, so they must outlive it. The order and types of the Take calls are the input format:
// adding or moving one changes what existing inputs mean.
struct Reader
{
    const uint8_t* data;
    size_t size;
    // Never passes size, as it advances only after a read that fits.
    size_t at = 0;

    // Copies with memcpy because the cursor may stand at an unaligned address. When too few bytes
    // remain it returns zero and leaves the cursor alone, so a later, smaller read can still
    // succeed: with 3 bytes left a float gives 0, then a uint8_t takes the next byte.
    template <typename T>
    T Take()
    {
        T value{};
        if (at + sizeof(T) <= size)
        {
            std::memcpy(&value, data + at, sizeof(T));
            at += sizeof(T);
        }
        return value;
    }
};

// Both are made once at startup and shared by every input.
Font* gFont = nullptr;
Texture2D* gImage = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The registry and the recording device come first, before the objects that are produced on
    // top of them.
    InitializeEngineClassRegistry();
    InstallRecordingGfxDevice();
    gFont = MakeSyntheticFont();
    gImage = Object::Produce<Texture2D>();
    gImage->InitTexture(64, 48, kTexFormatRGBA32, 0, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    GUIStyle style;
    const uint8_t backgrounds = in.Take<uint8_t>();
    // Bit i of the mask gives state i the image: 5 sets states 0 and 2. The colour is read for
    // each state either way, so the mask does not shift the bytes that follow.
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        if (backgrounds & (1u << i))
            style.m_States[i].m_Background = gImage;
        style.m_States[i].m_TextColor = ColorRGBAf(in.Take<float>(), in.Take<float>(), in.Take<float>(), in.Take<float>());
    }
    // Offsets as the managed side hands them in: clamped there.
    for (EdgeOffsets* offsets : {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow})
    {
        int* sides[4] = {&offsets->left, &offsets->right, &offsets->top, &offsets->bottom};
        for (int* side : sides)
            *side = std::max(-100000, std::min(int(in.Take<int32_t>()), 100000));
    }
    // Bit 0 picks the style's own font, bit 1 word wrap, and bit 2 the content image further down.
    const uint8_t flags = in.Take<uint8_t>();
    style.m_Font = (flags & 1) ? gFont : nullptr;
    style.m_WordWrap = (flags & 2) != 0;
    // These three stay raw, so values outside the enumerations reach the style.
    style.m_Alignment = in.Take<int32_t>();
    style.m_Clipping = in.Take<int32_t>();
    style.m_ImagePosition = in.Take<int32_t>();
    style.m_ContentOffset = Vector2f(in.Take<float>(), in.Take<float>());
    style.m_ClipOffset = Vector2f(in.Take<float>(), in.Take<float>());
    style.m_FixedWidth = in.Take<float>();
    style.m_FixedHeight = in.Take<float>();
    // Clamped to 0-1000 and 0-3: a stored -7 becomes 0, a stored 9 becomes size 9 but style 3.
    style.m_FontSize = std::max(0, std::min(int(in.Take<int32_t>()), 1000));
    style.m_FontStyle = std::max(0, std::min(int(in.Take<int32_t>()), 3));
    GUIStyle::SetDefaultFont(gFont);

    const Rectf rect(in.Take<float>(), in.Take<float>(), in.Take<float>(), in.Take<float>());
    // Bits 0-4 are the draw flags and bit 5 disables the GUI: 37 (32 + 4 + 1) draws disabled with
    // hover and on.
    const uint8_t state = in.Take<uint8_t>();
    // Neither index is clamped or ordered, so they may be negative, reversed or past the end of
    // the text.
    const int first = in.Take<int32_t>();
    const int last = in.Take<int32_t>();
    const Vector2f point(in.Take<float>(), in.Take<float>());
    SetGUIEnabled((state & 32) == 0);
    SetGUIClipTextureRect(Rectf(in.Take<float>(), in.Take<float>(), in.Take<float>(), in.Take<float>()));

    std::vector<uint16_t> units;
    // What is left becomes the text, two bytes a unit: 11 bytes give 5 units and the odd byte is
    // ignored.
    const size_t count = std::min<size_t>((size - std::min(size, in.at)) / 2, 20000);
    units.resize(count);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0)
        std::memcpy(units.data(), data + in.at, count * 2);
    const UTF16String text(units.data(), int(count));
    Texture* image = (flags & 4) ? gImage : nullptr;

    const bool hover = state & 1, active = state & 2, on = state & 4, focus = state & 8, composition = state & 16;
    style.Draw(rect, text, image, hover, active, on, focus);
    style.DrawWithTextSelection(rect, text, image, hover, active, on, focus, composition, first, last,
                                ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 1, 1));
    style.DrawCursor(rect, text, image, first, ColorRGBAf(1, 1, 1, 1));
    // Volatile, so the query results count as used.
    volatile float sink = 0;
    const Vector2f measured = style.CalcSize(text, image);
    sink += measured.x + measured.y;
    sink += style.CalcHeight(text, image, rect.width);
    float minWidth = 0, maxWidth = 0;
    style.CalcMinMaxWidth(text, image, minWidth, maxWidth);
    sink += minWidth + maxWidth + style.GetLineHeight();
    const Vector2f cursor = style.GetCursorPixelPosition(rect, text, image, last);
    sink += cursor.x + cursor.y;
    sink += float(style.GetCursorStringIndex(rect, text, image, point));
    (void)sink;
    // Keeps text generated for this input from staying cached into the next one.
    TextMeshGenerator2::ClearCache();
    // The enabled flag is global and outlasts this call, so it is put back.
    SetGUIEnabled(true);
    return 0;
}
