// Reads arbitrary bytes as a stored Mesh (raw or compressed, as its own
// "m_MeshCompression" says), the way a level file or a downloaded bundle
// delivers one, then loads it the way the loader does: collision data cooked
// on the recording physics kit, awakening, the vertex buffer built on the
// recording GL table, the shared collision meshes, and a combine of the mesh
// with itself. Awakening is the one gate: after it the mesh must keep every
// invariant, whatever the bytes were.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "RecordingGfxDevice.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/MainThread.h"
#include "tests/Support/RecordingPhysicsKit.h"

namespace
{
GLESRecorder* s_Calls = nullptr;
RecordingPhysicsKit* s_Kit = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetMainThreadID();
    InitializeEngineClassRegistry();
    s_Calls = InstallRecordingGfxDevice();
    s_Kit = new RecordingPhysicsKit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    Mesh* mesh = Object::Produce<Mesh>();
    ReadObjectFromMemory(*mesh, bytes, 0);
    mesh->ThreadAwake();
    mesh->Awake(kDidLoadThreaded);
    const std::string violation = mesh->FindInvariantViolation();
    if (!violation.empty())
    {
        std::fprintf(stderr, "an awakened mesh breaks its invariants: %s\n", violation.c_str());
        std::abort();
    }
    mesh->GetSharedTriangleMesh();
    mesh->GetSharedConvexMesh();

    Mesh* combined = Object::Produce<Mesh>();
    CombineMeshes({{mesh, 0, Matrix4x4f::identity}, {mesh, 0, Matrix4x4f::identity}}, *combined, size % 2 == 0, true);
    uint32_t missing = 0;
    combined->GetUpdatedVBO(combined->GetAvailableChannels(), missing);

    DeleteObject(combined);
    DeleteObject(mesh);
    s_Calls->Clear();
    s_Kit->cooked.clear();
    s_Kit->releasedConvex.clear();
    s_Kit->releasedTriangle.clear();
    return 0;
}
