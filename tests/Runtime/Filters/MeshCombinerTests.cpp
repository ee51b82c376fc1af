/*
 * Combines small quads and strips with CombineMeshes and checks the vertices, indices, submesh
 * ranges and skin data of the target. Sources are appended in order, so the indices of each are
 * raised by the number of vertices before it, and its bones by the number of bind poses before it.
 * Bad input is reported through the log, which LogCapture collects, and the target must then keep
 * its old contents.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MeshTestSupport.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"

class MeshCombinerTest : public MeshTest
{
protected:
    Mesh* NewQuad()
    {
        // A unit square of two triangles that share the diagonal from vertex 0 to vertex 2.
        Mesh* mesh = NewMesh();
        const Vector3f v[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(v, 4);
        const int indices[] = {0, 1, 2, 0, 2, 3};
        mesh->SetTriangles(indices, 6, 0, false);
        return mesh;
    }

    Mesh* NewStrip(std::vector<int> indices)
    {
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> v = Line(5);
        mesh->SetVertices(v.data(), v.size());
        if (indices.empty())
        {
            // Without indices SetTriangles is not called, so the strip flag has to be set by hand.
            // The mesh still has its 5 vertices, which count when later sources are shifted.
            mesh->GetSubMeshes()[0].isTriStrip = 1;
            return mesh;
        }
        mesh->SetTriangles(indices.data(), indices.size(), 0, true);
        return mesh;
    }

    static std::vector<uint32_t> AllIndices(const Mesh& mesh)
    {
        std::vector<uint32_t> out;
        // The index buffer is raw bytes holding 16-bit indices. They are widened to 32 bits so
        // that tests can compare them with plain lists.
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh.GetIndexBuffer().data());
        for (int i = 0; i < mesh.GetIndexCount(); ++i)
            out.push_back(indices[i]);
        return out;
    }
};

TEST_F(MeshCombinerTest, ListsMergeIntoOneSubMeshOrStayOnePerSource)
{
    Mesh* a = NewQuad();
    Mesh* b = NewQuad();
    Mesh* merged = NewMesh();
    // The instance with a null mesh is skipped, and its submesh index 5 is not reported. The
    // second quad therefore follows the first directly and its indices rise by 4, from 0, 1, 2 to
    // 4, 5, 6.
    CombineMeshes({{a, 0, Matrix4x4f::identity}, {nullptr, 5, Matrix4x4f::identity}, {b, 0, Matrix4x4f::identity}},
                  *merged, true, false);
    EXPECT_EQ(merged->GetVertexCount(), 8);
    ASSERT_EQ(merged->GetSubMeshCount(), 1);
    EXPECT_EQ(merged->GetSubMesh(0).indexCount, 12u);
    EXPECT_EQ(merged->GetSubMesh(0).triangleCount, 4u);
    EXPECT_EQ(merged->GetSubMesh(0).vertexCount, 8u);
    EXPECT_EQ(AllIndices(*merged), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(merged->GetCollisionVertexCount(), 8);
    EXPECT_TRUE(merged->FindInvariantViolation().empty());

    Mesh* separate = NewMesh();
    CombineMeshes({{a, 0, Matrix4x4f::identity}, {b, 0, Matrix4x4f::identity}}, *separate, false, false);
    ASSERT_EQ(separate->GetSubMeshCount(), 2);
    EXPECT_EQ(separate->GetSubMesh(0).firstByte, 0u);
    // firstByte counts bytes, not indices: the first quad has six indices of 2 bytes each, so the
    // second starts at 12.
    EXPECT_EQ(separate->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(separate->GetSubMesh(0).firstVertex, 0u);
    EXPECT_EQ(separate->GetSubMesh(1).firstVertex, 4u);
    EXPECT_EQ(separate->GetSubMesh(1).vertexCount, 4u);
}

TEST_F(MeshCombinerTest, StripsJoinIntoOneStrip)
{
    struct Case
    {
        std::vector<int> first, second;
        std::vector<uint32_t> joined;
    };
    // A join repeats the last index of the first strip and the first index of the second, which
    // gives triangles without area. After 4 indices two extra ones are enough; after 3 a third is
    // needed. In both cases the second strip starts at position 6, an even one, and since a strip
    // alternates its winding this keeps the triangles facing the same way.
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3, 3, 5, 5, 6, 7, 8}},
        {{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 2, 5, 5, 5, 6, 7, 8}},
        // A strip without indices adds nothing and gets no join.
        {{}, {0, 1, 2, 3}, {5, 6, 7, 8}},
        {{0, 1, 2, 3}, {}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        Mesh* a = NewStrip(c.first);
        Mesh* b = NewStrip(c.second);
        Mesh* target = NewMesh();
        CombineMeshes({{a, 0, Matrix4x4f::identity}, {b, 0, Matrix4x4f::identity}}, *target, true, false);
        ASSERT_EQ(target->GetSubMeshCount(), 1);
        EXPECT_EQ(target->GetSubMesh(0).isTriStrip, 1u);
        EXPECT_EQ(AllIndices(*target), c.joined);
        EXPECT_TRUE(target->FindInvariantViolation().empty());
    }
}

TEST_F(MeshCombinerTest, RefusalsLeaveTheTargetUnchanged)
{
    Mesh* quad = NewQuad();
    Mesh* target = NewQuad();
    // A vertex is kept as well as the count, because a target overwritten with another four
    // vertices would still have the right count.
    const Vector3f before = target->GetVertices()[2];
    struct Case
    {
        std::vector<CombineInstance> sources;
        const char* message;
    };
    // In each of these cases one instance is valid, so a combine that wrote as it went would leave
    // a partly changed target.
    const Case cases[] = {
        {{{quad, 0, Matrix4x4f::identity}, {target, 0, Matrix4x4f::identity}},
         "Output mesh can't be the same as one of the input meshes!"},
        {{{quad, -1, Matrix4x4f::identity}, {quad, 0, Matrix4x4f::identity}}, "Submesh index out of range: -1!"},
        {{{quad, 0, Matrix4x4f::identity}, {quad, 3, Matrix4x4f::identity}}, "Submesh index out of range!"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        CombineMeshes(c.sources, *target, true, false);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(target->GetVertexCount(), 4);
        EXPECT_EQ(target->GetVertices()[2], before);
    }

    Mesh* big = NewMesh();
    // Each mesh fits 16-bit indices by itself, but 2 * 35000 = 70000 vertices exceed the 65536
    // that such an index can address.
    std::vector<Vector3f> v = Line(35000);
    big->SetVertices(v.data(), v.size());
    LogCapture log;
    CombineMeshes({{big, 0, Matrix4x4f::identity}, {big, 0, Matrix4x4f::identity}}, *target, true, false);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("70000 vertices"), std::string::npos);
    EXPECT_EQ(target->GetVertexCount(), 4);
}

TEST_F(MeshCombinerTest, MissingChannelsGetDefaultsAndSkinsShiftTheirBones)
{
    Mesh* withNormals = NewQuad();
    const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(1, 0, 0)};
    withNormals->SetNormals(normals, 4);
    Mesh* without = NewQuad();
    for (Mesh* mesh : {withNormals, without})
    {
        BoneInfluence skin[4];
        // The bones run 0, 1, 2, 0, so vertex 1 uses bone 1. In the second source it becomes
        // vertex 5 with bone 1 + 3 = 4, as checked below.
        for (int i = 0; i < 4; ++i)
            skin[i] = BoneInfluence{{1, 0, 0, 0}, {i % 3, 0, 0, 0}};
        mesh->SetBoneWeights(skin, 4);
        Matrix4x4f poses[3] = {Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity};
        mesh->SetBindPoses(poses, 3);
    }

    Matrix4x4f scaleTwo = Matrix4x4f::identity;
    scaleTwo.Get(0, 0) = scaleTwo.Get(1, 1) = scaleTwo.Get(2, 2) = 2.0f;
    Mesh* target = NewMesh();
    CombineMeshes({{withNormals, 0, scaleTwo}, {without, 0, Matrix4x4f::identity}}, *target, true, true);
    ASSERT_EQ(target->GetNormals().size(), 8u);
    EXPECT_EQ(target->GetNormals()[3], Vector3f(1, 0, 0));  // turned, not scaled
    // The second quad has no normals, so its vertices, starting at index 4, get (0, 1, 0).
    EXPECT_EQ(target->GetNormals()[4], Vector3f(0, 1, 0));
    // Each source uses its own matrix: the corner (1, 1, 0) doubles in the first quad and stays as
    // it was in the second, where it is vertex 4 + 2 = 6.
    EXPECT_EQ(target->GetVertices()[2], Vector3f(2, 2, 0));
    EXPECT_EQ(target->GetVertices()[6], Vector3f(1, 1, 0));
    EXPECT_EQ(target->GetBindPoses().size(), 6u);
    EXPECT_EQ(target->GetSkin()[1].boneIndex[0], 1);
    EXPECT_EQ(target->GetSkin()[5].boneIndex[0], 4);
    // Neither source has texture coordinates, so the channel is left out and not filled with
    // defaults; normals were filled because one source had them.
    EXPECT_TRUE(target->GetUV().empty());
}
