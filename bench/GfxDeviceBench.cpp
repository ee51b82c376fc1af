// The graphics device's costs on Mesa's headless context, each against its
// baseline in the same run: a redundant state setter against the raw GL
// calls it saves; draws of one 1,000-triangle buffer with vertex array
// objects against without (on a table that answers without a driver, since
// Mesa's OpenGL ES 1.1 refuses vertex array objects: this measures the
// device's own set-up work); immediate-mode vertices against the same
// vertices drawn from one buffer.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/GLESSystemFunctions.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"

namespace
{
// One headless context and device for the whole run.
struct BenchDevice
{
    EGLHeadlessSurface surface;
    GfxDevice* device = nullptr;

    BenchDevice()
    {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        device = CreateHeadlessGfxDevice(surface, 64, 64);
        if (device == nullptr)
            return;
        device->SetViewport(0, 0, 64, 64);
        device->SetViewMatrix(Matrix4x4f::identity);
        device->SetProjectionMatrix(Matrix4x4f::identity);
    }
};

BenchDevice& Bench()
{
    static BenchDevice bench;
    return bench;
}

ChannelAssigns PositionAndColor()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    return channels;
}

// A 1,000-triangle strip-free mesh: 1,002 vertices in a fan-like list.
struct TriangleMesh
{
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    std::vector<uint16_t> indices;
    VertexStreamLayout layout;

    explicit TriangleMesh(int triangles)
    {
        for (int t = 0; t < triangles; ++t)
        {
            const float x = -1.0f + 2.0f * float(t % 40) / 40.0f;
            const float y = -1.0f + 2.0f * float(t / 40) / 25.0f;
            const float corners[3][2] = {{x, y}, {x + 0.05f, y}, {x, y + 0.08f}};
            for (const auto& c : corners)
            {
                indices.push_back(uint16_t(positions.size() / 3));
                positions.insert(positions.end(), {c[0], c[1], 0.0f});
                colors.insert(colors.end(), {255, 128, 0, 255});
            }
        }
        layout.channels[kShaderChannelVertex] = positions.data();
        layout.channels[kShaderChannelColor] = colors.data();
        layout.vertexCount = int(positions.size() / 3);
        layout.indices = indices.data();
    }
};

// Draws the 1,000-triangle buffer once per iteration on the installed table.
void DrawThousandTriangles(benchmark::State& state)
{
    static TriangleMesh mesh(1000);
    std::unique_ptr<VBO> vbo(Bench().device->CreateVBO());
    vbo->UpdateVertexData(mesh.layout);
    vbo->UpdateIndexData(mesh.layout);
    const ChannelAssigns channels = PositionAndColor();
    {
        // The GL calls of a repeated draw, beside its time.
        const GLESFunctions* installed = &GLES();
        GLESRecorder calls(installed);
        calls.Install();
        vbo->DrawVBO(channels, 0, 3000, 0, 1000, 0, 3000, 0);
        calls.Clear();
        vbo->DrawVBO(channels, 0, 3000, 0, 1000, 0, 3000, 0);
        state.counters["GLCallsPerDraw"] = double(calls.Calls().size());
    }
    for (auto _ : state)
        vbo->DrawVBO(channels, 0, 3000, 0, 1000, 0, 3000, 0);
}

void BM_RedundantBlendState(benchmark::State& state)
{
    GfxDevice* device = Bench().device;
    if (device == nullptr)
    {
        state.SkipWithError("no headless context");
        return;
    }
    GfxBlendState desc;
    desc.srcBlend = kBlendSrcAlpha;
    desc.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = device->CreateBlendState(desc);
    device->SetBlendState(blend, 0.5f);
    for (auto _ : state)
        device->SetBlendState(blend, 0.5f);
}
BENCHMARK(BM_RedundantBlendState);

// The calls the cache saves: the blend function, its enable and the alpha test.
void BM_RawBlendCalls(benchmark::State& state)
{
    if (Bench().device == nullptr)
    {
        state.SkipWithError("no headless context");
        return;
    }
    const GLESFunctions& gles = GLES();
    for (auto _ : state)
    {
        gles.BlendFunc(gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA);
        gles.Enable(gl::BLEND);
        gles.Disable(gl::ALPHA_TEST);
    }
    Bench().device->InvalidateState();
}
BENCHMARK(BM_RawBlendCalls);

void DrawBufferOnNullDriver(benchmark::State& state, bool vertexArrays)
{
    if (Bench().device == nullptr)
    {
        state.SkipWithError("no headless context");
        return;
    }
    // A driver that does nothing but hand out names, so the buffer and its
    // vertex array objects exist.
    static GLESFunctions nullDriver;
    SetGLESFunctions(nullptr);
    nullDriver = GLES();
    nullDriver.GenBuffers = [](GLsizei n, GLuint* names) {
        static GLuint last = 0;
        for (GLsizei i = 0; i < n; ++i)
            names[i] = ++last;
    };
    nullDriver.GenVertexArraysOES = nullDriver.GenBuffers;
    SetGLESFunctions(&nullDriver);
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().hasVertexArrayObjects = vertexArrays;
    DrawThousandTriangles(state);
    GetGraphicsCaps() = saved;
    InstallSystemGLES(false);
    Bench().device->InvalidateState();
}

void BM_BufferDrawWithVertexArrayObjects(benchmark::State& state)
{
    DrawBufferOnNullDriver(state, true);
}
BENCHMARK(BM_BufferDrawWithVertexArrayObjects);

void BM_BufferDrawWithoutVertexArrayObjects(benchmark::State& state)
{
    DrawBufferOnNullDriver(state, false);
}
BENCHMARK(BM_BufferDrawWithoutVertexArrayObjects);

// Mesa itself, for scale: the same buffer drawn on the context.
void BM_BufferDrawOnMesa(benchmark::State& state)
{
    if (Bench().device == nullptr)
    {
        state.SkipWithError("no headless context");
        return;
    }
    DrawThousandTriangles(state);
    GLES().Finish();
}
BENCHMARK(BM_BufferDrawOnMesa);

// 252 quad vertices (63 quads) per iteration, immediate against buffered.
const int kQuadVertices = 252;

void BM_ImmediateQuads(benchmark::State& state)
{
    GfxDevice* device = Bench().device;
    if (device == nullptr)
    {
        state.SkipWithError("no headless context");
        return;
    }
    for (auto _ : state)
    {
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateColor(1.0f, 0.5f, 0.0f, 1.0f);
        for (int v = 0; v < kQuadVertices; ++v)
            device->ImmediateVertex(float(v % 4 == 1 || v % 4 == 2) * 0.1f, float(v % 4 >= 2) * 0.1f, 0.0f);
        device->ImmediateEnd();
    }
    GLES().Finish();
}
BENCHMARK(BM_ImmediateQuads);

void BM_BufferedQuads(benchmark::State& state)
{
    GfxDevice* device = Bench().device;
    if (device == nullptr)
    {
        state.SkipWithError("no headless context");
        return;
    }
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    std::vector<uint16_t> indices;
    for (int v = 0; v < kQuadVertices; ++v)
    {
        positions.insert(positions.end(), {float(v % 4 == 1 || v % 4 == 2) * 0.1f, float(v % 4 >= 2) * 0.1f, 0.0f});
        colors.insert(colors.end(), {255, 128, 0, 255});
    }
    for (int k = 0; k < kQuadVertices / 4; ++k)
        indices.insert(indices.end(), {uint16_t(4 * k + 1), uint16_t(4 * k + 2), uint16_t(4 * k),
                                       uint16_t(4 * k + 2), uint16_t(4 * k + 3), uint16_t(4 * k)});
    VertexStreamLayout layout;
    layout.channels[kShaderChannelVertex] = positions.data();
    layout.channels[kShaderChannelColor] = colors.data();
    layout.vertexCount = kQuadVertices;
    layout.indices = indices.data();
    std::unique_ptr<VBO> vbo(device->CreateVBO());
    vbo->UpdateVertexData(layout);
    vbo->UpdateIndexData(layout);
    const ChannelAssigns channels = PositionAndColor();
    for (auto _ : state)
        vbo->DrawVBO(channels, 0, uint32_t(indices.size()), 0, kQuadVertices / 2, 0, kQuadVertices, 0);
    GLES().Finish();
}
BENCHMARK(BM_BufferedQuads);
} // namespace
