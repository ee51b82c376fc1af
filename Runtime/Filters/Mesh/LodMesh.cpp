/*
 * Holds a mesh's vertex channels in separate arrays and the indices of its sub-meshes end to end
 * in one byte buffer, and supplies them for drawing, skinning and collision. Setters check their
 * input against the vertex count, change the arrays, then mark what is stale and message the users
 * through SetChannelsDirty. Because of those checks, vertices have to be set before the other
 * channels and the indices. Drawing goes through GetUpdatedVBO, which uploads when a dirty flag, a
 * newly wanted channel or a lost buffer calls for it. The narrower skin copies and the 16-bit copy
 * of 32-bit indices are built on demand and dropped when their source changes.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/DrawMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(Mesh)

namespace
{
// The position i counts indices, not bytes. The copy through memcpy lets the bytes be read at
// whatever alignment they have, without treating byte storage as another type.
template <class Index> Index LoadIndex(const uint8_t* bytes, size_t i)
{
    Index value;
    std::memcpy(&value, bytes + i * sizeof(Index), sizeof(Index));
    return value;
}

// Width is in bytes: 2 reads 16 bits and widens them, and anything else is read as 4 bytes.
uint32_t LoadIndex(const uint8_t* bytes, size_t i, size_t width)
{
    return width == 2 ? uint32_t(LoadIndex<uint16_t>(bytes, i)) : LoadIndex<uint32_t>(bytes, i);
}

// With a width of 2 the upper half of the value is dropped: 0x12345 is stored as 0x2345. Callers
// that must not lose bits check the range first, as SetUse16BitIndices does.
void StoreIndex(uint8_t* bytes, size_t i, size_t width, uint32_t value)
{
    if (width == 2)
    {
        const uint16_t narrow = uint16_t(value);
        std::memcpy(bytes + i * 2, &narrow, 2);
    }
    else
    {
        std::memcpy(bytes + i * 4, &value, 4);
    }
}

// Grows a non-empty channel with fill (or its own last element when fill is
// null), or drops its tail; an empty channel stays empty.
template <class T> void ResizeChannel(ObjectVector<T>& channel, size_t count, const T* fill)
{
    if (channel.empty())
        return;
    // Copied out by value, because back() refers into the very storage that resize may move.
    const T padding = fill != nullptr ? *fill : channel.back();
    channel.resize(count, padding);
}

// Equal types are plainly assigned. The overload below takes the one pair that differs, float
// colours into byte colours, so AssignChannel can use the same loop for both.
template <class T> void CopyElement(const T& from, T& to) { to = from; }
// Colours are packed to bytes (each channel clamped to 0..1).
void CopyElement(const ColorRGBAf& from, ColorRGBA32& to) { ColorRGBAfToPackedColorRGBA(&to.r, from); }

// Fills a per-vertex channel from count source elements: an empty source
// empties it (answering true with copied false: nobody is told); another
// length than the vertex count is reported under the channel's script name.
template <class T, class Source>
bool AssignChannel(ObjectVector<T>& channel, const Source* data, size_t count, size_t vertexCount, const char* name,
                   bool& copied)
{
    copied = false;
    if (data == nullptr || count == 0)
    {
        channel.clear();
        return true;
    }
    // Checked before the channel is touched, so a refused array leaves the old contents in place.
    if (count != vertexCount)
    {
        ErrorString(std::string(name) +
                    " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
        return false;
    }
    channel.resize(count);
    for (size_t i = 0; i < count; ++i)
        CopyElement(data[i], channel[i]);
    // Tells the setter that new data arrived, which is its cue to mark the vertices dirty and send
    // the message.
    copied = true;
    return true;
}

// Visits every node of a user list in order. The successor is read before a
// node is visited, so its owner may unlink itself; an owner that unlinked
// its successor ends the walk, as there is no safe way on from a node that
// left the list.
template <class Node, class Visit> void WalkUsers(IntrusiveList& list, Visit visit)
{
    IntrusiveListNode* end = list.end().GetNode();
    for (IntrusiveListNode* node = list.GetFirst(); node != nullptr && node != end;)
    {
        IntrusiveListNode* next = node->GetNext();
        visit(*static_cast<Node*>(node));
        // With nodes A, B and C: if A's owner unlinks A, the saved B is still in the list and the
        // walk goes on. If it unlinks B instead, B's links lead nowhere useful, so the walk stops
        // and C is not visited. The end node is exempt from the test, as the loop condition deals
        // with it.
        if (next != end && !next->IsInList())
            break;
        node = next;
    }
}

const char* const kVerticesTooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
const char* const kVerticesTooSmall = "Mesh.vertices is too small. The supplied vertex array has less vertices than "
                                      "are referenced by the triangles array.";
const char* const kSubMeshOutOfBoundsGetting = "Failed getting triangles. Submesh index is out of bounds.";
} // namespace

// Starts as a 16-bit mesh without vertices. Both dirty flags begin true so that the first
// GetUpdatedVBO fills the buffer whatever channels are asked for. The containers share the mesh's
// allocator, and temporaries that are later swapped in are built with that same allocator.
Mesh::Mesh(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode),
      m_MeshCompression(0),
      m_Use16BitIndices(1),
      m_MeshUsageFlags(0),
      m_IndexBuffer(StlBaseAllocator<uint8_t>(allocator)),
      m_SubMeshes(StlBaseAllocator<SubMesh>(allocator)),
      m_BindPose(StlBaseAllocator<Matrix4x4f>(allocator)),
      m_Vertices(StlBaseAllocator<Vector3f>(allocator)),
      m_Skin(StlBaseAllocator<BoneInfluence>(allocator)),
      m_SkinInfluences2(StlBaseAllocator<BoneInfluence2>(allocator)),
      m_SkinInfluences1(StlBaseAllocator<int>(allocator)),
      m_UV(StlBaseAllocator<Vector2f>(allocator)),
      m_UV1(StlBaseAllocator<Vector2f>(allocator)),
      m_Colors(StlBaseAllocator<ColorRGBA32>(allocator)),
      m_Normals(StlBaseAllocator<Vector3f>(allocator)),
      m_Tangents(StlBaseAllocator<Vector4f>(allocator)),
      m_LocalAABB(AABB::zero),
      m_CollisionVertexCount(0),
      m_CollisionTriangles(StlBaseAllocator<uint32_t>(allocator)),
      m_Owner(0),
      m_VBO(nullptr),
      m_SharedConvexMesh(nullptr),
      m_SharedTriangleMesh(nullptr),
      m_CookedConvexStream(nullptr),
      m_CookedTriangleStream(nullptr),
      m_ChannelsInVBO(0),
      m_MissingChannels(0),
      m_VerticesDirty(true),
      m_IndicesDirty(true),
      m_CollisionMeshDirty(false),
      m_DeviceIndices(StlBaseAllocator<uint16_t>(allocator)),
      m_DeviceIndicesStale(true),
      m_DeviceIndicesFit(false),
      m_ReportedUndrawableIndices(false)
{
    // One empty sub-mesh exists from the start, so SetIndicesWithFlags accepts sub-mesh 0 without
    // a prior SetSubMeshCount.
    m_SubMeshes.push_back(SubMesh());
    // Without a device yet (tools, tests) the buffer is made at the first upload.
    if (GfxDevice* device = GetGfxDeviceIfExists())
        m_VBO = device->CreateVBO();
}

// Users are told while the arrays and the vertex buffer still exist, and the lists are cleared
// last because both walks need their nodes linked.
Mesh::~Mesh()
{
    ReleaseCollisionData();
    SendToObjectUsers(kDidDeleteMesh);
    // A renderer drops its reference and may leave the list while told.
    WalkUsers<MeshIntermediateUserNode>(m_IntermediateUsers,
                                        [](MeshIntermediateUserNode& node) { node.owner->OnMeshDestroyed(); });
    if (m_VBO != nullptr)
    {
        // The device may already be gone at shutdown; the buffer is then deleted directly, so it
        // does not leak.
        if (GfxDevice* device = GetGfxDeviceIfExists())
            device->DeleteVBO(m_VBO);
        else
            delete m_VBO;
    }
    m_ObjectUsers.Clear();
    m_IntermediateUsers.Clear();
}

// The order matters: the stored data is checked, and cleared if corrupt, before the skin copies
// are dropped, the collision data is woken and the first upload reads the arrays.
void Mesh::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // Stored data is taken as stored when read; this is where it is caught,
    // before anything draws, skins, cooks or combines it.
    const std::string violation = FindInvariantViolation();
    if (!violation.empty())
    {
        ErrorStringObject("Mesh '" + std::string(GetName()) + "' is corrupt (" + violation +
                              "); it is cleared to an empty mesh.",
                          GetInstanceID());
        Clear();
    }
    // Copies made from an earlier skin would otherwise survive a reload, since GetSkinInfluences
    // rebuilds them just when they are empty.
    ClearSkinCaches();
    AwakeCollisionData(mode);
    // The missing channels are of no interest here. Without indices or a device the call uploads
    // nothing and leaves the dirty flags set, so the first draw does the work instead.
    uint32_t missing;
    GetUpdatedVBO(GetAvailableChannels(), missing);
}

// Object users hear of changes by message; a node whose owner is null is passed over.
void Mesh::SendToObjectUsers(const MessageIdentifier& message)
{
    WalkUsers<MeshUserNode>(m_ObjectUsers, [&](MeshUserNode& node) {
        if (node.owner != nullptr)
            SendMessageToObject(*node.owner, message, MessageData());
    });
}

// Both kinds of user are told: objects through a message, intermediate renderers through a direct
// call on their owner.
void Mesh::NotifyBoundsChanged()
{
    SendToObjectUsers(kDidModifyBounds);
    WalkUsers<MeshIntermediateUserNode>(m_IntermediateUsers,
                                        [](MeshIntermediateUserNode& node) { node.owner->OnMeshBoundsChanged(); });
}

// The message goes out even when both arguments are false, which SetBoneWeights relies on to
// announce a change that needs no upload. It is sent after the flags are set, so a user that asks
// for the buffer while being told gets fresh data.
void Mesh::SetChannelsDirty(bool vertices, bool indices)
{
    if (vertices)
        m_VerticesDirty = true;
    if (indices)
    {
        m_IndicesDirty = true;
        // Kept apart from m_IndicesDirty because the two are settled at different times:
        // UploadToVBO may refresh the 16-bit copy while the mesh's own buffer still awaits its
        // indices.
        m_DeviceIndicesStale = true;
    }
    SendToObjectUsers(kDidModifyMesh);
}

// An empty cache is the sign for GetSkinInfluences to rebuild, so code that changes m_Skin has to
// call this or skinning goes on with the old weights.
void Mesh::ClearSkinCaches()
{
    m_SkinInfluences2.clear();
    m_SkinInfluences1.clear();
}

// Without a cached collision mesh there is nothing to go stale, so the flag stays as it is.
void Mesh::MarkCollisionMeshDirtyIfCached()
{
    if (HasCachedCollisionMesh())
        m_CollisionMeshDirty = true;
}

// Answers false and leaves largest unset when there are no indices; callers test the answer before
// they read the value.
bool Mesh::FindLargestIndex(uint32_t& largest) const
{
    const size_t width = size_t(GetIndexSize());
    const size_t count = m_IndexBuffer.size() / width;
    if (count == 0)
        return false;
    largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, LoadIndex(m_IndexBuffer.data(), i, width));
    return true;
}

// An equal count overwrites positions in place. Another count must pass the limit and still cover
// the largest index; then the other channels are resized to match. Both checks precede the first
// write, so a refusal changes nothing.
bool Mesh::SetVertices(const Vector3f* data, size_t count)
{
    if (data == nullptr)
        count = 0;
    // With the count unchanged, the indices stay in range and the other channels keep their
    // length, so neither needs a look. Bounds are not recomputed on this path; that is left to
    // RecalculateBounds or SetBounds.
    if (count == m_Vertices.size())
    {
        std::copy(data, data + count, m_Vertices.begin());
        SetChannelsDirty(true, false);
        MarkCollisionMeshDirtyIfCached();
        return true;
    }

    if (count > size_t(kMaxVertexCount))
    {
        ErrorString(kVerticesTooLarge);
        return false;
    }
    uint32_t largest;
    // A largest index of 5 needs at least 6 vertices: a count of 5 is refused and 6 passes. To
    // shrink a mesh further, its indices have to be replaced or cleared first.
    if (FindLargestIndex(largest) && largest >= count)
    {
        ErrorString(kVerticesTooSmall);
        return false;
    }

    const Vector2f zeroUV(0.0f, 0.0f);
    const ColorRGBA32 white(255, 255, 255, 255);
    // Keeps the per-vertex channels that are in use as long as the vertices. Growing from 4 to 6
    // vertices gives the two new ones a zero UV and white, and repeats the fourth vertex's skin,
    // tangent and normal.
    ResizeChannel(m_UV, count, &zeroUV);
    ResizeChannel(m_UV1, count, &zeroUV);
    ResizeChannel(m_Colors, count, &white);
    ResizeChannel<BoneInfluence>(m_Skin, count, nullptr);
    ResizeChannel<Vector4f>(m_Tangents, count, nullptr);
    ResizeChannel<Vector3f>(m_Normals, count, nullptr);
    // The caches follow the skin's length.
    ClearSkinCaches();

    // Read before the assignment below, which would hide it. Bounds are computed here for the
    // first vertices a mesh gets; later changes of count keep the bounds it has.
    const bool hadNoVertices = m_Vertices.empty();
    m_Vertices.assign(data, data + count);
    if (hadNoVertices)
        RecalculateBounds();
    SetChannelsDirty(true, true);
    MarkCollisionMeshDirtyIfCached();
    return true;
}

bool Mesh::SetNormals(const Vector3f* data, size_t count)
{
    bool copied;
    if (!AssignChannel(m_Normals, data, count, m_Vertices.size(), "Mesh.normals", copied))
        return false;
    if (copied)
        SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetTangents(const Vector4f* data, size_t count)
{
    bool copied;
    if (!AssignChannel(m_Tangents, data, count, m_Vertices.size(), "Mesh.tangents", copied))
        return false;
    if (copied)
        SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetUV(const Vector2f* data, size_t count)
{
    bool copied;
    if (!AssignChannel(m_UV, data, count, m_Vertices.size(), "Mesh.uv", copied))
        return false;
    if (copied)
        SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetUV1(const Vector2f* data, size_t count)
{
    bool copied;
    if (!AssignChannel(m_UV1, data, count, m_Vertices.size(), "Mesh.uv1", copied))
        return false;
    if (copied)
        SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetColors(const ColorRGBAf* data, size_t count)
{
    bool copied;
    if (!AssignChannel(m_Colors, data, count, m_Vertices.size(), "Mesh.colors", copied))
        return false;
    if (copied)
        SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetBoneWeights(const BoneInfluence* data, size_t count)
{
    bool copied;
    if (!AssignChannel(m_Skin, data, count, m_Vertices.size(), "Mesh.boneWeights", copied))
        return false;
    ClearSkinCaches();
    // The skin is no vertex-buffer data: only the message.
    if (copied)
        SetChannelsDirty(false, false);
    return true;
}

// The number of bind poses is independent of the vertex count, so there is no length to check;
// null empties the list.
void Mesh::SetBindPoses(const Matrix4x4f* data, size_t count)
{
    if (data == nullptr)
        count = 0;
    m_BindPose.assign(data, data + count);
}

// Replaces one sub-mesh's indices inside the shared byte buffer and moves the sub-meshes behind
// it. The arguments and the whole source are checked before the first write, so a false answer
// leaves the mesh as it was.
bool Mesh::SetIndicesWithFlags(const void* indices, size_t count, int subMesh, int flags)
{
    if (indices == nullptr && count > 0)
    {
        ErrorString("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorString("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    const bool strip = (flags & kIndicesTriangleStrip) != 0;
    // A list needs three indices per triangle; a strip may have any length.
    if (!strip && count % 3 != 0)
    {
        ErrorString("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool source16 = (flags & kIndicesSource16Bit) != 0;
    const size_t sourceWidth = source16 ? 2 : 4;
    const uint8_t* source = static_cast<const uint8_t*>(indices);
    const size_t vertexCount = m_Vertices.size();
    // A separate pass ahead of the copy, so that a bad index near the end cannot leave a
    // half-written sub-mesh.
    for (size_t i = 0; i < count; ++i)
    {
        if (LoadIndex(source, i, sourceWidth) >= vertexCount)
        {
            ErrorString("Failed setting triangles. Some indices are referencing out of bounds vertices.");
            return false;
        }
    }

    // Resize the sub-mesh's byte range: grow at its end, shrink at its start.
    const size_t width = size_t(GetIndexSize());
    SubMesh& target = m_SubMeshes[size_t(subMesh)];
    // Taken from the old indexCount, so it has to be read before the count is replaced below.
    const size_t oldBytes = size_t(target.indexCount) * width;
    const size_t newBytes = count * width;
    // Kept as an offset, since insert and erase may move the storage; the pointer for writing is
    // taken after the resize.
    const size_t start = target.firstByte;
    // Example with 16-bit indices: sub-mesh 0 has 6 indices (bytes 0 to 11) and sub-mesh 1 starts
    // at byte 12. Setting 9 indices on sub-mesh 0 inserts 18 - 12 = 6 bytes at byte 12, so
    // sub-mesh 1 now starts at 18. Setting 3 indices instead erases bytes 0 to 5, and sub-mesh 1
    // starts at 6. The target's own bytes are rewritten afterwards, so it does not matter which of
    // them go.
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + long(start + oldBytes), newBytes - oldBytes, uint8_t(0));
    else
        m_IndexBuffer.erase(m_IndexBuffer.begin() + long(start), m_IndexBuffer.begin() + long(start + oldBytes - newBytes));
    target.indexCount = uint32_t(count);
    target.isTriStrip = strip ? 2 : 0;
    // Restores the rule that sub-meshes lie end to end in order. Each start comes from the one
    // before it, so the loop must run upwards and after the new indexCount is set.
    for (size_t s = size_t(subMesh) + 1; s < m_SubMeshes.size(); ++s)
        m_SubMeshes[s].firstByte = m_SubMeshes[s - 1].firstByte + m_SubMeshes[s - 1].indexCount * uint32_t(width);

    // A 16-bit source is widened, a 32-bit one keeps its low 16 bits.
    uint8_t* destination = m_IndexBuffer.data() + start;
    uint32_t smallest = 0xFFFFFFFFu, largest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t index = LoadIndex(source, i, sourceWidth);
        StoreIndex(destination, i, width, index);
        // Read back from the buffer, so that the vertex range below describes what is stored
        // rather than what was passed in.
        const uint32_t stored = LoadIndex(destination, i, width);
        smallest = std::min(smallest, stored);
        largest = std::max(largest, stored);
    }

    if (!strip)
        target.triangleCount = uint32_t(count / 3);
    else if (width == 2)
        target.triangleCount = uint32_t(CountStripTriangles(reinterpret_cast<const uint16_t*>(destination), count));
    else
        target.triangleCount = uint32_t(CountStripTriangles(reinterpret_cast<const uint32_t*>(destination), count));

    // The range spans smallest to largest, used or not: indices 4, 5 and 9 give firstVertex 4 and
    // vertexCount 6. Without indices the starting values would be meaningless, so both become 0.
    target.firstVertex = count != 0 ? smallest : 0;
    target.vertexCount = count != 0 ? largest - smallest + 1 : 0;
    // Reads firstByte, indexCount and the index bytes, so it has to follow the writes above.
    RecalculateSubMeshBounds(target);
    NotifyBoundsChanged();

    if ((flags & kIndicesRebuildCollisionTriangles) != 0)
        RebuildCollisionTriangles();
    SetChannelsDirty(false, true);
    return true;
}

// Cuts or extends the list of sub-meshes at its end; the ones that remain keep their indices.
void Mesh::SetSubMeshCount(int count)
{
    if (count < 0)
    {
        ErrorString("Mesh.subMeshCount can't be set to a negative value.");
        return;
    }
    const size_t newCount = size_t(count);
    if (newCount == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (newCount < m_SubMeshes.size())
    {
        // Since sub-meshes lie in order, the start of the first dropped one is the total size of
        // those that stay. This must be read before the list itself is cut.
        m_IndexBuffer.resize(m_SubMeshes[newCount].firstByte);
        m_SubMeshes.resize(newCount);
    }
    else if (newCount > m_SubMeshes.size())
    {
        SubMesh empty;
        // New sub-meshes are empty and start at the buffer's end, so the first indices set on one
        // are inserted behind the existing data.
        empty.firstByte = uint32_t(m_IndexBuffer.size());
        m_SubMeshes.resize(newCount, empty);
    }
}

// Converts the stored indices to the other width and answers false, with the mesh unchanged, if
// one of them does not fit 16 bits. Widening cannot fail.
bool Mesh::SetUse16BitIndices(bool use16Bit)
{
    if (use16Bit == Uses16BitIndices())
        return true;
    const size_t oldWidth = size_t(GetIndexSize());
    const size_t newWidth = use16Bit ? 2 : 4;
    const size_t count = m_IndexBuffer.size() / oldWidth;
    uint32_t largest;
    if (use16Bit && FindLargestIndex(largest) && largest > 0xFFFFu)
    {
        ErrorString("Mesh indices do not fit 16 bits; the mesh keeps 32-bit indices.");
        return false;
    }
    // Built aside because old and new elements differ in size. The width flag changes after the
    // conversion, as the bytes have to be read at the old width until then.
    IndexBuffer converted(count * newWidth, uint8_t(0), m_IndexBuffer.get_allocator());
    for (size_t i = 0; i < count; ++i)
        StoreIndex(converted.data(), i, newWidth, LoadIndex(m_IndexBuffer.data(), i, oldWidth));
    m_IndexBuffer.swap(converted);
    m_Use16BitIndices = use16Bit ? 1 : 0;
    // Starts are in bytes and follow the width: if sub-mesh 0 has 3 indices, sub-mesh 1 moves from
    // byte 12 to byte 6 when the mesh goes from 32 to 16 bits.
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        m_SubMeshes[s].firstByte = s == 0 ? 0 : m_SubMeshes[s - 1].firstByte + m_SubMeshes[s - 1].indexCount * uint32_t(newWidth);
    SetChannelsDirty(false, true);
    return true;
}

// Returns to the constructor's state of one empty sub-mesh and 16-bit indices. Users are messaged
// after the arrays are emptied, so they do not see a mixture of old and new.
void Mesh::Clear()
{
    m_SubMeshes.assign(1, SubMesh());
    m_Use16BitIndices = 1;
    m_IndexBuffer.clear();
    m_Vertices.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_Tangents.clear();
    m_Normals.clear();
    m_Skin.clear();
    ClearSkinCaches();
    m_CollisionTriangles.clear();
    m_CollisionVertexCount = 0;
    SetChannelsDirty(true, true);
    MarkCollisionMeshDirtyIfCached();
}

void Mesh::RecalculateSubMeshBounds(SubMesh& subMesh) const
{
    if (subMesh.indexCount == 0)
    {
        subMesh.localAABB = AABB::zero;
        return;
    }
    const size_t width = size_t(GetIndexSize());
    const uint8_t* indices = m_IndexBuffer.data() + subMesh.firstByte;
    const size_t vertexCount = m_Vertices.size();
    // Starts inside out, with the minimum at plus infinity and the maximum at minus infinity, so
    // the first point sets both corners.
    MinMaxBox box(Vector3f::infinity, -Vector3f::infinity);
    for (size_t i = 0; i < subMesh.indexCount; ++i)
    {
        const uint32_t index = LoadIndex(indices, i, width);
        // Indices read from a file are not checked again; skip any past the vertices.
        if (index < vertexCount)
            box.ExtendByPoint(m_Vertices[index]);
    }
    subMesh.localAABB = MinMaxBoxToAABB(box);
}

// The mesh's box covers every vertex, referenced or not, while each sub-mesh's box covers the
// vertices its indices name. Users are told once, after both kinds are up to date.
void Mesh::RecalculateBounds()
{
    if (m_Vertices.empty())
    {
        m_LocalAABB = AABB::zero;
    }
    else
    {
        MinMaxBox box(Vector3f::infinity, -Vector3f::infinity);
        for (const Vector3f& vertex : m_Vertices)
            box.ExtendByPoint(vertex);
        m_LocalAABB = MinMaxBoxToAABB(box);
    }
    for (SubMesh& subMesh : m_SubMeshes)
        RecalculateSubMeshBounds(subMesh);
    NotifyBoundsChanged();
}

// Replaces the whole mesh's box and leaves those of the sub-meshes; the given box holds until the
// next RecalculateBounds.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

// Adds to the end of the list without clearing it, which lets GetTriangles gather several
// sub-meshes. Strips are expanded to separate triangles, and a sub-mesh out of range adds nothing
// and reports nothing.
void Mesh::AppendTriangles(TriangleList& list, int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
        return;
    const SubMesh& s = m_SubMeshes[size_t(subMesh)];
    const uint8_t* indices = m_IndexBuffer.data() + s.firstByte;
    const bool is16Bit = Uses16BitIndices();
    if (s.isTriStrip != 0)
    {
        if (is16Bit)
            StripToTriangleList(reinterpret_cast<const uint16_t*>(indices), s.indexCount, list);
        else
            StripToTriangleList(reinterpret_cast<const uint32_t*>(indices), s.indexCount, list);
        return;
    }
    const size_t width = size_t(GetIndexSize());
    list.reserve(list.size() + s.indexCount);
    for (size_t i = 0; i < s.indexCount; ++i)
        list.push_back(LoadIndex(indices, i, width));
}

void Mesh::GetTriangles(TriangleList& list) const
{
    list.clear();
    for (int s = 0; s < GetSubMeshCount(); ++s)
        AppendTriangles(list, s);
}

void Mesh::GetTriangles(TriangleList& list, int subMesh) const
{
    list.clear();
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorString(kSubMeshOutOfBoundsGetting);
        return;
    }
    AppendTriangles(list, subMesh);
}

// Hands out the raw strip indices, unexpanded. A sub-mesh stored as a list yields an empty result
// without an error.
void Mesh::GetTriangleStrip(TriangleList& list, int subMesh) const
{
    list.clear();
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorString(kSubMeshOutOfBoundsGetting);
        return;
    }
    const SubMesh& s = m_SubMeshes[size_t(subMesh)];
    if (s.isTriStrip == 0)
        return;
    const size_t width = size_t(GetIndexSize());
    const uint8_t* indices = m_IndexBuffer.data() + s.firstByte;
    list.reserve(s.indexCount);
    for (size_t i = 0; i < s.indexCount; ++i)
        list.push_back(LoadIndex(indices, i, width));
}

// Triangles are numbered through all sub-meshes in order, with strips expanded. The full list is
// built on each call, so a loop over many triangles is better served by one GetTriangles. On
// false, the output is not written.
bool Mesh::GetTriangle(int triangle, uint32_t* indices) const
{
    if (triangle < 0)
        return false;
    TriangleList list;
    GetTriangles(list);
    const size_t first = size_t(triangle) * 3;
    if (first + 3 > list.size())
        return false;
    indices[0] = list[first];
    indices[1] = list[first + 1];
    indices[2] = list[first + 2];
    return true;
}

// Four bones are the stored skin itself; two and one are reduced copies, built at the first
// request and kept until ClearSkinCaches. The returned pointer holds no longer than the skin or
// that cache. Null means there is no skin or the bone count is not 1, 2 or 4.
const void* Mesh::GetSkinInfluences(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4: return m_Skin.data();
    case 2:
        if (m_SkinInfluences2.empty())
        {
            // One element longer than the skin; the extra one is filled after the loop.
            m_SkinInfluences2.resize(m_Skin.size() + 1);
            for (size_t v = 0; v < m_Skin.size(); ++v)
            {
                const BoneInfluence& skin = m_Skin[v];
                BoneInfluence2& two = m_SkinInfluences2[v];
                // Keeps the first two bones as stored, without looking for the heaviest, and
                // rescales them to add up to 1: weights 0.5 and 0.3 sum to 0.8 and become 0.625
                // and 0.375.
                const float sum = skin.weight[0] + skin.weight[1];
                // Two zero weights would divide 0 by 0: the first bone takes it all.
                if (sum == 0.0f)
                {
                    two.weight[0] = 1.0f;
                    two.weight[1] = 0.0f;
                }
                else
                {
                    two.weight[0] = skin.weight[0] / sum;
                    two.weight[1] = skin.weight[1] / sum;
                }
                two.boneIndex[0] = skin.boneIndex[0];
                two.boneIndex[1] = skin.boneIndex[1];
            }
            BoneInfluence2& extra = m_SkinInfluences2.back();
            extra.weight[0] = 0.0f;
            extra.weight[1] = 0.0f;
            extra.boneIndex[0] = m_Skin[0].boneIndex[0];
            extra.boneIndex[1] = m_Skin[0].boneIndex[1];
        }
        return m_SkinInfluences2.data();
    case 1:
        if (m_SkinInfluences1.empty())
        {
            m_SkinInfluences1.resize(m_Skin.size() + 1);
            for (size_t v = 0; v < m_Skin.size(); ++v)
                m_SkinInfluences1[v] = m_Skin[v].boneIndex[0];
            m_SkinInfluences1.back() = m_Skin.back().boneIndex[0];
        }
        return m_SkinInfluences1.data();
    default: return nullptr;
    }
}

// Sums the face normals at each vertex and then normalises, so a vertex shared by several
// triangles, even across sub-meshes, gets a smoothed normal. Creates the channel if the mesh had
// none.
void Mesh::RecalculateNormals()
{
    const size_t vertexCount = m_Vertices.size();
    m_Normals.resize(vertexCount);
    if (vertexCount != 0)
    {
        // The faces are added on top of what is there, so old normals have to be zeroed first.
        std::fill(m_Normals.begin(), m_Normals.end(), Vector3f::zero);
        // List sub-meshes are read in place; strips are expanded first.
        TriangleList expanded;
        for (int s = 0; s < GetSubMeshCount(); ++s)
        {
            const SubMesh& subMesh = m_SubMeshes[size_t(s)];
            const uint8_t* indices = m_IndexBuffer.data() + subMesh.firstByte;
            if (subMesh.isTriStrip != 0)
            {
                expanded.clear();
                AppendTriangles(expanded, s);
                // The expanded list has 32-bit elements whatever the mesh's own width, hence the
                // fixed 4.
                AddFaceNormals(reinterpret_cast<const uint8_t*>(expanded.data()), expanded.size(), 4);
            }
            else
            {
                AddFaceNormals(indices, subMesh.indexCount, size_t(GetIndexSize()));
            }
        }
        for (Vector3f& normal : m_Normals)
            normal = NormalizeSafe(normal);
    }
    SetChannelsDirty(true, false);
}

// Picks the index type once per sub-mesh, so the inner loop does not test the width for each
// index.
void Mesh::AddFaceNormals(const uint8_t* indices, size_t count, size_t width)
{
    if (width == 2)
        AddFaceNormalsT<uint16_t>(indices, count);
    else
        AddFaceNormalsT<uint32_t>(indices, count);
}

template <class Index> void Mesh::AddFaceNormalsT(const uint8_t* indices, size_t count)
{
    const size_t vertexCount = m_Vertices.size();
    const Vector3f* vertices = m_Vertices.data();
    Vector3f* normals = m_Normals.data();
    for (size_t t = 0; t + 2 < count; t += 3)
    {
        const uint32_t ia = LoadIndex<Index>(indices, t);
        const uint32_t ib = LoadIndex<Index>(indices, t + 1);
        const uint32_t ic = LoadIndex<Index>(indices, t + 2);
        // Indices read from a file are not checked again.
        if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount)
            continue;
        // Worked: a = (0,0,0), b = (1,0,0), c = (0,1,0) gives (0,0,1). With both edges doubled it
        // gives (0,0,4), four times the weight for four times the area.
        const Vector3f& a = vertices[ia];
        const Vector3f& b = vertices[ib];
        const Vector3f& c = vertices[ic];
        // (b - a) x (c - a), not normalised: larger triangles weigh more.
        const Vector3f face((b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y),
                            (b.z - a.z) * (c.x - a.x) - (c.z - a.z) * (b.x - a.x),
                            (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x));
        normals[ia] += face;
        normals[ib] += face;
        normals[ic] += face;
    }
}

// Turns list sub-meshes into single strips. Those that are strips already or empty are skipped,
// and one for which no strip is built stays a list.
void Mesh::Optimize()
{
    RecalculateBounds();
    TriangleList triangles, strip;
    for (int s = 0; s < GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = m_SubMeshes[size_t(s)];
        if (subMesh.isTriStrip != 0 || subMesh.indexCount == 0)
            continue;
        GetTriangles(triangles, s);
        if (BuildSingleStrip(triangles.data(), triangles.size(), strip))
            SetIndicesWithFlags(strip.data(), strip.size(), s, kIndicesTriangleStrip | kIndicesRebuildCollisionTriangles);
    }
    SetChannelsDirty(false, true);
}

// Positions go through the full matrix and normals through the normal matrix derived from it, then
// back to unit length. Everything else is copied as it is, and just when the source is another
// mesh.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    Matrix3x3f normalMatrix = Matrix3x3f::FromMatrix4x4f(matrix);
    normalMatrix.MakeNormalMatrix();

    // Built aside first: source may be this mesh.
    ObjectVector<Vector3f> vertices(source.m_Vertices.size(), Vector3f::zero, m_Vertices.get_allocator());
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = matrix.MultiplyPoint3(source.m_Vertices[i]);
    ObjectVector<Vector3f> normals(source.m_Normals.size(), Vector3f::zero, m_Normals.get_allocator());
    for (size_t i = 0; i < normals.size(); ++i)
        normals[i] = Vector3f::NormalizeOrZero(normalMatrix.MultiplyVector3(source.m_Normals[i]));
    ObjectVector<Vector4f> tangents(source.m_Tangents.size(), Vector4f(), m_Tangents.get_allocator());
    for (size_t i = 0; i < tangents.size(); ++i)
    {
        const Vector4f& t = source.m_Tangents[i];
        const Vector3f direction = Vector3f::NormalizeOrZero(normalMatrix.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
        // The w component is not part of the direction, so it is carried over untouched.
        tangents[i] = Vector4f(direction.x, direction.y, direction.z, t.w);
    }
    m_Vertices.swap(vertices);
    m_Normals.swap(normals);
    m_Tangents.swap(tangents);

    if (&source != this)
    {
        m_Use16BitIndices = source.m_Use16BitIndices;
        m_IndexBuffer.assign(source.m_IndexBuffer.begin(), source.m_IndexBuffer.end());
        m_SubMeshes.assign(source.m_SubMeshes.begin(), source.m_SubMeshes.end());
        m_Skin.assign(source.m_Skin.begin(), source.m_Skin.end());
        m_UV.assign(source.m_UV.begin(), source.m_UV.end());
        m_UV1.assign(source.m_UV1.begin(), source.m_UV1.end());
        m_Colors.assign(source.m_Colors.begin(), source.m_Colors.end());
        m_LocalAABB = source.m_LocalAABB;
        m_CollisionVertexCount = source.m_CollisionVertexCount;
        m_CollisionTriangles.assign(source.m_CollisionTriangles.begin(), source.m_CollisionTriangles.end());
        ClearSkinCaches();
    }
    SetChannelsDirty(true, true);
    MarkCollisionMeshDirtyIfCached();
}

// Flattens the sub-meshes into one triangle list for collision. The vertex count is the largest
// index plus one, so indices 0, 1 and 7 give 8, and a mesh without triangles gives 0.
void Mesh::RebuildCollisionTriangles()
{
    TriangleList triangles;
    GetTriangles(triangles);
    m_CollisionTriangles.assign(triangles.begin(), triangles.end());
    uint32_t vertexCount = 0;
    for (uint32_t index : triangles)
        vertexCount = std::max(vertexCount, index + 1);
    m_CollisionVertexCount = int(vertexCount);
    MarkCollisionMeshDirtyIfCached();
}

// Positions are reported without a check. Tangents are left out, so the upload in Awake does not
// include them; they join the buffer once a draw asks for them.
uint32_t Mesh::GetAvailableChannels() const
{
    uint32_t channels = 1u << kShaderChannelVertex;
    if (!m_Normals.empty())
        channels |= 1u << kShaderChannelNormal;
    if (!m_UV.empty())
        channels |= 1u << kShaderChannelTexCoord0;
    if (!m_UV1.empty())
        channels |= 1u << kShaderChannelTexCoord1;
    if (!m_Colors.empty())
        channels |= 1u << kShaderChannelColor;
    return channels;
}

// A 16-bit mesh hands out its own buffer; a 32-bit one hands out a narrowed copy, remade after the
// indices change. Null means an index exceeds 65535, and callers then draw nothing.
const uint16_t* Mesh::GetDeviceIndices()
{
    if (Uses16BitIndices())
        return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
    if (m_DeviceIndicesStale)
    {
        const size_t count = m_IndexBuffer.size() / 4;
        m_DeviceIndices.resize(count);
        m_DeviceIndicesFit = true;
        // Stops at the first index that does not fit. The partial copy is then dropped, and the
        // verdict is remembered until the indices change, so a mesh that cannot be drawn is not
        // scanned at every draw.
        for (size_t i = 0; i < count && m_DeviceIndicesFit; ++i)
        {
            const uint32_t index = LoadIndex<uint32_t>(m_IndexBuffer.data(), i);
            m_DeviceIndicesFit = index <= 0xFFFFu;
            m_DeviceIndices[i] = uint16_t(index);
        }
        if (!m_DeviceIndicesFit)
            m_DeviceIndices.clear();
        m_DeviceIndicesStale = false;
    }
    if (m_DeviceIndicesFit)
        return m_DeviceIndices.data();
    // Drawing may ask many times, so the error is given once per mesh.
    if (!m_ReportedUndrawableIndices)
    {
        m_ReportedUndrawableIndices = true;
        ErrorStringObject(StringPrintf("Mesh '%s' is not drawn: it has indices above 65535 and the graphics device "
                                       "draws 16-bit indices.",
                                       GetName()),
                          GetInstanceID());
    }
    return nullptr;
}

// Describes the wanted channels by pointers into the mesh's own arrays, without copying vertices.
// The layout must therefore be used up before those arrays change. A wanted channel with neither
// data nor a substitute is set in missing.
void Mesh::FillVertexBufferData(VertexStreamLayout& data, uint32_t channels, uint32_t& missing)
{
    data = VertexStreamLayout();
    missing = 0;
    // The device draws 16-bit indices: a 32-bit mesh hands over its copy.
    data.indices = m_IndexBuffer.empty() ? nullptr : GetDeviceIndices();
    data.indexWord0 = 2;
    data.indexWord1 = GetIndexCount();

    auto hand = [&](int channel, const void* pointer, int stride) {
        data.channels[channel] = const_cast<void*>(pointer);
        data.strides[channel] = int16_t(stride);
    };
    if (channels & (1u << kShaderChannelVertex))
        hand(kShaderChannelVertex, m_Vertices.data(), 0);
    if (channels & (1u << kShaderChannelTangent))
    {
        if (!m_Tangents.empty())
            hand(kShaderChannelTangent, m_Tangents.data(), 16);
        else
            missing |= 1u << kShaderChannelTangent;
    }
    if (channels & (1u << kShaderChannelNormal))
    {
        if (!m_Normals.empty())
            hand(kShaderChannelNormal, m_Normals.data(), 12);
        else
            missing |= 1u << kShaderChannelNormal;
    }
    if (channels & (1u << kShaderChannelTexCoord0))
    {
        if (!m_UV.empty())
            hand(kShaderChannelTexCoord0, m_UV.data(), 8);
        else
            missing |= 1u << kShaderChannelTexCoord0;
    }
    if (channels & (1u << kShaderChannelTexCoord1))
    {
        // A mesh without a second UV set lends its first, so this channel counts as missing just
        // when both are empty.
        if (!m_UV1.empty())
            hand(kShaderChannelTexCoord1, m_UV1.data(), 8);
        else if (!m_UV.empty())
            hand(kShaderChannelTexCoord1, m_UV.data(), 8);
        else
            missing |= 1u << kShaderChannelTexCoord1;
    }
    if (channels & (1u << kShaderChannelColor))
    {
        // A lasting change, made without a message or dirty flag.
        if (m_Colors.empty())
            m_Colors.assign(m_Vertices.size(), ColorRGBA32(255, 255, 255, 255));
        // Still empty after the fill above just when the mesh has no vertices.
        if (m_Colors.empty())
            missing |= 1u << kShaderChannelColor;
        else
            hand(kShaderChannelColor, m_Colors.data(), 4);
    }
    data.vertexCount = int(m_Vertices.size());
}

// Brings the mesh's buffer up to date and returns it, or null when there are no drawable indices
// or no device. On null, missing is not written and the dirty flags stay, so a later call makes up
// for it.
VBO* Mesh::GetUpdatedVBO(uint32_t wanted, uint32_t& missing)
{
    if (m_IndexBuffer.empty() || GetDeviceIndices() == nullptr)
        return nullptr;
    if (m_VBO == nullptr)
    {
        GfxDevice* device = GetGfxDeviceIfExists();
        if (device == nullptr)
            return nullptr;
        m_VBO = device->CreateVBO();
    }

    // Channels accumulate: if the buffer holds positions and normals and a draw wants positions
    // and UVs, it is refilled with the three. Draws that alternate between the two sets then find
    // what they need without another upload.
    const uint32_t combined = wanted | m_ChannelsInVBO;
    // A lost buffer is refilled even when nothing changed.
    const bool lost = m_VBO->IsVertexBufferLost();
    if (!m_VerticesDirty && !m_IndicesDirty && combined == m_ChannelsInVBO && !lost)
    {
        // The remembered mask covers the whole buffer; this caller hears just about the channels
        // it asked for.
        missing = m_MissingChannels & wanted;
        return m_VBO;
    }

    VertexStreamLayout data;
    uint32_t absent;
    FillVertexBufferData(data, combined, absent);
    if (m_VerticesDirty || combined != m_ChannelsInVBO || lost)
        m_VBO->UpdateVertexData(data);
    // A wider set of channels alone does not touch the indices, so they are sent again just when
    // changed or lost.
    if (m_IndicesDirty || lost)
        m_VBO->UpdateIndexData(data);
    // Cleared after the uploads, along with a record of what the buffer now holds, for the early
    // return of the next call to compare against.
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_ChannelsInVBO = combined;
    m_MissingChannels = absent;
    missing = absent & wanted;
    return m_VBO;
}

// Fills a buffer the caller owns. The mesh's dirty flags and channel record describe its own
// buffer, so they are left alone. On false, missing is not written.
bool Mesh::UploadToVBO(uint32_t wanted, uint32_t& missing, VBO& vbo)
{
    if (m_IndexBuffer.empty() || GetDeviceIndices() == nullptr)
        return false;
    VertexStreamLayout data;
    FillVertexBufferData(data, wanted, missing);
    vbo.UpdateVertexData(data);
    vbo.UpdateIndexData(data);
    return true;
}

bool Mesh::DrawSubMesh(const ChannelAssigns& channels, uint32_t wantedChannels, int subMesh)
{
    // Set here because GetUpdatedVBO writes it just when it returns a buffer.
    uint32_t missing = 0;
    VBO* vbo = GetUpdatedVBO(wantedChannels, missing);
    // SetSubMeshCount(0) can leave a mesh without sub-meshes, in which case there is nothing to
    // draw.
    if (vbo == nullptr || m_SubMeshes.empty())
        return false;
    DrawVBOSubMesh(*vbo, *this, channels, subMesh, missing);
    return true;
}
