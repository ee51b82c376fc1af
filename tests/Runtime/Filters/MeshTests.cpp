/*
 * Drives Mesh through its setters and checks what is stored, what is refused and who hears of it.
 * A typical case builds a mesh with SetVertices first, because the channel and index setters are
 * judged against the vertex count, and then reads the result back through the getters. Refusals
 * are checked twice: LogCapture must hold the expected message, and a MeshSnapshot taken before
 * the call must equal one taken after it. The later cases cover index storage and sub-mesh layout,
 * collision triangles, bounds, and the messages sent to registered users, including users that
 * leave the list while it is being walked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/MeshTestSupport.h"

namespace
{
const char* const kTooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
const char* const kTooSmall = "Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                              "referenced by the triangles array.";

// Builds the refusal text shared by the six per-vertex channels; only the leading name differs, so
// "Mesh.uv" gives "Mesh.uv is out of bounds. ...".
std::string OutOfBounds(const char* channel)
{
    return std::string(channel) +
           " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
}

// Fills the first two of four influence slots and leaves the other two at weight 0 on bone 0.
// Weights are stored as given, so callers pass pairs that already add up to 1, such as
// Bones(0.25f, 0.75f, 3, 4).
BoneInfluence Bones(float w0, float w1, int b0, int b1)
{
    BoneInfluence influence = {{w0, w1, 0.0f, 0.0f}, {b0, b1, 0, 0}};
    return influence;
}

// Everything a refused call must leave as it was.
struct MeshSnapshot
{
    // Vertices and index bytes are copied in full, so later changes to the mesh do not reach the
    // snapshot. Normals, uv and colours are held as element counts, so equality speaks for their
    // length and not their values.
    explicit MeshSnapshot(const Mesh& mesh)
        : vertices(mesh.GetVertices().begin(), mesh.GetVertices().end()),
          indexBuffer(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end()),
          normals(mesh.GetNormals().size()),
          uv(mesh.GetUV().size()),
          colors(mesh.GetColors().size()),
          subMeshCount(mesh.GetSubMeshCount()),
          bounds(mesh.GetBounds())
    {
        // Each sub-mesh is flattened into a plain list of numbers, which lets operator== compare
        // them with the vector's own equality. The order of the fields only has to be the same in
        // both snapshots. localAABB is not part of the list.
        for (const SubMesh& s : mesh.GetSubMeshes())
            subMeshes.push_back({s.firstByte, s.indexCount, s.isTriStrip, s.triangleCount, s.firstVertex, s.vertexCount});
    }
    bool operator==(const MeshSnapshot& o) const
    {
        return vertices == o.vertices && indexBuffer == o.indexBuffer && normals == o.normals && uv == o.uv &&
               colors == o.colors && subMeshCount == o.subMeshCount && bounds == o.bounds && subMeshes == o.subMeshes;
    }

    std::vector<Vector3f> vertices;
    std::vector<uint8_t> indexBuffer;
    size_t normals, uv, colors;
    int subMeshCount;
    AABB bounds;
    std::vector<std::vector<uint32_t>> subMeshes;
};
} // namespace

// Pins the state straight after creation, which other cases rely on when they use sub-mesh 0
// without calling SetSubMeshCount first.
TEST_F(MeshTest, ANewMeshIsEmptyWithOneZeroSubMeshAndEverythingDirty)
{
    Mesh* mesh = NewMesh();
    EXPECT_EQ(43, mesh->ClassID());
    EXPECT_STREQ("Mesh", Object::ClassNameOf(43).c_str());
    EXPECT_EQ(130, Object::BaseClassIDOf(43));
    ASSERT_EQ(1, mesh->GetSubMeshCount());
    const SubMesh& s = mesh->GetSubMesh(0);
    // The fields are unsigned, so one sum stands in for six checks: a single non-zero field would
    // make it non-zero.
    EXPECT_EQ(0u, s.firstByte + s.indexCount + s.isTriStrip + s.triangleCount + s.firstVertex + s.vertexCount);
    EXPECT_EQ(AABB::zero, s.localAABB);
    EXPECT_EQ(AABB::zero, mesh->GetBounds());
    EXPECT_TRUE(mesh->Uses16BitIndices());
    EXPECT_TRUE(mesh->AreVerticesDirty());
    EXPECT_TRUE(mesh->AreIndicesDirty());
    // Unlike the two flags above, this one starts false, since there is no cached collision mesh
    // that could be out of date.
    EXPECT_FALSE(mesh->IsCollisionMeshDirty());
    EXPECT_TRUE(mesh->IgnoreInUnusedAssetWalk());
    EXPECT_EQ(0, mesh->GetOwner());
}

// The limit is checked on both sides: 65536 vertices are refused and leave the mesh empty, 65535
// are taken. The second half checks the lower bound, which is set by the highest index in use.
TEST_F(MeshTest, VertexCountLimitAndTooFewVerticesForTheIndices)
{
    Mesh* mesh = NewMesh();
    LogCapture log;
    // One element past the limit, so the same array also serves the accepted call, which takes
    // only its first 65535 elements.
    const std::vector<Vector3f> many(65536, Vector3f(1, 2, 3));
    EXPECT_FALSE(mesh->SetVertices(many.data(), many.size()));
    EXPECT_TRUE(log.Contains(kTooLarge));
    EXPECT_EQ(0, mesh->GetVertexCount());
    EXPECT_TRUE(mesh->SetVertices(many.data(), 65535));
    EXPECT_EQ(65535, mesh->GetVertexCount());

    Mesh* small = NewMesh();
    const std::vector<Vector3f> six = Line(6);
    ASSERT_TRUE(small->SetVertices(six.data(), 6));
    // The highest index is 5, so the mesh needs at least 6 vertices from here on; an array of 5
    // must be refused even though indices 0 and 2 would still fit.
    const int triangle[] = {0, 5, 2};
    ASSERT_TRUE(small->SetTriangles(triangle, 3, 0, false));
    const MeshSnapshot before(*small);
    // Empties the capture so that the next check can only be met by the message of the call that
    // follows.
    log.Clear();
    EXPECT_FALSE(small->SetVertices(six.data(), 5));
    EXPECT_TRUE(log.Contains(kTooSmall));
    EXPECT_TRUE(before == MeshSnapshot(*small));
    EXPECT_TRUE(small->SetVertices(six.data(), 6)) << "the same count only replaces positions";
}

// Grows a fully dressed mesh from 3 to 5 vertices and then shrinks it to 2, checking how every
// filled channel follows. Growing pads uv with zero and colours with opaque white, while normals,
// tangents and bone weights repeat their last element.
TEST_F(MeshTest, ResizingVerticesPadsEachChannelItsOwnWayAndKeepsBounds)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> three = Line(3);
    ASSERT_TRUE(mesh->SetVertices(three.data(), 3));
    const AABB firstBounds = mesh->GetBounds();
    EXPECT_EQ(Vector3f(1.0f, 1.0f, -0.5f), firstBounds.m_Center) << "computed: the mesh had no vertices";

    // The last element of each array differs from the padding constants and from its neighbours,
    // so a repeated last element can be told apart from zero, white or a copy of the first.
    const Vector3f normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vector4f tangents[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, -1}};
    const Vector2f uv[] = {{0.5f, 0.5f}, {1, 1}, {0.25f, 0.75f}};
    const ColorRGBAf colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    const BoneInfluence skin[] = {Bones(1, 0, 0, 1), Bones(0.5f, 0.5f, 1, 2), Bones(0.25f, 0.75f, 3, 4)};
    ASSERT_TRUE(mesh->SetNormals(normals, 3));
    ASSERT_TRUE(mesh->SetTangents(tangents, 3));
    ASSERT_TRUE(mesh->SetUV(uv, 3));
    ASSERT_TRUE(mesh->SetColors(colors, 3));
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    // Colours go in as floats and are kept as 8-bit values: 0.5 * 255 = 127.5, which is stored as
    // 128.
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 128), mesh->GetColors()[2]);

    const std::vector<Vector3f> five = Line(5);
    // Elements 3 and 4 are the new ones in each channel; the checks below read one of the two.
    ASSERT_TRUE(mesh->SetVertices(five.data(), 5));
    EXPECT_EQ(firstBounds, mesh->GetBounds()) << "bounds stay once there were vertices";
    EXPECT_EQ(Vector2f(0, 0), mesh->GetUV()[4]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), mesh->GetColors()[3]);
    EXPECT_EQ(normals[2], mesh->GetNormals()[4]);
    EXPECT_EQ(tangents[2], mesh->GetTangents()[3]);
    // Bone 3 comes from the last weight entry, Bones(0.25f, 0.75f, 3, 4), repeated for the new
    // vertices.
    EXPECT_EQ(3, mesh->GetSkin()[4].boneIndex[0]);
    EXPECT_TRUE(mesh->GetUV1().empty()) << "an empty channel stays empty";
    // The call returns an untyped pointer whose element layout depends on the influence count
    // passed, so the cast must match the argument: 2 goes with BoneInfluence2. Element 4 can only
    // be read if this narrower copy was built for all five vertices.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluences(2));
    ASSERT_NE(nullptr, two);
    EXPECT_EQ(3, two[4].boneIndex[0]) << "the caches follow the grown skin";

    // No triangles were set on this mesh, so no index stands in the way of going down to 2
    // vertices. Channels are cut at the end and their leading elements survive.
    ASSERT_TRUE(mesh->SetVertices(five.data(), 2));
    EXPECT_EQ(2u, mesh->GetNormals().size());
    EXPECT_EQ(normals[1], mesh->GetNormals()[1]);
    EXPECT_EQ(2u, mesh->GetColors().size());
    EXPECT_EQ(2u, mesh->GetSkin().size());
}

// Runs the same script over six channels: a matching length is stored, one more or one less than
// the vertex count is refused, and length 0 empties the channel without a log entry or a message
// to users.
TEST_F(MeshTest, ChannelsOfAnotherLengthAreRefusedAndEmptyArraysEmptyQuietly)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> three = Line(3);
    ASSERT_TRUE(mesh->SetVertices(three.data(), 3));
    // Four elements each, so lengths 2, 3 and 4 can all be asked for without reading past the end.
    const Vector3f v3[4] = {};
    const Vector4f v4[4] = {};
    const Vector2f v2[4] = {};
    const ColorRGBAf c[4] = {};
    const BoneInfluence b[4] = {};
    // Pairs a channel's setter with the getter for its size. Plain function pointers let setters
    // with different element types share one table.
    struct Case
    {
        const char* channel;
        bool (*set)(Mesh&, size_t);
        size_t (*size)(const Mesh&);
    };
    // Only lambdas without captures convert to the function pointers in Case, so they cannot reach
    // the local arrays directly. Static pointers can be named inside them without a capture.
    static const Vector3f* s_v3 = v3;
    static const Vector4f* s_v4 = v4;
    static const Vector2f* s_v2 = v2;
    static const ColorRGBAf* s_c = c;
    static const BoneInfluence* s_b = b;
    const Case cases[] = {
        {"Mesh.normals", [](Mesh& m, size_t n) { return m.SetNormals(s_v3, n); },
         [](const Mesh& m) { return m.GetNormals().size(); }},
        {"Mesh.tangents", [](Mesh& m, size_t n) { return m.SetTangents(s_v4, n); },
         [](const Mesh& m) { return m.GetTangents().size(); }},
        {"Mesh.uv", [](Mesh& m, size_t n) { return m.SetUV(s_v2, n); }, [](const Mesh& m) { return m.GetUV().size(); }},
        {"Mesh.uv1", [](Mesh& m, size_t n) { return m.SetUV1(s_v2, n); },
         [](const Mesh& m) { return m.GetUV1().size(); }},
        {"Mesh.colors", [](Mesh& m, size_t n) { return m.SetColors(s_c, n); },
         [](const Mesh& m) { return m.GetColors().size(); }},
        {"Mesh.boneWeights", [](Mesh& m, size_t n) { return m.SetBoneWeights(s_b, n); },
         [](const Mesh& m) { return m.GetSkin().size(); }},
    };
    RecordingMeshUser* user = NewUser(*mesh);
    for (const Case& cs : cases)
    {
        LogCapture log;
        // Filling the channel first gives the two refusals something to leave alone and the later
        // call something to empty.
        ASSERT_TRUE(cs.set(*mesh, 3)) << cs.channel;
        EXPECT_FALSE(cs.set(*mesh, 4)) << cs.channel;
        EXPECT_FALSE(cs.set(*mesh, 2)) << cs.channel;
        // One entry per refused call, for lengths 4 and 2; the accepted call before them must add
        // none.
        EXPECT_EQ(2u, log.Count(OutOfBounds(cs.channel))) << cs.channel;
        EXPECT_EQ(3u, cs.size(*mesh)) << cs.channel << " unchanged";
        // Drops whatever the calls above sent, so the list only shows what emptying the channel
        // sends.
        user->received.clear();
        log.Clear();
        EXPECT_TRUE(cs.set(*mesh, 0)) << cs.channel;
        EXPECT_EQ(0u, cs.size(*mesh)) << cs.channel;
        EXPECT_TRUE(log.Entries().empty()) << cs.channel;
        EXPECT_TRUE(user->received.empty()) << cs.channel << ": emptying tells nobody";
    }
}

// Each bad input must return false, log its own message and leave the mesh equal to the snapshot
// taken just before. The tail then covers two inputs that look similar but are valid: a strip of 4
// indices and a null pointer with count 0.
TEST_F(MeshTest, IndexSettingRefusesBadInputWithItsMessageAndChangesNothing)
{
    struct Case
    {
        const char* what;
        std::vector<int> indices;
        // When set, a null pointer is passed while the count still comes from indices, giving the
        // null-with-a-count case.
        bool nullSource;
        int subMesh;
        bool strip;
        const char* message;
    };
    // The mesh has 4 vertices and one sub-mesh, so 4 is the first index out of range and 0 is the
    // only valid sub-mesh.
    const Case cases[] = {
        {"list of 4", {0, 1, 2, 3}, false, 0, false,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"index equal to the vertex count", {0, 1, 4}, false, 0, false,
         "Failed setting triangles. Some indices are referencing out of bounds vertices."},
        {"negative index", {0, -1, 2}, false, 0, false,
         "Failed setting triangles. Some indices are referencing out of bounds vertices."},
        {"sub-mesh 5 of 1", {0, 1, 2}, false, 5, false, "Failed setting triangles. Submesh index is out of bounds."},
        {"sub-mesh -1", {0, 1, 2}, false, -1, false, "Failed setting triangles. Submesh index is out of bounds."},
        {"null with a count", {0, 1, 2}, true, 0, false, "failed setting triangles. triangles is NULL"},
    };
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> four = Line(4);
    ASSERT_TRUE(mesh->SetVertices(four.data(), 4));
    // A valid triangle is stored first, so a refusal that cleared or partly overwrote the index
    // buffer would show up in the comparison.
    const int first[] = {2, 1, 0};
    ASSERT_TRUE(mesh->SetTriangles(first, 3, 0, false));
    for (const Case& c : cases)
    {
        LogCapture log;
        const MeshSnapshot before(*mesh);
        EXPECT_FALSE(mesh->SetTriangles(c.nullSource ? nullptr : c.indices.data(), c.indices.size(), c.subMesh, c.strip))
            << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what;
        EXPECT_TRUE(before == MeshSnapshot(*mesh)) << c.what;
    }

    // The multiple-of-3 rule holds for lists only. A strip of n indices yields n - 2 triangles, so
    // these 4 give 2.
    const int strip[] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetTriangles(strip, 4, 0, true)) << "4 indices make a strip";
    EXPECT_EQ(2u, mesh->GetSubMesh(0).isTriStrip);
    EXPECT_EQ(2u, mesh->GetSubMesh(0).triangleCount);
    // The vertex range runs from the lowest to the highest index used, here 0 to 3, hence first
    // vertex 0 and count 4.
    EXPECT_EQ(0u, mesh->GetSubMesh(0).firstVertex);
    EXPECT_EQ(4u, mesh->GetSubMesh(0).vertexCount);
    // Null is refused only together with a non-zero count; with count 0 it empties the sub-mesh.
    ASSERT_TRUE(mesh->SetTriangles(nullptr, 0, 0, false)) << "an empty list is fine";
    EXPECT_EQ(0, mesh->GetIndexCount());
}

// All sub-meshes share one index buffer, so changing the size of one shifts the bytes of those
// behind it. Grows sub-mesh 0 and shrinks it again, checking that sub-mesh 1 keeps its indices
// while its firstByte follows.
TEST_F(MeshTest, ResizingOneSubMeshMovesTheLaterOnesAndKeepsTheirIndices)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> eight = Line(8);
    ASSERT_TRUE(mesh->SetVertices(eight.data(), 8));
    mesh->SetSubMeshCount(2);
    const int a[] = {0, 1, 2};
    const int b[] = {5, 6, 7, 7, 6, 4};
    ASSERT_TRUE(mesh->SetTriangles(a, 3, 0, false));
    ASSERT_TRUE(mesh->SetTriangles(b, 6, 1, false));
    // Sub-mesh 0 takes 3 indices of 2 bytes, so sub-mesh 1 starts at byte 6.
    EXPECT_EQ(6u, mesh->GetSubMesh(1).firstByte);

    const int grown[] = {0, 1, 2, 2, 1, 3, 3, 1, 0};
    ASSERT_TRUE(mesh->SetTriangles(grown, 9, 0, false));
    EXPECT_EQ(18u, mesh->GetSubMesh(1).firstByte) << "moved by 6 indices of 2 bytes";
    EXPECT_EQ((std::vector<uint32_t>{5, 6, 7, 7, 6, 4}), StoredIndices(*mesh, 1));
    EXPECT_EQ((std::vector<uint32_t>(grown, grown + 9)), StoredIndices(*mesh, 0));
    // The count covers the whole mesh: 9 indices in sub-mesh 0 and 6 in sub-mesh 1.
    EXPECT_EQ(15, mesh->GetIndexCount());

    ASSERT_TRUE(mesh->SetTriangles(a, 3, 0, false));
    EXPECT_EQ(6u, mesh->GetSubMesh(1).firstByte) << "and back";
    EXPECT_EQ((std::vector<uint32_t>{5, 6, 7, 7, 6, 4}), StoredIndices(*mesh, 1));
    // 3 + 6 indices at 2 bytes each; the buffer shrinks with its content.
    EXPECT_EQ(18u, mesh->GetIndexBuffer().size());
    // Sub-mesh 1 uses indices 4 to 7 in mixed order, so its range starts at 4 and spans 4
    // vertices. Moving its bytes must not disturb that range.
    EXPECT_EQ(4u, mesh->GetSubMesh(1).firstVertex);
    EXPECT_EQ(4u, mesh->GetSubMesh(1).vertexCount);
}

// The index width belongs to the mesh and not to the call: 32-bit input is narrowed into a 16-bit
// mesh and 16-bit input is widened into a 32-bit one. Buffer sizes tell the stored width, as 3
// indices take 6 or 12 bytes.
TEST_F(MeshTest, IndicesAreStoredAtTheMeshsWidthWhateverTheSource)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> four = Line(4);
    ASSERT_TRUE(mesh->SetVertices(four.data(), 4));
    const uint32_t wide[] = {3, 2, 1};
    ASSERT_TRUE(mesh->SetIndicesWithFlags(wide, 3, 0, 0));
    EXPECT_EQ(6u, mesh->GetIndexBuffer().size());
    EXPECT_EQ((std::vector<uint32_t>{3, 2, 1}), StoredIndices(*mesh, 0));

    ASSERT_TRUE(mesh->SetUse16BitIndices(false));
    EXPECT_EQ(12u, mesh->GetIndexBuffer().size()) << "converted to 4 bytes each";
    const uint16_t narrow[] = {0, 1, 3, 3, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles16(narrow, 6, 0, false));
    // 6 indices at 4 bytes each, although the source held 2 bytes per index.
    EXPECT_EQ(24u, mesh->GetIndexBuffer().size());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 3, 3, 1, 2}), StoredIndices(*mesh, 0));
    EXPECT_EQ(2u, mesh->GetSubMesh(0).triangleCount);

    // Index 4 equals the vertex count, so the range check must apply to 16-bit sources as well.
    const uint16_t badNarrow[] = {0, 1, 4};
    LogCapture log;
    EXPECT_FALSE(mesh->SetTriangles16(badNarrow, 3, 0, false)) << "16-bit sources are read as 16-bit";
}

TEST_F(MeshTest, SubMeshCountAndClear)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> six = Line(6);
    ASSERT_TRUE(mesh->SetVertices(six.data(), 6));
    mesh->SetSubMeshCount(3);
    const int a[] = {0, 1, 2};
    const int b[] = {3, 4, 5};
    ASSERT_TRUE(mesh->SetTriangles(a, 3, 0, false));
    ASSERT_TRUE(mesh->SetTriangles(b, 3, 1, false));
    ASSERT_TRUE(mesh->SetTriangles(a, 3, 2, false));
    const Matrix4x4f pose = Matrix4x4f().SetIdentity();
    mesh->SetBindPoses(&pose, 1);

    // Three sub-meshes of 3 indices take 18 bytes; dropping the last one removes its 6.
    mesh->SetSubMeshCount(2);
    EXPECT_EQ(12u, mesh->GetIndexBuffer().size()) << "the dropped sub-mesh's indices go";
    // Added sub-meshes are empty and start where the buffer ends, so both new ones share byte
    // offset 12.
    mesh->SetSubMeshCount(4);
    EXPECT_EQ(12u, mesh->GetSubMesh(2).firstByte);
    EXPECT_EQ(12u, mesh->GetSubMesh(3).firstByte);
    EXPECT_EQ(0u, mesh->GetSubMesh(3).indexCount);

    // Zero sub-meshes is a valid state, and in it even sub-mesh 0 is out of range for
    // SetTriangles.
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(0, mesh->GetSubMeshCount());
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    LogCapture log;
    EXPECT_FALSE(mesh->SetTriangles(a, 3, 0, false));
    EXPECT_TRUE(log.Contains("Failed setting triangles. Submesh index is out of bounds."));
    mesh->SetSubMeshCount(-1);
    EXPECT_EQ(0, mesh->GetSubMeshCount());

    mesh->SetSubMeshCount(1);
    ASSERT_TRUE(mesh->SetTriangles(b, 3, 0, false));
    // Switched away from the default width so that Clear's return to 16-bit indices can be seen.
    ASSERT_TRUE(mesh->SetUse16BitIndices(false));
    const AABB bounds = mesh->GetBounds();
    mesh->SetName("kept");
    // Clear resets geometry, collision data, index width and the sub-mesh list, which goes back to
    // one empty entry. Bounds, bind poses and the name survive it.
    mesh->Clear();
    EXPECT_EQ(1, mesh->GetSubMeshCount());
    EXPECT_EQ(0u, mesh->GetSubMesh(0).indexCount);
    EXPECT_TRUE(mesh->Uses16BitIndices());
    EXPECT_EQ(0, mesh->GetVertexCount());
    EXPECT_EQ(0, mesh->GetCollisionVertexCount());
    EXPECT_TRUE(mesh->GetCollisionTriangles().empty());
    EXPECT_EQ(bounds, mesh->GetBounds());
    EXPECT_EQ(1u, mesh->GetBindPoses().size());
    EXPECT_STREQ("kept", mesh->GetName());
}

// Collision triangles are a plain list even when the source is a strip. Every second strip
// triangle has its first two indices swapped to keep the winding: 0, 1, 2, 3 gives (0, 1, 2) and
// then (2, 1, 3) instead of (1, 2, 3).
TEST_F(MeshTest, AStripSetWithRebuildGivesCollisionTriangles)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> six = Line(6);
    ASSERT_TRUE(mesh->SetVertices(six.data(), 6));
    const int strip[] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetTriangles(strip, 4, 0, true));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3}),
              std::vector<uint32_t>(mesh->GetCollisionTriangles().begin(), mesh->GetCollisionTriangles().end()));
    // The mesh has six vertices but the strip uses only four, and only those count here.
    EXPECT_EQ(4, mesh->GetCollisionVertexCount());

    // These indices use three vertices and reach up to 5, so a count that is still 4 shows that
    // nothing was rebuilt.
    const int list[] = {0, 1, 5};
    ASSERT_TRUE(mesh->SetIndicesWithFlags(list, 3, 0, 0)) << "without flag 4 the collision data stays";
    EXPECT_EQ(4, mesh->GetCollisionVertexCount());
    EXPECT_FALSE(mesh->IsCollisionMeshDirty()) << "no cached collision mesh exists";
}

TEST_F(MeshTest, BoundsOfTheMeshAndOfEachSubMesh)
{
    Mesh* mesh = NewMesh();
    mesh->RecalculateBounds();
    EXPECT_EQ(AABB::zero, mesh->GetBounds());

    // The fourth vertex lies far out and belongs to no sub-mesh below, so it must widen the mesh's
    // box but not a sub-mesh's.
    const Vector3f v[] = {{-1, 0, 0}, {1, 2, 0}, {0, 0, 4}, {10, 10, 10}};
    ASSERT_TRUE(mesh->SetVertices(v, 4));
    mesh->SetSubMeshCount(2);
    // The strip's triangles are (0, 1, 1) and (1, 1, 2), each with a repeated vertex, so none
    // counts. The box still covers vertices 0 to 2: from (-1, 0, 0) to (1, 2, 4), which is centre
    // (0, 1, 2) and extent (1, 1, 2).
    const int strip[] = {0, 1, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(strip, 4, 0, true));
    EXPECT_EQ(AABB(Vector3f(0, 1, 2), Vector3f(1, 1, 2)), mesh->GetSubMesh(0).localAABB);
    EXPECT_EQ(0u, mesh->GetSubMesh(0).triangleCount) << "both strip triangles are degenerate";
    EXPECT_EQ(AABB::zero, mesh->GetSubMesh(1).localAABB);

    // Bounds set by hand are kept as they are until RecalculateBounds replaces them.
    mesh->SetBounds(AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
    EXPECT_EQ(AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2)), mesh->GetBounds());
    mesh->RecalculateBounds();
    // All four vertices span (-1, 0, 0) to (10, 10, 10), so on x the centre is 4.5 and the extent
    // 5.5.
    EXPECT_EQ(AABB(Vector3f(4.5f, 5, 5), Vector3f(5.5f, 5, 5)), mesh->GetBounds());
}

// Checks which changes send which messages, and that a user which removes itself while being told
// does not stop the others from being told.
TEST_F(MeshTest, UsersHearEachChangeAndMayLeaveWhileTold)
{
    Mesh* mesh = NewMesh();
    RecordingMeshUser* leaver = NewUser(*mesh);
    RecordingMeshUser* stayer = NewUser(*mesh);
    RecordingIntermediateUser intermediate;
    intermediate.Use(*mesh);
    // The leaver drops out at its first message, so it hears about the bounds and misses the
    // change message that follows.
    leaver->leaveWhenTold = true;

    const std::vector<Vector3f> three = Line(3);
    ASSERT_TRUE(mesh->SetVertices(three.data(), 3));
    // From empty: bounds are recomputed before the change message.
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshBounds"}), leaver->received);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshBounds", "OnDidModifyMesh"}), stayer->received);
    EXPECT_EQ(1, intermediate.boundsChanged);

    stayer->received.clear();
    const int triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0, false));
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshBounds", "OnDidModifyMesh"}), stayer->received);
    EXPECT_EQ(2, intermediate.boundsChanged);

    stayer->received.clear();
    const Matrix4x4f pose = Matrix4x4f().SetIdentity();
    mesh->SetBindPoses(&pose, 1);
    mesh->SetSubMeshCount(2);
    EXPECT_TRUE(stayer->received.empty()) << "bind poses and sub-mesh count tell nobody";
    const BoneInfluence skin[] = {Bones(1, 0, 0, 0), Bones(1, 0, 0, 0), Bones(1, 0, 0, 0)};
    // Bone weights send the change message alone; the bounds are not touched.
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), stayer->received);

    stayer->received.clear();
    // The leaving user is registered between stayer and third, so whichever end the list is walked
    // from, one user comes after it and must still be reached.
    RecordingMeshUser* second = NewUser(*mesh);
    second->leaveWhenTold = true;
    RecordingMeshUser* third = NewUser(*mesh);
    // Deleting the mesh tells all registered users and unlinks them, so none is left in the list
    // of a mesh that is gone.
    DeleteObject(mesh);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshDelete"}), stayer->received);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshDelete"}), second->received);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshDelete"}), third->received) << "after one that left";
    EXPECT_EQ(1, intermediate.destroyed);
    EXPECT_FALSE(stayer->node.IsInList()) << "the lists are emptied";
    EXPECT_FALSE(intermediate.node.IsInList());
}

TEST_F(MeshTest, FiltersClassesUseTheRealMesh)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> three = Line(3);
    ASSERT_TRUE(mesh->SetVertices(three.data(), 3));
    PPtr<Mesh> reference(mesh);
    EXPECT_EQ(3, reference->GetVertexCount());
    // Creates the mesh the generic way, from a class name to an ID to an object, which works only
    // if Mesh is registered under that name.
    Object* made = Object::CreateObjectOfClass(Object::ClassIDForName("Mesh"));
    ASSERT_NE(nullptr, dynamic_pptr_cast<Mesh>(made));
    EXPECT_EQ(1, static_cast<Mesh*>(made)->GetSubMeshCount());
    DeleteObject(made);
}
