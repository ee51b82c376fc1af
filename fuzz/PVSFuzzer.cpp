// Decodes arbitrary bytes as a scene's occlusion stream (over an object
// array of three renderers) and culls one camera over them, inside the
// bounds and outside: a damaged stream must be refused or read safely.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"

namespace
{
// Built once and shared by every input. The order of renderers matters: the whole array goes to
// SetPVSStream along with the bytes.
struct World
{
    Scene* scene;
    Camera* camera;
    std::vector<PPtr<Renderer>> renderers;
};

// Sets the thread ID and the class registry up before the first Produce, and fills the manager
// slots before any game object is made.
World Start()
{
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    World world;
    GlobalManagerTable& table = GetGlobalManagerTable();
    table.managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
    table.managers[kRenderManagerSlot] = Object::Produce<RenderManager>();
    world.scene = Object::Produce<Scene>();
    table.managers[kSceneSlot] = world.scene;

    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // One triangle, 2 wide and 2 high, lying flat in the plane z = 0.
    const Vector3f v[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(v, 3);
    const int triangle[] = {0, 1, 2};
    mesh->SetTriangles(triangle, 3, 0, false);
    mesh->RecalculateBounds();
    for (int i = 0; i < 3; ++i)
    {
        GameObject* go = NewGameObjectWithComponents("Target", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // i = 0, 1, 2 gives x = -4, 0, 4, a row 10 units along z.
        go->QueryComponent<Transform>()->SetPosition(Vector3f(float(i * 4 - 4), 0, 10));
        go->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
        world.renderers.push_back(PPtr<Renderer>(go->QueryComponent<MeshRenderer>()));
    }
    GameObject* eye = NewGameObjectWithComponents("Eye", "Transform", "Camera", nullptr);
    world.camera = eye->QueryComponent<Camera>();
    // Runs after the last component is attached, so updates queued during setup are handled before
    // the first stream is set.
    Renderer::ProcessPendingSceneUpdates();
    return world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static runs Start on the first call only; later inputs reuse the same scene, camera and
    // renderers.
    static World world = Start();
    // Copies the input into a vector; a size of 0 passes an empty stream.
    world.scene->SetPVSStream(std::vector<uint8_t>(data, data + size), world.renderers);
    Transform* eye = world.camera->GetGameObject().QueryComponent<Transform>();
    // Two positions near the targets, then one a million units away along x, all culled against
    // the same stream.
    for (const Vector3f& position : {Vector3f(0, 0, 0), Vector3f(-2, 0.5f, 1), Vector3f(1e6f, 0, 0)})
    {
        eye->SetPosition(position);
        world.camera->Cull();
    }
    // The scene outlives this call, so its slots are released before the next input.
    world.scene->ReleaseAllSlots();
    return 0;
}
