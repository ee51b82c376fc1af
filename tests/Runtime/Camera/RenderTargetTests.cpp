// Cameras drawing into render textures on the headless context.
#include "RenderSceneFixture.h"

#include "Runtime/Graphics/RenderTexture.h"
#include "Support/DrawTexture.h"

namespace
{
const char* const kGreen = "Shader \"Test/Green\" { SubShader { Pass { Cull Off Color (0,1,0,1) } } }";

class CameraTargetTest : public RenderSceneTest
{
protected:
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        if (m_Target != nullptr)
            DeleteObject(m_Target);
        RenderSceneTest::TearDown();
    }
    RenderTexture& MakeTarget(int width, int height)
    {
        m_Target = Object::Produce<RenderTexture>();
        m_Target->SetWidth(width);
        m_Target->SetHeight(height);
        m_Target->Awake(kDefaultAwakeFromLoad);
        return *m_Target;
    }
    RenderTexture* m_Target = nullptr;
};
} // namespace

TEST_F(CameraTargetTest, ACameraWithATargetTextureDrawsIntoItAndLeavesTheScreenAlone)
{
    RenderTexture& target = MakeTarget(32, 32);
    Camera& camera = MakeCamera(Vector3f(0, 0, -3), ColorRGBAf(1, 0, 0, 1));
    camera.SetTargetTexture(PPtr<RenderTexture>(&target));
    MakeRenderer("Quad", MakeQuad(), MakeMaterial(kGreen), Vector3f(0, 0, 0));

    device->SetViewport(0, 0, kSize, kSize);
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    Renderer::ProcessPendingSceneUpdates();
    renderManager->RenderOffscreenCameras();
    renderManager->RenderCameras();
    ASSERT_TRUE(target.IsCreated());
    EXPECT_EQ(&target, RenderTexture::GetActive()) << "the camera left its target active";
    int viewport[4];
    device->GetViewport(viewport);
    EXPECT_EQ(32, viewport[2]) << "the viewport of the texture, not the window";
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(1, 1), 0));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(16, 16), 0));

    RenderTexture::SetActive(nullptr);
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadPixel(32, 32), 0)) << "the screen kept its clear";
    device->SetViewport(0, 0, kSize, kSize);
    DrawTextureOverViewport(*device, target.GetTextureID());
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(2, 2), 0));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(32, 32), 0));
}
