// Render-loop work against plain loops over the same data: the batcher's CPU
// vertex transform against the scalar reference, and the light choice of
// 1,000 objects among 16 point lights against a bare loop of the same
// importance formula and top-eight sort without culling or buffers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/Mesh/TransformVertices.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/EngineClassRegistration.h"

namespace
{
struct Vertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

void Sources(const std::vector<Vertex>& vertices, VertexChannelSource sources[6])
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
    sources[0] = VertexChannelSource{base, sizeof(Vertex)};
    sources[1] = VertexChannelSource{base + 12, sizeof(Vertex)};
    sources[3] = VertexChannelSource{base + 24, sizeof(Vertex)};
}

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
    InitializeEngineClassRegistry();
    scene.settings = Object::Produce<RenderSettings>();
    scene.settings->Reset();
    GetGlobalManagerTable().managers[kRenderSettingsSlot] = scene.settings;
    for (int i = 0; i < 16; ++i)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        go->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        go->MakeActive();
        Transform* t =
            static_cast<Transform*>(ProduceAndAttachComponent(*go, Transform::kClassID, nullptr, nullptr));
        t->SetPosition(Vector3f(float(i % 4) * 10, 0, float(i / 4) * 10));
        Light* light = static_cast<Light*>(ProduceAndAttachComponent(*go, Light::kClassID, nullptr, nullptr));
        light->SetRange(25.0f);
        light->SetIntensity(0.5f + 0.1f * float(i));
        scene.lights.push_back(light);
    }
    for (int i = 0; i < 1000; ++i)
    {
        LightCullObject object;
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
    std::vector<Light*> chosen(8000);
    for (auto _ : state)
    {
        size_t out = 0;
        for (const LightCullObject& object : scene.objects)
        {
            records.clear();
            for (Light* light : scene.lights)
            {
                const ColorRGBAf& c = light->GetColor();
                const float range = light->GetRange();
                const float q = SqrMagnitude(light->GetWorldPosition() - object.worldAABB.m_Center);
                records.push_back({light, (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * light->GetIntensity() /
                                              (1.0f + 25.0f / (range * range) * q)});
            }
            std::sort(records.begin(), records.end(),
                      [](const Record& a, const Record& b) { return a.importance > b.importance; });
            for (size_t i = 0; i < 8; ++i)
                chosen[out++] = records[i].light;
        }
        benchmark::DoNotOptimize(chosen.data());
    }
}
BENCHMARK(BM_PlainImportanceLoop1000Objects16Lights_Baseline);
} // namespace
