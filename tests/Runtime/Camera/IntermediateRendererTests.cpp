// Renderers of one frame made by mesh draws: queued on a camera or the
// scene, culled as intermediate, destroyed after drawing.
#include "RenderSceneFixture.h"

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Support/HeadlessGL.h"

namespace
{
// Cull Off keeps the quad visible whichever side the camera sees, and the fixed unlit colour gives
// the exact pixel (0, 255, 0), so the comparisons can use tolerance 0.
const char* const kGreen = "Shader \"Test/Green\" { SubShader { Pass { Cull Off Color (0,1,0,1) } } }";
const ColorRGBA32 kGreenPixel(0, 255, 0, 255), kRedPixel(255, 0, 0, 255);

class IntermediateRendererTest : public RenderSceneTest
{
protected:
    // The active target goes back to null before the texture is deleted, so no deleted texture
    // stays bound. The target is null in tests that never call MakeTwoCameras.
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        if (m_Target != nullptr)
            DeleteObject(m_Target);
        RenderSceneTest::TearDown();
    }
    // A camera drawing into a texture of its own, and one on the screen,
    // both looking at the origin on red.
    void MakeTwoCameras()
    {
        m_Target = Object::Produce<RenderTexture>();
        m_Target->SetWidth(32);
        m_Target->SetHeight(32);
        m_Target->Awake(kDefaultAwakeFromLoad);
        m_OffScreen = &MakeCamera(Vector3f(0, 0, -3), ColorRGBAf(1, 0, 0, 1));
        m_OffScreen->SetTargetTexture(PPtr<RenderTexture>(m_Target));
        m_OnScreen = &MakeCamera(Vector3f(0, 0, -3), ColorRGBAf(1, 0, 0, 1));
    }
    // Runs one frame's updates and drawing, texture cameras before screen cameras. It leaves out
    // ClearFrameIntermediateRenderers, so a test can inspect the queues between drawing and the
    // end of the frame.
    void Frame()
    {
        Renderer::ProcessPendingSceneUpdates();
        renderManager->RenderOffscreenCameras();
        renderManager->RenderCameras();
    }
    // ReadPixel reads the active target, so the texture is made active for the read and the screen
    // is restored afterwards. Otherwise a later screen probe would read the texture.
    ColorRGBA32 OffScreenCentre()
    {
        RenderTexture::SetActive(m_Target);
        const ColorRGBA32 pixel = ReadPixel(16, 16);
        RenderTexture::SetActive(nullptr);
        return pixel;
    }
    RenderTexture* m_Target = nullptr;
    Camera* m_OffScreen = nullptr;
    Camera* m_OnScreen = nullptr;
};
} // namespace

TEST_F(IntermediateRendererTest, TheScenesQueueDrawsInEveryCameraOfTheFrameAndACamerasOnlyInIt)
{
    MakeTwoCameras();
    Mesh& quad = MakeQuad();
    Material& green = MakeMaterial(kGreen);
    // The null camera puts the draw on the scene's queue, which both cameras share.
    DrawMeshIntermediate(Matrix4x4f::identity, &quad, PPtr<Material>(&green), 0, nullptr, 0);
    Frame();
    EXPECT_TRUE(ColorNear(kGreenPixel, ReadPixel(32, 32), 0)) << "the screen camera drew it";
    EXPECT_TRUE(ColorNear(kGreenPixel, OffScreenCentre(), 0)) << "the texture camera drew it";
    EXPECT_EQ(1u, scene->GetIntermediateRenderers().size()) << "kept until the frame's end";
    // Drawing does not empty the scene's queue; this call does. Without it the next Frame would
    // show green again.
    ClearFrameIntermediateRenderers();
    EXPECT_TRUE(scene->GetIntermediateRenderers().empty());
    Frame();
    EXPECT_TRUE(ColorNear(kRedPixel, ReadPixel(32, 32), 0)) << "gone the next frame";

    // Queued on the texture camera: only it draws, and lets go after drawing.
    DrawMeshIntermediate(Matrix4x4f::identity, &quad, PPtr<Material>(&green), 0, m_OffScreen, 0);
    // No clear follows this Frame: a camera's own queue must already be empty once that camera has
    // drawn.
    Frame();
    EXPECT_TRUE(ColorNear(kRedPixel, ReadPixel(32, 32), 0));
    EXPECT_TRUE(ColorNear(kGreenPixel, OffScreenCentre(), 0));
    EXPECT_TRUE(m_OffScreen->GetIntermediateRenderers().empty());
}

TEST_F(IntermediateRendererTest, LayerSubMeshAndADeletedMesh)
{
    Mesh& quad = MakeQuad();
    quad.SetSubMeshCount(2);
    struct Case
    {
        int layer, subMesh, expectedLayer, expectedSubMesh;
    };
    // With two submeshes, layers outside 0 to 31 and submeshes outside 0 to 1 fall back to 0: {40,
    // 1} gives layer 0, submesh 1, and {5, 7} gives layer 5, submesh 0. Layer 31 is the highest
    // kept, and its mask needs the unsigned shift.
    const Case cases[] = {{40, 1, 0, 1}, {-1, -1, 0, 0}, {5, 7, 5, 0}, {31, 0, 31, 0}};
    for (const Case& c : cases)
    {
        IntermediateRenderer renderer(Matrix4x4f::identity, &quad, PPtr<Material>(), c.layer, true, true,
                                      c.subMesh);
        EXPECT_EQ(c.expectedLayer, renderer.GetLayer()) << c.layer;
        EXPECT_EQ(1u << c.expectedLayer, renderer.GetLayerMask()) << c.layer;
        EXPECT_EQ(c.expectedSubMesh, renderer.GetSubMeshIndex()) << c.subMesh;
        EXPECT_TRUE(renderer.IsVisible()) << "its own slot from the start";
    }

    // The mesh going away clears the renderer's pointer; it then draws nothing.
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    IntermediateRenderer* renderer =
        new IntermediateRenderer(Matrix4x4f::identity, mesh, PPtr<Material>(), 0, true, true, 0);
    // The mesh is deleted while the renderer still refers to it, so the order matters: the
    // renderer has to outlive the mesh for the cleared pointer to be seen.
    DeleteObject(mesh);
    EXPECT_EQ(nullptr, renderer->GetMesh());
    AABB bounds;
    renderer->GetLocalAABB(bounds);
    EXPECT_EQ(Vector3f::zero, bounds.m_Extent);
    delete renderer;
}

TEST_F(IntermediateRendererTest, DrawsOnADisabledCameraDoNotPileUp)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -3));
    camera.SetEnabled(false);
    Mesh& quad = MakeQuad();
    Material& green = MakeMaterial(kGreen);
    for (int frame = 0; frame < 100; ++frame)
    {
        DrawMeshIntermediate(Matrix4x4f::identity, &quad, PPtr<Material>(&green), 0, &camera, 0);
        // Counted right after queueing, so 1 on every pass means the previous pass's draw was let
        // go. If draws were kept, the second pass would already count 2.
        EXPECT_EQ(1u, camera.GetIntermediateRenderers().size());
        Frame();
        ClearFrameIntermediateRenderers();
    }
    EXPECT_TRUE(camera.GetIntermediateRenderers().empty());
}
