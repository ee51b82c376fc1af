// The stored form of a mesh and the check a stored mesh passes when it wakes.

#include <string>

#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kMeshField = kRecordedFieldFlag0x1;

// The per-vertex arrays of one variant: the mesh's own for raw storage, empty
// stand-ins (written empty, read and dropped) for compressed storage.
template <class T>
ObjectVector<T>& ChannelFor(bool raw, ObjectVector<T>& own, ObjectVector<T>& standIn)
{
    return raw ? own : standIn;
}
} // namespace

// One body serves reading, writing and building the type tree, so the order of the calls is the
// stored layout. Both variants go through the same sequence of fields: the one not in use is
// empty, not left out.
template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_Use16BitIndices, "m_Use16BitIndices", kMeshField);
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kMeshField);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Align();

    // The type tree is that of the raw variant whatever the level.
    const bool raw = m_MeshCompression == 0 || TransferFunction::IsBuildingTypeTree();
    BaseAllocator* allocator = m_IndexBuffer.get_allocator().GetAllocator();
    IndexBuffer indexStandIn{StlBaseAllocator<uint8_t>(allocator)};
    ObjectVector<Vector3f> verticesStandIn{StlBaseAllocator<Vector3f>(allocator)};
    ObjectVector<BoneInfluence> skinStandIn{StlBaseAllocator<BoneInfluence>(allocator)};
    ObjectVector<Vector2f> uvStandIn{StlBaseAllocator<Vector2f>(allocator)};
    ObjectVector<Vector2f> uv1StandIn{StlBaseAllocator<Vector2f>(allocator)};
    ObjectVector<Vector4f> tangentsStandIn{StlBaseAllocator<Vector4f>(allocator)};
    ObjectVector<Vector3f> normalsStandIn{StlBaseAllocator<Vector3f>(allocator)};

    transfer.Transfer(raw ? m_IndexBuffer : indexStandIn, "m_IndexBuffer", kMeshField);
    transfer.Transfer(ChannelFor(raw, m_Vertices, verticesStandIn), "m_Vertices", kMeshField);
    transfer.Transfer(ChannelFor(raw, m_Skin, skinStandIn), "m_Skin", kMeshField);
    // Bind poses, like the colors and collision data further down, use the mesh's own array at any
    // compression level. That is why they are not among the arrays cleared before decompression.
    transfer.Transfer(m_BindPose, "m_BindPose", kMeshField);
    transfer.Transfer(ChannelFor(raw, m_UV, uvStandIn), "m_UV", kMeshField);
    transfer.Transfer(ChannelFor(raw, m_UV1, uv1StandIn), "m_UV1", kMeshField);
    transfer.Transfer(ChannelFor(raw, m_Tangents, tangentsStandIn), "m_Tangents", kMeshField);
    transfer.Transfer(ChannelFor(raw, m_Normals, normalsStandIn), "m_Normals", kMeshField);

    CompressedMesh compressed;
    transfer.Align();
    // Filled only when writing a compressed mesh; at level 0 the record goes out as constructed.
    if (TransferFunction::IsWriting() && m_MeshCompression != 0)
        compressed.Compress(*this, m_MeshCompression);
    transfer.Transfer(compressed, "m_CompressedMesh", kMeshField);
    if (TransferFunction::IsReading() && m_MeshCompression != 0)
    {
        // The record replaces every channel it stores; what it leaves out is empty.
        m_IndexBuffer.clear();
        m_Vertices.clear();
        m_Skin.clear();
        m_UV.clear();
        m_UV1.clear();
        m_Tangents.clear();
        m_Normals.clear();
        compressed.Decompress(*this);
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMeshField);
    transfer.Transfer(m_Colors, "m_Colors", kMeshField);
    transfer.Transfer(m_CollisionTriangles, "m_CollisionTriangles", kMeshField);
    transfer.Transfer(m_CollisionVertexCount, "m_CollisionVertexCount", kMeshField);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMeshField);
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)

Mesh* Mesh::GetInstantiatedMesh(Mesh* shared, Object* owner)
{
    // An ID of 0 stands for no owner, so a mesh whose m_Owner is 0 is handed back as it is when
    // owner is null.
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (shared == nullptr)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        // The name and owner are set after the reset, and the mesh wakes only once both are in
        // place.
        mesh->Reset();
        mesh->SetName(owner != nullptr ? owner->GetName() : "");
        mesh->m_Owner = ownerID;
        mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return mesh;
    }
    // A mesh that already belongs to this owner is not copied again. For owner 12, a shared mesh
    // "Cube" with owner 0 yields a copy "Cube Instance" with owner 12; passing that copy in next
    // time returns the copy itself.
    if (shared->m_Owner == ownerID)
        return shared;
    Mesh* copy = Object::Produce<Mesh>();
    // The name and owner follow the copy so that copied data cannot replace them. Transfer has no
    // field for m_Owner, so it must be set by hand.
    CopySerializedObject(*shared, *copy);
    copy->SetName((std::string(shared->GetName()) + " Instance").c_str());
    copy->m_Owner = ownerID;
    return copy;
}

// Returns the first violation found, worded as a clause that can go into a longer message, or an
// empty string when the checks pass. Later checks build on earlier ones, so their order matters.
std::string Mesh::FindInvariantViolation() const
{
    const uint64_t indexSize = uint64_t(GetIndexSize());
    if (m_IndexBuffer.size() % indexSize != 0)
        return "its index buffer ends inside an index";
    // Sub-meshes must lie back to back from byte 0, without gaps or overlaps: with 16-bit indices,
    // one of 6 indices puts the next at byte 12. Bytes left over after the last sub-mesh are
    // accepted.
    uint64_t offset = 0;
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
    {
        const SubMesh& subMesh = m_SubMeshes[s];
        if (subMesh.firstByte != offset)
            return StringPrintf("sub-mesh %d does not follow the one before it", int(s));
        // The 64-bit product cannot wrap: 0x40000000 indices of 4 bytes make 2^32, which 32 bits
        // would turn into 0 and let past the size test.
        offset += uint64_t(subMesh.indexCount) * indexSize;
        if (offset > m_IndexBuffer.size())
            return StringPrintf("sub-mesh %d reaches past the index buffer", int(s));
    }

    const size_t vertexCount = m_Vertices.size();
    // Exact, because the first check ruled out a partial index at the end.
    const size_t indexCount = m_IndexBuffer.size() / size_t(indexSize);
    // Walks the whole buffer rather than the sub-mesh ranges, so indices outside any sub-mesh are
    // checked too. A mesh without vertices passes only if it has no indices.
    for (size_t i = 0; i < indexCount; ++i)
    {
        uint32_t index = indexSize == 2 ? uint32_t(reinterpret_cast<const uint16_t*>(m_IndexBuffer.data())[i])
                                        : reinterpret_cast<const uint32_t*>(m_IndexBuffer.data())[i];
        if (index >= vertexCount)
            return StringPrintf("index %u is not below the vertex count %d", index, int(vertexCount));
    }

    struct Channel
    {
        const char* name;
        size_t size;
    };
    const Channel channels[] = {{"normals", m_Normals.size()}, {"tangents", m_Tangents.size()},
                                {"UVs", m_UV.size()},         {"second UVs", m_UV1.size()},
                                {"colors", m_Colors.size()},  {"bone weights", m_Skin.size()}};
    // A channel is either absent or has one item per vertex; code that indexes channels by vertex,
    // such as CombineMeshes, relies on this.
    for (const Channel& channel : channels)
        if (channel.size != 0 && channel.size != vertexCount)
            return StringPrintf("it has %d %s for %d vertices", int(channel.size), channel.name, int(vertexCount));

    // The sign is tested first because a negative count cast to an unsigned type would become a
    // huge one. The loop below makes such a cast and depends on this check.
    if (m_CollisionVertexCount < 0 || size_t(m_CollisionVertexCount) > vertexCount)
        return StringPrintf("its collision vertex count %d is not within its %d vertices", m_CollisionVertexCount,
                            int(vertexCount));
    // Together with the check above, this keeps collision indices below the vertex count as well.
    for (uint32_t index : m_CollisionTriangles)
        if (index >= uint32_t(m_CollisionVertexCount))
            return StringPrintf("collision index %u is not below the collision vertex count %d", index,
                                m_CollisionVertexCount);
    return std::string();
}
