#pragma once
// A collider shaped by a mesh asset: the mesh's triangles as a kit
// triangle-mesh shape or the convex hull of its points. At unit scale it
// shares the mesh's cached kit mesh; scaled, or after the mesh's vertices
// changed, it cooks one of its own and releases it.
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

struct PhysicsKitMesh;

class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider, 64)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MeshCollider() override;
    static void InitializeClass();

    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;
    void CreateShape(Rigidbody* ignore) override;
    void UpdateShapeSize() override;
    void DestroyShape() override;
    void RecreateShape() override;
    bool ComputeShapePose(Transform& own, Transform& body, nivex::physkit::Pose& out) override;
    void TransformChanged(int flags) override;
    void UpdateShapePose() override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSmoothSphereCollisions(bool smooth);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    bool GetUsesSharedPhysicsMesh() const { return m_UsesSharedPhysicsMesh; }
    int GetCurrentMeshID() const { return m_CurrentMeshID; }

private:
    PhysicsKitMesh* KitMeshOfShape() const;
    void CreateShapeFromPhysicsMesh(PhysicsKitMesh* kitMesh, Rigidbody* ignore);
    void ReleaseOwnKitMesh(PhysicsKitMesh* kitMesh, bool convex);

    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    bool m_UsesSharedPhysicsMesh = false;
    PPtr<Mesh> m_Mesh;
    int m_CurrentMeshID = 0;
    MeshUserNode m_MeshNode;
};

// The texture coordinate of a ray hit on a mesh collider (face index into
// the mesh's collision triangles, barycentric u and v); (0, 0) otherwise.
Vector2f CalculateRaycastTexCoord(Collider* collider, const Vector2f& barycentric, int faceIndex, int channel);
