/*
 * Keeps the scene's render nodes and finds those a camera can see. Renderers enter through
 * AddRenderer into the dynamic list; when a level has usable occlusion data, the first CullScene
 * after loading moves the renderers it names to the static list and indexes them. CullScene then
 * tests static, dynamic and intermediate renderers by layer, frustum and occlusion, and hands each
 * survivor to the callback. Nodes may hold a slot with draw state, which is given back when the
 * renderer leaves or when the slot's frame marker is out of date.
 */
#include "Runtime/Camera/Scene.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(Scene)
IMPLEMENT_OBJECT_CLASS(OcclusionArea)

namespace
{
SceneNode& NodeOf(IntrusiveListNode* listNode)
{
    // The cast is unchecked, so the argument must be the list node inside a SceneNode, not the end
    // marker of a list.
    return *static_cast<OwnedListNode<SceneNode>*>(listNode)->owner;
}
} // namespace

Scene* GetScenePtr()
{
    return static_cast<Scene*>(GetGlobalManagerIfExists(kSceneSlot));
}

Scene& GetScene()
{
    // Needs a scene to exist; GetScenePtr is the one to use where it may be null.
    return *GetScenePtr();
}

void ExpireSceneSlots(int frameMarker)
{
    if (Scene* scene = GetScenePtr())
        scene->ExpireInvisibleSlots(frameMarker);
}

Scene::Scene(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode), m_RelinkPending(false), m_Cull()
{
}

Scene::~Scene()
{
    ClearIntermediateRenderers();
    // Puts the static nodes back into the dynamic list and drops the occlusion index before the
    // nodes are unlinked.
    CleanupPVS();
    for (IntrusiveList* list : {&m_DynamicNodes, &m_StaticNodes})
    {
        while (IntrusiveListNode* listNode = list->GetFirst())
        {
            SceneNode& node = NodeOf(listNode);
            if (node.slot != nullptr)
            {
                // The flag marks a slot whose node leaves the scene for good and has to be set
                // before the release. WalkSlots releases without it, because its nodes stay.
                node.slot->flags |= kSceneSlotLeavingScene;
                ReleaseSceneSlot(node);
            }
            listNode->RemoveFromList();
            node.pvsIndex = -1;
            // Renderers that outlive their level enter the next level's scene.
            if (Renderer* renderer = dynamic_cast<Renderer*>(node.renderer))
                renderer->SetPendingSceneUpdate(true);
        }
    }
}

template <class TransferFunction>
void Scene::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_PVSStream, "m_PVSData");
    transfer.Align();
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
}

IMPLEMENT_OBJECT_SERIALIZE(Scene)

void Scene::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // Awake can run again, as SetPVSStream does, so links and data from an earlier run are dropped
    // first.
    CleanupPVS();
    if (m_PVSStream.empty())
        return;
    std::string error;
    m_PVSData = PVSData::Decode(m_PVSStream.data(), m_PVSStream.size(), m_PVSObjectsArray.size(), error);
    if (m_PVSData == nullptr)
    {
        ErrorString(StringPrintf("The level's occlusion data is unusable (%s); its renderers are culled without it.",
                                 error.c_str()));
        return;
    }
    // Linking waits for the next CullScene, because RelinkPVSObjects skips renderers that have not
    // entered the scene yet.
    m_RelinkPending = true;
}

void Scene::SetPVSStream(const std::vector<uint8_t>& data, const std::vector<PPtr<Renderer>>& objects)
{
    m_PVSStream = data;
    m_PVSObjectsArray = objects;
    // Goes through the loading path again, so the new data is decoded and linked just like data
    // from a level file.
    Awake(kDefaultAwakeFromLoad);
}

void Scene::AddRenderer(BaseRenderer& renderer)
{
    SceneNode& node = renderer.GetSceneNode();
    renderer.GetWorldAABB(node.worldAABB);
    node.slot = nullptr;
    node.renderer = &renderer;
    node.layer = renderer.GetLayer();
    // New nodes always start as dynamic. A renderer that leaves and returns stays there until the
    // occlusion objects are linked again.
    m_DynamicNodes.PushBack(node.listNode);
}

void Scene::RemoveRenderer(SceneNode& node)
{
    if (node.slot != nullptr)
    {
        node.slot->flags |= kSceneSlotLeavingScene;
        ReleaseSceneSlot(node);
    }
    node.listNode.RemoveFromList();
    // CullStaticWithPVS reaches nodes through this table, so the entry must not outlive the node's
    // stay in the scene.
    if (node.pvsIndex >= 0 && size_t(node.pvsIndex) < m_PVSNodes.size())
        m_PVSNodes[size_t(node.pvsIndex)] = nullptr;
}

void Scene::UpdateRendererBounds(SceneNode& node)
{
    node.renderer->GetWorldAABB(node.worldAABB);
    // The bounds used for culling are renewed now, while the slot's matrix and draw bounds are
    // only marked stale for Renderer::GetRenderInfo.
    if (node.slot != nullptr)
        node.slot->flags |= kSceneSlotRefreshMatrix | kSceneSlotRefreshBounds;
}

void Scene::UpdateRendererLayer(SceneNode& node)
{
    node.layer = node.renderer->GetLayer();
}

void Scene::WalkSlots(IntrusiveList& list, bool all, int frameMarker)
{
    // With no slot alive anywhere no node has one to give back, and the walk
    // would put every node back where it was: the nodes are not touched.
    if (GetLiveSceneSlotCount() == 0)
        return;
    // Handlers of "OnBecameInvisible" may take renderers out of the scene:
    // each node goes back to the real list before it is visited, and a node
    // unlinked meanwhile is no longer in the temporary one.
    IntrusiveList pending;
    // Nodes are put back in their old order. A renderer added by a handler goes straight into the
    // real list and is not visited in this walk.
    pending.Swap(list);
    while (IntrusiveListNode* listNode = pending.GetFirst())
    {
        list.PushBack(*listNode);
        SceneNode& node = NodeOf(listNode);
        // Markers are compared in 16 bits, so a frame marker of 65537 matches a slot marked 1.
        if (node.slot != nullptr && (all || node.slot->frameMarker != uint16_t(frameMarker)))
            ReleaseSceneSlot(node);
    }
}

void Scene::ExpireInvisibleSlots(int frameMarker)
{
    WalkSlots(m_StaticNodes, false, frameMarker);
    WalkSlots(m_DynamicNodes, false, frameMarker);
}

void Scene::ReleaseAllSlots()
{
    // The marker 0 has no effect here, since the flag before it already selects each slot.
    WalkSlots(m_StaticNodes, true, 0);
    WalkSlots(m_DynamicNodes, true, 0);
}

void Scene::ClearIntermediateRenderers()
{
    std::vector<BaseRenderer*> renderers;
    // The scene owns these renderers. The list is emptied before the deletes, so a destructor that
    // reaches the scene does not find half-deleted entries.
    renderers.swap(m_IntermediateRenderers);
    for (BaseRenderer* renderer : renderers)
        delete renderer;
}

void Scene::CullScene(const Vector3f& cameraPosition, SceneCullCallback callback, void* context, Plane* planes,
                      uint32_t cullingMask, const float layerCullDistances[32],
                      const std::vector<BaseRenderer*>* cameraIntermediateRenderers, bool useOcclusion,
                      int parameter)
{
    // Done here because by now the renderers named by the occlusion data have had the chance to
    // enter the scene.
    if (m_RelinkPending)
    {
        m_RelinkPending = false;
        RelinkPVSObjects();
    }
    // PassesCull overwrites this distance in the caller's own array for each node it tests, so it
    // is saved here and put back at the end.
    const float farDistance = planes[5].distance;
    // Holds the caller's pointers for the duration of this call. A callback must not start another
    // CullScene on the same scene, as that would replace them.
    m_Cull = {callback, context, planes, cullingMask, layerCullDistances, parameter};

    int cell = -1;
    // The cell stays -1 without data, with occlusion switched off, or if the lookup finds none.
    // Static nodes are then walked like the others and the target test is skipped.
    if (m_PVSData != nullptr && useOcclusion)
        cell = m_PVSData->FindViewCell(cameraPosition);
    if (cell != -1)
        CullStaticWithPVS(cell);
    else
        CullNodeList(m_StaticNodes, -1);
    CullNodeList(m_DynamicNodes, cell);
    CullIntermediate(m_IntermediateRenderers, cell);
    if (cameraIntermediateRenderers != nullptr)
        CullIntermediate(*cameraIntermediateRenderers, cell);

    planes[5].distance = farDistance;
}

bool Scene::PassesCull(SceneNode& node, int cell)
{
    // Keeps the shift within 0 to 31; a layer of 33 would count as 1.
    const uint32_t layer = uint32_t(node.layer) & 31u;
    if ((m_Cull.mask & (1u << layer)) == 0)
        return false;
    // Each layer has its own cull distance, so the far plane is set before the bounds are tested
    // against the planes.
    m_Cull.planes[5].distance = m_Cull.distances[layer];
    if (!AABBIntersectsPlanes(node.worldAABB, m_Cull.planes))
        return false;
    return m_PVSData == nullptr || cell == -1 ||
           m_PVSData->IsTargetVisible(cell, node.worldAABB.GetMin(), node.worldAABB.GetMax());
}

void Scene::CullNodeList(IntrusiveList& list, int cell)
{
    IntrusiveListNode* end = list.end().GetNode();
    for (IntrusiveListNode* listNode = list.GetFirst(); listNode != nullptr && listNode != end;)
    {
        // Read before the callback runs, so the callback may unlink the node it is given.
        IntrusiveListNode* next = listNode->GetNext();
        SceneNode& node = NodeOf(listNode);
        listNode = next;
        if (PassesCull(node, cell))
            m_Cull.callback(m_Cull.context, node, m_Cull.planes, m_Cull.parameter, false);
    }
}

void Scene::CullStaticWithPVS(int cell)
{
    std::vector<int> visible;
    visible.reserve(size_t(m_PVSData->CountVisibleObjects(cell)));
    m_PVSData->GetVisibleObjects(cell, visible);
    for (int index : visible)
    {
        // Entries are null for objects that were not loaded or not in the scene when linked, and
        // for those that have left since.
        if (index < 0 || size_t(index) >= m_PVSNodes.size() || m_PVSNodes[size_t(index)] == nullptr)
            continue;
        // The occlusion data already chose these: no target test.
        SceneNode& node = *m_PVSNodes[size_t(index)];
        if (PassesCull(node, -1))
            m_Cull.callback(m_Cull.context, node, m_Cull.planes, m_Cull.parameter, false);
    }
}

void Scene::CullIntermediate(const std::vector<BaseRenderer*>& renderers, int cell)
{
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        // Bounds and layer are not computed here, so they must already be set in the node. The
        // true passed to the callback tells these renderers from listed nodes.
        SceneNode& node = renderers[i]->GetSceneNode();
        if (PassesCull(node, cell))
            m_Cull.callback(m_Cull.context, node, m_Cull.planes, m_Cull.parameter, true);
    }
}

void Scene::RelinkPVSObjects()
{
    m_PVSNodes.assign(m_PVSObjectsArray.size(), nullptr);
    for (size_t i = 0; i < m_PVSObjectsArray.size(); ++i)
    {
        // Looks only among loaded objects, so culling does not trigger a load.
        Renderer* renderer =
            dynamic_pptr_cast<Renderer>(InstanceIDToObjectIfLoaded(m_PVSObjectsArray[i].GetInstanceID()));
        if (renderer == nullptr || !renderer->GetSceneNode().IsLinked())
            continue;
        SceneNode& node = renderer->GetSceneNode();
        // This moves the node out of the dynamic list, so it is not culled twice.
        m_StaticNodes.PushBack(node.listNode);
        // Index and table entry point at each other; RemoveRenderer uses the index to clear the
        // entry.
        node.pvsIndex = int32_t(i);
        m_PVSNodes[i] = &node;
    }
}

void Scene::CleanupPVS()
{
    // Only the decoded data goes. The raw stream and the object list stay, so a later Awake can
    // decode them again.
    m_PVSData.reset();
    for (IntrusiveList::iterator it = m_StaticNodes.begin(); it != m_StaticNodes.end(); ++it)
        NodeOf(it.GetNode()).pvsIndex = -1;
    m_DynamicNodes.Append(m_StaticNodes);
    m_PVSNodes.clear();
    m_RelinkPending = false;
}

template <class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    transfer.Transfer(m_IsTargetVolume, "m_IsTargetVolume");
    // Two one-byte bools come before this, so the stream is aligned before the next field.
    transfer.Align();
    transfer.Transfer(m_TargetResolution, "m_TargetResolution");
}

IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)

void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
    m_IsTargetVolume = true;
    m_TargetResolution = 0;
}
