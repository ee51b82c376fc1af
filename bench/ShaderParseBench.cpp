// Parse throughput of shader-description text against a plain scan of the
// same bytes (counting line breaks), on one large generated description: the
// ratio shows what the lexer and grammar cost per byte over reading it.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderParser.h"

namespace
{
// Properties, then many subshaders of fixed-function passes with comments,
// tags, material and fog blocks, stages and a program block each.
const std::string& LargeDescription()
{
    static std::string text;
    if (!text.empty())
        return text;
    text = "Shader \"Bench/Large\" {\n Properties {\n";
    for (int i = 0; i < 64; ++i)
    {
        const std::string n = std::to_string(i);
        text += "  _Color" + n + " (\"Colour " + n + "\", Color) = (1, 0.5, 0.25, 1)\n";
        text += "  _Tex" + n + " (\"Texture " + n + "\", 2D) = \"white\" { TexGen SphereMap }\n";
        text += "  _Range" + n + " (\"Range\", Range(0, 1)) = 0.5\n";
    }
    text += " }\n";
    for (int i = 0; i < 400; ++i)
    {
        text += " // subshader " + std::to_string(i) + "\n";
        text += " SubShader {\n  Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Opaque\" }\n  LOD 200\n";
        text += "  /* state shared by the passes\n     of this subshader */\n  Lighting On ZWrite Off\n";
        text += "  Pass {\n   Name \"BASE\"\n   Blend SrcAlpha OneMinusSrcAlpha\n   ColorMask RGB\n";
        text += "   AlphaTest Greater [_Cutoff]\n   Material { Diffuse [_Color] Ambient (1, 1, 1, 1) Shininess 0.7 }\n";
        text += "   Fog { Mode Linear Color (0.5, 0.5, 0.5, 1) Range 10, 100 }\n";
        text += "   BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord0 Bind \"normal\", normal }\n";
        text += "   SetTexture [_MainTex] { constantColor [_Color] combine texture * primary double, texture }\n";
        text += "   SetTexture [_Detail] { combine previous lerp(texture) constant }\n  }\n";
        text += "  Pass {\n   Program \"vp\" { SubProgram \"gles\" { Keywords { \"LIGHTMAP_ON\" }\n";
        text += "    Bind \"vertex\" Vertex Vector 4 [_MainTex_ST] Matrix 0 [glstate_matrix_mvp]\n";
        text += "    \"!!GLES\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n\"\n   } }\n  }\n }\n";
    }
    text += " Fallback \"Diffuse\"\n}\n";
    return text;
}

void BM_ParseShaderText(benchmark::State& state)
{
    const std::string& text = LargeDescription();
    for (auto _ : state)
    {
        Zelvik::ShaderErrors errors;
        std::unique_ptr<Zelvik::ParserShader> shader(
            Zelvik::ParseShaderText(text.data(), text.size(), Zelvik::kRendererKindGLES11, errors));
        if (!shader || !errors.IsEmpty())
            state.SkipWithError("the benchmark description does not parse");
        benchmark::DoNotOptimize(shader.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseShaderText)->Unit(benchmark::kMillisecond);

// The baseline: one pass over the bytes counting line breaks.
void BM_ScanLineBreaks(benchmark::State& state)
{
    const std::string& text = LargeDescription();
    for (auto _ : state)
    {
        // The bytes count as changed, so the scan is not hoisted out of the loop.
        benchmark::ClobberMemory();
        size_t lines = 0;
        const char* data = text.data();
        for (size_t i = 0; i < text.size(); ++i)
            lines += data[i] == '\n';
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ScanLineBreaks)->Unit(benchmark::kMillisecond);
} // namespace
