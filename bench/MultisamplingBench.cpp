// The cost of a multisampled screen on the headless surface: the sample
// scene's lit shapes (a ground plane, a cube, a sphere and a capsule under a
// directional light, seen by one camera on the player's 320 x 480 surface)
// drawn with four samples against the same frame without any.

#include <benchmark/benchmark.h>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraClasses.h"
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
// Builds one lit scene on first use and times whole frames of it. BM_ShapesFrame gets the shared
// state from Scene(), sets the surface's sample count from its argument, then repeats
// RenderCameras and a one-pixel read-back. Both registrations draw the same static scene, so only
// the sample count differs between them. Setup order matters: class registry, device, shader
// system, managers, then the objects.
const int kWidth = 320;
const int kHeight = 480;

struct ShapesScene
{
    EGLHeadlessSurface surface;
    RenderManager* renderManager = nullptr;
};

// The mesh is reset and woken before build fills it, so build gets an initialised object. Nothing
// here frees the returned mesh; the scene uses it for the whole run.
Mesh* NewMesh(void (*build)(Mesh&))
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    build(*mesh);
    return mesh;
}

// The same rotation goes to every shape, the ground plane included, so besides the mesh only
// position and scale set them apart.
void AddShape(Mesh* mesh, Material* material, const Vector3f& position, const Vector3f& scale)
{
    GameObject* go = NewGameObjectWithComponents("Shape", "Transform", "MeshRenderer", "MeshFilter", nullptr);
    Transform* t = go->QueryComponent<Transform>();
    t->SetPosition(position);
    t->SetRotation(QuaternionFromEulerAngles(Vector3f(0.3f, 0.6f, 0.2f)));
    t->SetLocalScale(scale);
    go->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
}

ShapesScene* Scene()
{
    static ShapesScene scene;
    // A static initialiser runs once, so a failed device creation is remembered and later calls
    // return null without trying again. The lambda needs no capture because scene is static too.
    static bool ready = [] {
        SetMainThreadID();
        InitializeEngineClassRegistry();
        if (CreateHeadlessGfxDevice(scene.surface, kWidth, kHeight) == nullptr)
            return false;
        InitializeShaderSystem();
        InitializeEngineClassCallbacks();
        GlobalManagerTable& table = GetGlobalManagerTable();
        RenderSettings* settings = Object::Produce<RenderSettings>();
        settings->Reset();
        table.managers[kRenderSettingsSlot] = settings;
        table.managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
        // The leading :: picks the engine class, since plain Scene inside this namespace names the
        // enclosing function.
        table.managers[kSceneSlot] = Object::Produce<::Scene>();
        table.managers[kBuildSettingsSlot] = Object::Produce<BuildSettings>();
        scene.renderManager = Object::Produce<RenderManager>();
        table.managers[kRenderManagerSlot] = scene.renderManager;
        scene.renderManager->SetWindowRect(Rectf(0, 0, float(kWidth), float(kHeight)));

        GameObject* sun = NewGameObjectWithComponents("Sun", "Transform", "Light", nullptr);
        sun->QueryComponent<Light>()->SetType(kLightDirectional);
        sun->QueryComponent<Transform>()->SetRotation(QuaternionFromEulerAngles(Vector3f(0.8f, -0.5f, 0.0f)));
        Material* lit = Material::CreateWithString("Shader \"Lit\" { SubShader { Pass { Material { Diffuse "
                                                   "(1,1,1,1) Ambient (1,1,1,1) } Lighting On } } }",
                                                   0);
        AddShape(NewMesh(&BuildPlaneMesh), lit, Vector3f(0, -1.5f, 8), Vector3f(1, 1, 1));
        AddShape(NewMesh(&BuildCubeMesh), lit, Vector3f(-1.2f, 0, 6), Vector3f(1, 1, 1));
        AddShape(NewMesh(&BuildSphereMesh), lit, Vector3f(1.2f, 0, 6), Vector3f(1, 1, 1));
        AddShape(NewMesh(&BuildCapsuleMesh), lit, Vector3f(0, 1.6f, 7), Vector3f(0.6f, 0.6f, 0.6f));
        GameObject* camera = NewGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        camera->QueryComponent<Camera>()->SetClearFlags(Camera::kClearSolidColor);
        // Runs after the last object is added and before the first RenderCameras, which keeps this
        // work out of the timed loop.
        Renderer::ProcessPendingSceneUpdates();
        return true;
    }();
    return ready ? &scene : nullptr;
}

void BM_ShapesFrame(benchmark::State& state)
{
    ShapesScene* scene = Scene();
    const int samples = int(state.range(0));
    // The null test comes first, as a failed setup leaves no surface to ask. A refused count skips
    // the run instead of timing another count under this name.
    if (scene == nullptr || !scene->surface.SetSampleCount(samples))
    {
        state.SkipWithError("no headless surface with that sample count");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    uint8_t pixel[4];
    for (auto _ : state)
    {
        scene->renderManager->RenderCameras();
        // Waits for the frame's drawing to finish.
        device.ReadPixels(0, 0, 1, 1, pixel);
    }
    state.counters["samples"] = scene->surface.GetSampleCount();
}
// Arg arrives as state.range(0). The count is set again at the start of a run, so the two
// benchmarks can run in either order on the shared surface.
BENCHMARK(BM_ShapesFrame)->Arg(4)->Name("BM_ShapesFrame320x480FourSamples")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapesFrame)->Arg(0)->Name("BM_ShapesFrame320x480NoSamples_Baseline")->Unit(benchmark::kMillisecond);
} // namespace
