#pragma once
// A renderer of one frame that is no component: scripts' mesh draws make one
// with its own matrix, mesh, material and layer. It is queued on one camera
// (destroyed after that camera renders) or on the scene (destroyed once all
// cameras have rendered the frame), and culled as intermediate: its own slot
// goes into the visible list, never a pooled one, and it is never told it
// became visible.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"

class Camera;
class Material;

class IntermediateRenderer : public BaseRenderer, private MeshIntermediateUser
{
public:
    // A layer outside 0-31 becomes 0; a sub-mesh outside the mesh's becomes 0.
    IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer,
                         bool castShadows, bool receiveShadows, int subMeshIndex);
    ~IntermediateRenderer() override;

    // Storage from the "IntermediateRenderer" pool.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) override;
    void GetScaleAndTRMatrices(Matrix4x4f& worldMatrix, Matrix4x4f& inverseTR) override;
    void GetWorldMatrix(Matrix4x4f& matrix) override { matrix = m_Matrix; }
    void GetWorldAABB(AABB& aabb) override;
    void GetLocalAABB(AABB& aabb) override;
    void GetRenderInfo(SceneSlot& slot, int flags) override;
    int GetLayer() override { return m_Layer; }
    int GetMaterialCount() override { return 1; }
    PPtr<Material> GetMaterial(int) override { return m_Material; }
    uint32_t GetLayerMask() override { return m_Layer < 32 ? 1u << m_Layer : 0u; }

    // A copy of the caller's records, applied over the material at the draw:
    // later changes to the caller's block do not reach this renderer.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    // Null unless a block was given.
    const MaterialPropertyBlock* GetPropertyBlock() const { return m_HasPropertyBlock ? &m_PropertyBlock : nullptr; }
    bool ApplyCustomProperties(int materialIndex) override;

    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }

private:
    void OnMeshBoundsChanged() override {}
    void OnMeshDestroyed() override;

    SceneSlot m_OwnSlot;
    MeshIntermediateUserNode m_MeshNode;
    Matrix4x4f m_Matrix;
    PPtr<Material> m_Material;
    Mesh* m_Mesh;
    MaterialPropertyBlock m_PropertyBlock;
    bool m_HasPropertyBlock = false;
    int32_t m_Layer;
    int32_t m_SubMeshIndex;
};

// Queues the renderer on the camera, or on the scene for a null camera.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);
// A script's mesh draw of this frame.
void DrawMeshIntermediate(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer,
                          Camera* camera, int subMeshIndex);
// The frame-end step: destroys the scene's queue and those of cameras that
// did not render this frame (a disabled camera's would grow for ever).
void ClearFrameIntermediateRenderers();
