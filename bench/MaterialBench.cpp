// The cost of the material layer on Mesa's headless context, each against
// its baseline in the same run: Material::SetPass against applying the same
// pass of the shader directly with the material's sheet; a material's float
// and colour set and get against the same operations on a bare property
// sheet.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/Pass.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Times the same work through Material and through the layer below it, so the gap between two
// results is the cost of the wrapper. The benchmarks share one lazily built BenchMaterial, and
// each calls Ready before touching it, because the setup can stop half way and leave its pointers
// null. The pass and sheet pointers and the property names are resolved before the timed loops.
// The shader's pass reads _Color and _MainTex; _Gloss feeds no pass state and is there for the
// float set and get.
const char* const kShader =
    "Shader \"Bench\" { Properties { _Color (\"c\", Color) = (1,0.5,0.25,1) _Gloss (\"g\", Float) = 0.5 "
    "_MainTex (\"t\", 2D) = \"white\" { } } SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha "
    "SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } } } }";

struct BenchMaterial
{
    EGLHeadlessSurface surface;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Zelvik::ShaderProperties* bare = nullptr;

    BenchMaterial()
    {
        // Set before the context is created, so that Mesa sees it when it starts; the final 1
        // replaces any value already in the environment.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        // An early return here or after the support check leaves material and bare null, which is
        // the state Ready tests for.
        if (CreateHeadlessGfxDevice(surface, 64, 64) == nullptr)
            return;
        InitializeEngineClassRegistry();
        Zelvik::InitShaderLibrary();
        InitializeBuiltinTextures();
        shader = Object::Produce<Shader>();
        shader->Reset();
        shader->SetScript(kShader);
        if (!shader->IsSupported())
            return;
        material = Material::CreateFromShader(shader, 0);
        // Assigned straight after material, so a non-null material also means that this line was
        // reached; Ready relies on that and checks material alone.
        bare = shader->CreateProperties();
    }
};

BenchMaterial& Bench()
{
    static BenchMaterial bench;
    return bench;
}

bool Ready(benchmark::State& state)
{
    // The first call to Bench runs the whole setup, which therefore falls outside the timed loop
    // of whichever benchmark comes first.
    if (Bench().material != nullptr)
        return true;
    state.SkipWithError("no headless context or the shader did not build");
    return false;
}

void BM_MaterialSetPass(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Material& material = *Bench().material;
    for (auto _ : state)
        benchmark::DoNotOptimize(material.SetPass(0));
}
BENCHMARK(BM_MaterialSetPass);

void BM_PassApplyDirect(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Zelvik::Pass* pass = Bench().shader->GetIntShader()->GetSubShaders()[0]->GetPass(0);
    // Points at the material's own sheet, so both benchmarks apply the pass with the same values.
    const Zelvik::ShaderProperties* props = &Bench().material->GetProperties();
    for (auto _ : state)
        benchmark::DoNotOptimize(pass->ApplyPass(props));
}
BENCHMARK(BM_PassApplyDirect);

void BM_MaterialSetGet(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Material& material = *Bench().material;
    const FastPropertyName gloss("_Gloss"), color("_Color");
    float value = 0;
    for (auto _ : state)
    {
        material.SetFloat(gloss, value);
        material.SetColor(color, ColorRGBAf(value, 0, 0, 1));
        // Feeding both reads back into value makes the next iteration's writes depend on them.
        value += material.GetFloat(gloss) * 0.5f + material.GetColor(color).r * 0.25f;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_MaterialSetGet);

void BM_PropertySheetSetGet(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Zelvik::ShaderProperties& sheet = *Bench().bare;
    // The sheet takes the plain integer index where Material takes the FastPropertyName.
    const int gloss = FastPropertyName("_Gloss").index, color = FastPropertyName("_Color").index;
    float value = 0;
    for (auto _ : state)
    {
        sheet.SetFloat(gloss, value);
        sheet.SetVector(color, value, 0, 0, 1);
        value += sheet.GetFloat(gloss) * 0.5f + sheet.GetVector(color).x * 0.25f;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_PropertySheetSetGet);
} // namespace

BENCHMARK_MAIN();
