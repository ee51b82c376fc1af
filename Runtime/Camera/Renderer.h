#pragma once
// The component base of the serialized renderers (mesh, skinned mesh,
// particle, trail and line renderers): the enabled flag, the material list,
// the static-batching subset indices and root, and the scene entry kept in
// step with the game object's activity, transform and layer. Changes reach
// the scene through the global pending list, processed once per frame.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererCullingListener.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/StlBaseAllocator.h"

class Material;
class Transform;

class Renderer : public Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Component, 25)
    DECLARE_OBJECT_SERIALIZE()
public:
    Renderer(BaseAllocator* allocator, ObjectCreationMode mode, RendererType type = kRendererMesh);
    ~Renderer() override;
    static void InitializeClass();

    void Awake(AwakeFromLoadMode mode) override;
    // Subset indices of another length than the materials are made equal.
    void CheckConsistency() override;
    // One empty material slot.
    void ContextReset() override;
    // One empty material slot, no lightmap, tiling (1, 1, 0, 0).
    void Reset() override;
    void OnMessageInterestChanged(uint32_t mask) override;
    void MakeInactive(int mode) override;

    virtual void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) override;
    virtual void GetScaleAndTRMatrices(Matrix4x4f& worldMatrix, Matrix4x4f& inverseTR) override;
    virtual void GetWorldMatrix(Matrix4x4f& matrix) override;
    virtual void GetWorldAABB(AABB& aabb) override;
    virtual void GetRenderInfo(SceneSlot& slot, int flags) override;
    virtual void BecameVisible() override;
    virtual void BecameInvisible() override;
    virtual int GetLayer() override;
    virtual int GetMaterialCount() override { return int(m_Materials.size()); }
    virtual PPtr<Material> GetMaterial(int index) override;
    virtual int GetSubsetIndex(int materialIndex) override;
    // Brings the scene entry up to date; the skinned mesh renderer overrides it.
    virtual void UpdateSceneNode();

    // The stored byte is BaseRenderer's.
    using BaseRenderer::GetLightmapIndex;
    using BaseRenderer::SetLightmapIndex;

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool IsDrawable() const { return m_Drawable; }
    // Stores whether the renderer has something to draw and brings its scene
    // membership in line.
    void SetVisibleInScene(bool drawable);
    // Enabled, drawable and on an active game object.
    bool ShouldBeInScene() const;
    bool IsInScene() const { return m_SceneNode.IsLinked(); }
    bool IsPendingSceneUpdate() const { return m_PendingNode.IsInList(); }
    void SetPendingSceneUpdate(bool pending);
    // Every renderer queued since the last call.
    static void ProcessPendingSceneUpdates();
    static size_t GetPendingSceneUpdateCount();
    // From inside UpdateSceneNode: pending again from the next pass on (a
    // renderer that updates itself every frame).
    void KeepPendingForNextUpdate();

    // In the scene: bounds now; otherwise at the next scene update.
    void BoundsChanged();
    void TransformChanged();
    void LayersChanged();

    // The game object's transform, or the static batch root (the shared
    // identity transform when the root reference is null).
    Transform& GetRenderTransform();
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix();

    void SetMaterialCount(int count);
    // index must be below the material count (reported otherwise).
    void SetMaterial(PPtr<Material> material, int index);
    // The list takes its blocks from the renderer's own allocator, as a game
    // object's component list does: a level's renderers are read on the
    // loading thread and destroyed on the main thread, and the heap makes a
    // block freed on another thread than the one that took it a slow free.
    typedef std::vector<PPtr<Material>, StlBaseAllocator<PPtr<Material>>> MaterialList;

    const MaterialList& GetMaterials() const { return m_Materials; }
    // The renderer's own copy of the material at the index (growing the list).
    Material* GetMaterialInstance(int index, int flag = 0);

    const std::vector<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetSubsetIndex(int materialIndex, int subMeshIndex);
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // The animation that culls by this renderer's visibility; it is told
    // when the renderer becomes visible or invisible and when it goes.
    RendererCullingListener* GetCullingAnimation() const { return m_CullingAnimation; }
    void SetCullingAnimation(RendererCullingListener* animation) { m_CullingAnimation = animation; }

    bool IsBoundsDirty() const { return m_BoundsDirty; }

    // The render transform of statically batched renderers without a root.
    static void CreateStaticBatchIdentityTransform();
    static void DestroyStaticBatchIdentityTransform();
    static Transform* GetStaticBatchIdentityTransform();

protected:
    OwnedListNode<Renderer> m_PendingNode;
    MaterialList m_Materials;
    std::vector<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    RendererCullingListener* m_CullingAnimation;
    bool m_BoundsDirty;
    bool m_LayerDirty;
    bool m_Enabled;
    bool m_Drawable;
};

