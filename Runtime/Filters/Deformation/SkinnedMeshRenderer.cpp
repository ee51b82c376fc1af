/*
 * Deforms a mesh on the CPU to follow its bones and draws it from a vertex buffer owned by the
 * renderer. SkinMesh drives the work: PrepareSkin refreshes the rest-pose copy, collects bone
 * matrices and picks the output, the dispatcher fills it, and FinishSkin unmaps the buffer and
 * reports new bounds. It is reached from the update pass over a global list, from a bounds query
 * while the bounds are dirty, and from Render when channels are lacking or a skin is due. Setters
 * and mesh messages mostly set flags that the next PrepareSkin acts on.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/DrawMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(SkinnedMeshRenderer, &SkinnedMeshRenderer::InitializeClass, nullptr)

namespace
{
// Holds the renderers that UpdateAllSkinnedMeshes visits. Membership is decided in
// UpdateListMembership; MakeInactive and the destructor also unlink directly.
IntrusiveList gSkinnedMeshUpdateList;

enum
{
    // Each bit is 1 shifted by the channel's index. The offset loop in PrepareSkin uses the same
    // indices: 1 for normals, 5 for tangents.
    kPositionBit = 1 << 0,
    kNormalBit = 1 << 1,
    kFirstUVBit = 1 << 3,
    kTangentBit = 1 << 5,
    kChannelCount = 6,
};

SkinnedMeshRenderer& Receiver(Object* receiver)
{
    // The cast is unchecked and relies on the callbacks being registered under this class's ID.
    return *static_cast<SkinnedMeshRenderer*>(receiver);
}
void OnBecameVisibleMessage(Object* receiver, int, const MessageData&) { Receiver(receiver).OnBecameVisible(); }
void OnBecameInvisibleMessage(Object* receiver, int, const MessageData&) { Receiver(receiver).OnBecameInvisible(); }
void OnMeshModifiedMessage(Object* receiver, int, const MessageData&) { Receiver(receiver).OnDidModifyMesh(); }
void OnMeshDeleteMessage(Object* receiver, int, const MessageData&) { Receiver(receiver).OnDidModifyMeshDelete(); }

// Each bone index the form reads, the cache's padding entry included.
template <class Visit> bool ForEachBoneIndex(Mesh& mesh, int bonesPerVertex, Visit visit)
{
    const void* influences = mesh.GetSkinInfluences(bonesPerVertex);
    // No influences means no index to reject; PrepareSkin deals with the null pointer itself.
    if (influences == nullptr)
        return true;
    const size_t records = mesh.GetSkin().size();
    if (bonesPerVertex == 1)
    {
        const int* index = static_cast<const int*>(influences);
        // The bound is inclusive because of the padding entry: 100 records mean 101 indices. The
        // four-bone form below has no such entry and stops at records.
        for (size_t i = 0; i <= records; ++i)
            if (!visit(index[i]))
                return false;
    }
    else if (bonesPerVertex == 2)
    {
        const BoneInfluence2* record = static_cast<const BoneInfluence2*>(influences);
        for (size_t i = 0; i <= records; ++i)
            if (!visit(record[i].boneIndex[0]) || !visit(record[i].boneIndex[1]))
                return false;
    }
    else
    {
        const BoneInfluence* record = static_cast<const BoneInfluence*>(influences);
        for (size_t i = 0; i < records; ++i)
            for (int b = 0; b < 4; ++b)
                if (!visit(record[i].boneIndex[b]))
                    return false;
    }
    return true;
}
} // namespace

void SkinnedMeshRenderer::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kBecameVisible, &OnBecameVisibleMessage, 0);
    GameObject::AddMessageCallback(kClassID, kBecameInvisible, &OnBecameInvisibleMessage, 0);
    GameObject::AddMessageCallback(kClassID, kDidModifyMesh, &OnMeshModifiedMessage, 0);
    GameObject::AddMessageCallback(kClassID, kDidDeleteMesh, &OnMeshDeleteMessage, 0);
}

SkinnedMeshRenderer::SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, kRendererSkinnedMesh), m_Quality(0), m_UpdateWhenOffscreen(false),
      m_CachedMesh(nullptr), m_LocalBounds(AABB::zero), m_LocalBoundsDirty(true), m_Visible(false),
      m_SkinVBO(nullptr), m_SourceVertices(nullptr), m_SourceCapacity(0), m_SourceStride(0), m_ChannelMask(0),
      m_SkinMissingChannels(0), m_MeshChanged(false), m_SkinBeforeDraw(false), m_MeshUserNode(this),
      m_UpdateListNode(this), m_BoneCheckDirty(true), m_BonesValid(false), m_CheckedBonesPerVertex(0),
      m_CheckedBoneCount(0)
{
    // Without a device m_SkinVBO stays null; skinning can then still compute bounds, from
    // positions alone.
    if (GfxDevice* device = GetGfxDeviceIfExists())
    {
        m_SkinVBO = device->CreateVBO();
        m_SkinVBO->SetStreamMode(VBO::kStreamModeClientOnly);
    }
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    if (m_SkinVBO != nullptr)
        if (GfxDevice* device = GetGfxDeviceIfExists())
            device->DeleteVBO(m_SkinVBO);
    free(m_SourceVertices);
    // Both nodes are members of this object, so they must leave the global list and the mesh's
    // user list before its memory goes away.
    m_UpdateListNode.RemoveFromList();
    m_MeshUserNode.RemoveFromList();
}

template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kRecordedFieldFlag0x800);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kRecordedFieldFlag0x800);
    // The bool before this takes a single byte, so the stream is padded before the references. The
    // order of these calls is the binary layout; changing it would misread existing data.
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kRecordedFieldFlag0x1);
}

IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
}

void SkinnedMeshRenderer::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    UpdateCachedMesh();
    // Comes after UpdateCachedMesh, which can set the dirty-bounds flag, or clear it by skinning;
    // membership depends on that flag.
    UpdateListMembership(IsActive());
}

void SkinnedMeshRenderer::MakeInactive(int mode)
{
    Super::MakeInactive(mode);
    m_UpdateListNode.RemoveFromList();
}

void SkinnedMeshRenderer::UpdateSceneNode()
{
    // The list follows the enabled flag on an active game object only.
    UpdateListMembership(m_Enabled && IsActive());
    Super::UpdateSceneNode();
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // 0 means follow the quality settings; any other value overrides them. With no settings object
    // one bone is used.
    if (m_Quality != 0)
        return m_Quality;
    const QualitySettings* settings = QualitySettingsInstanceIfExists();
    return settings != nullptr ? settings->GetCurrent().blendWeights : 1;
}

void SkinnedMeshRenderer::UpdateListMembership(bool active)
{
    // Dirty bounds count as a reason to belong, so that an unseen renderer is still skinned once
    // to get them. PrepareSkin then clears the flag and calls back here, which takes the renderer
    // off the list again.
    const bool belongs = m_Enabled && active && (m_UpdateWhenOffscreen || m_Visible || m_LocalBoundsDirty);
    // Makes repeated calls harmless: a node already in the list isn't pushed a second time.
    if (belongs == m_UpdateListNode.IsInList())
        return;
    if (belongs)
        gSkinnedMeshUpdateList.PushBack(m_UpdateListNode);
    else
        m_UpdateListNode.RemoveFromList();
}

size_t SkinnedMeshRenderer::GetUpdateListSize()
{
    return gSkinnedMeshUpdateList.Size();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Dereference();
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_MeshChanged = true;
    m_LocalBoundsDirty = true;
    m_BoneCheckDirty = true;
    // One node serves whichever mesh is in use, so it has to leave the old mesh's user list before
    // it can join the new one's.
    m_MeshUserNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->GetObjectUsers().PushBack(m_MeshUserNode);
    if (!IsPersistent())
    {
        AABB bounds;
        // Called for its side effect: the bounds were just marked dirty, so this skins at once,
        // and the returned box is dropped.
        GetLocalAABB(bounds);
    }
}

void SkinnedMeshRenderer::OnBecameVisible()
{
    m_Visible = true;
    // Such a renderer is in the list whether visible or not, so visibility changes nothing for it.
    if (m_UpdateWhenOffscreen)
        return;
    UpdateListMembership(IsActive());
    // While unseen it may not have been skinned, so Render must skin before the first draw instead
    // of showing an old pose.
    m_SkinBeforeDraw = true;
}

void SkinnedMeshRenderer::OnBecameInvisible()
{
    m_Visible = false;
    if (!m_UpdateWhenOffscreen)
        UpdateListMembership(IsActive());
}

void SkinnedMeshRenderer::OnDidModifyMesh()
{
    // Sets flags only, so several changes in a row cost one rebuild, at the next skin.
    m_MeshChanged = true;
    // The skin may have changed with the rest.
    m_BoneCheckDirty = true;
}

void SkinnedMeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::SetQuality(int quality)
{
    // Needs no dirty flag: BoneIndicesValid compares the bones per vertex with the count it last
    // checked.
    m_Quality = quality;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    UpdateListMembership(IsActive());
}

void SkinnedMeshRenderer::SetBones(const std::vector<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    m_BoneCheckDirty = true;
}

// Walks the influences once and keeps the verdict until the mesh, the bones or either count
// changes. This spares each skin a pass over the vertices, and a bad mesh is logged once instead
// of on each skin. m_CachedMesh must not be null.
bool SkinnedMeshRenderer::BoneIndicesValid(int bonesPerVertex, int boneCount)
{
    if (!m_BoneCheckDirty && bonesPerVertex == m_CheckedBonesPerVertex && boneCount == m_CheckedBoneCount)
        return m_BonesValid;
    m_BoneCheckDirty = false;
    m_CheckedBonesPerVertex = bonesPerVertex;
    m_CheckedBoneCount = boneCount;
    int bad = 0;
    m_BonesValid = ForEachBoneIndex(*m_CachedMesh, bonesPerVertex, [&](int index) {
        // The walk stops at the first rejected index, so bad ends up holding that one. With 20
        // bones, 0 to 19 pass and 20 is reported.
        bad = index;
        return index >= 0 && index < boneCount;
    });
    if (!m_BonesValid)
    {
        GameObject* gameObject = GetGameObjectPtr();
        const std::string name = gameObject != nullptr ? gameObject->GetName() : "";
        ErrorStringObject("Skinned mesh renderer '" + name + "': the mesh names bone " + std::to_string(bad) +
                              " but the renderer has " + std::to_string(boneCount) +
                              " bones; nothing is skinned until the mesh or the bones change.",
                          GetInstanceID());
    }
    return m_BonesValid;
}

void SkinnedMeshRenderer::RebuildSource(uint32_t combined)
{
    // State is set before the steps that can fail. A stride of 0 then stands for no source:
    // PrepareSkin falls back to positions only and Render draws nothing. As the flag is already
    // cleared, a failure isn't retried until the mesh or channels change or the buffer is lost.
    m_MeshChanged = false;
    m_ChannelMask = combined;
    m_SourceStride = 0;
    if (m_SkinVBO == nullptr)
        return;
    if (!m_CachedMesh->UploadToVBO(combined, m_SkinMissingChannels, *m_SkinVBO))
        return;
    // The rest pose is kept in a block apart from the vertex buffer, because each skin overwrites
    // the buffer and has to start from undeformed vertices.
    VertexStreamLayout stream;
    m_CachedMesh->FillVertexBufferData(stream, combined, m_SkinMissingChannels);
    const size_t size = size_t(CalculateVertexDataSize(stream));
    if (size > m_SourceCapacity)
    {
        // Held in a local first: when realloc fails the old block is still valid, and
        // m_SourceVertices must keep it so the destructor can free it.
        void* grown = realloc(m_SourceVertices, size);
        if (grown == nullptr)
            return;
        m_SourceVertices = grown;
        m_SourceCapacity = size;
    }
    m_SourceStride = size > 0 ? InterleaveVertexChannels(stream, m_SourceVertices) : 0;
}

// On true the caller must free boneMatrices and, unless the output is the vertex buffer,
// outVertices; a vertex buffer output stays mapped until FinishSkin. On false everything is
// already released, the bounds are zero and the request must not be used.
bool SkinnedMeshRenderer::PrepareSkin(uint32_t channels, SkinningRequest& request)
{
    m_SkinBeforeDraw = false;
    Mesh* mesh = m_CachedMesh;
    const int vertexCount = mesh != nullptr ? mesh->GetVertexCount() : 0;
    // A skin of another length than the vertices (a damaged file) counts as none.
    if (mesh == nullptr || vertexCount == 0 || mesh->GetSkin().size() != size_t(vertexCount))
    {
        m_LocalBounds = AABB::zero;
        return false;
    }

    // This device never keeps tangents in a vertex buffer.
    const uint32_t combined = (channels | m_ChannelMask) & ~uint32_t(kTangentBit);
    // Requested channels are added to those already held, so alternating requests don't rebuild
    // each time. Example: position and first UV are 1 | 8 = 9; a later request for normals, 2,
    // gives 11, and asking for 9 again keeps 11.
    if (combined != 0 && (m_MeshChanged || combined != m_ChannelMask ||
                          (m_SkinVBO != nullptr && m_SkinVBO->IsVertexBufferLost())))
        RebuildSource(combined);

    const int boneCount = int(m_Bones.size());
    Matrix4x4f* boneMatrices = static_cast<Matrix4x4f*>(malloc(sizeof(Matrix4x4f) * size_t(boneCount > 0 ? boneCount : 1)));
    bool anyBone = false;
    for (int i = 0; i < boneCount; ++i)
    {
        // A bone that doesn't resolve gets the identity instead of being skipped, so that the
        // matrices after it keep the index the influences use.
        Transform* bone = m_Bones[size_t(i)].Dereference();
        if (bone != nullptr)
        {
            boneMatrices[i] = bone->GetLocalToWorldMatrix();
            anyBone = true;
        }
        else
            boneMatrices[i].SetIdentity();
    }
    // Exit for failures after the allocation above. It leaves m_LocalBoundsDirty as it was, so
    // bounds still owed are tried again at the next query or pass.
    auto fail = [&]() {
        free(boneMatrices);
        m_LocalBounds = AABB::zero;
        return false;
    };
    if (!anyBone)
        return fail();

    request = SkinningRequest();
    request.bonesPerVertex = GetBonesPerVertex();
    request.rootMatrix = GetRenderTransform().GetUnscaledWorldToLocalMatrix();
    request.boneMatrices = boneMatrices;
    request.bindPoses = mesh->GetBindPoses().empty() ? nullptr : mesh->GetBindPoses().data();
    // The dispatcher reads one bind pose per bone, so the counts must agree. This also rules out
    // the null pointer set above: at least one bone exists here, and an empty array can't match.
    if (mesh->GetBindPoses().size() != size_t(boneCount))
    {
        ErrorStringObject("Number of bind poses doesn't match number of bones in skinned mesh.", GetInstanceID());
        return fail();
    }
    // Has to pass before the dispatcher runs, since it uses these indices to address the palette.
    // Done ahead of the mapping, so a failure has nothing to unmap.
    if (!BoneIndicesValid(request.bonesPerVertex, boneCount))
        return fail();

    // The channels that the buffer really holds: those asked for, less the ones the mesh lacks.
    const uint32_t out = m_ChannelMask & ~m_SkinMissingChannels;
    if (out == 0 || m_SourceStride == 0)
    {
        // Nothing has asked for channels yet: positions only, for the bounds.
        request.inVertices = mesh->GetVertices().data();
        // 12 bytes are the three floats of a position. copySize stays 0 from the reset, so nothing
        // else is written.
        request.inStride = request.outStride = 12;
        request.outVertices = malloc(size_t(vertexCount) * 12);
        if (request.outVertices == nullptr)
            return fail();
        request.outputIsVertexBuffer = false;
    }
    else
    {
        VertexStreamLayout mapped;
        // The mapping must describe the rest-pose copy's vertices exactly.
        if (m_SkinVBO == nullptr || !m_SkinVBO->GetVertexStreamForRead(mapped) || mapped.channels[0] == nullptr ||
            mapped.vertexCount != vertexCount || mapped.strides[0] != m_SourceStride)
        {
            // The mapping may have succeeded and merely not fit, in which case it has to be undone
            // here.
            if (m_SkinVBO != nullptr && m_SkinVBO->IsMapped())
                m_SkinVBO->UnmapVertexStream();
            return fail();
        }
        request.outputIsVertexBuffer = true;
        request.inVertices = m_SourceVertices;
        request.inStride = request.outStride = m_SourceStride;
        request.outVertices = mapped.channels[0];
        int total = 0;
        for (int channel = 0; channel < kChannelCount; ++channel)
        {
            // total is the size of the channels before this one, so the offset is recorded before
            // the channel's own size is added. If there are no normals it marks where the data
            // after the position begins.
            if (channel == 1)
                request.normalOffset = total;
            if (channel == 5)
                request.tangentOffset = total;
            if (out & (1u << channel))
                total += GetVertexChannelSize(channel);
        }
        // Example with channels of 12, 12 and 8 bytes for position, normal and UV: normalOffset is
        // 12 and total 32, so the copy starts as 20 bytes at 12. Taking the normal out leaves 8
        // bytes at 24, the dispatcher's fast layout.
        request.copyOffset = request.normalOffset;
        request.copySize = total - request.normalOffset;
        if (out & kNormalBit)
        {
            request.skinNormals = true;
            request.copyOffset += 12;
            request.copySize -= 12;
        }
        if (out & kTangentBit)
        {
            request.skinTangents = true;
            request.copySize -= 16;
        }
    }

    request.boneCount = boneCount;
    request.vertexCount = vertexCount;
    request.boneInfluences = mesh->GetSkinInfluences(request.bonesPerVertex);
    request.requestingRenderer = this;
    // Only 1, 2 and 4 bones need influences; for other counts the dispatcher runs no loop and a
    // null pointer is never read.
    if (request.boneInfluences == nullptr && request.bonesPerVertex >= 1 && request.bonesPerVertex <= 4 &&
        request.bonesPerVertex != 3)
    {
        // fail frees just the bone matrices, so the output has to be released or unmapped first.
        if (!request.outputIsVertexBuffer)
            free(request.outVertices);
        else
            m_SkinVBO->UnmapVertexStream();
        return fail();
    }
    if (m_LocalBoundsDirty || m_UpdateWhenOffscreen)
    {
        request.outBounds = &m_LocalBounds;
        // Cleared before the membership update, which reads it. That call can take this renderer
        // off the list in the middle of the update pass.
        m_LocalBoundsDirty = false;
        UpdateListMembership(IsActive());
    }
    return true;
}

void SkinnedMeshRenderer::FinishSkin(const SkinningRequest& request)
{
    // The buffer must be unmapped before Render draws from it.
    if (request.outputIsVertexBuffer && m_SkinVBO != nullptr && m_SkinVBO->IsMapped())
        m_SkinVBO->UnmapVertexStream();
    // outBounds is set only when this skin recomputed the bounds, so other skins report no change.
    if (request.outBounds != nullptr)
        BoundsChanged();
}

bool SkinnedMeshRenderer::SkinMesh(uint32_t channels)
{
    SkinningRequest request;
    if (!PrepareSkin(channels, request))
        return false;
    SkinMeshDispatcher(request);
    FinishSkin(request);
    // The request holds the matrices as const for the dispatcher, but PrepareSkin allocated them
    // with malloc for this call.
    free(const_cast<Matrix4x4f*>(request.boneMatrices));
    if (!request.outputIsVertexBuffer)
        free(request.outVertices);
    return true;
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool skip)
{
    if (skip)
        return;
    IntrusiveListNode* node = gSkinnedMeshUpdateList.GetFirst();
    while (node != nullptr && node != gSkinnedMeshUpdateList.end().GetNode())
    {
        // The successor first: a renderer may leave the list during its pass.
        IntrusiveListNode* next = node->GetNext();
        SkinnedMeshRenderer* renderer = static_cast<OwnedListNode<SkinnedMeshRenderer>*>(node)->owner;
        // Passing its own mask asks for no new channels. While the mask is still 0, the skin
        // computes positions for the bounds alone.
        renderer->SkinMesh(renderer->m_ChannelMask);
        node = next;
    }
}

void SkinnedMeshRenderer::GetLocalAABB(AABB& aabb)
{
    if (m_LocalBoundsDirty)
    {
        const uint32_t wanted = kPositionBit | kFirstUVBit;
        // If this fails, PrepareSkin has already zeroed the bounds, so a box of size 0 is returned
        // and the flag stays set for another try.
        SkinMesh(m_CachedMesh != nullptr ? m_CachedMesh->GetAvailableChannels() & wanted : wanted);
    }
    aabb = m_LocalBounds;
}

void SkinnedMeshRenderer::GetWorldAABB(AABB& aabb)
{
    AABB local;
    GetLocalAABB(local);
    Transform& transform = GetRenderTransform();
    // The root matrix leaves out the renderer's scale, so the local box already contains it;
    // applying rotation and position alone avoids scaling twice.
    TransformAABBByPose(local, transform.GetRotation(), transform.GetPosition(), aabb);
}

void SkinnedMeshRenderer::GetRenderInfo(SceneSlot& slot, int flags)
{
    // The will-render flag as every renderer sets it; matrices and box below.
    Renderer::GetRenderInfo(slot, flags & ~(kSceneSlotRefreshMatrix | kSceneSlotRefreshBounds));
    if (flags & kSceneSlotRefreshMatrix)
    {
        // The vertices already hold the scale: position and rotation only,
        // and normals renormalised whenever several bones blend them.
        const int kind = GetRenderTransform().GetUnscaledLocalToWorldMatrixAndKind(slot.worldMatrix);
        slot.transformType = uint16_t((kind & kOddNegativeScaleTransform) | (GetBonesPerVertex() != 1 ? 4 : 0));
        slot.inverseScale = 1.0f;
    }
    if (flags & kSceneSlotRefreshBounds)
    {
        AABB local;
        // Brings m_LocalBounds up to date if it is dirty; the slot then takes the member itself.
        GetLocalAABB(local);
        slot.drawBounds = m_LocalBounds;
    }
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr || m_SkinVBO == nullptr)
        return;
    // Tangents are never in m_ChannelMask, so leaving the bit in would make the test below true,
    // and skin again, on each draw that asks for them.
    const uint32_t needed = channels.GetSourceMap() & ~uint32_t(kTangentBit);
    if ((needed & ~m_ChannelMask) != 0 || m_SkinBeforeDraw || m_MeshChanged)
        SkinMesh(needed);
    // Tested after SkinMesh, because a failed rebuild leaves a stride of 0 and nothing to draw.
    if (m_CachedMesh == nullptr || m_SourceStride == 0 || m_ChannelMask == 0)
        return;
    DrawVBOSubMesh(*m_SkinVBO, *m_CachedMesh, channels, subsetIndex, m_SkinMissingChannels,
                   int(m_ChannelMask & ~m_SkinMissingChannels));
}
