// Glyphs laid out per second by the GUI text generator (a 2,000-character
// wrapped paragraph, its cache cleared every round so each round lays it out)
// and by the layout builder, each against a plain loop summing the same
// advances through the font in the same run.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Filters/Misc/TextLayoutBuilder.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Support/TestFonts.h"

namespace
{
std::string Paragraph()
{
    const std::string words = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. ";
    std::string text;
    while (text.size() < 2000)
        text += words;
    text.resize(2000);
    return text;
}

Font* BenchFont()
{
    static TestFonts fonts;
    static Font* font = fonts.Rectangles(7, 3, 19);
    return font;
}

void BM_AdvanceSumBaseline(benchmark::State& state)
{
    Font* font = BenchFont();
    const std::string text = Paragraph();
    for (auto _ : state)
    {
        float x = 0;
        for (char c : text)
            x += font->GetCharacterWidth(unsigned(uint8_t(c)));
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AdvanceSumBaseline);

void BM_GeneratorLayout(benchmark::State& state)
{
    Font* font = BenchFont();
    UTF16String text = UTF16String::FromUTF8(Paragraph().c_str());
    for (auto _ : state)
    {
        TextMeshGenerator2& generator = TextMeshGenerator2::Get(text, font, 0, 400, 28, 0, 0);
        benchmark::DoNotOptimize(generator.GetTextRect());
        TextMeshGenerator2::ClearCache();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * text.length);
}
BENCHMARK(BM_GeneratorLayout);

void BM_BuilderLayout(benchmark::State& state)
{
    TextLayoutBuilder builder;
    builder.SetFont(BenchFont());
    builder.SetText(Paragraph());
    builder.m_LineSpacing = 1;
    builder.m_Anchor = 4;
    builder.m_Alignment = 1;
    std::vector<TextVertex> vertices(builder.GetText().size() * 4);
    std::vector<uint16_t> indices(builder.GetText().size() * 6);
    for (auto _ : state)
    {
        int vertexCount = 0, indexCount = 0;
        AABB bounds;
        builder.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(builder.GetText().size()));
}
BENCHMARK(BM_BuilderLayout);
} // namespace
