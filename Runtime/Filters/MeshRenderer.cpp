/*
 * Draws a shared mesh, or a private copy of it with non-uniform scale baked in, and answers the
 * bounds. UpdateCachedMesh resolves the reference and enters the renderer in the mesh's user list.
 * Scale changes and mesh edits merely set flags; GetMeshUsed reads them at the next draw and
 * rebuilds the copy if it has to.
 */
#include "Runtime/Filters/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/DrawMesh.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(MeshRenderer, &MeshRenderer::InitializeClass, nullptr)

namespace
{
void OnTransformChangedMessage(Object* receiver, int, const MessageData& data)
{
    static_cast<MeshRenderer*>(receiver)->TransformChangedWithMask(data.GetInt());
}
void OnMeshBoundsMessage(Object* receiver, int, const MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->BoundsChanged();
}
void OnMeshDeleteMessage(Object* receiver, int, const MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->MeshDeleted();
}
void OnMeshModifiedMessage(Object* receiver, int, const MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->MeshModified();
}

// The box of sub-mesh min(index, count - 1), as the draw picks it.
const AABB& ClampedSubMeshBounds(const Mesh& mesh, uint32_t index)
{
    // With 3 sub-meshes, index 7 gives 2. The mesh must have at least one: for none, count - 1
    // wraps to 0xFFFFFFFF and nothing is clamped.
    const uint32_t last = uint32_t(mesh.GetSubMeshCount() - 1);
    return mesh.GetSubMesh(int(std::min(index, last))).localAABB;
}
} // namespace

void MeshRenderer::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &OnTransformChangedMessage, MessageData::kIntType);
    GameObject::AddMessageCallback(kClassID, kDidModifyBounds, &OnMeshBoundsMessage, 0);
    GameObject::AddMessageCallback(kClassID, kDidDeleteMesh, &OnMeshDeleteMessage, 0);
    GameObject::AddMessageCallback(kClassID, kDidModifyMesh, &OnMeshModifiedMessage, 0);
}

// m_ScaleDirty starts true so that the first GetMeshUsed looks at the transform.
MeshRenderer::MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, kRendererMesh), m_MeshUserNode(this), m_CachedMesh(nullptr),
      m_PropertyBlock(nullptr), m_ScaledMesh(nullptr), m_ScaleDirty(true), m_MeshChanged(false)
{
}

MeshRenderer::~MeshRenderer()
{
    // The renderer owns the scaled copy and the property block, but not the shared mesh; from that
    // it just unlinks its node.
    DestroyScaledMesh();
    delete m_PropertyBlock;
    m_MeshUserNode.RemoveFromList();
}

void MeshRenderer::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    UpdateCachedMesh();
}

void MeshRenderer::MakeInactive(int mode)
{
    Super::MakeInactive(mode);
}

void MeshRenderer::TransformChangedWithMask(int mask)
{
    TransformChanged();
    // The baked copy depends on scale alone, so a change without the scale bit leaves it valid.
    if (mask & kScaleChanged)
        m_ScaleDirty = true;
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_MeshReference = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_MeshReference.Dereference();
    // An unchanged pointer keeps the scaled copy; edits inside the same mesh arrive through
    // MeshModified instead.
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_ScaleDirty = true;
    m_MeshChanged = true;
    // The node leaves the old mesh's list before it joins the new one; with a null mesh it stays
    // in no list.
    m_MeshUserNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->GetObjectUsers().PushBack(m_MeshUserNode);
}

MaterialPropertyBlock& MeshRenderer::GetOrCreatePropertyBlock()
{
    if (m_PropertyBlock == nullptr)
        m_PropertyBlock = new MaterialPropertyBlock();
    return *m_PropertyBlock;
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    // The struct does not own its mesh, so the pointer is saved before the delete. The member is
    // cleared before the mesh is destroyed, so GetScaledMesh answers null from then on.
    Mesh* mesh = m_ScaledMesh->mesh;
    delete m_ScaledMesh;
    m_ScaledMesh = nullptr;
    if (mesh != nullptr)
        DestroyObjectImmediate(mesh, true);
}

Mesh* MeshRenderer::GetMeshUsed()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    // Nothing is stale, or the renderer has subset indices, in which case no copy is built or
    // refreshed here.
    if (!m_ScaleDirty || !m_SubsetIndices.empty())
        return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : m_CachedMesh;
    m_ScaleDirty = false;

    Matrix4x4f scale;
    const int kind = GetRenderTransform().GetNonUniformScaleMatrix(scale);
    // Without non-uniform scale the shared mesh serves and an earlier copy is released. No copy
    // remains to be out of date, so m_MeshChanged is cleared too.
    if ((kind & kNonUniformScaleTransform) == 0)
    {
        DestroyScaledMesh();
        m_MeshChanged = false;
        return m_CachedMesh;
    }
    // A matching scale is not enough for reuse: after an edit to the mesh the copy holds old
    // vertices, which m_MeshChanged records.
    if (m_ScaledMesh != nullptr && !m_MeshChanged &&
        Matrix4x4f::ApproximatelyEqual(m_ScaledMesh->scale, scale, 0.00001f))
        return m_ScaledMesh->mesh;

    if (m_ScaledMesh == nullptr)
    {
        Mesh* copy = Object::Produce<Mesh>();
        copy->Reset();
        copy->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        copy->SetHideFlags(13);
        m_ScaledMesh = new ScaledMesh{scale, copy};
    }
    m_MeshChanged = false;
    // An existing copy is refilled in place, so its Mesh pointer survives a change of scale.
    m_ScaledMesh->scale = scale;
    m_ScaledMesh->mesh->CopyTransformed(*m_CachedMesh, scale);
    return m_ScaledMesh->mesh;
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (Mesh* mesh = GetMeshUsed())
        DrawMeshSubMesh(channels, *mesh, subsetIndex);
}

bool MeshRenderer::ApplyCustomProperties(int materialIndex)
{
    if (m_PropertyBlock == nullptr)
        return false;
    Material* material = GetMaterial(materialIndex);
    if (material == nullptr)
        return false;
    // The values go into the material itself, so texture state the device cached earlier is
    // dropped before the draw.
    MaterialPropertyBlock::ApplyToMaterial(*m_PropertyBlock, *material);
    GetGfxDevice().InvalidateTexEnvCache();
    return true;
}

void MeshRenderer::GetLocalAABB(AABB& aabb)
{
    // Bounds always come from the shared mesh, never the scaled copy.
    if (m_CachedMesh == nullptr)
    {
        aabb = AABB::zero;
        return;
    }
    if (m_SubsetIndices.empty())
    {
        aabb = m_CachedMesh->GetBounds();
        return;
    }
    // Has to come before ClampedSubMeshBounds, which cannot clamp to an empty mesh.
    if (m_CachedMesh->GetSubMeshCount() == 0)
    {
        aabb = AABB::zero;
        return;
    }
    // A stored subset index past the last sub-mesh names the last one, as
    // in the draw.
    if (m_Materials.size() <= 1)
    {
        aabb = ClampedSubMeshBounds(*m_CachedMesh, m_SubsetIndices[0]);
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    // Starts inside out so that the first point sets both ends: boxes 0..1 and 3..4 on an axis
    // give 0..4.
    MinMaxBox box(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
    for (size_t i = 0; i < m_Materials.size(); ++i)
    {
        // A material past the stored indices uses its own number: three materials with indices {5,
        // 6} cover sub-meshes 5, 6 and 2.
        const uint32_t index = i < m_SubsetIndices.size() ? m_SubsetIndices[i] : uint32_t(i);
        const AABB& sub = ClampedSubMeshBounds(*m_CachedMesh, index);
        box.ExtendByPoint(sub.GetMin());
        box.ExtendByPoint(sub.GetMax());
    }
    aabb = MinMaxBoxToAABB(box);
}

int MeshRenderer::GetStaticBatchIndex()
{
    if (m_SubsetIndices.empty())
        return 0;
    // Renderers with subset indices that share one mesh get the same number; 0 means no static
    // batch.
    return m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : 0;
}
