/*
 * Checks the stored form of a Mesh, raw and compressed, and how damaged data is handled. Raw
 * meshes are compared byte for byte, while compressed ones are packed, unpacked and compared
 * within the loss each channel is allowed. Broken data is met at two points: Awake clears a mesh
 * whose loaded parts contradict each other, and Decompress refuses a record whose counts disagree.
 * In both cases one message is logged and the mesh ends up empty, and an intact mesh or record
 * goes through the same call as a control.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "MeshTestSupport.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Two characters are taken for each byte, so digits must come in whole pairs; a space may stand
// between bytes but not inside one.
std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> bytes;
    for (const char* p = text; *p != 0;)
    {
        if (*p == ' ')
        {
            ++p;
            continue;
        }
        bytes.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

// Walks both trees side by side and builds a dotted path, so that a failure names the node. The
// child count needs an ASSERT: it leaves the function before ib could run past the end of b's
// children. That also requires the return type to be void.
void ExpectSameTree(const TypeTreeNode& a, const TypeTreeNode& b, const std::string& path)
{
    EXPECT_EQ(a.m_Type, b.m_Type) << path;
    EXPECT_EQ(a.m_Name, b.m_Name) << path;
    EXPECT_EQ(a.m_ByteSize, b.m_ByteSize) << path;
    EXPECT_EQ(a.m_IsArray, b.m_IsArray) << path;
    EXPECT_EQ(a.m_Version, b.m_Version) << path;
    EXPECT_EQ(a.m_MetaFlag, b.m_MetaFlag) << path;
    ASSERT_EQ(a.m_Children.size(), b.m_Children.size()) << path;
    auto ib = b.m_Children.begin();
    for (const TypeTreeNode& child : a.m_Children)
        ExpectSameTree(child, *ib++, path + "." + child.m_Name);
}

// Slot i has bone i + 1, so a bone index found after decoding tells which slot it came from.
BoneInfluence Influence(float w0, float w1, float w2, float w3)
{
    return BoneInfluence{{w0, w1, w2, w3}, {1, 2, 3, 4}};
}
} // namespace

// Adds a small valid mesh to the MeshTest set-up. Its bounds are recalculated too, so tests can
// break one thing at a time or expect exact bounds.
class MeshSerializeTest : public MeshTest
{
protected:
    // Three vertices, one sub-mesh of the triangle 0, 1, 2 with collision data.
    Mesh* NewTriangle()
    {
        Mesh* mesh = NewMesh();
        const Vector3f v[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(v, 3);
        const int indices[] = {0, 1, 2};
        mesh->SetTriangles(indices, 3, 0, false);
        mesh->RecalculateBounds();
        return mesh;
    }
};

TEST_F(MeshSerializeTest, RawMeshBodyIsByteExact)
{
    Mesh* mesh = NewTriangle();
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*mesh, bytes, 0);

    // Numbers are little-endian, and fields shorter than four bytes are padded to the next
    // multiple of four. The index buffer shows both: a length of 6 bytes, three 16-bit indices 0,
    // 1 and 2, then two bytes of padding.
    std::string golden =
        "00000000"                                      // m_Name ""
        "01000000"                                      // m_Use16BitIndices
        "01000000"                                      // one sub-mesh
        "00000000 03000000 00000000 01000000 00000000 03000000"
        "0000003F 0000003F 00000000 0000003F 0000003F 00000000"
        "00 000000"                                     // m_MeshCompression, padding
        "06000000 0000 0100 0200 0000"                  // m_IndexBuffer, padding
        "03000000 00000000 00000000 00000000 0000803F 00000000 00000000 00000000 0000803F 00000000"
        "00000000 00000000 00000000 00000000 00000000 00000000";  // skin, poses, UV, UV1, tangents, normals
    // The compressed form is written even for a raw mesh, with its vectors empty. A float vector
    // takes 20 bytes and an integer vector 12, so a change to either layout shifts whatever
    // follows.
    for (int i = 0; i < 5; ++i)
        golden += "00000000 00000000 00000000 00000000 00 000000";  // empty float forms
    for (int i = 0; i < 5; ++i)
        golden += "00000000 00000000 00 000000";  // empty integer forms
    golden +=
        "0000003F 0000003F 00000000 0000003F 0000003F 00000000"  // m_LocalAABB
        "00000000"                                                // m_Colors
        "03000000 00000000 01000000 02000000"                     // m_CollisionTriangles
        "03000000 00000000";                                      // vertex count, usage flags
    EXPECT_EQ(bytes, Hex(golden.c_str()));

    // Writing the mesh again after reading it covers fields that no getter is asked about:
    // whatever the read lost would change the second set of bytes.
    Mesh* back = NewMesh();
    ASSERT_TRUE(ReadObjectFromMemory(*back, bytes, 0));
    std::vector<uint8_t> again;
    WriteObjectToMemory(*back, again, 0);
    EXPECT_EQ(again, bytes);
}

TEST_F(MeshSerializeTest, TypeTreeIsTheSameForBothVariants)
{
    Mesh* raw = NewTriangle();
    Mesh* compressed = NewTriangle();
    // The level decides which data is filled in, but it must not alter the layout. A tree that
    // depended on the object's state would no longer describe the other variant's bytes.
    compressed->SetMeshCompression(2);
    TypeTreeNode rawTree, compressedTree;
    GenerateTypeTree(*raw, rawTree);
    GenerateTypeTree(*compressed, compressedTree);
    EXPECT_EQ(rawTree.m_Type, "Mesh");
    EXPECT_EQ(rawTree.m_Version, 5);
    ExpectSameTree(rawTree, compressedTree, "Base");
    const TypeTreeNode* weights = FindTypeTreeChild(rawTree, "m_CompressedMesh.m_Weights");
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->m_Type, "PackedBitVector");
    const TypeTreeNode* index = FindTypeTreeChild(rawTree, "m_IndexBuffer");
    ASSERT_NE(index, nullptr);
    // Just this flag is tested; other bits in the meta flag are free to change.
    EXPECT_EQ(index->m_MetaFlag & kRecordedFieldFlag0x1, kRecordedFieldFlag0x1);
}

TEST_F(MeshSerializeTest, CompressedCopyKeepsExactFieldsAndDecodesChannels)
{
    Mesh* mesh = NewTriangle();
    mesh->SetName("Rock");
    const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(0.6f, 0, -0.8f), Vector3f(1, 0, 0)};
    mesh->SetNormals(normals, 3);
    const Vector4f tangents[] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, -1), Vector4f(0, 0.6f, 0.8f, 0)};
    mesh->SetTangents(tangents, 3);
    const Vector2f uv[] = {Vector2f(0, 0), Vector2f(0.5f, 0), Vector2f(0, 0.5f)};
    mesh->SetUV(uv, 3);
    mesh->SetUV1(uv, 3);
    const ColorRGBAf colors[] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 0.5f)};
    mesh->SetColors(colors, 3);
    const BoneInfluence skin[] = {Influence(0.5f, 0.3f, 0.2f, 0), Influence(0.5f, 0.5f, 0, 0), Influence(0, 0, 0, 0)};
    mesh->SetBoneWeights(skin, 3);
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    // A value that rounding would visibly alter: the exact comparison below fails if bind poses
    // are ever quantised at this level.
    poses[1].Get(0, 3) = 1.2345f;
    mesh->SetBindPoses(poses, 2);
    mesh->SetMeshCompression(2);

    Mesh* copy = NewMesh();
    // The copy goes through the stored form, so the channels are packed at level 2 and unpacked
    // again on the way. The exact checks come first; from the vertices on, each channel has its
    // own tolerance.
    CopySerializedObject(*mesh, *copy);
    EXPECT_EQ(copy->GetBindPoses()[1].Get(0, 3), 1.2345f);
    EXPECT_EQ(copy->GetIndexBuffer(), mesh->GetIndexBuffer());
    EXPECT_EQ(copy->GetSubMesh(0).indexCount, 3u);
    EXPECT_EQ(copy->GetSubMesh(0).localAABB, mesh->GetSubMesh(0).localAABB);
    EXPECT_EQ(copy->GetBounds(), mesh->GetBounds());
    EXPECT_EQ(copy->GetColors(), mesh->GetColors());
    EXPECT_EQ(copy->GetCollisionTriangles(), mesh->GetCollisionTriangles());
    EXPECT_EQ(copy->GetCollisionVertexCount(), 3);

    ASSERT_EQ(copy->GetVertexCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(copy->GetVertices()[i].x, mesh->GetVertices()[i].x, 1e-6f);
        EXPECT_NEAR(copy->GetVertices()[i].y, mesh->GetVertices()[i].y, 1e-6f);
        EXPECT_NEAR(copy->GetUV1()[i].x, uv[i].x, 1e-4f);
        EXPECT_NEAR(copy->GetNormals()[i].x, normals[i].x, 0.01f);
        EXPECT_NEAR(copy->GetNormals()[i].z, normals[i].z, 0.1f);
    }
    // A normal with z exactly 0 comes back with z = -0; a tangent with w = 0 with w = -1.
    EXPECT_EQ(copy->GetNormals()[2].z, 0.0f);
    // The comparison above can't tell -0 from 0, so the sign bit is read as well. Signs are stored
    // apart from the values, and one that is not greater than zero counts as negative, which also
    // explains w = 0 becoming -1.
    EXPECT_TRUE(std::signbit(copy->GetNormals()[2].z));
    EXPECT_EQ(copy->GetTangents()[0].w, 1.0f);
    EXPECT_EQ(copy->GetTangents()[2].w, -1.0f);
    EXPECT_LT(copy->GetTangents()[1].z, 0.0f + 1e-6f);

    const ObjectVector<BoneInfluence>& decoded = copy->GetSkin();
    ASSERT_EQ(decoded.size(), 3u);
    // The weights 0.5, 0.3 and 0.2 are stored as 15, 9 and 6, which sum to 30. The missing 1 of 31
    // goes to the fourth slot, although its weight was 0.
    EXPECT_FLOAT_EQ(decoded[0].weight[3], 1.0f / 31.0f);
    EXPECT_EQ(decoded[0].boneIndex[3], 4);
    EXPECT_FLOAT_EQ(decoded[1].weight[1], 16.0f / 31.0f);
    // A vertex with no weight at all comes back bound fully to its first bone.
    EXPECT_EQ(decoded[2].weight[0], 1.0f);
}

// The stored weights of a vertex end once they sum to 31. If three of them fall short, the fourth
// is not stored but implied as the rest, and its bone is stored all the same: 7 + 7 + 7 = 21
// leaves 10. This test has no fixture, so it prepares the engine and deletes its meshes itself.
TEST(CompressedMeshSkin, WeightsAreStoredInThirtyFirsts)
{
    struct Case
    {
        BoneInfluence influence;
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
        float decodedLast;  // the decoded weight of the last slot stored or implied
        int lastSlot;
    };
    const Case cases[] = {
        {Influence(0.5f, 0.3f, 0.2f, 0), {15, 9, 6}, {1, 2, 3, 4}, 1.0f / 31.0f, 3},
        {Influence(0.5f, 0.5f, 0, 0), {15, 16}, {1, 2}, 16.0f / 31.0f, 1},
        {Influence(0, 0, 0, 0), {31}, {1}, 1.0f, 0},
        {Influence(0.25f, 0.25f, 0.25f, 0.25f), {7, 7, 7}, {1, 2, 3, 4}, 10.0f / 31.0f, 3},
    };
    EnsureMeshTestEngine();
    for (const Case& c : cases)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        const Vector3f v(0, 0, 0);
        mesh->SetVertices(&v, 1);
        mesh->SetBoneWeights(&c.influence, 1);
        CompressedMesh compressed;
        compressed.Compress(*mesh, 1);
        // Unpack writes m_NumItems values through a bare pointer, so both vectors must have that
        // size beforehand.
        std::vector<uint32_t> weights(compressed.m_Weights.m_NumItems), bones(compressed.m_BoneIndices.m_NumItems);
        compressed.m_Weights.Unpack(weights.data());
        compressed.m_BoneIndices.Unpack(bones.data());
        EXPECT_EQ(weights, c.weights);
        EXPECT_EQ(bones, c.bones);

        // Decoding into the mesh that was compressed replaces its skin, so the weight read below
        // is the decoded one and no longer the input.
        ASSERT_TRUE(compressed.Decompress(*mesh));
        ASSERT_EQ(mesh->GetSkin().size(), 1u);
        EXPECT_FLOAT_EQ(mesh->GetSkin()[0].weight[c.lastSlot], c.decodedLast);
        DeleteObject(mesh);
    }
}

TEST_F(MeshSerializeTest, SecondUVSetAloneIsDroppedWithAMessage)
{
    Mesh* mesh = NewTriangle();
    const Vector2f uv[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    mesh->SetUV1(uv, 3);
    LogCapture log;
    CompressedMesh compressed;
    compressed.Compress(*mesh, 1);
    // The missing first set costs the second one too: after the message the packed UV vector holds
    // nothing, rather than UV1 data that could be read back as the first set.
    EXPECT_TRUE(log.Contains("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. "
                             "UVs will be dropped."));
    EXPECT_EQ(compressed.m_UV.m_NumItems, 0u);
}

TEST_F(MeshSerializeTest, MalformedMeshesAreClearedWhenTheyWake)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*breakIt)(Mesh&);
    };
    // Each case breaks one rule a loaded mesh must meet. The triangle has three indices and three
    // vertices, so a count of 4 runs past the buffer and an index of 3 is one too many; a first
    // sub-mesh starting at byte 2 leaves a gap.
    const Case cases[] = {
        {"sub-mesh past the index buffer", [](Mesh& m) { m.GetSubMeshes()[0].indexCount = 4; }},
        {"index at the vertex count", [](Mesh& m) { reinterpret_cast<uint16_t*>(m.GetIndexBuffer().data())[2] = 3; }},
        {"normals of another length", [](Mesh& m) { m.GetNormals().resize(2); }},
        {"collision vertex count above the vertices",
         [](Mesh& m) {
             std::vector<uint8_t> bytes;
             WriteObjectToMemory(m, bytes, 0);
             // The record ends with the collision vertex count and the usage flags, four bytes
             // each, so the byte at size - 8 is the count's lowest. It turns 3 into 4. Counting
             // from the end works whatever length the name has.
             bytes[bytes.size() - 8] = 4;  // m_CollisionVertexCount
             ReadObjectFromMemory(m, bytes, 0);
         }},
        {"sub-meshes not contiguous", [](Mesh& m) { m.GetSubMeshes()[0].firstByte = 2; }},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = NewTriangle();
        mesh->SetName("Broken");
        c.breakIt(*mesh);
        // Capturing begins after the damage is done, so the one entry expected comes from Awake.
        LogCapture log;
        mesh->Awake(kDidLoadFromDisk);
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        // Searching backwards from position 0 can match only there, so this means "starts with".
        // The reason inside the brackets is left open.
        EXPECT_EQ(log.Entries()[0].message.rfind("Mesh 'Broken' is corrupt (", 0), 0u) << c.name;
        // The whole mesh is emptied, not just the broken part, so no index can be left pointing at
        // a missing vertex.
        EXPECT_EQ(mesh->GetVertexCount(), 0) << c.name;
        EXPECT_EQ(mesh->GetIndexCount(), 0) << c.name;
        EXPECT_TRUE(mesh->GetCollisionTriangles().empty()) << c.name;
    }

    // The control: an intact mesh must wake without a message and keep its vertices.
    Mesh* sound = NewTriangle();
    LogCapture log;
    sound->Awake(kDidLoadFromDisk);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(sound->GetVertexCount(), 3);
}

TEST_F(MeshSerializeTest, CompressedRecordsWhoseCountsDisagreeAreRefused)
{
    Mesh* mesh = NewTriangle();
    const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    mesh->SetNormals(normals, 3);
    const BoneInfluence skin[] = {Influence(1, 0, 0, 0), Influence(1, 0, 0, 0), Influence(1, 0, 0, 0)};
    mesh->SetBoneWeights(skin, 3);
    CompressedMesh good;
    good.Compress(*mesh, 1);

    // Five copies of one valid record, each damaged in a single place, so that no check can hide
    // behind another. Three vertices have nine coordinates, for example, and 8 is not a whole
    // number of vertices.
    std::vector<CompressedMesh> bad(5, good);
    bad[0].m_Vertices.m_NumItems = 8;
    bad[1].m_Normals.m_NumItems = 4;
    bad[2].m_NormalSigns.m_NumItems = 2;
    bad[3].m_Weights.m_NumItems = 2;  // two vertices' weights for three vertices
    // The data is cut to fit the lowered count, so the vector agrees with itself and only the
    // number of vertices gives it away.
    bad[3].m_Weights.m_Data.resize(PackedBitVectorByteCount(2, bad[3].m_Weights.m_BitSize));
    // The opposite case: the item count stays and the bytes it needs are gone.
    bad[4].m_Triangles.m_Data.clear();
    for (size_t i = 0; i < bad.size(); ++i)
    {
        Mesh* target = NewMesh();
        target->SetName("Packed");
        LogCapture log;
        EXPECT_FALSE(bad[i].Decompress(*target)) << i;
        EXPECT_TRUE(log.Contains("Mesh 'Packed' has a corrupt compressed form: its counts disagree. The mesh is left "
                                 "empty."))
            << i;
        EXPECT_EQ(target->GetVertexCount(), 0) << i;
    }
    // Without this control, a Decompress that refused whatever it got would pass the loop above.
    Mesh* target = NewMesh();
    EXPECT_TRUE(good.Decompress(*target));
    EXPECT_EQ(target->GetVertexCount(), 3);
}

TEST_F(MeshSerializeTest, LevelsAboveThreeStoreZeroWidthsButKeepTheUVRangeAdjustment)
{
    Mesh* mesh = NewTriangle();
    const Vector3f normals[] = {Vector3f(0.6f, 0, 0.8f), Vector3f(0, 0.6f, 0.8f), Vector3f(0, 0, 1)};
    mesh->SetNormals(normals, 3);
    const Vector2f uv[] = {Vector2f(0, 0), Vector2f(4, 0), Vector2f(0, 4)};
    mesh->SetUV(uv, 3);
    CompressedMesh compressed;
    // At zero bits a value carries nothing but the start of its range, which is 0 for the vertices
    // of this triangle, so they collapse to the origin.
    compressed.Compress(*mesh, 7);
    EXPECT_EQ(compressed.m_Vertices.m_BitSize, 0);
    EXPECT_EQ(compressed.m_Normals.m_BitSize, 0);
    EXPECT_EQ(compressed.m_UV.m_BitSize, 2);  // 0 + ceil(log2(4))

    Mesh* back = NewMesh();
    ASSERT_TRUE(compressed.Decompress(*back));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(back->GetVertices()[i], Vector3f(0, 0, 0));
        EXPECT_EQ(back->GetNormals()[i].x, 0.0f);
        // Two bits give steps 0 to 3 over a range of 4. The UVs used are 0 and 4, the two ends of
        // that range, so they survive exactly: 3 / 3 * 4 = 4.
        EXPECT_EQ(back->GetUV()[i], uv[i]);
    }
}

TEST_F(MeshSerializeTest, ReadingACompressedMeshReplacesEveryChannel)
{
    // This mesh has neither normals nor UVs, while the target below has both normals and a second
    // UV set. Reading must empty the channels that the record lacks, or old normals would stay on
    // the new vertices.
    Mesh* stored = NewTriangle();
    stored->SetMeshCompression(1);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*stored, bytes, 0);

    Mesh* target = NewTriangle();
    const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    target->SetNormals(normals, 3);
    const Vector2f uv[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    target->SetUV1(uv, 3);
    ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
    EXPECT_EQ(target->GetVertexCount(), 3);
    EXPECT_TRUE(target->GetNormals().empty());
    EXPECT_TRUE(target->GetUV1().empty());
}
