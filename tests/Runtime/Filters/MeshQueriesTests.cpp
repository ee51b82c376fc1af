/*
 * Checks what a Mesh derives from its stored data: triangle lists from mixed sub-meshes, reduced
 * skin influences, normals, strips and transformed copies. The tests fill a mesh through its
 * setters, call one operation and compare the result with numbers worked out by hand. Where change
 * messages matter, a RecordingMeshUser is attached just before the operation, so messages from the
 * set-up don't reach its list. Meshes and users register themselves with the MeshTest fixture,
 * which deletes them afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Filters/MeshTestSupport.h"

namespace
{
typedef std::vector<uint32_t> Indices;

// Slots 2 and 3 hold fixed values that must not leak into the one-bone and two-bone forms. If the
// 0.25 in slot 2 were counted, weights 0.5 and 0.25 would give 0.5 instead of 2/3, and bone 9
// would show up in the results.
BoneInfluence Bones(float w0, float w1, int b0, int b1)
{
    BoneInfluence influence = {{w0, w1, 0.25f, 0.0f}, {b0, b1, 9, 9}};
    return influence;
}
} // namespace

TEST_F(MeshTest, TriangleQueriesConvertStripsAndCheckTheSubMesh)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> ten = Line(10);
    ASSERT_TRUE(mesh->SetVertices(ten.data(), 10));
    mesh->SetSubMeshCount(2);
    const int list[] = {0, 1, 2, 2, 1, 3};
    // Five strip indices make three triangles: 4 5 6, then 5 6 7 with its first two swapped to 6 5
    // 7 so that the winding stays the same, then 6 7 8.
    const int strip[] = {4, 5, 6, 7, 8};
    ASSERT_TRUE(mesh->SetTriangles(list, 6, 0, false));
    ASSERT_TRUE(mesh->SetTriangles(strip, 5, 1, true));

    Indices all;
    mesh->GetTriangles(all);
    EXPECT_EQ((Indices{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 6, 7, 8}), all) << "the strip's middle triangle swapped";

    // The 42 has to vanish, as GetTriangles replaces the contents. AppendTriangles keeps them: 9
    // indices from the strip plus 6 from the list make 15.
    Indices one = {42};
    mesh->GetTriangles(one, 1);
    EXPECT_EQ((Indices{4, 5, 6, 6, 5, 7, 6, 7, 8}), one);
    mesh->AppendTriangles(one, 0);
    EXPECT_EQ(15u, one.size());

    mesh->GetTriangleStrip(one, 1);
    EXPECT_EQ((Indices{4, 5, 6, 7, 8}), one);
    {
        LogCapture log;
        mesh->GetTriangleStrip(one, 0);
        EXPECT_TRUE(one.empty()) << "a list sub-mesh has no strip";
        EXPECT_TRUE(log.Entries().empty());

        // Filled again so that the empty result proves the failed call clears its output. Both
        // getters log the same text, hence the count of 2.
        one = {1, 2, 3};
        mesh->GetTriangles(one, 7);
        EXPECT_TRUE(one.empty());
        mesh->GetTriangleStrip(one, 7);
        EXPECT_EQ(2u, log.Count("Failed getting triangles. Submesh index is out of bounds."));
    }

    // Five triangles: t = 4 ends exactly at the end, t = 5 starts there.
    uint32_t triangle[3] = {0, 0, 0};
    // Numbering runs on across sub-meshes: triangles 0 and 1 come from the list, 2 to 4 from the
    // strip. Number 4 is the strip's third triangle, which isn't swapped.
    ASSERT_TRUE(mesh->GetTriangle(4, triangle));
    EXPECT_EQ((Indices{6, 7, 8}), Indices(triangle, triangle + 3));
    LogCapture log;
    // Out of range is an ordinary answer here: false and no log entry, unlike a bad sub-mesh index
    // in GetTriangles.
    EXPECT_FALSE(mesh->GetTriangle(5, triangle));
    EXPECT_FALSE(mesh->GetTriangle(-1, triangle));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MeshTest, SkinInfluenceCaches)
{
    Mesh* mesh = NewMesh();
    EXPECT_EQ(nullptr, mesh->GetSkinInfluences(2)) << "no skin";
    const std::vector<Vector3f> three = Line(3);
    ASSERT_TRUE(mesh->SetVertices(three.data(), 3));
    const BoneInfluence skin[] = {Bones(0.5f, 0.25f, 1, 2), Bones(0.0f, 0.0f, 3, 4), Bones(1.0f, 0.0f, 5, 6)};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));

    // Four influences are the stored form itself, so the pointer is the skin's own data and not a
    // converted cache. Three is not an offered width and gives null.
    EXPECT_EQ(static_cast<const void*>(mesh->GetSkin().data()), mesh->GetSkinInfluences(4));
    EXPECT_EQ(nullptr, mesh->GetSkinInfluences(3));

    // The two kept weights are scaled to sum to 1: 0.5 / 0.75 = 2/3 and 0.25 / 0.75 = 1/3. The
    // array has one entry more than the mesh has vertices, so two[3] below is a valid element.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluences(2));
    ASSERT_NE(nullptr, two);
    EXPECT_FLOAT_EQ(2.0f / 3.0f, two[0].weight[0]);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, two[0].weight[1]);
    EXPECT_EQ(1, two[0].boneIndex[0]);
    EXPECT_EQ(2, two[0].boneIndex[1]);
    // Both weights 0: no 0 / 0, the first bone takes it all.
    EXPECT_EQ(1.0f, two[1].weight[0]);
    EXPECT_EQ(0.0f, two[1].weight[1]);
    // The extra entry: weights 0 and vertex 0's first two bones.
    EXPECT_EQ(0.0f, two[3].weight[0]);
    EXPECT_EQ(0.0f, two[3].weight[1]);
    EXPECT_EQ(1, two[3].boneIndex[0]);
    EXPECT_EQ(2, two[3].boneIndex[1]);

    // This form is just bone indices, without weights. Its extra entry repeats the last vertex's
    // bone, whereas the two-bone form takes its extra bones from vertex 0.
    const int* one = static_cast<const int*>(mesh->GetSkinInfluences(1));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ((std::vector<int>{1, 3, 5, 5}), std::vector<int>(one, one + 4)) << "ends with vertex 2's first bone";

    // A new skin empties the caches; they are built again from it.
    const BoneInfluence other[] = {Bones(1, 1, 7, 8), Bones(1, 1, 7, 8), Bones(1, 1, 7, 8)};
    ASSERT_TRUE(mesh->SetBoneWeights(other, 3));
    // Both pointers are fetched again, because the earlier ones pointed into caches that the new
    // skin has emptied.
    one = static_cast<const int*>(mesh->GetSkinInfluences(1));
    EXPECT_EQ(7, one[3]);
    two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluences(2));
    EXPECT_EQ(0.5f, two[0].weight[0]);
}

TEST_F(MeshTest, RecalculatedNormalsWeighByAreaAndLeaveUnusedVerticesZero)
{
    Mesh* mesh = NewMesh();
    // A mesh without vertices must get through this and end up with no normals.
    mesh->RecalculateNormals();
    EXPECT_TRUE(mesh->GetNormals().empty());

    // A big triangle facing +z and a small one facing +x share vertex 0;
    // vertex 5 is used only by a degenerate strip triangle, vertex 6 by nothing.
    const Vector3f v[] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, -1}, {0, 1, 0}, {3, 3, 3}, {9, 9, 9}};
    ASSERT_TRUE(mesh->SetVertices(v, 7));
    mesh->SetSubMeshCount(2);
    // The cross product's length is twice the triangle's area, which gives the weighting: edges
    // (4, 0, 0) and (0, 4, 0) give (0, 0, 16), while (0, 0, -1) and (0, 1, 0) give (1, 0, 0).
    const int list[] = {0, 1, 2, 0, 3, 4};
    const int strip[] = {5, 5, 0};
    ASSERT_TRUE(mesh->SetTriangles(list, 6, 0, false));
    ASSERT_TRUE(mesh->SetTriangles(strip, 3, 1, true));
    // Attached after the geometry is set, so that the single message expected at the end can come
    // only from RecalculateNormals.
    RecordingMeshUser* user = NewUser(*mesh);
    mesh->RecalculateNormals();

    ASSERT_EQ(7u, mesh->GetNormals().size());
    // Face vectors (0, 0, 16) and (1, 0, 0) summed: (1, 0, 16) normalised.
    const Vector3f n0 = mesh->GetNormals()[0];
    EXPECT_NEAR(1.0f / std::sqrt(257.0f), n0.x, 1e-6f);
    EXPECT_NEAR(16.0f / std::sqrt(257.0f), n0.z, 1e-6f);
    EXPECT_EQ(Vector3f(0, 0, 1), mesh->GetNormals()[1]);
    EXPECT_EQ(Vector3f(1, 0, 0), mesh->GetNormals()[3]);
    EXPECT_EQ(Vector3f::zero, mesh->GetNormals()[5]) << "only a degenerate triangle";
    EXPECT_EQ(Vector3f::zero, mesh->GetNormals()[6]) << "no triangle";
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), user->received);
}

TEST_F(MeshTest, OptimizeTurnsListsIntoStripsAndLeavesTheRest)
{
    Mesh* mesh = NewMesh();
    // A 3 x 2 grid of quads in sub-mesh 0, a strip in 1, nothing in 2.
    std::vector<Vector3f> grid;
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 3; ++x)
            grid.push_back(Vector3f(float(x), float(y), 0));
    ASSERT_TRUE(mesh->SetVertices(grid.data(), grid.size()));
    std::vector<int> list;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // Rows hold four vertices, so i + 4 is the vertex above i. For the first quad this
            // gives 0 4 1 and 1 4 5, both with a cross product of z = -1, the sign checked after
            // Optimize.
            const int i = y * 4 + x;
            list.insert(list.end(), {i, i + 4, i + 1, i + 1, i + 4, i + 5});
        }
    mesh->SetSubMeshCount(3);
    ASSERT_TRUE(mesh->SetTriangles(list.data(), list.size(), 0, false));
    const int strip[] = {0, 1, 4, 5};
    ASSERT_TRUE(mesh->SetTriangles(strip, 4, 1, true));
    // Wrong bounds on purpose: the right ones afterwards prove that Optimize works them out from
    // the vertices, which span 0 to 3 in x and 0 to 2 in y.
    mesh->SetBounds(AABB::zero);

    Indices before;
    mesh->GetTriangles(before, 0);
    mesh->Optimize();

    EXPECT_EQ(AABB(Vector3f(1.5f, 1, 0), Vector3f(1.5f, 1, 0)), mesh->GetBounds()) << "bounds recalculated";
    // The field isn't a plain yes or no: a sub-mesh converted by Optimize holds exactly 2.
    ASSERT_EQ(2u, mesh->GetSubMesh(0).isTriStrip);
    EXPECT_EQ(12u, mesh->GetSubMesh(0).triangleCount);
    Indices after;
    mesh->GetTriangles(after, 0);
    ASSERT_EQ(before.size(), after.size());
    // Same triangles, same winding, maybe rotated: compare as sets of normals' signs by area.
    for (size_t t = 0; t < after.size(); t += 3)
    {
        const Vector3f& a = grid[after[t]];
        const Vector3f& b = grid[after[t + 1]];
        const Vector3f& c = grid[after[t + 2]];
        // Strictly below zero, so a degenerate triangle with z = 0 fails here as well as a flipped
        // one.
        EXPECT_LT(Cross(b - a, c - a).z, 0.0f) << "every triangle keeps the list's winding";
    }
    EXPECT_EQ((Indices{0, 1, 4, 5}), StoredIndices(*mesh, 1)) << "a strip stays as it is";
    EXPECT_EQ(0u, mesh->GetSubMesh(2).indexCount);
    EXPECT_EQ(0u, mesh->GetSubMesh(2).isTriStrip);
    // Strips are expanded for collision: 36 indices from the grid plus 6 from the two triangles of
    // the four-index strip make 42.
    EXPECT_EQ(int(before.size() + 6), int(mesh->GetCollisionTriangles().size())) << "collision triangles rebuilt";
}

TEST_F(MeshTest, CopyTransformedCarriesGeometryThroughTheMatrix)
{
    Mesh* source = NewMesh();
    const Vector3f v[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ASSERT_TRUE(source->SetVertices(v, 3));
    const Vector3f n[] = {{1, 1, 0}, {0, 1, 0}, {0.6f, 0, 0.8f}};
    ASSERT_TRUE(source->SetNormals(n, 3));
    const Vector4f t[] = {{1, 0, 0, -1}, {1, 1, 0, 1}, {0, 0, 1, 1}};
    ASSERT_TRUE(source->SetTangents(t, 3));
    const Vector2f uv[] = {{0, 0}, {1, 0}, {0, 1}};
    ASSERT_TRUE(source->SetUV(uv, 3));
    const int triangle[] = {0, 1, 2};
    ASSERT_TRUE(source->SetTriangles(triangle, 3, 0, false));
    // These bounds fit neither the source's vertices nor the scaled ones, so a copy that
    // recalculated or transformed them would be caught.
    source->SetBounds(AABB(Vector3f(7, 7, 7), Vector3f(1, 1, 1)));

    Mesh* copy = NewMesh();
    RecordingMeshUser* user = NewUser(*copy);
    Matrix4x4f scaleX;
    scaleX.MakeScale(Vector3f(2, 1, 1));
    copy->CopyTransformed(*source, scaleX);

    ASSERT_EQ(3, copy->GetVertexCount());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(2.0f * v[i].x, copy->GetVertices()[size_t(i)].x);
        EXPECT_EQ(v[i].y, copy->GetVertices()[size_t(i)].y);
        // Scaling stretches directions, so normals and tangents must be normalised again. The
        // tangent's w is a sign, not a direction, and passes through untouched.
        EXPECT_NEAR(1.0f, Magnitude(copy->GetNormals()[size_t(i)]), 1e-6f);
        const Vector4f& tangent = copy->GetTangents()[size_t(i)];
        EXPECT_NEAR(1.0f, Magnitude(Vector3f(tangent.x, tangent.y, tangent.z)), 1e-6f);
        EXPECT_EQ(t[i].w, tangent.w);
    }
    // The normal matrix halves x: (1, 1, 0) becomes (0.5, 1, 0) normalised.
    EXPECT_NEAR(0.5f / std::sqrt(1.25f), copy->GetNormals()[0].x, 1e-6f);
    EXPECT_EQ(source->GetBounds(), copy->GetBounds()) << "bounds stay the source's";
    EXPECT_EQ(source->GetIndexBuffer().size(), copy->GetIndexBuffer().size());
    EXPECT_EQ(3u, copy->GetUV().size());
    EXPECT_TRUE(copy->AreVerticesDirty() && copy->AreIndicesDirty());
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), user->received);

    // A singular matrix gives zero normals, not NaN.
    Matrix4x4f flat;
    // A scale of 0 in x has no inverse, and the normal matrix is built from one.
    flat.MakeScale(Vector3f(0, 1, 1));
    copy->CopyTransformed(*source, flat);
    EXPECT_EQ(Vector3f::zero, copy->GetNormals()[0]);
}
