// Reads arbitrary bytes as the stored fields of a Font (as level files and
// bundles hand them in), awakes it and runs every lookup the text layout
// makes: codes 0-511, pixel scale, line spacing, then one GUI generator and
// one layout builder layout of a text with tabs, spaces and newlines. Bad
// grid counts, any index, NaN floats and unordered kerning give finite
// layouts or nothing drawn.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayoutBuilder.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "fuzz/ReadStoredObject.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeEngineClassRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Font* font = Object::Produce<Font>();
    font->Reset();
    ReadStoredObject(*font, data, size);
    font->Awake(kDidLoadFromDisk);

    volatile float sink = 0;
    for (unsigned code = 0; code < 512; ++code)
    {
        Rectf vert, uv;
        sink += font->HasCharacter(code) ? 1.0f : 0.0f;
        sink += font->GetCharacterWidth(code);
        font->GetCharacterRenderInfo(code, 0, 0, vert, uv);
        float amount = 0;
        if (font->GetKerning(code, 65, amount))
            sink += amount;
    }
    sink += font->GetPixelScale() + font->GetLineSpacing(0) + font->GetLineSpacing(12) + font->GetTabWidth();

    const char* const text = "Ab c\tdef\n\tg  hij\n\nk";
    UTF16String units = UTF16String::FromUTF8(text);
    TextMeshGenerator2::Get(units, font, 4, 40, font->GetTabWidth(), 0, 0);
    TextMeshGenerator2::ClearCache();

    TextLayoutBuilder builder;
    builder.SetFont(font);
    builder.SetText(text);
    builder.m_LineSpacing = 1;
    builder.m_TabWidth = font->GetTabWidth();
    builder.m_Anchor = 4;
    builder.m_Alignment = 1;
    builder.m_PixelCorrect = true;
    std::vector<TextVertex> vertices(builder.GetText().size() * 4);
    std::vector<uint16_t> indices(builder.GetText().size() * 6);
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    builder.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    for (int i = 0; i < indexCount; ++i)
        if (indices[size_t(i)] >= vertexCount)
            __builtin_trap();

    DeleteObject(font);
    return 0;
}
