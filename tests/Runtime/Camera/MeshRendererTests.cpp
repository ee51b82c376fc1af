// The mesh renderer on the recording GL table: its scaled copy, the
// sub-mesh each material draws, bounds per sub-mesh, a deleted mesh, and
// the scripts' immediate draws.
#include "CameraFixture.h"

#include <memory>

#include "Runtime/Camera/SetWorldMatrix.h"
#include "Runtime/Filters/DrawMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "fuzz/RecordingGfxDevice.h"

namespace
{
// Runs mesh renderers on a device whose GL calls are recorded, so the tests can check what was
// drawn from call arguments instead of pixels.
class MeshRendererTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The recorder belongs to this fixture through m_Calls, while the device made with it is
        // released separately in TearDown.
        m_Calls.reset(InstallRecordingGfxDevice());
        ASSERT_NE(GetGfxDeviceIfExists(), nullptr);
        // Binds positions alone, which is enough for the draws to be issued and counted.
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the device still exists, and the device is released
        // next. The recorder goes last, so GL calls made during the release still have somewhere
        // to go.
        CameraTest::TearDown();
        ReleaseGfxDevice();
        SetShellCreateGfxDeviceFunction(nullptr);
        ForgetGLExtensions();
        ResetGraphicsCaps();
        m_Calls.reset();
    }

    // count sub-meshes, each one triangle at x = 10 * i, indices 3 * (i + 1)
    // long (the first triangle repeated).
    Mesh* MakeSubMeshes(int count)
    {
        // Starts from the fixture's cube mesh and clears it, so what remains is a valid mesh
        // object with new contents.
        Mesh* mesh = MakeCubeMesh();
        std::vector<Vector3f> v;
        for (int i = 0; i < count; ++i)
        {
            // Sub-mesh i covers x from 10i to 10i + 1 and y from 0 to 1; sub-mesh 5, for example,
            // spans x 50 to 51.
            v.push_back(Vector3f(10.0f * i, 0, 0));
            v.push_back(Vector3f(10.0f * i + 1, 0, 0));
            v.push_back(Vector3f(10.0f * i, 1, 0));
        }
        mesh->Clear();
        mesh->SetVertices(v.data(), v.size());
        mesh->SetSubMeshCount(count);
        for (int i = 0; i < count; ++i)
        {
            // The index count tells the sub-meshes apart in the recorded calls: sub-mesh 0 has 3
            // indices, sub-mesh 1 has 6 and sub-mesh 2 has 9.
            std::vector<int> indices;
            for (int k = 0; k <= i; ++k)
                indices.insert(indices.end(), {3 * i, 3 * i + 1, 3 * i + 2});
            mesh->SetTriangles(indices.data(), indices.size(), i, false);
        }
        return mesh;
    }
    std::vector<int> DrawnIndexCounts() const
    {
        std::vector<int> counts;
        // Argument 1 of glDrawElements is the index count, so the result lists one number per draw
        // in call order.
        for (const GLESRecordedCall& call : m_Calls->CallsNamed("glDrawElements"))
            counts.push_back(int(call.args[1]));
        return counts;
    }

    static float HighestY(const Mesh& mesh)
    {
        // Starts far below any test vertex; a mesh without vertices returns this start value.
        float y = -1e30f;
        for (const Vector3f& p : mesh.GetVertices())
            y = std::max(y, p.y);
        return y;
    }

    std::unique_ptr<GLESRecorder> m_Calls;
    ChannelAssigns m_Channels;
};
} // namespace

TEST_F(MeshRendererTest, NonUniformScaleDrawsAPrivateCopy)
{
    GameObject& parent = MakeObject("Parent", Vector3f(0, 0, 0));
    // The stretch is on the parent, so the child has to pick it up through the hierarchy.
    parent.QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 2, 1));
    MeshRenderer& renderer = MakeRenderer("Child", Vector3f(0, 0, 0));
    // Keeping the local values lets the parent's scale act on the child; keeping the world values
    // would cancel it.
    renderer.GetGameObject().QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>(), Transform::kLocalValuesStay);

    renderer.Render(0, m_Channels);
    Mesh* copy = renderer.GetScaledMesh();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, m_Cube);
    EXPECT_EQ(copy->GetHideFlags(), 13);
    // The cube reaches y = 0.5, and the parent's scale of 2 is baked into the copy, giving 1.
    EXPECT_FLOAT_EQ(HighestY(*copy), 1.0f);
    // The copy is destroyed further down, so its ID is kept for a lookup that does not touch the
    // dead pointer.
    const int copyID = copy->GetInstanceID();
    renderer.Render(0, m_Channels);
    // An unchanged scale and mesh must reuse the copy, not make a second one.
    EXPECT_EQ(renderer.GetScaledMesh(), copy);
    // The source changes: the next draw refills the same copy.
    std::vector<Vector3f> bigger(m_Cube->GetVertices().begin(), m_Cube->GetVertices().end());
    for (Vector3f& p : bigger)
        p = p * 2.0f;
    m_Cube->SetVertices(bigger.data(), bigger.size());
    // Changing vertices does not replace this step here: the local bounds checked below are those
    // of the shared mesh, and they have to match the doubled cube.
    m_Cube->RecalculateBounds();
    renderer.Render(0, m_Channels);
    ASSERT_EQ(renderer.GetScaledMesh(), copy);
    // The doubled source reaches 1, and the scale of 2 takes the copy to 2.
    EXPECT_FLOAT_EQ(HighestY(*copy), 2.0f);
    // The bounds stay those of the shared mesh.
    AABB local;
    renderer.GetLocalAABB(local);
    // The extent is 1, from the doubled source, and not the 2 of the scaled copy.
    EXPECT_FLOAT_EQ(local.m_Extent.y, 1.0f);

    // With equal scale on the three axes no copy is needed: the next draw destroys it and goes
    // back to the shared mesh.
    parent.QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
    renderer.Render(0, m_Channels);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(copyID), nullptr);
    EXPECT_EQ(renderer.GetMeshUsed(), m_Cube);
}

TEST_F(MeshRendererTest, EachMaterialDrawsTheSubMeshItsIndexNamesClampedToTheLast)
{
    Mesh* mesh = MakeSubMeshes(2);
    MeshRenderer& renderer = MakeRenderer("Two", Vector3f(0, 0, 0), 0, mesh);
    // Three materials on two sub-meshes: indices 0 and 1 have their own, and index 2 falls back to
    // sub-mesh 1, giving 3, 6 and 6 indices.
    renderer.SetMaterialCount(3);
    // Drops what setup recorded, so the counts below come from these draws alone.
    m_Calls->Clear();
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        renderer.Render(renderer.GetSubsetIndex(i), m_Channels);
    EXPECT_EQ(DrawnIndexCounts(), (std::vector<int>{3, 6, 6}));
}

TEST_F(MeshRendererTest, StaticBatchBoundsAreTheUnionOfTheNamedSubMeshes)
{
    Mesh* mesh = MakeSubMeshes(6);
    MeshRenderer& renderer = MakeRenderer("Batched", Vector3f(0, 0, 0), 0, mesh);
    renderer.SetMaterialCount(2);
    // The two materials name sub-meshes 3 and 5, spanning x 30 to 31 and 50 to 51. The union runs
    // from 30 to 51, and the sub-meshes before 3 must not widen it.
    renderer.SetSubsetIndex(0, 3);
    renderer.SetSubsetIndex(1, 5);
    AABB box;
    renderer.GetLocalAABB(box);
    EXPECT_EQ(box.GetMin(), Vector3f(30, 0, 0));
    EXPECT_EQ(box.GetMax(), Vector3f(51, 1, 0));

    // A stored index past the last sub-mesh names the last one, as in the draw.
    renderer.SetMaterialCount(1);
    renderer.SetSubsetIndex(0, 1000);
    renderer.GetLocalAABB(box);
    EXPECT_EQ(box.GetMin(), Vector3f(50, 0, 0));
    EXPECT_EQ(box.GetMax(), Vector3f(51, 1, 0));
    renderer.SetMaterialCount(2);
    // The largest unsigned value must clamp to the last sub-mesh too, rather than wrap or be read
    // as -1. Index 0 still holds 1000, so both materials name sub-mesh 5.
    renderer.SetSubsetIndex(1, 0xFFFFFFFFu);
    renderer.GetLocalAABB(box);
    EXPECT_EQ(box.GetMin(), Vector3f(50, 0, 0));
}

TEST_F(MeshRendererTest, DeletedMeshDrawsNothingAndHasZeroBounds)
{
    Mesh* mesh = MakeSubMeshes(1);
    MeshRenderer& renderer = MakeRenderer("Orphan", Vector3f(3, 0, 0), 0, mesh);
    // Flushes the pending updates first, so the renderer is already in the scene when its mesh
    // disappears.
    Renderer::ProcessPendingSceneUpdates();
    DestroyObjectImmediate(mesh);
    // The renderer must notice the deletion by itself, as nobody assigns it a new mesh.
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    m_Calls->Clear();
    renderer.Render(0, m_Channels);
    EXPECT_TRUE(DrawnIndexCounts().empty());
    AABB box;
    renderer.GetLocalAABB(box);
    EXPECT_EQ(box, AABB::zero);
    // Losing the mesh empties the bounds and the draw but does not take the renderer out of the
    // scene.
    EXPECT_TRUE(renderer.IsInScene());
}

TEST_F(MeshRendererTest, ImmediateDrawsSetTheWorldMatrixAndRestoreIt)
{
    Mesh* mesh = MakeSubMeshes(3);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(Matrix4x4f::identity);
    // A known starting matrix makes the restore check below meaningful, since the draw uses a
    // translation instead.
    device.SetWorldMatrix(Matrix4x4f::identity);
    Matrix4x4f matrix;
    matrix.MakeTranslation(Vector3f(1, 2, 3));
    m_Calls->Clear();
    DrawMeshWithMatrix(m_Channels, *mesh, matrix, -1);
    // Sub-mesh -1 draws the three sub-meshes in order, with 3, 6 and 9 indices.
    EXPECT_EQ(DrawnIndexCounts(), (std::vector<int>{3, 6, 9}));
    const std::vector<GLESRecordedCall> enables = m_Calls->CallsNamed("glEnable");
    // A free matrix may contain scale, so this draw turns on normal rescaling; the recorder keeps
    // arguments as doubles, hence the cast.
    EXPECT_TRUE(std::any_of(enables.begin(), enables.end(),
                            [](const GLESRecordedCall& c) { return c.args[0] == double(gl::RESCALE_NORMAL); }));
    EXPECT_TRUE(Matrix4x4f::IsIdentity(device.GetWorldMatrix(), 1e-6f));

    m_Calls->Clear();
    // Position and rotation bring no scale, so the rescaling left on by the previous draw has to
    // be turned off. Sub-mesh 1 alone is drawn, with its 6 indices.
    DrawMeshWithPositionRotation(m_Channels, *mesh, Vector3f(1, 0, 0), Quaternionf::identity, 1);
    EXPECT_EQ(DrawnIndexCounts(), (std::vector<int>{6}));
    // Type 1: neither normalization mode.
    const std::vector<GLESRecordedCall> disables = m_Calls->CallsNamed("glDisable");
    EXPECT_TRUE(std::any_of(disables.begin(), disables.end(),
                            [](const GLESRecordedCall& c) { return c.args[0] == double(gl::RESCALE_NORMAL); }));
}

TEST_F(MeshRendererTest, PixelMatrixAndSavedMatrices)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view;
    view.MakeTranslation(Vector3f(0, 0, -5));
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(Matrix4x4f::identity);
    {
        // Holds the view and projection matrices for this block and puts them back at its closing
        // brace, which the last two checks rely on.
        SavedMatrixState saved;
        LoadPixelMatrix(Rectf(0, 0, 64, 32), device, true);
        Vector3f corner;
        // The far corner (64, 32) of the pixel rectangle must land on (1, 1) in clip space, and
        // the view becomes identity so that pixel coordinates go straight to the projection.
        ASSERT_TRUE(Matrix4x4f::ProjectPoint(device.GetProjectionMatrix(), Vector3f(64, 32, 0), corner));
        EXPECT_NEAR(corner.x, 1, 1e-6);
        EXPECT_NEAR(corner.y, 1, 1e-6);
        EXPECT_TRUE(Matrix4x4f::IsIdentity(device.GetViewMatrix(), 1e-6f));
        LoadUnitOrtho(-1, 100, false);
        // Under the unit projection 0 maps to -1, the left edge; this replaces the pixel
        // projection set before it.
        ASSERT_TRUE(Matrix4x4f::ProjectPoint(device.GetProjectionMatrix(), Vector3f(0, 0, 0), corner));
        EXPECT_NEAR(corner.x, -1, 1e-6);
    }
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(device.GetViewMatrix(), view, 1e-6f));
    EXPECT_TRUE(Matrix4x4f::IsIdentity(device.GetProjectionMatrix(), 1e-6f));
}

TEST_F(MeshRendererTest, TransformTypeChoosesNormalizationAndWinding)
{
    // The type is a set of bits. 2 asks for rescaling and 4 for full normalization, which wins
    // when both are set as in 6; 8 flips the winding. The final 1 follows a flipped, normalizing
    // case, so it checks that both are switched off again.
    struct Case
    {
        int type;
        GLenum enabled;  // 0: neither mode
        bool flipped;
    } cases[] = {{1, 0, false}, {2, gl::RESCALE_NORMAL, false}, {4, gl::NORMALIZE, false},
                 {6, gl::NORMALIZE, false}, {4 | 8, gl::NORMALIZE, true}, {1, 0, false}};
    for (const Case& c : cases)
    {
        m_Calls->Clear();
        SetWorldMatrixAndFlags(Matrix4x4f::identity, c.type);
        const GfxDeviceGLES& state = GetGfxDevice().GetGLESState();
        // The device's own state codes are 1 for normalize, 2 for rescale and 0 for neither.
        EXPECT_EQ(state.normalization, c.enabled == gl::NORMALIZE ? 1 : (c.enabled == gl::RESCALE_NORMAL ? 2 : 0))
            << c.type;
        EXPECT_EQ(state.appBackfaceMode, c.flipped) << c.type;
        // A recorded glEnable must name the expected mode, and for type 1 there may be none. A
        // mode that is already on, as with 6 after 4, may also record no call, which this loop
        // accepts.
        for (const GLESRecordedCall& call : m_Calls->CallsNamed("glEnable"))
            EXPECT_EQ(call.args[0], double(c.enabled)) << c.type;
    }
}
