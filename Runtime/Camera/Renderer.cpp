/*
 * Moves renderers in and out of the scene as their enabled flag, drawable flag and activity
 * change, and answers the scene's questions about bounds, layer, matrices and materials.
 * SetVisibleInScene compares ShouldBeInScene with IsInScene: leaving happens at once, while
 * entering only queues the renderer on a global pending list. ProcessPendingSceneUpdates empties
 * that list and calls UpdateSceneNode, which adds the renderer to the scene or refreshes the parts
 * marked dirty. The material list and the subset indices are tied together as well: the indices
 * are either empty or brought to the length of the materials by CheckConsistency.
 */
#include "Runtime/Camera/Renderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS_WITH_CALLBACKS(Renderer, &Renderer::InitializeClass, nullptr)

namespace
{
// The nodes are members of the renderers, one each, so a renderer waits in this list or in the
// next one, not in both.
IntrusiveList gPendingRenderers;
// Renderers that update every frame (trails) wait here until the current
// pass over the pending list has ended.
IntrusiveList gNextPendingRenderers;
// Created when GetRenderTransform first needs it and shared by all renderers that have no
// transform of their own to draw with.
Transform* gStaticBatchIdentity = nullptr;

// Bit of the supported-message mask: some component handles "OnWillRenderObject".
const uint32_t kWillRenderObjectBit = 1u << 4;

void OnTransformChangedMessage(Object* receiver, int, const MessageData&)
{
    // The cast is valid because InitializeClass registers this callback under Renderer's own class
    // ID.
    static_cast<Renderer*>(receiver)->TransformChanged();
}
void OnLayersChangedMessage(Object* receiver, int, const MessageData&)
{
    static_cast<Renderer*>(receiver)->LayersChanged();
}
} // namespace

void Renderer::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &OnTransformChangedMessage, MessageData::kIntType);
    GameObject::AddMessageCallback(kClassID, kLayersChanged, &OnLayersChangedMessage, 0);
}

// The pending node stores its owner, which is how ProcessPendingSceneUpdates gets from a list node
// back to the renderer. Enabled and drawable both start true, so at first the activity of the game
// object alone decides scene membership.
Renderer::Renderer(BaseAllocator* allocator, ObjectCreationMode mode, RendererType type)
    : Component(allocator, mode), BaseRenderer(type), m_PendingNode(this),
      m_Materials(StlBaseAllocator<PPtr<Material>>(allocator)), m_CullingAnimation(nullptr),
      m_BoundsDirty(false), m_LayerDirty(false), m_Enabled(true), m_Drawable(true)
{
}

Renderer::~Renderer()
{
    // The derived part is already destroyed at this point, so virtual calls made on this object
    // reach Renderer's own versions.
    if (m_CullingAnimation != nullptr)
        m_CullingAnimation->RendererDestroyed(this);
    // Both links have to go before the memory does: the pending list and the scene would otherwise
    // keep pointers to a dead renderer.
    m_PendingNode.RemoveFromList();
    RemoveFromScene();
}

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    // m_Drawable and the two dirty flags are not serialized; they describe the running state only.
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 1);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 1);
    transfer.Transfer(m_Materials, "m_Materials", 2);
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
}

IMPLEMENT_OBJECT_SERIALIZE(Renderer)

void Renderer::Reset()
{
    Super::Reset();
    m_LightmapIndex = kNoLightmap;
    m_LightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_CastShadows = true;
    m_ReceiveShadows = true;
    m_Materials.assign(1, PPtr<Material>());
}

void Renderer::ContextReset()
{
    // Shrinking to one slot keeps a material that is already in slot 0; an empty list gains a null
    // one.
    SetMaterialCount(1);
}

void Renderer::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // Passing the current flag changes nothing in it but compares the scene membership again.
    SetVisibleInScene(m_Drawable);
    // An active renderer is queued even if it is in the scene already, so that UpdateSceneNode
    // runs once after each Awake. An inactive one is taken off the list.
    SetPendingSceneUpdate(IsActive());
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // An empty list is valid and means that material i draws subset i, so it must stay empty.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t oldSize = m_SubsetIndices.size();
    // Added entries map to themselves and surplus ones are cut: {4, 5} with four materials becomes
    // {4, 5, 2, 3}.
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = oldSize; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = uint32_t(i);
}

void Renderer::OnMessageInterestChanged(uint32_t mask)
{
    // Without a slot there is nothing to update, since GetRenderInfo works the bit out when it
    // fills one.
    if (m_SceneNode.slot != nullptr)
        m_SceneNode.slot->willRender = (mask & kWillRenderObjectBit) != 0 ? 1 : 0;
}

void Renderer::MakeInactive(int mode)
{
    Super::MakeInactive(mode);
    // Leaves directly instead of through SetVisibleInScene, so the enabled and drawable flags keep
    // their values.
    RemoveFromScene();
    SetPendingSceneUpdate(false);
}

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Drawable && IsActive();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetVisibleInScene(m_Drawable);
}

void Renderer::SetVisibleInScene(bool drawable)
{
    m_Drawable = drawable;
    const bool wanted = ShouldBeInScene();
    // A renderer switched off while still waiting to enter returns here and stays queued. That is
    // harmless, as UpdateSceneNode tests ShouldBeInScene again.
    if (wanted == IsInScene())
        return;
    if (wanted)
    {
        SetPendingSceneUpdate(true);
        return;
    }
    RemoveFromScene();
    SetPendingSceneUpdate(false);
    if (m_CullingAnimation != nullptr)
        m_CullingAnimation->RendererVisibilityChanged();
}

void Renderer::SetPendingSceneUpdate(bool pending)
{
    // A node waiting in either list counts as pending, so repeated calls do not queue it twice.
    if (pending == m_PendingNode.IsInList())
        return;
    if (pending)
        gPendingRenderers.PushBack(m_PendingNode);
    else
        m_PendingNode.RemoveFromList();
}

void Renderer::ProcessPendingSceneUpdates()
{
    // Each renderer leaves the list before its update, so updates that queue
    // other renderers are safe; those are visited in this call too.
    while (IntrusiveListNode* node = gPendingRenderers.GetFirst())
    {
        node->RemoveFromList();
        static_cast<OwnedListNode<Renderer>*>(node)->owner->UpdateSceneNode();
    }
    // Joined only after the loop. Renderers that queue themselves on every update would otherwise
    // keep the loop above from ending.
    gPendingRenderers.Append(gNextPendingRenderers);
}

void Renderer::KeepPendingForNextUpdate()
{
    // The node may have been queued again during the update, so it is unlinked before it moves to
    // the other list.
    m_PendingNode.RemoveFromList();
    gNextPendingRenderers.PushBack(m_PendingNode);
}

size_t Renderer::GetPendingSceneUpdateCount()
{
    // During a pass, renderers set aside by KeepPendingForNextUpdate are not in this number yet.
    return gPendingRenderers.Size();
}

void Renderer::UpdateSceneNode()
{
    Scene* scene = GetScenePtr();
    if (!ShouldBeInScene())
        RemoveFromScene();
    else if (IsInScene())
    {
        if (m_BoundsDirty && scene != nullptr)
            scene->UpdateRendererBounds(m_SceneNode);
        if (m_LayerDirty && scene != nullptr)
            scene->UpdateRendererLayer(m_SceneNode);
    }
    else if (scene != nullptr)
        scene->AddRenderer(*this);
    // A renderer outside the scene needs neither flag, because AddRenderer reads bounds and layer
    // afresh when it enters.
    m_BoundsDirty = false;
    m_LayerDirty = false;
}

void Renderer::BoundsChanged()
{
    Scene* scene = GetScenePtr();
    // Outside the scene only the flag is set; this does not queue the renderer.
    if (IsInScene() && scene != nullptr)
    {
        scene->UpdateRendererBounds(m_SceneNode);
        m_BoundsDirty = false;
    }
    else
        m_BoundsDirty = true;
}

void Renderer::TransformChanged()
{
    // A renderer that should not be drawn only notes the change, which saves computing its world
    // bounds on each move.
    if (ShouldBeInScene())
        BoundsChanged();
    else
        m_BoundsDirty = true;
}

void Renderer::LayersChanged()
{
    Scene* scene = GetScenePtr();
    if (ShouldBeInScene() && IsInScene() && scene != nullptr)
    {
        scene->UpdateRendererLayer(m_SceneNode);
        m_LayerDirty = false;
    }
    else
        m_LayerDirty = true;
}

Transform& Renderer::GetRenderTransform()
{
    Transform* transform = nullptr;
    // Having subset indices is what marks a renderer as statically batched, and its own transform
    // is then ignored. Filling the empty list through SetSubsetIndex therefore also changes the
    // transform used here.
    if (!m_SubsetIndices.empty())
        transform = m_StaticBatchRoot;
    else if (GameObject* gameObject = GetGameObjectPtr())
        transform = gameObject->QueryComponent<Transform>();
    // Batched renderers without a root, and renderers of a damaged file
    // whose game object lacks its transform, draw with the identity.
    if (transform != nullptr)
        return *transform;
    if (gStaticBatchIdentity == nullptr)
        CreateStaticBatchIdentityTransform();
    // This transform is shared, so callers must not move it, nor keep the reference beyond
    // DestroyStaticBatchIdentityTransform.
    return *gStaticBatchIdentity;
}

Matrix4x4f Renderer::GetLocalToWorldMatrix()
{
    return GetRenderTransform().GetLocalToWorldMatrix();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix()
{
    return GetRenderTransform().GetWorldToLocalMatrix();
}

void Renderer::GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    GetRenderTransform().GetWorldPose(position, rotation);
}

void Renderer::GetScaleAndTRMatrices(Matrix4x4f& worldMatrix, Matrix4x4f& inverseTR)
{
    // The qualified call bypasses any override of GetWorldMatrix in a derived class.
    BaseRenderer::GetWorldMatrix(worldMatrix);
    inverseTR = GetRenderTransform().GetUnscaledWorldToLocalMatrix();
}

void Renderer::GetWorldMatrix(Matrix4x4f& matrix)
{
    BaseRenderer::GetWorldMatrix(matrix);
}

void Renderer::GetWorldAABB(AABB& aabb)
{
    AABB local;
    GetLocalAABB(local);
    TransformAABBByMatrix(local, GetRenderTransform().GetLocalToWorldMatrix(), aabb);
}

void Renderer::GetRenderInfo(SceneSlot& slot, int flags)
{
    GameObject& gameObject = GetGameObject();
    uint32_t supported = gameObject.GetSupportedMessages();
    // The mask is collected on first use; the marker value means that this has not happened yet.
    if (supported == GameObject::kSupportedMessagesNotComputed)
        supported = gameObject.CollectSupportedMessages();
    slot.willRender = (supported & kWillRenderObjectBit) != 0 ? 1 : 0;

    Transform& transform = GetRenderTransform();
    // The flags say which parts are stale. Scene::UpdateRendererBounds sets both of them on a live
    // slot.
    if (flags & kSceneSlotRefreshMatrix)
    {
        float uniformScale = 1.0f;
        slot.transformType = uint16_t(transform.CalcWorldMatrixAndUniformScale(slot.worldMatrix, uniformScale));
        // A uniform scale of 2 gives 0.5. A scale of zero gives 1, which avoids the division by
        // zero.
        slot.inverseScale = uniformScale != 0.0f ? 1.0f / uniformScale : 1.0f;
    }
    if (flags & kSceneSlotRefreshBounds)
    {
        AABB local;
        GetLocalAABB(local);
        Matrix4x4f scale;
        // Unlike GetWorldAABB, this leaves out position and rotation: the bounds stay local and
        // take in the scale only where it is non-uniform.
        if (transform.GetNonUniformScaleMatrix(scale) & kNonUniformScaleTransform)
            TransformAABBByMatrix(local, scale, slot.drawBounds);
        else
            slot.drawBounds = local;
    }
}

void Renderer::BecameVisible()
{
    if (m_CullingAnimation != nullptr)
        m_CullingAnimation->RendererBecameVisible();
    SendMessage(kBecameVisible, MessageData());
}

void Renderer::BecameInvisible()
{
    SendMessage(kBecameInvisible, MessageData());
    // The listener is read after the message has been sent, so a handler that clears or replaces
    // it is respected.
    if (m_CullingAnimation != nullptr)
        m_CullingAnimation->RendererVisibilityChanged();
}

int Renderer::GetLayer()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

PPtr<Material> Renderer::GetMaterial(int index)
{
    // An index out of range gives a null reference without an error, unlike in SetMaterial.
    if (index < 0 || index >= int(m_Materials.size()))
        return PPtr<Material>();
    return m_Materials[size_t(index)];
}

int Renderer::GetSubsetIndex(int materialIndex)
{
    if (m_SubsetIndices.empty())
        return materialIndex;
    // Indices past the list map to themselves: with {4, 5}, material 1 gives 5 and material 2
    // gives 2.
    if (materialIndex < 0 || size_t(materialIndex) >= m_SubsetIndices.size())
        return materialIndex;
    return int(m_SubsetIndices[size_t(materialIndex)]);
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0)
        count = 0;
    if (size_t(count) != m_Materials.size())
        m_Materials.resize(size_t(count), PPtr<Material>());
    // Brings the subset indices to the new length, which a direct resize of m_Materials would not
    // do.
    CheckConsistency();
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    if (index < 0 || index >= int(m_Materials.size()))
    {
        ErrorString(StringPrintf("Material index %d is out of bounds (the renderer has %d materials).", index,
                                 int(m_Materials.size())));
        return;
    }
    m_Materials[size_t(index)] = material;
}

Material* Renderer::GetMaterialInstance(int index, int /*flag*/)
{
    if (index < 0)
        return nullptr;
    // An index past the end is allowed and counts as a null material.
    Material* material = size_t(index) < m_Materials.size() ? m_Materials[size_t(index)].Dereference() : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(material, this);
    // The list is changed only if a different material came back. It grows as far as needed: index
    // 3 in a list of one makes four slots, with 1 and 2 null. Other renderers keep their reference
    // to the original.
    if (instance != material)
    {
        if (size_t(index) >= m_Materials.size())
            SetMaterialCount(index + 1);
        m_Materials[size_t(index)] = PPtr<Material>(instance);
    }
    return instance;
}

void Renderer::SetSubsetIndex(int materialIndex, int subMeshIndex)
{
    if (materialIndex < 0)
        return;
    // The list starts as the identity so that the other materials keep their subsets: with three
    // materials, setting index 1 to 7 gives {0, 7, 2}.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = uint32_t(i);
    }
    if (size_t(materialIndex) >= m_SubsetIndices.size())
        return;
    m_SubsetIndices[size_t(materialIndex)] = uint32_t(subMeshIndex);
}

void Renderer::CreateStaticBatchIdentityTransform()
{
    if (gStaticBatchIdentity != nullptr)
        return;
    gStaticBatchIdentity = Object::Produce<Transform>();
    gStaticBatchIdentity->SetHideFlags(13);
    // The object is made in code and not loaded, so its defaults are set here before Awake sees
    // them.
    gStaticBatchIdentity->Reset();
    gStaticBatchIdentity->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Renderer::DestroyStaticBatchIdentityTransform()
{
    if (gStaticBatchIdentity == nullptr)
        return;
    Transform* transform = gStaticBatchIdentity;
    // Cleared first, so nothing that runs during the destruction can get the dying transform from
    // here.
    gStaticBatchIdentity = nullptr;
    DestroyObjectImmediate(transform, true);
}

Transform* Renderer::GetStaticBatchIdentityTransform()
{
    // May be null: unlike GetRenderTransform, this does not create the transform.
    return gStaticBatchIdentity;
}
