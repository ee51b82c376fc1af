// Reads arbitrary bytes as the stored form of one of a level's rendering
// objects: the first byte picks a light, a camera, the render settings or
// the lightmap settings; the rest is its stream. The object is made
// consistent, awakened in a small scene (a camera, a light and a lit cube
// over the render settings) and one frame is rendered on the headless
// surface: nothing may crash, and no light record or fog value handed to GL
// may be non-finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "fuzz/ReadStoredObject.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderSystem.h"
#include "Runtime/Threads/MainThread.h"
#include "tools/lib/PrimitiveMeshes.h"

namespace
{
// Puts one stored object at a time into a complete frame. Start builds the device, the long-lived
// managers, the material and the cube mesh once per process; the entry point then makes new
// settings, a light, a camera and a cube object for each non-empty input, and the first byte picks
// the one to be overwritten from the stream. Both halves meet in the global manager table: the
// settings must be in their slots before the frame is rendered and out of them before they are
// deleted.
const char* const kLitShader =
    "Shader \"Lit\" { SubShader { Pass { Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } Lighting On } } }";

struct FuzzScene
{
    RenderManager* renderManager = nullptr;
    RenderSettings* settings = nullptr;
    Material* material = nullptr;
    Mesh* cube = nullptr;
};

// Returns null when no device can be created, which makes the entry point skip its inputs.
FuzzScene* Start()
{
    // Static because the device is created over this surface and is still used after the function
    // has returned.
    static EGLHeadlessSurface surface;
    SetMainThreadID();
    InitializeEngineClassRegistry();
    if (CreateHeadlessGfxDevice(surface, 32, 32) == nullptr)
        return nullptr;
    InitializeShaderSystem();
    InitializeEngineClassCallbacks();
    FuzzScene* scene = new FuzzScene();
    GlobalManagerTable& table = GetGlobalManagerTable();
    table.managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
    table.managers[kSceneSlot] = Object::Produce<Scene>();
    scene->renderManager = Object::Produce<RenderManager>();
    table.managers[kRenderManagerSlot] = scene->renderManager;
    // The same 32 by 32 as the device, so the window rectangle matches the surface.
    scene->renderManager->SetWindowRect(Rectf(0, 0, 32, 32));
    scene->material = Material::CreateWithString(kLitShader, 0);
    // Every input's cube object points at this one mesh, so the clean-up after a frame leaves it
    // alone.
    scene->cube = Object::Produce<Mesh>();
    scene->cube->Reset();
    scene->cube->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    BuildCubeMesh(*scene->cube);
    return scene;
}

// The null ends the list of component names. The caller owns the result and has to destroy it
// before the next input.
GameObject* Holder(const char* name, const Vector3f& position)
{
    GameObject* go = NewGameObjectWithComponents(name, "Transform", nullptr);
    go->QueryComponent<Transform>()->SetPosition(position);
    return go;
}

// NaN and both infinities abort, which the fuzzer reports as a crash.
void CheckFinite(float value)
{
    if (!std::isfinite(value))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Start runs on the first call only, and a null result is kept, so later inputs return at
    // once.
    static FuzzScene* scene = Start();
    if (size < 1 || scene == nullptr)
        return 0;
    // The size check above makes this read valid and keeps size - 1 from wrapping. A first byte of
    // 6 gives 2, the render settings; 5 gives 1, the camera.
    const int choice = data[0] % 4;
    GlobalManagerTable& table = GetGlobalManagerTable();

    // Made anew for each input, so that values read from one stream cannot reach the next frame.
    // Both settings objects are installed whatever the choice.
    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    table.managers[kRenderSettingsSlot] = settings;
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->Reset();
    table.managers[kLightmapSettingsSlot] = lightmaps;
    if (choice == 2)
    {
        ReadStoredObject(*settings, data + 1, size - 1);
        settings->CheckConsistency();
    }
    if (choice == 3)
    {
        ReadStoredObject(*lightmaps, data + 1, size - 1);
        lightmaps->CheckConsistency();
    }
    // Awakened after the optional read, so this one call serves both the defaults and the values
    // taken from the stream.
    settings->Awake(kDidLoadFromDisk);
    lightmaps->Awake(kDidLoadFromDisk);

    GameObject* lightObject = Holder("Light", Vector3f(0, 2, -1));
    Light* light =
        static_cast<Light*>(ProduceAndAttachComponent(*lightObject, Light::kClassID, nullptr, nullptr));
    // The light's type when another object is under test; for choice 0 the stream is read
    // afterwards and may replace it.
    light->SetType(kLightPoint);
    if (choice == 0)
    {
        ReadStoredObject(*light, data + 1, size - 1);
        light->CheckConsistency();
        light->Awake(kDidLoadFromDisk);
    }

    GameObject* cameraObject = Holder("Camera", Vector3f(0, 0, -4));
    Camera* camera =
        static_cast<Camera*>(ProduceAndAttachComponent(*cameraObject, Camera::kClassID, nullptr, nullptr));
    if (choice == 1)
    {
        ReadStoredObject(*camera, data + 1, size - 1);
        camera->CheckConsistency();
        camera->Awake(kDidLoadFromDisk);
    }

    GameObject* cubeObject = Holder("Cube", Vector3f::zero);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(
        ProduceAndAttachComponent(*cubeObject, MeshRenderer::kClassID, nullptr, nullptr));
    static_cast<MeshFilter*>(ProduceAndAttachComponent(*cubeObject, MeshFilter::kClassID, nullptr, nullptr))
        ->SetSharedMesh(PPtr<Mesh>(scene->cube));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(scene->material), 0);
    renderer->SetLightmapIndex(0);

    // Processes the updates queued by building the scene before the cameras render it.
    Renderer::ProcessPendingSceneUpdates();
    scene->renderManager->RenderCameras();
    // A reference obtained from the light, so it has to be checked before the light's game object
    // is destroyed below.
    const GfxVertexLight& record = light->GetVertexLight();
    CheckFinite(record.quadAtten);
    CheckFinite(record.color.r);
    CheckFinite(settings->FogFactor(10.0f));
    // Modes 0 to 3 are accepted, both ends included.
    if (Zelvik::CurrentFogMode() < 0 || Zelvik::CurrentFogMode() > 3)
        std::abort();

    // The scene objects go first, while the settings are still installed, and the updates queued
    // by that are processed here instead of in the next input's frame.
    DestroyObjectImmediate(cubeObject);
    DestroyObjectImmediate(cameraObject);
    DestroyObjectImmediate(lightObject);
    Renderer::ProcessPendingSceneUpdates();
    // Emptied before the deletions so that the table never points at a deleted object.
    table.managers[kRenderSettingsSlot] = nullptr;
    table.managers[kLightmapSettingsSlot] = nullptr;
    DeleteObject(settings);
    DeleteObject(lightmaps);
    return 0;
}
