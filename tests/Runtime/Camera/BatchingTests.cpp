/*
 * Checks when the draws of several renderers are merged, by reading the device's draw statistics
 * for one rendered frame. The fixture adds a BuildSettings object in its global manager slot, a
 * directional light and a camera to the render scene; a test then makes renderers, calls Frame and
 * compares the counts. The first test also compares pixels, with dynamic batching on and then off.
 * The last test needs no scene and passes strips straight to AppendSubMeshIndices.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RenderSceneFixture.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Support/GoldenImage.h"

namespace
{
// Lit, textured with the white default: position, normal and uv0.
const char* const kLitTextured =
    "Shader \"LitTextured\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } }"
    " SubShader { Pass { Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } Lighting On Cull Off"
    " SetTexture [_MainTex] { combine texture * primary } } } }";
} // namespace

class BatchingTest : public RenderSceneTest
{
protected:
    void SetUp() override
    {
        RenderSceneTest::SetUp();
        build = Object::Produce<BuildSettings>();
        GetGlobalManagerTable().managers[kBuildSettingsSlot] = build;
        MakeLight(kLightDirectional, Vector3f::zero, Vector3f(30, 20, 0));
        camera = &MakeCamera(Vector3f(0, 0, -3));
    }
    void TearDown() override
    {
        // The slot is emptied before the object is deleted, so the manager table never points at a
        // deleted BuildSettings. The base scene goes last, the reverse of SetUp.
        GetGlobalManagerTable().managers[kBuildSettingsSlot] = nullptr;
        DeleteObject(build);
        RenderSceneTest::TearDown();
    }

    // vertices / 2 columns of two vertices, (vertices / 2 - 1) x 2 triangles
    // of a strip laid out as a list, over a unit square; the last triangles
    // are degenerate so that the index count comes out as asked.
    Mesh& MakePatch(int vertices, int indices)
    {
        std::vector<Vector3f> positions, normals;
        const int columns = vertices / 2;
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < 2; ++r)
            {
                // x runs from -0.5 to 0.5 over the columns, so at least 4 vertices are needed:
                // with one column the division would be 0 / 0.
                positions.push_back(Vector3f(float(c) / float(columns - 1) - 0.5f, float(r) - 0.5f, 0));
                normals.push_back(Vector3f(0, 0, -1));
            }
        std::vector<int> triangles;
        // Slides a window of three over the vertices. For 100 vertices and 150 indices it runs 50
        // times and ends with (49, 50, 51); the clamp only takes effect from i = vertices - 2,
        // where it repeats the last vertex. Every second triangle winds the other way, which
        // kLitTextured allows with Cull Off.
        for (int i = 0; int(triangles.size()) < indices; ++i)
        {
            const int a = std::min(i, vertices - 1), b = std::min(i + 1, vertices - 1),
                      c = std::min(i + 2, vertices - 1);
            triangles.insert(triangles.end(), {a, b, c});
        }
        triangles.resize(size_t(indices));
        return MakeMesh(positions, normals, triangles, true);
    }

    // Resetting first limits the counts to this one frame. The result is a reference, so callers
    // copy it before they render again.
    const GfxDeviceStats::DrawStats& Frame()
    {
        device->ResetFrameStats();
        RenderFrame();
        return device->GetFrameStats().draw;
    }

    BuildSettings* build = nullptr;
    Camera* camera = nullptr;
};

TEST_F(BatchingTest, TwoSmallMeshesOfOneMaterialDrawInOneCallWithTheUnbatchedPixels)
{
    Material& material = MakeMaterial(kLitTextured);
    Mesh& patch = MakePatch(100, 150);
    // The two objects share mesh and material but differ in position and rotation, so the pixel
    // comparison below would show a wrongly transformed vertex or normal.
    MakeRenderer("A", patch, material, Vector3f(-0.7f, 0, 0), Vector3f(0, 0, 20));
    MakeRenderer("B", patch, material, Vector3f(0.7f, 0.3f, 0), Vector3f(0, 30, 0));

    const GfxDeviceStats::DrawStats batched = Frame();
    EXPECT_EQ(batched.calls, 1);
    EXPECT_EQ(batched.batches, 1);
    EXPECT_EQ(batched.batchedObjects, 2);
    const std::vector<unsigned char> batchedPixels = ReadSurfaceTopRowFirst(kSize, kSize);

    // The same scene drawn again without batching gives the reference image.
    build->enableDynamicBatching = false;
    const GfxDeviceStats::DrawStats single = Frame();
    EXPECT_EQ(single.calls, 2);
    EXPECT_EQ(single.batches, 0);
    const std::vector<unsigned char> singlePixels = ReadSurfaceTopRowFirst(kSize, kSize);
    size_t differing = 0, lit = 0;
    // Steps by one four-byte pixel and compares its first channel only, allowing a difference of 2
    // levels.
    for (size_t i = 0; i < singlePixels.size(); i += 4)
    {
        differing += std::abs(int(singlePixels[i]) - int(batchedPixels[i])) > 2 ? 1 : 0;
        lit += singlePixels[i] > 20 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
    // Guards against two equally black images passing: more than a twentieth of the pixels must be
    // lit.
    EXPECT_GT(lit, size_t(kSize * kSize / 20));
}

TEST_F(BatchingTest, AMeshOfTooManyVertexAttributesIsNeverBatched)
{
    Material& material = MakeMaterial(kLitTextured);
    // 400 vertices x 3 channels = 1200 attributes.
    Mesh& patch = MakePatch(400, 600);
    MakeRenderer("A", patch, material, Vector3f(-0.7f, 0, 0));
    MakeRenderer("B", patch, material, Vector3f(0.7f, 0, 0));
    const GfxDeviceStats::DrawStats stats = Frame();
    EXPECT_EQ(stats.calls, 2);
    EXPECT_EQ(stats.batches, 0);
}

TEST_F(BatchingTest, AStaticBatchDrawsWithOneGatheredIndexListWhileItFits)
{
    struct Case
    {
        int indicesPerSubMesh;
        int calls, batchedObjects;
    };
    // With 300 indices each, all ten sub-meshes (3000 indices) go out in one call. 1300 rounds
    // down to 433 triangles, or 1299 indices: nine sub-meshes make 11691 and are expected to fit,
    // ten would make 12990 and are not, so one is drawn on its own in a second call.
    for (const Case& c : {Case{300, 1, 10}, Case{1300, 2, 9}})
    {
        // Ten sub-meshes of one combined mesh, each over its own three vertices.
        std::vector<Vector3f> positions, normals;
        for (int k = 0; k < 10; ++k)
            for (int v = 0; v < 3; ++v)
            {
                positions.push_back(
                    Vector3f(float(k) * 0.2f - 1.0f + (v == 1 ? 0.1f : 0.0f), v == 2 ? 0.3f : 0.0f, 0));
                normals.push_back(Vector3f(0, 0, -1));
            }
        Mesh& combined = MakeMesh(positions, normals, {0, 1, 2}, true);
        combined.SetSubMeshCount(10);
        for (int k = 0; k < 10; ++k)
        {
            std::vector<int> indices;
            // Repeats one triangle until the index count is reached; for k = 2 it is 6, 8, 7. The
            // index count can thus grow while the mesh stays at 30 vertices.
            for (int i = 0; i < c.indicesPerSubMesh / 3; ++i)
                indices.insert(indices.end(), {3 * k, 3 * k + 2, 3 * k + 1});
            ASSERT_TRUE(combined.SetTriangles(indices.data(), indices.size(), k, false));
        }
        Material& material = MakeMaterial(kLitTextured);
        for (int k = 0; k < 10; ++k)
            MakeRenderer("S", combined, material, Vector3f::zero).SetSubsetIndex(0, k);
        const GfxDeviceStats::DrawStats stats = Frame();
        EXPECT_EQ(stats.calls, c.calls) << c.indicesPerSubMesh;
        EXPECT_EQ(stats.batches, 1) << c.indicesPerSubMesh;
        EXPECT_EQ(stats.batchedObjects, c.batchedObjects) << c.indicesPerSubMesh;
        // Rebuilds the scene so that this case's renderers don't count in the next one. The SetUp
        // after the last case pairs with the TearDown the test framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST(StaticBatchIndicesTest, StripsAreJoinedAndPaddedToEvenLength)
{
    std::vector<uint16_t> gathered;
    const uint16_t first[5] = {0, 1, 2, 3, 4};
    const uint16_t second[4] = {10, 11, 12, 13};
    AppendSubMeshIndices(gathered, first, 5, true, 0);
    AppendSubMeshIndices(gathered, second, 4, true, 0);
    // The result reads as the first strip, a repeated 4 that pads its five indices to six, the
    // joining pair 4 and 10, then the second strip. The repeats only form triangles without area,
    // and the second strip starts at even position 8, which keeps its winding.
    EXPECT_EQ(gathered, (std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 10, 10, 11, 12, 13}));
}
