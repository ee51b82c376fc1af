// The effects' geometry against plain loops over the same data: the halo
// manager's draw of 3,120 halos (one strip of 21 vertices each, on the
// headless surface, the halos tiny so that filling pixels costs little)
// against a loop writing the same 21 vertices per halo into a buffer; and
// the camera-facing strip of 10,000 points against a loop transforming the
// points by the view matrix.

#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderSystem.h"
#include "Runtime/Threads/MainThread.h"
#include "tools/lib/DefaultShaderResources.h"

namespace
{
// Pairs each effect with a plain loop that handles the same number of items, so the two rows can
// be read against each other per item. The halo draw needs an engine, a device and a camera, which
// the first call sets up once and leaves in place for the rest of the process. The baselines and
// the strip builder work on local buffers. Inputs and buffers are made before the timed loops, so
// the rows leave out that cost.
const int kHalos = 3120;

struct HaloScene
{
    HaloManager* halos = nullptr;
    std::vector<Vector3f> positions;
};

// The static's initializer runs once, and its result is kept even when it is null: a failed device
// is not tried again, and the caller has to check for null.
HaloScene* EnsureHaloScene()
{
    static HaloScene* scene = []() -> HaloScene*
    {
        // Static, because the device made on this surface goes on drawing after the lambda has
        // returned.
        static EGLHeadlessSurface surface;
        SetMainThreadID();
        InitializeEngineClassRegistry();
        if (CreateHeadlessGfxDevice(surface, 128, 128) == nullptr)
            return nullptr;
        InitializeShaderSystem();
        InitializeEngineClassCallbacks();
        GlobalManagerTable& table = GetGlobalManagerTable();
        RenderManager* renderManager = Object::Produce<RenderManager>();
        // The render manager is put into its slot by hand, then given a window and a current
        // camera, all before the halo manager exists.
        table.managers[kRenderManagerSlot] = renderManager;
        renderManager->SetWindowRect(Rectf(0, 0, 128, 128));
        GameObject* go = NewGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        renderManager->SetCurrentCamera(go->QueryComponent<Camera>());
        HaloScene* s = new HaloScene();
        s->halos = Object::Produce<HaloManager>();
        HaloManager::SetHaloMaterial(Material::CreateWithString(kHaloShaderText, 13));
        for (int i = 0; i < kHalos; ++i)
        {
            // A grid of 60 columns and 52 rows at depth 50. The last halo, i = 3119, is column 59
            // of row 51, at x = 1.45 and y = 1.25.
            const Vector3f p(float(i % 60) * 0.05f - 1.5f, float(i / 60) * 0.05f - 1.3f, 50.0f);
            s->positions.push_back(p);
            s->halos->UpdateHalo(s->halos->AddHalo(), p, ColorRGBA32(200, 100, 50, 255), 0.01f, 1);
        }
        return s;
    }();
    return scene;
}

void BM_RenderHalos(benchmark::State& state)
{
    HaloScene* scene = EnsureHaloScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no headless surface");
        return;
    }
    for (auto _ : state)
        scene->halos->RenderHalos();
    state.SetItemsProcessed(int64_t(state.iterations()) * kHalos);
}
BENCHMARK(BM_RenderHalos)->Name("BM_RenderHalos3120");

struct PlainVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

void BM_WriteHaloVertices_Baseline(benchmark::State& state)
{
    std::vector<Vector3f> positions;
    for (int i = 0; i < kHalos; ++i)
        positions.push_back(Vector3f(float(i % 60) * 0.05f, float(i / 60) * 0.05f, -50.0f));
    // 3,120 * 21 = 65,520 vertices. The loop below writes through a bare pointer without a bounds
    // check, so this size must match what it writes per halo.
    std::vector<PlainVertex> out(size_t(kHalos) * 21);
    const float r = 0.01f;
    const ColorRGBA32 c(200, 100, 50, 255);
    for (auto _ : state)
    {
        PlainVertex* o = out.data();
        for (const Vector3f& p : positions)
        {
            const PlainVertex k = {Vector3f(p.x, p.y, p.z + 0.333f * r), c, 0.5f, 0.5f};
            // The rim runs once around the square from the middle of the left side, with texture
            // coordinates from 0 to 1 across it.
            const PlainVertex rim[8] = {
                {Vector3f(p.x - r, p.y, p.z), c, 0, 0.5f}, {Vector3f(p.x - r, p.y - r, p.z), c, 0, 0},
                {Vector3f(p.x, p.y - r, p.z), c, 0.5f, 0}, {Vector3f(p.x + r, p.y - r, p.z), c, 1, 0},
                {Vector3f(p.x + r, p.y, p.z), c, 1, 0.5f}, {Vector3f(p.x + r, p.y + r, p.z), c, 1, 1},
                {Vector3f(p.x, p.y + r, p.z), c, 0.5f, 1}, {Vector3f(p.x - r, p.y + r, p.z), c, 0, 1}};
            *o++ = k;
            // Nine steps for eight rim points: j = 8 wraps to rim[0] and closes the ring. With one
            // centre before and two after, that makes 1 + 18 + 2 = 21. Read as a strip, a triangle
            // such as rim[0], k, rim[1] has area, while k, rim[1], k has none. The doubled centres
            // at both ends make the joins between halos empty too.
            for (int j = 0; j < 9; ++j)
            {
                *o++ = k;
                *o++ = rim[j % 8];
            }
            *o++ = k;
            *o++ = k;
        }
        // Keeps the compiler from dropping the writes, since nothing reads the buffer.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHalos);
}
BENCHMARK(BM_WriteHaloVertices_Baseline)->Name("BM_WriteHaloVertices3120_Baseline");

// A sine curve along x whose depth steps from 5.0 to 5.6 and starts again after seven points;
// point 8 has x = 0.08 and z = 5.1.
std::vector<Vector3f> StripPoints()
{
    std::vector<Vector3f> points;
    for (int i = 0; i < 10000; ++i)
        points.push_back(Vector3f(float(i) * 0.01f, std::sin(float(i) * 0.01f), 5.0f + float(i % 7) * 0.1f));
    return points;
}

Matrix4x4f ViewMatrix()
{
    Matrix4x4f view;
    view.MakeInverseRotationTranslation(Vector3f(1, 2, -10),
                                        QuaternionFromEulerAngles(Vector3f(0.1f, 0.2f, 0)));
    return view;
}

void BM_BuildCameraFacingStrip(benchmark::State& state)
{
    const std::vector<Vector3f> points = StripPoints();
    // Two vertices for each point, 20,000 in all.
    std::vector<EffectVertex> out(points.size() * 2);
    LineParameters parameters;
    parameters.viewMatrix = ViewMatrix();
    for (auto _ : state)
    {
        // A fresh box each pass, so bounds do not carry over from the last one. It lives for one
        // pass, which is why its address is set again below.
        MinMaxBox box = EmptyMinMaxBox();
        parameters.output = out.data();
        parameters.bounds = &box;
        BuildCameraFacingStrip(parameters, points.data(), points.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}
BENCHMARK(BM_BuildCameraFacingStrip)->Name("BM_BuildCameraFacingStrip10000");

void BM_TransformPoints_Baseline(benchmark::State& state)
{
    const std::vector<Vector3f> points = StripPoints();
    std::vector<Vector3f> out(points.size());
    const Matrix4x4f view = ViewMatrix();
    for (auto _ : state)
    {
        // One vector out per point, with no second vertex and no bounds, so the strip's extra work
        // shows in the ratio.
        for (size_t i = 0; i < points.size(); ++i)
            out[i] = view.MultiplyPoint3(points[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}
BENCHMARK(BM_TransformPoints_Baseline)->Name("BM_TransformPoints10000_Baseline");
} // namespace
