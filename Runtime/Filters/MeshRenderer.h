#pragma once
// Draws the mesh the mesh filter beside it names, one draw per material,
// each material drawing the sub-mesh its subset index names. Keeps a private
// copy of the mesh with a non-uniform scale baked in, and answers bounds per
// sub-mesh for statically batched renderers.

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Matrix4x4.h"

class MaterialPropertyBlock;
struct BatchInstance;

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, 23)
public:
    MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MeshRenderer() override;
    static void InitializeClass();

    void Awake(AwakeFromLoadMode mode) override;
    void MakeInactive(int mode) override;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // Draws queued mesh renderers in runs: static batches and small meshes
    // merged, the rest one by one (RenderLoops/BatchRenderer.cpp).
    static void RenderMultiple(const BatchInstance* instances, size_t count, const ChannelAssigns& channels);
    bool ApplyCustomProperties(int materialIndex) override;
    void GetLocalAABB(AABB& aabb) override;
    int GetStaticBatchIndex() override;

    // Handed over by the mesh filter; the scene bounds follow at the next
    // transform change or mesh-bounds message.
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetMeshReference() const { return m_MeshReference; }
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The mesh to draw: the cached mesh or the scaled copy.
    Mesh* GetMeshUsed();
    // Null until the renderer needs a non-uniformly scaled copy.
    Mesh* GetScaledMesh() const { return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : nullptr; }
    MaterialPropertyBlock& GetOrCreatePropertyBlock();

    // Message handlers.
    void TransformChangedWithMask(int mask);
    void MeshDeleted() { m_CachedMesh = nullptr; }
    void MeshModified()
    {
        m_MeshChanged = true;
        m_ScaleDirty = true;
    }

private:
    struct ScaledMesh
    {
        Matrix4x4f scale;
        Mesh* mesh;
    };
    void DestroyScaledMesh();

    MeshUserNode m_MeshUserNode;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_MeshReference;
    MaterialPropertyBlock* m_PropertyBlock;
    ScaledMesh* m_ScaledMesh;
    bool m_ScaleDirty;
    bool m_MeshChanged;
};
