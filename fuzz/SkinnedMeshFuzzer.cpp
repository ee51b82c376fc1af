// Reads arbitrary bytes as a stored Mesh and a stored SkinnedMeshRenderer,
// the way a level file or a bundle delivers a skinned mesh: a 32-bit length,
// that many bytes of mesh, the rest the renderer. The renderer's bone list
// keeps its length from the bytes but names the three bones of the fuzz
// scene, its mesh is the mesh just read; both wake and a skin pass runs for
// every channel the mesh has, then one for bounds. Nothing may read outside
// the palette, the influences or the buffers (AddressSanitizer watches).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "RecordingGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "fuzz/ReadStoredObject.h"

namespace
{
GLESRecorder* s_Calls = nullptr;
GameObject* s_Owner = nullptr;
std::vector<PPtr<Transform>> s_Bones;
// A bone list longer than this is cut: the fuzz scene has no more use for it.
constexpr size_t kMaxBones = 256;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    s_Calls = InstallRecordingGfxDevice();
    s_Owner = NewGameObjectWithComponents("Skinned", "Transform", nullptr);
    for (int i = 0; i < 3; ++i)
    {
        GameObject* bone = NewGameObjectWithComponents("Bone", "Transform", nullptr);
        Transform* transform = bone->QueryComponent<Transform>();
        transform->SetPosition(Vector3f(float(i), float(i * 2), 0));
        s_Bones.push_back(PPtr<Transform>(transform));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t meshSize = 0;
    if (size >= 4)
        std::memcpy(&meshSize, data, 4);
    const size_t rest = size >= 4 ? size - 4 : 0;
    if (meshSize > rest)
        meshSize = uint32_t(rest);
    const uint8_t* meshBytes = data + (size >= 4 ? 4 : size);

    Mesh* mesh = Object::Produce<Mesh>();
    ReadStoredObject(*mesh, meshBytes, meshSize);
    mesh->ThreadAwake();
    mesh->Awake(kDidLoadThreaded);

    SkinnedMeshRenderer* renderer = Object::Produce<SkinnedMeshRenderer>();
    ReadStoredObject(*renderer, meshBytes + meshSize, rest - meshSize);
    renderer->SetGameObjectInternal(s_Owner);
    std::vector<PPtr<Transform>> bones(std::min(renderer->GetBones().size(), kMaxBones));
    for (size_t i = 0; i < bones.size(); ++i)
        bones[i] = s_Bones[i % s_Bones.size()];
    renderer->SetBones(bones);
    renderer->SetSharedMesh(PPtr<Mesh>(mesh));
    renderer->Awake(kDidLoadThreaded);
    renderer->SkinMesh(mesh->GetAvailableChannels());
    renderer->SetUpdateWhenOffscreen(true);
    renderer->SkinMesh(renderer->GetChannelMask());
    AABB bounds;
    renderer->GetLocalAABB(bounds);

    renderer->SetGameObjectInternal(nullptr);
    DeleteObject(renderer);
    DeleteObject(mesh);
    s_Calls->Clear();
    return 0;
}
