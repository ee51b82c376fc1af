// Nine-slice DrawGUITexture calls per second on the recording GL table (the
// device's work without a driver's), against the plain copy of the 16
// vertices such a call writes into the dynamic buffer, in the same run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/lib/DefaultShaderResources.h"

namespace
{
// Compares the rate of whole nine-slice draws with that of copying their vertices alone. One
// static object holds the surface, material and texture, and is built when the draw benchmark
// first asks for it; the copy works on two local arrays and needs no device. Both count one item
// per iteration, so their rates compare directly.
struct BenchGUI
{
    EGLHeadlessSurface surface;
    Material* material = nullptr;
    Texture2D* texture = nullptr;

    BenchGUI()
    {
        // Turns off Mesa's shader cache on disk. It has to come before the device is created,
        // because the driver reads it from the environment.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        GfxDevice* device = CreateHeadlessGfxDevice(surface, 64, 64);
        // Leaves the material null, which the draw benchmark tests before its loop. The static in
        // Bench() is not built again, so a failure lasts.
        if (device == nullptr)
            return;
        InitializeEngineClassRegistry();
        Zelvik::InitShaderLibrary();
        InitializeBuiltinTextures();
        material = Material::CreateWithString(kGUITextureShaderText, 0);
        texture = Object::Produce<Texture2D>();
        texture->Reset();
        texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1);
        texture->UpdateImageData();
    }
};

BenchGUI& Bench()
{
    static BenchGUI bench;
    return bench;
}

void BM_DrawGUITextureNineSlice(benchmark::State& state)
{
    BenchGUI& bench = Bench();
    if (bench.material == nullptr)
    {
        state.SkipWithError("no headless context");
        return;
    }
    GLESRecorder calls;
    // Installed after Bench() has returned, so the setup's own GL calls stay out of the log.
    calls.Install();
    const ColorRGBA32 tint(128, 128, 128, 128);
    int n = 0;
    for (auto _ : state)
    {
        DrawGUITexture(Rectf(10, 20, 100, 50), bench.texture, 4, 4, 4, 4, tint, bench.material);
        // The log would grow without bound.
        if (++n == 64)
        {
            // Clearing falls inside the timed loop, but its cost is spread over 64 draws.
            calls.Clear();
            n = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CopySixteenVertices(benchmark::State& state)
{
    GUITextureVertex source[kGUITextureGridVertices];
    // The same rectangle, borders, texture size and tint as the draw, built once so that the loop
    // times the copy alone.
    BuildGUITextureVertices(Rectf(10, 20, 100, 50), Rectf(0, 0, 1, 1), 4, 4, 4, 4, 32, 32,
                            ColorRGBA32(128, 128, 128, 128), source);
    GUITextureVertex target[kGUITextureGridVertices];
    for (auto _ : state)
    {
        std::memcpy(target, source, sizeof(target));
        // Nothing reads the target, so without these two barriers the compiler could drop the copy
        // or do it just once.
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_DrawGUITextureNineSlice);
BENCHMARK(BM_CopySixteenVertices);
