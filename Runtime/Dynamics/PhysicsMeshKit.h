#pragma once
// What meshes need of the physics kit: cooking a collision description into
// the kit's memory stream, building the kit's convex or triangle mesh from
// such a stream, and releasing one. The physics manager installs the kit's
// implementation with SetPhysicsMeshKit when physics starts; until then
// GetPhysicsMeshKit answers null and nothing is cooked or created.

#include <cstdint>

#include "Runtime/Dynamics/MemoryStream.h"

// Flags of a collision description.
enum PhysicsMeshFlags : uint32_t
{
    kPhysicsMeshFlipNormals = 1,
    kPhysicsMeshComputeConvex = 4,
};

// One collision shape to cook: points (3 floats each) and triangles (three
// 32-bit indices each) with their strides in bytes.
struct PhysicsMeshDescription
{
    uint32_t pointCount = 0;
    uint32_t triangleCount = 0;
    uint32_t pointStrideBytes = 0;
    uint32_t triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
};

// The kit's meshes are opaque to meshes; colliders turn them back into the
// kit's types with the two functions below.
struct PhysicsKitMesh;

class PhysicsMeshKit
{
public:
    virtual ~PhysicsMeshKit() = default;

    // Answer whether cooking succeeded; on failure the stream may be empty.
    // Cooking may run on the loading thread.
    virtual bool CookConvexMesh(const PhysicsMeshDescription& description, MemoryStream& stream) = 0;
    virtual bool CookTriangleMesh(const PhysicsMeshDescription& description, MemoryStream& stream) = 0;
    // The new mesh, or null when the stream holds no usable data.
    virtual PhysicsKitMesh* CreateConvexMesh(const MemoryStream& stream) = 0;
    virtual PhysicsKitMesh* CreateTriangleMesh(const MemoryStream& stream) = 0;
    virtual void ReleaseConvexMesh(PhysicsKitMesh* mesh) = 0;
    virtual void ReleaseTriangleMesh(PhysicsKitMesh* mesh) = 0;
};

// Null before physics start-up.
PhysicsMeshKit* GetPhysicsMeshKit();
// Installed by the physics manager at start-up and removed (null) at shutdown.
void SetPhysicsMeshKit(PhysicsMeshKit* kit);
// The kit's own implementation over the physics layer's cooking and SDK.
PhysicsMeshKit& GetBulletPhysicsMeshKit();

inline nivex::physkit::ConvexMesh* KitConvexMesh(PhysicsKitMesh* mesh)
{
    return reinterpret_cast<nivex::physkit::ConvexMesh*>(mesh);
}
inline nivex::physkit::TriangleMesh* KitTriangleMesh(PhysicsKitMesh* mesh)
{
    return reinterpret_cast<nivex::physkit::TriangleMesh*>(mesh);
}
