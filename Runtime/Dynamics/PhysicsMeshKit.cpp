/*
 * Adapts the engine's mesh descriptions and memory streams to the kit's cooking functions and SDK,
 * and holds the pointer through which callers reach an adapter. Cooking fills a stream from a
 * description, and creation then builds a mesh from such a stream, so cooking comes first.
 * Creation and release look the SDK up on each call and do nothing without one.
 */
#include "Runtime/Dynamics/PhysicsMeshKit.h"

#include <atomic>

#include "Runtime/Dynamics/PhysicsManager.h"

namespace physkit = nivex::physkit;

namespace
{
// Read by the loading thread's cooking as well as the main thread.
std::atomic<PhysicsMeshKit*> gPhysicsMeshKit{nullptr};

// Points and triangles are passed by pointer, not copied here, so the caller's arrays must stay
// alive until cooking returns. The flag bits go over unchanged.
physkit::SimpleTriangleMesh ToKit(const PhysicsMeshDescription& d)
{
    physkit::SimpleTriangleMesh mesh;
    mesh.numVertices = d.pointCount;
    mesh.numTriangles = d.triangleCount;
    mesh.pointStrideBytes = d.pointStrideBytes;
    mesh.triangleStrideBytes = d.triangleStrideBytes;
    mesh.points = d.points;
    mesh.triangles = d.triangles;
    mesh.flags = d.flags;
    return mesh;
}

// Null while there is no SDK; cooking still runs then, with a null output.
physkit::OutputStream* CookingOutput()
{
    physkit::Sdk* sdk = GetPhysicsSDK();
    return sdk != nullptr ? sdk->getOutputStream() : nullptr;
}

// Cooking touches no SDK object or world; creation and release go to the SDK.
class BulletPhysicsMeshKit : public PhysicsMeshKit
{
public:
    bool CookConvexMesh(const PhysicsMeshDescription& d, MemoryStream& stream) override
    {
        return physkit::CookConvexMesh(ToKit(d), stream, CookingOutput());
    }
    bool CookTriangleMesh(const PhysicsMeshDescription& d, MemoryStream& stream) override
    {
        return physkit::CookTriangleMesh(ToKit(d), stream, CookingOutput());
    }
    PhysicsKitMesh* CreateConvexMesh(const MemoryStream& stream) override
    {
        physkit::Sdk* sdk = GetPhysicsSDK();
        return sdk != nullptr ? reinterpret_cast<PhysicsKitMesh*>(sdk->createConvexMesh(stream)) : nullptr;
    }
    PhysicsKitMesh* CreateTriangleMesh(const MemoryStream& stream) override
    {
        physkit::Sdk* sdk = GetPhysicsSDK();
        return sdk != nullptr ? reinterpret_cast<PhysicsKitMesh*>(sdk->createTriangleMesh(stream)) : nullptr;
    }
    // Does nothing for null or without an SDK. The mesh must come from CreateConvexMesh, because
    // the cast back cannot check its kind.
    void ReleaseConvexMesh(PhysicsKitMesh* mesh) override
    {
        if (mesh != nullptr && GetPhysicsSDK() != nullptr)
            GetPhysicsSDK()->releaseConvexMesh(*KitConvexMesh(mesh));
    }
    void ReleaseTriangleMesh(PhysicsKitMesh* mesh) override
    {
        if (mesh != nullptr && GetPhysicsSDK() != nullptr)
            GetPhysicsSDK()->releaseTriangleMesh(*KitTriangleMesh(mesh));
    }
};
} // namespace

PhysicsMeshKit* GetPhysicsMeshKit()
{
    return gPhysicsMeshKit.load();
}

void SetPhysicsMeshKit(PhysicsMeshKit* kit)
{
    gPhysicsMeshKit.store(kit);
}

PhysicsMeshKit& GetBulletPhysicsMeshKit()
{
    // Built on the first call and alive until the program ends, so whoever installs its address
    // has nothing to free.
    static BulletPhysicsMeshKit kit;
    return kit;
}
