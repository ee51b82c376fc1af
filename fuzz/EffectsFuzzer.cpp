// Reads arbitrary bytes as the stored form of one effects object, the way a
// level file or a bundle delivers it: the first byte picks a flare, a lens
// flare, a halo, a projector, a skybox, a line renderer, a trail renderer or
// a wind zone; the rest is its stream. The object is made consistent and
// awakened in a small scene that holds one of each (a camera with a flare
// layer and a skybox, a halo manager, a lit tree), and two frames are drawn
// against the recording GL table. Element counts and layouts, sizes and
// ranges may be NaN, negative or huge; textures and materials missing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "RecordingGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderSystem.h"
#include "Runtime/Threads/MainThread.h"
#include "fuzz/ReadStoredObject.h"
#include "tools/lib/DefaultShaderResources.h"
#include "tools/lib/PrimitiveMeshes.h"

namespace
{
const char* const kPlain = "Shader \"Plain\" { SubShader { Pass { Lighting Off } } }";
const char* const kSixPasses =
    "Shader \"Sky\" { SubShader { Pass { } Pass { } Pass { } Pass { } Pass { } Pass { } } }";

struct FuzzScene
{
    RenderManager* renderManager = nullptr;
    TimeManager* time = nullptr;
    Material* plain = nullptr;
    Material* sky = nullptr;
    Mesh* cube = nullptr;
};

FuzzScene* Start()
{
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InstallRecordingGfxDevice();
    InitializeShaderSystem();
    InitializeEngineClassCallbacks();
    FuzzScene* scene = new FuzzScene();
    GlobalManagerTable& table = GetGlobalManagerTable();
    scene->time = Object::Produce<TimeManager>();
    table.managers[kTimeManagerSlot] = scene->time;
    table.managers[kSceneSlot] = Object::Produce<Scene>();
    scene->renderManager = Object::Produce<RenderManager>();
    table.managers[kRenderManagerSlot] = scene->renderManager;
    scene->renderManager->SetWindowRect(Rectf(0, 0, 32, 32));
    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    table.managers[kRenderSettingsSlot] = settings;
    settings->Awake(kDefaultAwakeFromLoad);
    HaloManager* halos = Object::Produce<HaloManager>();
    table.managers[kHaloManagerSlot] = halos;
    halos->Awake(kDefaultAwakeFromLoad);
    scene->plain = Material::CreateWithString(kPlain, 0);
    scene->sky = Material::CreateWithString(kSixPasses, 0);
    HaloManager::SetHaloMaterial(Material::CreateWithString(kHaloShaderText, 13));
    GetFlareManager().SetMaterial(Material::CreateWithString(kFlareShaderText, 13));
    scene->cube = Object::Produce<Mesh>();
    scene->cube->Reset();
    scene->cube->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    BuildCubeMesh(*scene->cube);
    return scene;
}

// The stored bytes start with the component's game object reference, which
// a level's loader resolves; keep the one the attachment gave.
void ReadKeepingOwner(Component& component, const uint8_t* data, size_t size)
{
    GameObject* owner = component.GetGameObjectPtr();
    ReadStoredObject(component, data, size);
    component.SetGameObjectInternal(owner);
    component.CheckConsistency();
    component.Awake(kDidLoadFromDisk);
}

template <class T> T& Attach(GameObject& go)
{
    T& component = *static_cast<T*>(ProduceAndAttachComponent(go, T::kClassID, nullptr, nullptr));
    component.Reset();
    return component;
}

GameObject& Holder(const char* name, const Vector3f& position)
{
    GameObject* go = NewGameObjectWithComponents(name, "Transform", nullptr);
    go->QueryComponent<Transform>()->SetPosition(position);
    return *go;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScene* scene = Start();
    if (size < 1)
        return 0;
    const int choice = data[0] % 8;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;

    Flare* flare = Object::Produce<Flare>();
    flare->Reset();
    if (choice == 0)
        ReadStoredObject(*flare, stream, length);
    flare->CheckConsistency();
    flare->Awake(kDidLoadFromDisk);

    GameObject& cameraObject = Holder("Camera", Vector3f(0, 0, -5));
    Camera& camera = Attach<Camera>(cameraObject);
    camera.SetClearFlags(Camera::kClearSkybox);
    Attach<FlareLayer>(cameraObject);
    Skybox& skybox = Attach<Skybox>(cameraObject);
    skybox.SetMaterial(scene->sky);
    if (choice == 4)
        ReadKeepingOwner(skybox, stream, length);

    GameObject& source = Holder("Source", Vector3f(0.5f, 0.5f, 5));
    LensFlare& lensFlare = Attach<LensFlare>(source);
    if (choice == 1)
        ReadKeepingOwner(lensFlare, stream, length);
    lensFlare.SetFlare(flare);
    Halo& halo = Attach<Halo>(source);
    if (choice == 2)
        ReadKeepingOwner(halo, stream, length);

    GameObject& projectorObject = Holder("Projector", Vector3f(0, 0, -2));
    Projector& projector = Attach<Projector>(projectorObject);
    if (choice == 3)
        ReadKeepingOwner(projector, stream, length);
    else
        projector.SetMaterial(scene->plain);
    projector.SetEnabled(false);
    projector.SetEnabled(true);

    GameObject& ribbons = Holder("Ribbons", Vector3f(0, 0, 3));
    LineRenderer& line = Attach<LineRenderer>(ribbons);
    if (choice == 5)
        ReadKeepingOwner(line, stream, length);
    line.SetMaterialCount(1);
    line.SetMaterial(PPtr<Material>(scene->plain), 0);
    TrailRenderer& trail = Attach<TrailRenderer>(ribbons);
    if (choice == 6)
        ReadKeepingOwner(trail, stream, length);
    trail.SetMaterialCount(1);
    trail.SetMaterial(PPtr<Material>(scene->plain), 0);

    GameObject& wind = Holder("Wind", Vector3f(1, 0, 0));
    WindZone& zone = Attach<WindZone>(wind);
    if (choice == 7)
        ReadKeepingOwner(zone, stream, length);
    GameObject* tree =
        NewGameObjectWithComponents("Tree", "Transform", "MeshRenderer", "MeshFilter", "Tree", nullptr);
    tree->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(scene->cube));
    tree->QueryComponent<MeshRenderer>()->SetMaterialCount(1);
    tree->QueryComponent<MeshRenderer>()->SetMaterial(PPtr<Material>(scene->plain), 0);

    for (int frame = 0; frame < 2; ++frame)
    {
        scene->time->SetTime(scene->time->GetCurTime() + 0.1);
        ribbons.QueryComponent<Transform>()->SetPosition(Vector3f(0.5f * float(frame), 0, 3));
        Renderer::ProcessPendingSceneUpdates();
        scene->renderManager->RenderCameras();
    }

    for (GameObject* go : {&cameraObject, &source, &projectorObject, &ribbons, &wind, tree})
        DestroyObjectImmediate(go);
    Renderer::ProcessPendingSceneUpdates();
    DeleteObject(flare);
    return 0;
}
