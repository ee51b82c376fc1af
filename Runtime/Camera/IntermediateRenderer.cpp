/*
 * Builds short-lived mesh renderers from plain values and manages their lifetime from queueing to
 * the end of the frame. A draw request allocates a renderer from a pool and hands it to a camera's
 * or the scene's queue, which owns it from then on. Each renderer carries its own scene slot,
 * filled in by the constructor, and links itself into its mesh's user list so that it learns when
 * the mesh goes away. Cameras with queued renderers are remembered by ID, which lets the frame-end
 * step empty the queues of those that did not render.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include <set>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/DrawMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
MemoryPool& RendererPool()
{
    // Blocks have the size of exactly this class, so a derived class with more fields would not
    // fit in them.
    static MemoryPool pool(true, "IntermediateRenderer", int(sizeof(IntermediateRenderer)),
                           kIntermediateRendererPoolChunkSize);
    return pool;
}

// Cameras given renderers since their queues were last emptied, by
// instance ID (a camera may be gone by the frame's end).
std::set<int>& QueuedCameras()
{
    static std::set<int> cameras;
    return cameras;
}
} // namespace

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                           int layer, bool castShadows, bool receiveShadows, int subMeshIndex)
    : BaseRenderer(kRendererIntermediate), m_MeshNode(this), m_Matrix(matrix), m_Material(material),
      m_Mesh(mesh), m_Layer(unsigned(layer) < 32u ? layer : 0), m_SubMeshIndex(subMeshIndex)
{
    SetCastShadows(castShadows);
    SetReceiveShadows(receiveShadows);
    if (m_Mesh != nullptr)
    {
        // Joining the list is what brings the OnMeshDestroyed call; without it the raw mesh
        // pointer could outlive the mesh.
        m_Mesh->GetIntermediateUsers().PushBack(m_MeshNode);
        if (m_SubMeshIndex < 0 || m_SubMeshIndex >= m_Mesh->GetSubMeshCount())
            m_SubMeshIndex = 0;
    }
    m_OwnSlot.worldMatrix = matrix;
    m_OwnSlot.inverseScale = 1.0f;
    m_OwnSlot.node = &m_SceneNode;
    m_OwnSlot.flags = 0;
    m_OwnSlot.frameMarker = 0;
    m_OwnSlot.willRender = 0;
    m_OwnSlot.transformType = 1;
    // Slot and node point at each other inside this object, so it must stay at one address for its
    // whole life.
    m_SceneNode.slot = &m_OwnSlot;
    m_SceneNode.layer = m_Layer;
    // Both calls read the matrix and mesh, so they come after those are set. The node gets the
    // world box and the slot the local one.
    GetWorldAABB(m_SceneNode.worldAABB);
    GetRenderInfo(m_OwnSlot, kSceneSlotRefreshBounds);
}

IntermediateRenderer::~IntermediateRenderer()
{
    // The mesh may live on, and its list must not keep a node inside freed memory.
    m_MeshNode.RemoveFromList();
}

void* IntermediateRenderer::operator new(size_t size)
{
    return RendererPool().AllocateBytes(size);
}

void IntermediateRenderer::operator delete(void* block)
{
    RendererPool().Deallocate(block);
}

void IntermediateRenderer::OnMeshDestroyed()
{
    m_MeshNode.RemoveFromList();
    // The renderer may still be queued; with a null mesh it draws nothing and reports the zero box
    // as its local bounds.
    m_Mesh = nullptr;
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    m_PropertyBlock = block;
    m_HasPropertyBlock = true;
}

bool IntermediateRenderer::ApplyCustomProperties(int)
{
    Material* material = m_Material.Dereference();
    if (!m_HasPropertyBlock || material == nullptr)
        return false;
    // This writes into the material itself, which other renderers may share. False means nothing
    // was applied, either for lack of a block or because the material could not be resolved.
    MaterialPropertyBlock::ApplyToMaterial(m_PropertyBlock, *material);
    GetGfxDevice().InvalidateTexEnvCache();
    return true;
}

void IntermediateRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    // The subset argument is ignored because there is one material slot; the sub-mesh was chosen
    // at construction.
    if (m_Mesh != nullptr)
        DrawMeshSubMesh(channels, *m_Mesh, m_SubMeshIndex);
}

void IntermediateRenderer::GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    position = m_Matrix.GetTranslation();
    rotation = QuaternionFromRotationMatrix(Matrix3x3f::FromMatrix4x4f(m_Matrix));
}

void IntermediateRenderer::GetScaleAndTRMatrices(Matrix4x4f& worldMatrix, Matrix4x4f& inverseTR)
{
    worldMatrix = m_Matrix;
    // The whole matrix is inverted, so any scale in it is inverted too.
    Matrix4x4f::InvertAffine(m_Matrix, inverseTR);
}

void IntermediateRenderer::GetLocalAABB(AABB& aabb)
{
    aabb = m_Mesh != nullptr ? m_Mesh->GetBounds() : AABB::zero;
}

void IntermediateRenderer::GetWorldAABB(AABB& aabb)
{
    AABB local;
    GetLocalAABB(local);
    TransformAABBByMatrix(local, m_Matrix, aabb);
}

void IntermediateRenderer::GetRenderInfo(SceneSlot& slot, int flags)
{
    slot.willRender = 0;
    if (flags & kSceneSlotRefreshBounds)
        GetLocalAABB(slot.drawBounds);
}

void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    // Ownership passes in with the call. With neither a camera nor a scene to take it the renderer
    // is destroyed here, so the caller must not rely on the pointer afterwards.
    if (camera != nullptr)
    {
        camera->GetIntermediateRenderers().push_back(renderer);
        QueuedCameras().insert(camera->GetInstanceID());
    }
    else if (Scene* scene = GetScenePtr())
    {
        scene->GetIntermediateRenderers().push_back(renderer);
    }
    else
    {
        delete renderer;
    }
}

void DrawMeshIntermediate(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer,
                          Camera* camera, int subMeshIndex)
{
    AddIntermediateRenderer(new IntermediateRenderer(matrix, mesh, material, layer, true, true, subMeshIndex),
                            camera);
}

// Has to run after the frame's cameras have rendered, since it relies on RenderedThisFrame to tell
// which queues were left unused.
void ClearFrameIntermediateRenderers()
{
    if (Scene* scene = GetScenePtr())
        scene->ClearIntermediateRenderers();
    std::set<int>& queued = QueuedCameras();
    for (auto it = queued.begin(); it != queued.end();)
    {
        Camera* camera = dynamic_pptr_cast<Camera>(InstanceIDToObjectIfLoaded(*it));
        if (camera != nullptr && !camera->RenderedThisFrame())
            camera->ClearIntermediateRenderers();
        // The ID is dropped once the camera is gone or its queue is empty. A camera that rendered
        // but still has entries stays in the set and is looked at again next time. Continuing from
        // erase's return value keeps the walk valid.
        if (camera == nullptr || camera->GetIntermediateRenderers().empty())
            it = queued.erase(it);
        else
            ++it;
    }
}
