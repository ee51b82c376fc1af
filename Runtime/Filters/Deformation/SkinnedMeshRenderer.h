#pragma once
// Draws a mesh deformed on the CPU by a list of bone transforms. The
// deformed vertices live in the renderer's own client-memory vertex buffer,
// rebuilt from a rest-pose copy of the mesh channels whenever the renderer
// can be seen (or is flagged to update off screen); the local bounds of the
// deformed mesh feed culling. Renderers that need a pass each frame sit on
// one global list the player loop walks.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Deformation/SkinMeshDispatcher.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

class VBO;

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
    DECLARE_OBJECT_SERIALIZE()
public:
    SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;
    static void InitializeClass();

    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MakeInactive(int mode) override;

    void GetWorldAABB(AABB& aabb) override;
    void GetRenderInfo(SceneSlot& slot, int flags) override;
    void UpdateSceneNode() override;
    void GetLocalAABB(AABB& aabb) override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // One skin pass for the channels (with those already kept); false when
    // none ran.
    bool SkinMesh(uint32_t channels);
    bool PrepareSkin(uint32_t channels, SkinningRequest& request);
    void FinishSkin(const SkinningRequest& request);
    // The player-loop entry: a pass for every renderer on the update list.
    static void UpdateAllSkinnedMeshes(bool skip);

    void UpdateCachedMesh();
    void UpdateListMembership(bool active);
    // m_Quality when set, else the current quality level's blend weights.
    int GetBonesPerVertex() const;

    // Message handlers.
    void OnBecameVisible();
    void OnBecameInvisible();
    void OnDidModifyMesh();
    void OnDidModifyMeshDelete() { m_CachedMesh = nullptr; }

    // Internal-call bodies and field access.
    Mesh* GetSharedMesh() { return m_Mesh.Dereference(); }
    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const std::vector<PPtr<Transform>>& bones);

    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    VBO* GetSkinVBO() const { return m_SkinVBO; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    uint32_t GetSkinMissingChannels() const { return m_SkinMissingChannels; }
    const AABB& GetCachedLocalBounds() const { return m_LocalBounds; }
    bool IsInUpdateList() const { return m_UpdateListNode.IsInList(); }
    static size_t GetUpdateListSize();

private:
    // Whether every bone index the current form reads is below the bone
    // count; re-checked only after the mesh, its skin, the bones or the
    // bones per vertex change, with one error per bad state.
    bool BoneIndicesValid(int bonesPerVertex, int boneCount);
    void RebuildSource(uint32_t combined);

    int m_Quality;
    bool m_UpdateWhenOffscreen;
    PPtr<Mesh> m_Mesh;
    std::vector<PPtr<Transform>> m_Bones;

    Mesh* m_CachedMesh;
    AABB m_LocalBounds;
    bool m_LocalBoundsDirty;
    bool m_Visible;
    VBO* m_SkinVBO;
    void* m_SourceVertices;
    size_t m_SourceCapacity;
    int m_SourceStride;
    uint32_t m_ChannelMask;
    uint32_t m_SkinMissingChannels;
    bool m_MeshChanged;
    bool m_SkinBeforeDraw;
    MeshUserNode m_MeshUserNode;
    OwnedListNode<SkinnedMeshRenderer> m_UpdateListNode;

    // The bone-index check's state.
    bool m_BoneCheckDirty;
    bool m_BonesValid;
    int m_CheckedBonesPerVertex;
    int m_CheckedBoneCount;
};
