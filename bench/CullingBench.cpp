// Culling 10,000 renderers for one camera against the same box-against-planes
// test in a plain loop; refreshing 10,000 renderers' scene boxes after their
// root moved against transforming their boxes in a plain loop; decoding a
// 512 x 512 occlusion matrix against copying its decoded bits.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "tools/lib/PVSStreamWriter.h"

namespace
{
const int kRendererCount = 10000;

// 10,000 cube renderers in a 100 x 100 grid below one root, about half of
// them inside the camera's view.
struct Level
{
    // The managers enter the global table before the camera and the renderers are made, and the
    // closing update leaves the scene boxes current for the first benchmark.
    Level()
    {
        SetMainThreadID();
        InitializeEngineClassRegistry();
        InitializeEngineClassCallbacks();
        GlobalManagerTable& table = GetGlobalManagerTable();
        table.managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
        table.managers[kRenderManagerSlot] = Object::Produce<RenderManager>();
        table.managers[kSceneSlot] = scene = Object::Produce<Scene>();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 480, 320));

        mesh = Object::Produce<Mesh>();
        mesh->Reset();
        mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // One triangle shared by all renderers. Its box runs from (-0.5, -0.5, 0) to (0.5, 0.5,
        // 0.5); the third vertex's z is what gives it depth.
        const Vector3f v[] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0, 0.5f, 0.5f)};
        mesh->SetVertices(v, 3);
        const int triangle[] = {0, 1, 2};
        mesh->SetTriangles(triangle, 3, 0, false);
        mesh->RecalculateBounds();

        root = NewGameObjectWithComponents("Root", "Transform", nullptr)->QueryComponent<Transform>();
        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* go = NewGameObjectWithComponents("R", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            Transform* t = go->QueryComponent<Transform>();
            t->SetParent(root, Transform::kLocalValuesStay);
            // Columns are 2 apart and rows 1 apart, all at z = 30: renderer 0 sits at (-100, -50),
            // renderer 257 at (14, -48) and renderer 9999 at (98, 49).
            t->SetLocalPosition(Vector3f(float(i % 100) * 2 - 100, float(i / 100) - 50, 30));
            go->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
            renderers.push_back(go->QueryComponent<MeshRenderer>());
        }
        camera = NewGameObjectWithComponents("Eye", "Transform", "Camera", nullptr)->QueryComponent<Camera>();
        Renderer::ProcessPendingSceneUpdates();
    }

    Scene* scene;
    Mesh* mesh;
    Transform* root;
    Camera* camera;
    std::vector<MeshRenderer*> renderers;
};

// Built on the first call, outside the timed loops, and then shared by the benchmarks. Changes
// last: the root stays where the moving benchmark left it.
Level& GetLevel()
{
    static Level level;
    return level;
}

void BM_CullOneCamera(benchmark::State& state)
{
    Level& level = GetLevel();
    for (auto _ : state)
    {
        level.camera->Cull();
        benchmark::DoNotOptimize(level.camera->GetVisibleList().size());
    }
    state.counters["visible"] = double(level.camera->GetVisibleList().size());
}
BENCHMARK(BM_CullOneCamera);

void BM_PlainBoxAgainstPlanesLoop(benchmark::State& state)
{
    // Boxes and planes are gathered before timing, so the loop reads one contiguous array and
    // measures just the plane tests and the list of hits.
    Level& level = GetLevel();
    std::vector<AABB> boxes;
    for (MeshRenderer* r : level.renderers)
        boxes.push_back(r->GetSceneNode().worldAABB);
    Plane planes[6];
    ExtractProjectionPlanes(level.camera->GetWorldToClipMatrix(), planes);
    std::vector<const AABB*> visible;
    // Room for every box, and clear() keeps the capacity, so no pass allocates.
    visible.reserve(boxes.size());
    for (auto _ : state)
    {
        visible.clear();
        for (const AABB& box : boxes)
            if (AABBIntersectsPlanes(box, planes))
                visible.push_back(&box);
        benchmark::DoNotOptimize(visible.data());
    }
}
BENCHMARK(BM_PlainBoxAgainstPlanesLoop);

void BM_MoveRootAndProcessPendingSceneUpdates(benchmark::State& state)
{
    Level& level = GetLevel();
    float x = 0;
    for (auto _ : state)
    {
        // Each pass moves the root a further 0.01, so there is a new position to carry to the
        // renderers' boxes. Only the root is set; the children follow through their parent. x
        // starts again from 0 whenever the benchmark function is called.
        level.root->SetPosition(Vector3f(x += 0.01f, 0, 0));
        Renderer::ProcessPendingSceneUpdates();
    }
    benchmark::DoNotOptimize(level.renderers[0]->GetSceneNode().worldAABB);
}
BENCHMARK(BM_MoveRootAndProcessPendingSceneUpdates);

void BM_PlainTransformBoxesLoop(benchmark::State& state)
{
    Level& level = GetLevel();
    std::vector<Matrix4x4f> matrices;
    // The matrices are copied up front, which keeps the hierarchy walk out of the timing. A single
    // local box serves all of them because the renderers share one mesh.
    for (MeshRenderer* r : level.renderers)
        matrices.push_back(r->GetGameObject().QueryComponent<Transform>()->GetLocalToWorldMatrix());
    const AABB local = level.mesh->GetBounds();
    std::vector<AABB> out(matrices.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < matrices.size(); ++i)
            TransformAABBByMatrix(local, matrices[i], out[i]);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainTransformBoxesLoop);

// Encodes the test matrix once; later calls return the same bytes, so decoding and copying work
// from the same data.
const std::vector<uint8_t>& Stream512()
{
    static std::vector<uint8_t> stream = [] {
        PVSSource source;
        source.width = source.height = 512;
        for (uint32_t y = 0; y < 512; ++y)
            for (uint32_t x = 0; x < 512; ++x)
                if (((x / 8) * 13 + (y / 8) * 7) % 5 < 2 || (x * 31 + y * 17) % 11 == 0)
                    source.Set(x, y);
        return WritePVSStream(source);
    }();
    return stream;
}

void BM_DecodePVS512(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream512();
    std::string error;
    for (auto _ : state)
    {
        // The result is freed at the end of each pass, so creating and destroying it counts in the
        // time.
        std::unique_ptr<PVSData> pvs = PVSData::Decode(stream.data(), stream.size(), 0, error);
        benchmark::DoNotOptimize(pvs.get());
    }
    state.counters["stream_bytes"] = double(stream.size());
}
BENCHMARK(BM_DecodePVS512);

void BM_CopyDecodedBits512(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream512();
    std::string error;
    // Decoded once before timing. pvs must outlive the loop, since bits may refer to memory it
    // owns.
    std::unique_ptr<PVSData> pvs = PVSData::Decode(stream.data(), stream.size(), 0, error);
    const std::vector<uint8_t>& bits = pvs->GetMatrix();
    std::vector<uint8_t> copy(bits.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bits.data(), bits.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read; otherwise it could drop the copy.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyDecodedBits512);
} // namespace
