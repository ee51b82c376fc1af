#pragma once
// What meshes need of the physics kit: cooking a collision description into
// a stream of bytes, building the kit's convex or triangle mesh from such a
// stream, and releasing one. The kit's layer implements it and installs
// itself with SetPhysicsMeshKit when physics starts; until then GetPhysicsMeshKit
// answers null and nothing is cooked or created.

#include <cstddef>
#include <cstdint>
#include <vector>

// Growable bytes that cooking writes and creation reads; owned by whoever
// made it and deleted through the virtual destructor.
class CookedMeshStream
{
public:
    virtual ~CookedMeshStream() = default;

    void Write(const void* bytes, size_t size)
    {
        const uint8_t* begin = static_cast<const uint8_t*>(bytes);
        m_Bytes.insert(m_Bytes.end(), begin, begin + size);
    }
    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }
    bool IsEmpty() const { return m_Bytes.empty(); }

private:
    std::vector<uint8_t> m_Bytes;
};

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

// The kit's meshes are opaque to the engine.
struct PhysicsKitMesh;

class PhysicsMeshKit
{
public:
    virtual ~PhysicsMeshKit() = default;

    // Answer whether cooking succeeded; on failure the stream may be empty.
    // Cooking may run on the loading thread.
    virtual bool CookConvexMesh(const PhysicsMeshDescription& description, CookedMeshStream& stream) = 0;
    virtual bool CookTriangleMesh(const PhysicsMeshDescription& description, CookedMeshStream& stream) = 0;
    // The new mesh, or null when the stream holds no usable data.
    virtual PhysicsKitMesh* CreateConvexMesh(const CookedMeshStream& stream) = 0;
    virtual PhysicsKitMesh* CreateTriangleMesh(const CookedMeshStream& stream) = 0;
    virtual void ReleaseConvexMesh(PhysicsKitMesh* mesh) = 0;
    virtual void ReleaseTriangleMesh(PhysicsKitMesh* mesh) = 0;
};

// Null before physics start-up.
PhysicsMeshKit* GetPhysicsMeshKit();
// Installed by the physics kit's layer at start-up and removed (null) at shutdown.
void SetPhysicsMeshKit(PhysicsMeshKit* kit);
