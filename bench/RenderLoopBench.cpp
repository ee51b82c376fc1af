// Render-loop work against plain loops over the same data: the batcher's CPU
// vertex transform against the scalar reference, the light choice of 1,000
// objects among 16 point lights against a bare loop of the same importance
// formula and top-eight sort without culling or buffers, and a frame of
// 1,000 small lit cubes on the headless surface with dynamic batching
// against the same frame drawn one by one (draw calls as a counter).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/Mesh/TransformVertices.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderSystem.h"
#include "Runtime/Threads/MainThread.h"
#include "tools/lib/PrimitiveMeshes.h"

namespace
{
// Packed to 32 bytes, with the normal at 12 and the uv at 24. Sources writes those offsets as
// numbers, so a change of fields here must be made there as well.
struct Vertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

// Fills slots 0, 1 and 3, which correspond to the bits 1, 2 and 8 of the mask in
// BM_TransformVertices. The pointers lead into the vector, so it must not be resized while they
// are in use.
void Sources(const std::vector<Vertex>& vertices, VertexChannelSource sources[6])
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
    sources[0] = VertexChannelSource{base, sizeof(Vertex)};
    sources[1] = VertexChannelSource{base + 12, sizeof(Vertex)};
    sources[3] = VertexChannelSource{base + 24, sizeof(Vertex)};
}

// One body for both variants, so their data, matrix and mask cannot drift apart. The choice is a
// template constant and costs no test in the timed loop.
template <bool kScalar> void BM_TransformVertices(benchmark::State& state)
{
    std::vector<Vertex> vertices(300);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = Vertex{{float(i), 1, -float(i)}, {0, 1, 0}, {0.5f, 0.5f}};
    VertexChannelSource sources[6];
    Sources(vertices, sources);
    Matrix4x4f matrix;
    matrix.MakeTRS(Vector3f(1, 2, 3), QuaternionFromEulerAngles(Vector3f(0.1f, 0.2f, 0.3f)),
                   Vector3f(1, 1, 1));
    const uint32_t mask = 1u | 2u | 8u;
    // The output stride follows from the mask, so the buffer must be sized with the same mask that
    // the transform gets.
    std::vector<uint8_t> out(size_t(PackedVertexStride(mask)) * vertices.size());
    for (auto _ : state)
    {
        if (kScalar)
            TransformVerticesScalar(sources, mask, matrix, vertices.size(), out.data(), false);
        else
            TransformVertices(sources, mask, matrix, vertices.size(), out.data(), false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(vertices.size()));
}
BENCHMARK_TEMPLATE(BM_TransformVertices, false)->Name("BM_BatcherTransform300Vertices");
BENCHMARK_TEMPLATE(BM_TransformVertices, true)->Name("BM_ScalarTransform300Vertices_Baseline");

// The registry, a 128 x 128 headless device, the shader library and the
// class callbacks, once.
bool EnsureEngine()
{
    // The result is kept whether or not it succeeded: after a failed device creation every later
    // call returns false without trying again. The shader system and class callbacks are set up
    // only once a device exists.
    static bool ready = []
    {
        // Static, so that the surface outlives this lambda along with the device created on it.
        static EGLHeadlessSurface surface;
        SetMainThreadID();
        InitializeEngineClassRegistry();
        if (CreateHeadlessGfxDevice(surface, 128, 128) == nullptr)
            return false;
        InitializeShaderSystem();
        InitializeEngineClassCallbacks();
        return true;
    }();
    return ready;
}

// Shared by both light benchmarks, which thus choose among the same lights for the same objects.
// The settings pointer also marks whether the scene has been built.
struct LightScene
{
    RenderSettings* settings = nullptr;
    std::vector<LightCullObject> objects;
    std::vector<Light*> lights;
};

LightScene& Scene()
{
    static LightScene scene;
    if (scene.settings != nullptr)
        return scene;
    EnsureEngine();
    scene.settings = Object::Produce<RenderSettings>();
    scene.settings->Reset();
    // Installed before the lights are made, since the benchmark later asks this object's light
    // manager for them.
    GetGlobalManagerTable().managers[kRenderSettingsSlot] = scene.settings;
    for (int i = 0; i < 16; ++i)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        go->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        go->MakeActive();
        Transform* t =
            static_cast<Transform*>(ProduceAndAttachComponent(*go, Transform::kClassID, nullptr, nullptr));
        // A 4 x 4 grid with 10 units between lights: light 6 stands at (20, 0, 10). Intensities
        // rise from 0.5 to 2.0, so importance depends on more than distance.
        t->SetPosition(Vector3f(float(i % 4) * 10, 0, float(i / 4) * 10));
        Light* light = static_cast<Light*>(ProduceAndAttachComponent(*go, Light::kClassID, nullptr, nullptr));
        light->SetRange(25.0f);
        light->SetIntensity(0.5f + 0.1f * float(i));
        scene.lights.push_back(light);
    }
    for (int i = 0; i < 1000; ++i)
    {
        LightCullObject object;
        // Rows of 32 objects one unit apart: 31 full rows and 8 more, the last at (7, 0.5, 31).
        // The local box and the matrix must describe the same place as the world box.
        const Vector3f at(float(i % 32), 0.5f, float(i / 32));
        object.worldAABB = AABB(at, Vector3f(0.5f, 0.5f, 0.5f));
        object.localAABB = AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
        object.worldMatrix.MakeTranslation(at);
        scene.objects.push_back(object);
    }
    return scene;
}

void BM_FindObjectLights1000Objects16Lights(benchmark::State& state)
{
    LightScene& scene = Scene();
    ScratchBuffer lights(8192), scratch(8192);
    for (auto _ : state)
    {
        // The results of all 1,000 objects gather in this buffer, so it is emptied once per pass,
        // not per object; otherwise each pass would add to the previous one.
        lights.SetUsed(0);
        for (const LightCullObject& object : scene.objects)
            benchmark::DoNotOptimize(
                scene.settings->GetLightManager().FindObjectLights(object, false, lights, scratch));
    }
}
BENCHMARK(BM_FindObjectLights1000Objects16Lights);

void BM_PlainImportanceLoop1000Objects16Lights_Baseline(benchmark::State& state)
{
    LightScene& scene = Scene();
    struct Record
    {
        Light* light;
        float importance;
    };
    std::vector<Record> records;
    records.reserve(16);
    // Eight lights for each of 1,000 objects, allocated up front like the records, so the timed
    // loop does not measure allocation.
    std::vector<Light*> chosen(8000);
    for (auto _ : state)
    {
        size_t out = 0;
        for (const LightCullObject& object : scene.objects)
        {
            records.clear();
            for (Light* light : scene.lights)
            {
                // Luminance times intensity, divided by a falloff that grows with squared
                // distance. With a range of 25 the factor is 25 / 625 = 0.04, so a white light of
                // intensity 1 at distance 10 scores 1 / (1 + 0.04 * 100) = 0.2.
                const ColorRGBAf& c = light->GetColor();
                const float range = light->GetRange();
                const float q = SqrMagnitude(light->GetWorldPosition() - object.worldAABB.m_Center);
                records.push_back({light, (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * light->GetIntensity() /
                                              (1.0f + 25.0f / (range * range) * q)});
            }
            std::sort(records.begin(), records.end(),
                      [](const Record& a, const Record& b) { return a.importance > b.importance; });
            // Reads eight records without a check, which holds because the scene has sixteen
            // lights.
            for (size_t i = 0; i < 8; ++i)
                chosen[out++] = records[i].light;
        }
        benchmark::DoNotOptimize(chosen.data());
    }
}
BENCHMARK(BM_PlainImportanceLoop1000Objects16Lights_Baseline);

// A null render manager means that the scene is not built, either because nobody asked yet or
// because there is no device; BM_FrameOf1000Cubes skips in that case.
struct CubeScene
{
    RenderManager* renderManager = nullptr;
    BuildSettings* build = nullptr;
    // Its own, with one directional light: every cube gets the same light list.
    RenderSettings* settings = nullptr;
};

// 1,000 lit cubes of a fifth of a unit in a 40 x 25 grid before one camera.
CubeScene& Cubes()
{
    static CubeScene scene;
    if (scene.renderManager != nullptr || !EnsureEngine())
        return scene;
    // Builds the light scene first, so that its settings are in the slot to be saved on the next
    // lines and put back at the end. Were it built later, it would replace the cubes' settings in
    // the slot.
    Scene();
    GlobalManagerTable& table = GetGlobalManagerTable();
    RenderSettings* lightScene = static_cast<RenderSettings*>(table.managers[kRenderSettingsSlot]);
    scene.settings = Object::Produce<RenderSettings>();
    scene.settings->Reset();
    // The sun below is created while this slot holds the cubes' own settings, which keeps it apart
    // from the sixteen point lights.
    table.managers[kRenderSettingsSlot] = scene.settings;
    GameObject* sun = NewGameObjectWithComponents("Sun", "Transform", "Light", nullptr);
    sun->QueryComponent<Light>()->SetType(kLightDirectional);
    table.managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
    // The qualifier is needed because the function Scene above hides the class of that name.
    table.managers[kSceneSlot] = Object::Produce<::Scene>();
    scene.build = Object::Produce<BuildSettings>();
    table.managers[kBuildSettingsSlot] = scene.build;
    scene.renderManager = Object::Produce<RenderManager>();
    table.managers[kRenderManagerSlot] = scene.renderManager;
    scene.renderManager->SetWindowRect(Rectf(0, 0, 128, 128));
    // One material and one mesh serve all the cubes, so they differ only in their transforms and
    // can be batched.
    Material* material = Material::CreateWithString("Shader \"Lit\" { SubShader { Pass { Material { Diffuse "
                                                    "(1,1,1,1) Ambient (1,1,1,1) } Lighting On } } }",
                                                    0);
    Mesh* cube = Object::Produce<Mesh>();
    cube->Reset();
    cube->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    BuildCubeMesh(*cube);
    for (int i = 0; i < 1000; ++i)
    {
        GameObject* go =
            NewGameObjectWithComponents("Cube", "Transform", "MeshRenderer", "MeshFilter", nullptr);
        Transform* t = go->QueryComponent<Transform>();
        // Centres run from -10 to 9.5 in x and from -6 to 6 in y, at a depth of 20. A spacing of
        // 0.5 leaves 0.3 between neighbours, so no cube covers another in the grid's plane.
        t->SetPosition(Vector3f(float(i % 40) * 0.5f - 10.0f, float(i / 40) * 0.5f - 6.0f, 20.0f));
        t->SetLocalScale(Vector3f(0.2f, 0.2f, 0.2f));
        go->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(cube));
        MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
    }
    GameObject* camera = NewGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    camera->QueryComponent<Camera>()->SetClearFlags(Camera::kClearSolidColor);
    // Handles the renderers' pending updates while the cubes' settings are still in the slot,
    // before the light scene's return.
    Renderer::ProcessPendingSceneUpdates();
    table.managers[kRenderSettingsSlot] = lightScene;
    return scene;
}

template <bool kBatching> void BM_FrameOf1000Cubes(benchmark::State& state)
{
    CubeScene& scene = Cubes();
    if (scene.renderManager == nullptr)
    {
        state.SkipWithError("no headless graphics context");
        return;
    }
    // Both variants share one scene, so the flag is set on every run and the order of the
    // benchmarks does not matter.
    scene.build->enableDynamicBatching = kBatching;
    GlobalManagerTable& table = GetGlobalManagerTable();
    // The cubes must be drawn with their own settings, so the slot is switched for the timed loop
    // and restored after it for whatever runs next.
    GameManager* lightScene = table.managers[kRenderSettingsSlot];
    table.managers[kRenderSettingsSlot] = scene.settings;
    GfxDevice& device = GetGfxDevice();
    int calls = 0;
    uint8_t pixel[4];
    for (auto _ : state)
    {
        // Statistics start from zero each frame, so the counter reports the draw calls of the last
        // frame rather than a sum over all iterations.
        device.ResetFrameStats();
        scene.renderManager->RenderCameras();
        // Waits for the frame's drawing to finish.
        device.ReadPixels(0, 0, 1, 1, pixel);
        calls = device.GetFrameStats().draw.calls;
    }
    state.counters["draw_calls"] = calls;
    table.managers[kRenderSettingsSlot] = lightScene;
}
BENCHMARK_TEMPLATE(BM_FrameOf1000Cubes, true)
    ->Name("BM_FrameOf1000CubesBatched")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FrameOf1000Cubes, false)
    ->Name("BM_FrameOf1000CubesOneByOne_Baseline")
    ->Unit(benchmark::kMillisecond);
} // namespace
