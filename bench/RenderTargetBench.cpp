// Render targets against their plain counterparts on the headless surface:
// a 128 x 128 camera frame with one copy filter against the same frame
// without, Texture2D::ReadPixels of 256 x 256 against a bare glReadPixels,
// and 100 one-frame mesh draws (intermediate renderers culled and drawn by a
// camera) against 100 DrawMeshWithMatrix calls.

#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/DrawMesh.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderSystem.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "tools/lib/DefaultShaderResources.h"
#include "tools/lib/PrimitiveMeshes.h"

namespace
{
// Compares render target work with cheaper equivalents on one scene that all the benchmarks here
// share. Scene() builds it on first use and hands back the same pointers afterwards, so state left
// on the camera by one benchmark is seen by the next. Each benchmark checks for the graphics
// context, prepares its objects outside the timed loop and then repeats one unit of work. The
// frame and draw loops end with a one-pixel read, which makes the driver finish the queued drawing
// inside the measured time.
struct TargetScene
{
    // Doubles as the success flag: null means the headless context could not be made, and the
    // benchmarks then skip with an error.
    RenderManager* renderManager = nullptr;
    Camera* camera = nullptr;
    Material* copy = nullptr;
    Material* plain = nullptr;
    Mesh* cube = nullptr;
};

// Matches the render callback of ImageFilter. The behaviour pointer is opaque to the filter chain;
// BM_CameraFrame stores the copy material in it, so the cast holds only for filters set up that
// way.
void CopyFilter(void* behaviour, RenderTexture* source, RenderTexture* destination)
{
    ImageFilters::Blit(source, destination, static_cast<Material*>(behaviour), -1);
}

// A 256 x 256 headless device, the managers, one camera on a 128 x 128
// window, a copy material and a cube.
TargetScene& Scene()
{
    static TargetScene scene;
    // The initialiser runs once per process. A failure is remembered too, so later benchmarks skip
    // at once instead of trying to create the device again.
    static bool ready = [] {
        // Static because the context has to outlive this lambda: every benchmark draws through it
        // later.
        static EGLHeadlessSurface surface;
        SetMainThreadID();
        InitializeEngineClassRegistry();
        // Leaves before any manager or scene object is produced, so the scene pointers keep their
        // null defaults.
        if (CreateHeadlessGfxDevice(surface, 256, 256) == nullptr)
            return false;
        InitializeShaderSystem();
        InitializeEngineClassCallbacks();
        GlobalManagerTable& table = GetGlobalManagerTable();
        table.managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
        table.managers[kSceneSlot] = Object::Produce<::Scene>();
        RenderSettings* settings = Object::Produce<RenderSettings>();
        settings->Reset();
        table.managers[kRenderSettingsSlot] = settings;
        scene.renderManager = Object::Produce<RenderManager>();
        table.managers[kRenderManagerSlot] = scene.renderManager;
        // The cameras cover a quarter of the 256 x 256 device: 128 x 128 pixels.
        scene.renderManager->SetWindowRect(Rectf(0, 0, 128, 128));
        GameObject* camera = NewGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        camera->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -5));
        scene.camera = camera->QueryComponent<Camera>();
        scene.camera->SetClearFlags(Camera::kClearSolidColor);
        scene.copy = Material::CreateWithString(kBlitCopyShaderText, 0);
        // One pass with a constant colour and no textures, which keeps shading cheap so that the
        // mesh benchmarks mostly show the cost per draw.
        scene.plain = Material::CreateWithString("Shader \"Plain\" { SubShader { Pass { Color (0,1,0,1) } } }", 0);
        scene.cube = Object::Produce<Mesh>();
        scene.cube->Reset();
        scene.cube->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        BuildCubeMesh(*scene.cube);
        return true;
    }();
    if (!ready)
        scene.renderManager = nullptr;
    return scene;
}

// Both variants share this body and differ only in whether the filter is attached, so the
// difference of their times is the price of the filter.
template <bool kFilter> void BM_CameraFrame(benchmark::State& state)
{
    TargetScene& scene = Scene();
    if (scene.renderManager == nullptr)
    {
        state.SkipWithError("no headless graphics context");
        return;
    }
    ImageFilter filter;
    filter.behaviour = scene.copy;
    filter.render = &CopyFilter;
    // Attached before the loop, so the cost of adding it is not timed.
    if (kFilter)
        scene.camera->GetImageFilters().AddImageFilter(filter);
    uint8_t pixel[4];
    for (auto _ : state)
    {
        scene.renderManager->RenderCameras();
        // Part of the timed frame in both variants, so buffer upkeep does not count against the
        // filter alone.
        GetRenderBufferManager().GarbageCollect();
        GetGfxDevice().ReadPixels(0, 0, 1, 1, pixel);
    }
    // The camera outlives this run, and the framework may call the function several times while it
    // settles on an iteration count. A filter left behind would add its copy to every later frame,
    // including the baseline's.
    scene.camera->GetImageFilters().RemoveImageFilter(filter);
}
BENCHMARK_TEMPLATE(BM_CameraFrame, true)->Name("BM_Frame128WithCopyFilter")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_CameraFrame, false)->Name("BM_Frame128_Baseline")->Unit(benchmark::kMicrosecond);

// Times the engine's whole path from the surface into a texture's own pixel data. The texture is
// made once, so allocation stays outside the loop.
void BM_Texture2DReadPixels256(benchmark::State& state)
{
    if (Scene().renderManager == nullptr)
    {
        state.SkipWithError("no headless graphics context");
        return;
    }
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    texture->InitTexture(256, 256, kTexFormatRGB24, 0, 1);
    // With no render texture active the read comes from the device's surface, whatever an earlier
    // benchmark rendered into.
    RenderTexture::SetActive(nullptr);
    for (auto _ : state)
    {
        texture->ReadPixels(0, 0, 0, 256, 256, 0, 0, false, false);
        benchmark::DoNotOptimize(texture->GetRawImageData());
    }
    DeleteObject(texture);
}
BENCHMARK(BM_Texture2DReadPixels256)->Unit(benchmark::kMicrosecond);

void BM_BareReadPixels256_Baseline(benchmark::State& state)
{
    if (Scene().renderManager == nullptr)
    {
        state.SkipWithError("no headless graphics context");
        return;
    }
    // Four bytes a pixel, 262,144 in all, allocated once so that the loop times the read alone.
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (auto _ : state)
    {
        GLES().ReadPixels(0, 0, 256, 256, gl::RGBA, gl::UNSIGNED_BYTE, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_BareReadPixels256_Baseline)->Unit(benchmark::kMicrosecond);

// Places draw i on a 10 x 10 grid with unit spacing, centred on the z axis at depth 10. The
// integer division picks the row before the conversion to float: i = 37 gives column 7 and row 3,
// so (2.5, -1.5, 10), and i = 99 gives (4.5, 4.5, 10).
Matrix4x4f DrawMatrix(int i)
{
    Matrix4x4f matrix;
    matrix.MakeTranslation(Vector3f(float(i % 10) - 4.5f, float(i / 10) - 4.5f, 10.0f));
    return matrix;
}

// Queues the draws first and lets the camera's frame find and draw them, so the time covers
// queueing, culling, drawing and emptying the queue.
void BM_OneFrameMeshDraws100(benchmark::State& state)
{
    TargetScene& scene = Scene();
    if (scene.renderManager == nullptr)
    {
        state.SkipWithError("no headless graphics context");
        return;
    }
    uint8_t pixel[4];
    for (auto _ : state)
    {
        for (int i = 0; i < 100; ++i)
            DrawMeshIntermediate(DrawMatrix(i), scene.cube, PPtr<Material>(scene.plain), 0, scene.camera, 0);
        scene.renderManager->RenderCameras();
        // The queue has to be emptied every iteration; otherwise the second frame would hold 200
        // draws, the third 300, and the time would grow with the iteration count.
        ClearFrameIntermediateRenderers();
        GetGfxDevice().ReadPixels(0, 0, 1, 1, pixel);
    }
}
BENCHMARK(BM_OneFrameMeshDraws100)->Unit(benchmark::kMicrosecond);

void BM_DrawMeshWithMatrix100_Baseline(benchmark::State& state)
{
    TargetScene& scene = Scene();
    if (scene.renderManager == nullptr)
    {
        state.SkipWithError("no headless graphics context");
        return;
    }
    uint8_t pixel[4];
    for (auto _ : state)
    {
        // The camera's frame without the draws, then the draws by hand.
        scene.renderManager->RenderCameras();
        for (int i = 0; i < 100; ++i)
        {
            // The pass is set again for every draw, so each of the 100 pays for its own state
            // setup. Without channel assignments there is nothing to bind the mesh to, and the
            // draw is skipped.
            const ChannelAssigns* channels = scene.plain->SetPass(0);
            if (channels != nullptr)
                DrawMeshWithMatrix(*channels, *scene.cube, DrawMatrix(i), 0);
        }
        GetGfxDevice().ReadPixels(0, 0, 1, 1, pixel);
    }
}
BENCHMARK(BM_DrawMeshWithMatrix100_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
