// Reads arbitrary bytes as the stored particle components of two game
// objects, the way a level file or a bundle delivers them: an ellipsoid
// emitter and a mesh emitter (with a stored mesh of its own), each with an
// animator, a world collider and a renderer. Ten updates run, then the
// renderers' scene updates and bounds, and each renderer draws once for a
// camera against the recording GL table. Settings may be NaN, negative or
// huge, tile counts enormous, meshes with 32-bit or strip indices.
//
// Input: length-prefixed pieces (16-bit little-endian length, cut to what is
// left) in this order: ellipsoid emitter, mesh emitter, mesh, animator,
// collider, renderer; a missing piece leaves the component at its defaults.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "RecordingGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"

namespace
{
std::vector<uint8_t> TakePiece(const uint8_t*& data, size_t& size)
{
    if (size < 2)
    {
        size = 0;
        return std::vector<uint8_t>();
    }
    size_t length = size_t(data[0]) | (size_t(data[1]) << 8);
    data += 2;
    size -= 2;
    if (length > size)
        length = size;
    std::vector<uint8_t> piece(data, data + length);
    data += length;
    size -= length;
    return piece;
}

// The stored bytes start with the component's game object reference, which
// a level's loader resolves; keep the one the attachment gave.
void ReadKeepingOwner(Component& component, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return;
    GameObject* owner = component.GetGameObjectPtr();
    ReadObjectFromMemory(component, bytes, 0);
    component.SetGameObjectInternal(owner);
    component.CheckConsistency();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InstallRecordingGfxDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> pieces[6];
    for (std::vector<uint8_t>& piece : pieces)
        piece = TakePiece(data, size);

    Mesh* mesh = Object::Produce<Mesh>();
    if (!pieces[2].empty())
        ReadObjectFromMemory(*mesh, pieces[2], 0);
    mesh->Awake(kDidLoadThreaded);

    GameObject* objects[2] = {
        NewGameObjectWithComponents("Ellipsoid", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                    "WorldParticleCollider", "ParticleRenderer", nullptr),
        NewGameObjectWithComponents("Mesh", "Transform", "MeshParticleEmitter", "ParticleAnimator",
                                    "WorldParticleCollider", "ParticleRenderer", nullptr)};
    for (int i = 0; i < 2; ++i)
    {
        GameObject& go = *objects[i];
        ParticleEmitter& emitter = *go.QueryComponent<ParticleEmitter>();
        ReadKeepingOwner(emitter, pieces[i]);
        if (MeshParticleEmitter* shape = dynamic_pptr_cast<MeshParticleEmitter>(&emitter))
            shape->SetMesh(PPtr<Mesh>(mesh));
        ReadKeepingOwner(*go.QueryComponent<ParticleAnimator>(), pieces[3]);
        ReadKeepingOwner(*go.QueryComponent<WorldParticleCollider>(), pieces[4]);
        ParticleRenderer& renderer = *go.QueryComponent<ParticleRenderer>();
        ReadKeepingOwner(renderer, pieces[5]);
        renderer.Awake(kDefaultAwakeFromLoad);
        emitter.Awake(kDefaultAwakeFromLoad);
    }
    for (int step = 0; step < 10; ++step)
        for (GameObject* go : objects)
            if (ParticleEmitter* emitter = go->QueryComponent<ParticleEmitter>())
                emitter->UpdateParticleSystem(0.02f);
    // The camera at (0, 0, -10) looking along +z draws each renderer once.
    RenderManager* renderManager = Object::Produce<RenderManager>();
    GetGlobalManagerTable().managers[kRenderManagerSlot] = renderManager;
    renderManager->SetWindowRect(Rectf(0, 0, 64, 64));
    GameObject* eye = NewGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    eye->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -10));
    Camera* camera = eye->QueryComponent<Camera>();
    renderManager->SetCurrentCamera(camera);
    for (GameObject* go : objects)
    {
        ParticleRenderer& renderer = *go->QueryComponent<ParticleRenderer>();
        renderer.UpdateSceneNode();
        AABB bounds;
        renderer.GetWorldAABB(bounds);
        renderer.GetLocalAABB(bounds);
        if (GfxDevice* device = GetGfxDeviceIfExists())
        {
            device->SetViewMatrix(camera->GetWorldToCameraMatrix());
            renderer.Render(0, ChannelAssigns());
        }
        DestroyObjectImmediate(go);
    }
    renderManager->SetCurrentCamera(nullptr);
    DestroyObjectImmediate(eye);
    GetGlobalManagerTable().managers[kRenderManagerSlot] = nullptr;
    DeleteObject(renderManager);
    DeleteObject(mesh);
    return 0;
}
