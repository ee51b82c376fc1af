#pragma once
// Mesh: the geometry asset. Vertex channels kept as separate arrays, one
// index buffer shared by the sub-meshes back to back, a skin of bone weights
// with bind poses, bounds, the triangle list that colliders use, and the
// vertex buffer the device draws from.
//
// Invariants every editing operation keeps (all checks run before the first
// change, so a refused call leaves the mesh as it was):
// - sub-meshes are contiguous and in order from byte 0 of the index buffer,
//   which holds exactly their indices, 2 bytes each when m_Use16BitIndices
//   is set, else 4;
// - every per-vertex channel is empty or as long as m_Vertices;
// - every index is below the vertex count;
// - the skin caches are empty or built from the current skin.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/IntrusiveList.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/StlBaseAllocator.h"

class MessageIdentifier;

struct SubMesh
{
    // Byte offset of the first index in the index buffer.
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    // 0: triangle list; non-zero: one triangle strip (the index setter stores 2).
    uint32_t isTriStrip = 0;
    // indexCount / 3 for a list; the strip's non-degenerate triangles for a strip.
    uint32_t triangleCount = 0;
    // Smallest index used, and largest - smallest + 1 (both 0 without indices).
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    // Bounds of the vertices its indices name; zero without indices.
    AABB localAABB = AABB::zero;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(triangleCount, "triangleCount");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

// Four bones per vertex, as the skin stores them.
struct BoneInfluence
{
    float weight[4];
    int boneIndex[4];

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }
};

// The two-bone cache: the first two weights scaled to sum to 1.
struct BoneInfluence2
{
    float weight[2];
    int boneIndex[2];
};

// An object user's place in a mesh's user list (mesh renderers, mesh
// colliders): the user links and unlinks it; the mesh messages its owner.
struct MeshUserNode : public IntrusiveListNode
{
    explicit MeshUserNode(Object* owner_) : owner(owner_) {}
    Object* owner;
};

// A transient renderer of immediate mesh drawing that references a mesh.
class MeshIntermediateUser
{
public:
    virtual void OnMeshBoundsChanged() = 0;
    // The mesh is going away: drop the reference (and leave the list).
    virtual void OnMeshDestroyed() = 0;

protected:
    ~MeshIntermediateUser() {}
};

struct MeshIntermediateUserNode : public IntrusiveListNode
{
    explicit MeshIntermediateUserNode(MeshIntermediateUser* owner_) : owner(owner_) {}
    MeshIntermediateUser* owner;
};

class ChannelAssigns;
class MemoryStream;
struct PhysicsKitMesh;
class VBO;
struct VertexStreamLayout;

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43)
    DECLARE_OBJECT_SERIALIZE()
    friend struct CompressedMesh;
    friend void CombineMeshes(const std::vector<struct CombineInstance>&, Mesh&, bool, bool);
public:
    enum
    {
        // Every index of a mesh built at run time fits 16 bits.
        kMaxVertexCount = 65535,
    };

    // Flags of SetIndicesWithFlags.
    enum
    {
        kIndicesSource16Bit = 1,
        kIndicesTriangleStrip = 2,
        kIndicesRebuildCollisionTriangles = 4,
    };

    typedef ObjectVector<uint8_t> IndexBuffer;
    typedef ObjectVector<SubMesh> SubMeshes;
    typedef std::vector<uint32_t> TriangleList;

    Mesh(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Mesh() override;

    // Checks the invariants first: a mesh whose data breaks them (a read
    // file, a copy) is reported and cleared. Then empties the skin caches and
    // fills the vertex buffer with every channel the mesh has.
    void Awake(AwakeFromLoadMode mode) override;
    // Why the data breaks the invariants (sub-mesh ranges, indices, channel
    // lengths, collision data), or an empty string when it keeps them.
    std::string FindInvariantViolation() const;
    // The collector of unreferenced assets does not follow a mesh's references.
    bool IgnoreInUnusedAssetWalk() const override { return true; }
    int InstanceByteSize() const override { return 0; }

    // Counts and in-place data. Builders that fill the arrays and the sub-mesh
    // list directly keep the invariants themselves and then call
    // SetChannelsDirty.
    int GetVertexCount() const { return int(m_Vertices.size()); }
    int GetSubMeshCount() const { return int(m_SubMeshes.size()); }
    int GetIndexCount() const { return int(m_IndexBuffer.size() / GetIndexSize()); }
    // 2 or 4.
    int GetIndexSize() const { return m_Use16BitIndices != 0 ? 2 : 4; }
    bool Uses16BitIndices() const { return m_Use16BitIndices != 0; }
    // Address of a sub-mesh's first index, read at the index size.
    const void* GetSubMeshIndices(int subMesh) const { return m_IndexBuffer.data() + m_SubMeshes[size_t(subMesh)].firstByte; }

    const SubMesh& GetSubMesh(int subMesh) const { return m_SubMeshes[size_t(subMesh)]; }
    SubMeshes& GetSubMeshes() { return m_SubMeshes; }
    const SubMeshes& GetSubMeshes() const { return m_SubMeshes; }
    IndexBuffer& GetIndexBuffer() { return m_IndexBuffer; }
    const IndexBuffer& GetIndexBuffer() const { return m_IndexBuffer; }
    ObjectVector<Vector3f>& GetVertices() { return m_Vertices; }
    const ObjectVector<Vector3f>& GetVertices() const { return m_Vertices; }
    ObjectVector<Vector3f>& GetNormals() { return m_Normals; }
    const ObjectVector<Vector3f>& GetNormals() const { return m_Normals; }
    ObjectVector<Vector4f>& GetTangents() { return m_Tangents; }
    const ObjectVector<Vector4f>& GetTangents() const { return m_Tangents; }
    ObjectVector<Vector2f>& GetUV() { return m_UV; }
    const ObjectVector<Vector2f>& GetUV() const { return m_UV; }
    ObjectVector<Vector2f>& GetUV1() { return m_UV1; }
    const ObjectVector<Vector2f>& GetUV1() const { return m_UV1; }
    ObjectVector<ColorRGBA32>& GetColors() { return m_Colors; }
    const ObjectVector<ColorRGBA32>& GetColors() const { return m_Colors; }
    const ObjectVector<BoneInfluence>& GetSkin() const { return m_Skin; }
    const ObjectVector<Matrix4x4f>& GetBindPoses() const { return m_BindPose; }
    const AABB& GetBounds() const { return m_LocalAABB; }

    // Editing. The Set operations answer true on success; on failure they
    // report why and answer false, the mesh unchanged. A null source counts
    // as an empty array.
    bool SetVertices(const Vector3f* data, size_t count);
    // Per-vertex channels: an empty array empties the channel without telling
    // anyone; otherwise the count must equal the vertex count.
    bool SetNormals(const Vector3f* data, size_t count);
    bool SetTangents(const Vector4f* data, size_t count);
    bool SetUV(const Vector2f* data, size_t count);
    bool SetUV1(const Vector2f* data, size_t count);
    // Packed to bytes (each channel clamped to 0..1).
    bool SetColors(const ColorRGBAf* data, size_t count);
    // Empties the skin caches; the skin is no vertex-buffer data, so users only
    // hear of the change.
    bool SetBoneWeights(const BoneInfluence* data, size_t count);
    // Copied as they are.
    void SetBindPoses(const Matrix4x4f* data, size_t count);

    // Replaces one sub-mesh's indices; flags are kIndicesSource16Bit (the
    // source holds 16-bit indices, else 32-bit), kIndicesTriangleStrip and
    // kIndicesRebuildCollisionTriangles. Later sub-meshes move with the
    // growth or shrinkage of its byte range.
    bool SetIndicesWithFlags(const void* indices, size_t count, int subMesh, int flags);
    bool SetTriangles(const int* indices, size_t count, int subMesh, bool strip)
    {
        return SetIndicesWithFlags(indices, count, subMesh, strip ? 6 : 4);
    }
    bool SetTriangles16(const uint16_t* indices, size_t count, int subMesh, bool strip)
    {
        return SetIndicesWithFlags(indices, count, subMesh, strip ? 7 : 5);
    }

    // 0 leaves no sub-mesh at all; fewer drops the last sub-meshes with their
    // indices; more appends empty ones. Nobody is told. Refuses a negative count.
    void SetSubMeshCount(int count);
    // Rewrites the index buffer at the other index size. Refuses (false, with a
    // message) to narrow when an index does not fit 16 bits.
    bool SetUse16BitIndices(bool use16Bit);
    // Empties the geometry down to one empty sub-mesh with 16-bit indices; the
    // bind poses, bounds and name stay.
    void Clear();

    // Stores the bounds as given (sub-mesh bounds untouched) and tells the users.
    void SetBounds(const AABB& bounds);
    // The bounds of all vertices, then of every sub-mesh; tells the users.
    void RecalculateBounds();

    // Marks vertex or index data changed for the next upload and sends
    // "OnDidModifyMesh" to every object user.
    void SetChannelsDirty(bool vertices, bool indices);

    // Triangle lists: three indices per triangle, strips converted (their
    // degenerate triangles dropped, odd triangles rewound).
    void GetTriangles(TriangleList& list) const;
    // One sub-mesh; an index out of range is reported and leaves list empty.
    void GetTriangles(TriangleList& list, int subMesh) const;
    void AppendTriangles(TriangleList& list, int subMesh) const;
    // A strip sub-mesh's indices as stored; a list sub-mesh gives nothing.
    void GetTriangleStrip(TriangleList& list, int subMesh) const;
    // Triangle t of GetTriangles; false past the end.
    bool GetTriangle(int triangle, uint32_t* indices) const;

    // Skin for 4 (the skin itself, BoneInfluence), 2 (BoneInfluence2) or 1
    // (int) bones per vertex; the caches hold one extra entry past the last
    // vertex. Null without a skin.
    const void* GetSkinInfluences(int bonesPerVertex);

    // Area-weighted vertex normals of the triangles; a vertex on no real
    // triangle gets the zero normal.
    void RecalculateNormals();
    // Recalculates the bounds and turns every list sub-mesh into one strip
    // where that is possible.
    void Optimize();
    // Makes this mesh source's geometry under matrix: positions as points,
    // normals and tangents through the normal matrix; bounds stay the source's.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // The colliders' triangle list and the number of leading vertices it uses.
    void RebuildCollisionTriangles();
    const ObjectVector<uint32_t>& GetCollisionTriangles() const { return m_CollisionTriangles; }
    int GetCollisionVertexCount() const { return m_CollisionVertexCount; }
    bool IsCollisionMeshDirty() const { return m_CollisionMeshDirty; }

    // Collision cooking. scaleKind: 1 unit scale, 2 uniform, 4 non-uniform,
    // plus 8 when a scale component is zero or negative (normals flipped).
    // Kinds with 2 or 4 cook the collision points through the upper 3x3 of
    // scaleMatrix. False, the stream untouched, with fewer than 3 collision
    // indices, no collision vertices or no physics kit.
    bool CookCollisionMesh(bool convex, const Matrix4x4f& scaleMatrix, int scaleKind, MemoryStream& stream) const;
    // A kit mesh of its own for a collider (null when cooking or creation fails).
    PhysicsKitMesh* CreatePhysicsMesh(bool convex, const Matrix4x4f& scaleMatrix, int scaleKind) const;
    // The cached kit mesh at unit scale, made on first request; a failure
    // leaves the slot empty so the next request tries again.
    PhysicsKitMesh* GetSharedConvexMesh();
    PhysicsKitMesh* GetSharedTriangleMesh();
    // The physics kit is shutting down and frees every kit mesh itself.
    void ForgetKitMeshes();
    // Loading thread: cooks the collision data m_MeshUsageFlags asks for
    // (4 triangles, 2 convex) into streams that awakening turns into kit meshes.
    void ThreadAwake() override;

    // Vertex buffers. Channel masks have bit 1 << ShaderChannel per channel.
    // Position always, and normal, colour and the two UV sets when present
    // (never tangents).
    uint32_t GetAvailableChannels() const;
    // The channel pointers and strides for the mask, the index data in the
    // form the device draws (16-bit) and the counts; missing receives the
    // asked channels the mesh cannot supply. Asking for colour on a mesh
    // without colours gives it white ones for good; the second UV set falls
    // back to the first.
    void FillVertexBufferData(VertexStreamLayout& data, uint32_t channels, uint32_t& missing);
    // The mesh's own buffer brought up to date for the wanted channels (the
    // buffer keeps the union of every set asked for); missing receives the
    // wanted channels that are absent. Null without index data, without a
    // graphics device, or for indices the device cannot draw.
    VBO* GetUpdatedVBO(uint32_t wanted, uint32_t& missing);
    // Uploads vertex and index data into a buffer the caller owns, whatever
    // the dirty flags, touching none of the mesh's upload state; false
    // without index data.
    bool UploadToVBO(uint32_t wanted, uint32_t& missing, VBO& vbo);
    // Draws one sub-mesh the way every renderer does: the buffer for the
    // wanted channels, then the sub-mesh's index range (an index past the
    // last sub-mesh draws the last). False when there is nothing to draw.
    bool DrawSubMesh(const ChannelAssigns& channels, uint32_t wantedChannels, int subMesh);
    uint32_t GetChannelsInVBO() const { return m_ChannelsInVBO; }

    // Users link their nodes here themselves and unlink them when done.
    IntrusiveList& GetObjectUsers() { return m_ObjectUsers; }
    IntrusiveList& GetIntermediateUsers() { return m_IntermediateUsers; }

    // The owner's own copy of shared: shared itself when it already is that
    // copy; a new empty mesh named after the owner when shared is null;
    // otherwise a serialized copy named shared's name + " Instance".
    static Mesh* GetInstantiatedMesh(Mesh* shared, Object* owner);

    // The mesh filter a mesh filter's own copy was made for (0 for none).
    int GetOwner() const { return m_Owner; }
    void SetOwner(int instanceID) { m_Owner = instanceID; }

    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    // 0 stores the channels raw; 1 to 3 store them compressed.
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }

    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }

private:
    void SendToObjectUsers(const MessageIdentifier& message);
    // "OnDidModifyMeshBounds", then the intermediate users' bounds hook.
    void NotifyBoundsChanged();
    // The largest stored index of every sub-mesh; false when there is none.
    bool FindLargestIndex(uint32_t& largest) const;
    void RecalculateSubMeshBounds(SubMesh& subMesh) const;
    // Adds the face vector of each triangle of a list of count indices of
    // width bytes to the normals of its three vertices.
    void AddFaceNormals(const uint8_t* indices, size_t count, size_t width);
    template <class Index> void AddFaceNormalsT(const uint8_t* indices, size_t count);
    void ClearSkinCaches();
    bool HasCachedCollisionMesh() const
    {
        return m_SharedConvexMesh != nullptr || m_SharedTriangleMesh != nullptr || m_CookedConvexStream != nullptr ||
               m_CookedTriangleStream != nullptr;
    }
    // Awakening's collision part: the dirty flag, then the loaded streams
    // turned into kit meshes.
    void AwakeCollisionData(AwakeFromLoadMode mode);
    void ReleaseCollisionData();
    void MarkCollisionMeshDirtyIfCached();
    // The indices as the device draws them: the buffer itself when 16-bit,
    // else a 16-bit copy; null when an index does not fit 16 bits (reported
    // once per mesh).
    const uint16_t* GetDeviceIndices();

    uint8_t m_MeshCompression;
    int m_Use16BitIndices;
    int m_MeshUsageFlags;
    IndexBuffer m_IndexBuffer;
    SubMeshes m_SubMeshes;
    ObjectVector<Matrix4x4f> m_BindPose;
    ObjectVector<Vector3f> m_Vertices;
    ObjectVector<BoneInfluence> m_Skin;
    ObjectVector<BoneInfluence2> m_SkinInfluences2;
    ObjectVector<int> m_SkinInfluences1;
    ObjectVector<Vector2f> m_UV;
    ObjectVector<Vector2f> m_UV1;
    ObjectVector<ColorRGBA32> m_Colors;
    ObjectVector<Vector3f> m_Normals;
    ObjectVector<Vector4f> m_Tangents;
    AABB m_LocalAABB;
    int m_CollisionVertexCount;
    ObjectVector<uint32_t> m_CollisionTriangles;
    IntrusiveList m_ObjectUsers;
    IntrusiveList m_IntermediateUsers;
    int m_Owner;
    VBO* m_VBO;
    // The physics kit's cooked meshes (cooked data while loading); filled only
    // by collision cooking.
    PhysicsKitMesh* m_SharedConvexMesh;
    PhysicsKitMesh* m_SharedTriangleMesh;
    // Cooked on the loading thread, until awakening creates the kit meshes.
    MemoryStream* m_CookedConvexStream;
    MemoryStream* m_CookedTriangleStream;
    uint32_t m_ChannelsInVBO;
    uint32_t m_MissingChannels;
    bool m_VerticesDirty;
    bool m_IndicesDirty;
    bool m_CollisionMeshDirty;
    // The device draws 16-bit indices only: the copy of 32-bit ones, made
    // again after any index change.
    ObjectVector<uint16_t> m_DeviceIndices;
    bool m_DeviceIndicesStale;
    bool m_DeviceIndicesFit;
    bool m_ReportedUndrawableIndices;
};
