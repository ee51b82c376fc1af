/*
 * Cooking stores a copy of the input and writes a single tag byte, 'C' for convex or 'T' for
 * triangle, in place of real cooked data. Creating a mesh checks that byte and hands out a small
 * heap object as an opaque handle. Tests then compare the public lists to see what was cooked,
 * created and released.
 */
#pragma once
// A physics kit that records what meshes ask of it: each cooked description
// (with copies of its points and triangles), the meshes it creates and
// releases. Installed for the lifetime of the object.

#include <cstring>
#include <vector>

#include "Runtime/Dynamics/PhysicsMeshKit.h"
#include "Runtime/Math/Vector3.h"

class RecordingPhysicsKit : public PhysicsMeshKit
{
public:
    struct Cooked
    {
        bool convex;
        // Its pointers still refer to the caller's memory, so read the copies below once the cook
        // call has returned.
        PhysicsMeshDescription description;
        std::vector<Vector3f> points;
        std::vector<uint32_t> triangles;
    };

    RecordingPhysicsKit() { SetPhysicsMeshKit(this); }
    ~RecordingPhysicsKit() override
    {
        SetPhysicsMeshKit(nullptr);
        // Handles are freed as the int they were allocated as, whether or not they were released.
        for (PhysicsKitMesh* mesh : created)
            delete reinterpret_cast<int*>(mesh);
    }

    bool CookConvexMesh(const PhysicsMeshDescription& description, MemoryStream& stream) override
    {
        return Cook(true, description, stream);
    }
    bool CookTriangleMesh(const PhysicsMeshDescription& description, MemoryStream& stream) override
    {
        return Cook(false, description, stream);
    }
    PhysicsKitMesh* CreateConvexMesh(const MemoryStream& stream) override { return Create(stream, 'C'); }
    PhysicsKitMesh* CreateTriangleMesh(const MemoryStream& stream) override { return Create(stream, 'T'); }
    // Release only records the handle. Freeing it here would make the destructor delete it twice,
    // and a later mesh could get the same address, which would blur the lists.
    void ReleaseConvexMesh(PhysicsKitMesh* mesh) override { releasedConvex.push_back(mesh); }
    void ReleaseTriangleMesh(PhysicsKitMesh* mesh) override { releasedTriangle.push_back(mesh); }

    std::vector<Cooked> cooked;
    std::vector<PhysicsKitMesh*> created;
    std::vector<PhysicsKitMesh*> releasedConvex;
    std::vector<PhysicsKitMesh*> releasedTriangle;

private:
    bool Cook(bool convex, const PhysicsMeshDescription& description, MemoryStream& stream)
    {
        Cooked record{convex, description, {}, {}};
        // Points are read as tightly packed Vector3f and indices as 32-bit values, three per
        // triangle, so 2 triangles copy 6 indices.
        const Vector3f* points = static_cast<const Vector3f*>(description.points);
        record.points.assign(points, points + description.pointCount);
        const uint32_t* triangles = static_cast<const uint32_t*>(description.triangles);
        record.triangles.assign(triangles, triangles + description.triangleCount * 3);
        cooked.push_back(record);
        const char tag = convex ? 'C' : 'T';
        stream.storeByte(uint8_t(tag));
        return true;
    }

    // A mesh only from a stream this kit cooked for the same kind.
    PhysicsKitMesh* Create(const MemoryStream& stream, char tag)
    {
        // The length is checked first so that an empty stream is never indexed. A stream that
        // already held data before cooking is refused too, as its position is then past 1.
        if (stream.GetWritePosition() != 1 || stream.GetData()[0] != uint8_t(tag))
            return nullptr;
        PhysicsKitMesh* mesh = reinterpret_cast<PhysicsKitMesh*>(new int(tag));
        created.push_back(mesh);
        return mesh;
    }
};
