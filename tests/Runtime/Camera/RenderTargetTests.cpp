// Cameras drawing into render textures on the headless context.
#include "RenderSceneFixture.h"

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Support/LogCapture.h"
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

namespace
{
const char* const kInvert =
    "Shader \"Test/Invert\" { Properties { _MainTex (\"t\", 2D) = \"white\" { } } "
    "SubShader { Pass { ZTest Always Cull Off ZWrite Off SetTexture [_MainTex] { combine one - texture } } } }";

struct FilterCall
{
    int key;
    RenderTexture* source;
    RenderTexture* destination;
};
std::vector<FilterCall> gFilterCalls;
ImageFilters* gChain = nullptr;
Material* gInvert = nullptr;

struct NativeFilter
{
    int key;
    bool invert = false;
    NativeFilter* removes = nullptr;
};

int FilterKey(void* behaviour)
{
    return static_cast<NativeFilter*>(behaviour)->key;
}

ImageFilter Entry(NativeFilter& filter);

void RunFilter(void* behaviour, RenderTexture* source, RenderTexture* destination)
{
    NativeFilter& filter = *static_cast<NativeFilter*>(behaviour);
    gFilterCalls.push_back({filter.key, source, destination});
    if (filter.removes != nullptr)
        gChain->RemoveImageFilter(Entry(*filter.removes));
    if (filter.invert)
        ImageFilters::Blit(source, destination, gInvert, 0);
}

ImageFilter Entry(NativeFilter& filter)
{
    ImageFilter entry;
    entry.behaviour = &filter;
    entry.render = &RunFilter;
    entry.order = &FilterKey;
    return entry;
}

class ImageFilterTest : public CameraTargetTest
{
protected:
    void SetUp() override
    {
        CameraTargetTest::SetUp();
        gFilterCalls.clear();
    }
    void TearDown() override
    {
        gChain = nullptr;
        gInvert = nullptr;
        CleanupRenderBufferManager();
        CameraTargetTest::TearDown();
    }
};
} // namespace

TEST_F(ImageFilterTest, FiltersRunInKeyOrderPingPongingIntoTheTarget)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -3), ColorRGBAf(1, 0, 0, 1));
    renderManager->SetCurrentCamera(&camera);
    NativeFilter a{3}, b{1}, c{2};
    ImageFilters& chain = camera.GetImageFilters();
    gChain = &chain;
    chain.AddImageFilter(Entry(a));
    chain.AddImageFilter(Entry(b));
    chain.AddImageFilter(Entry(c));
    ASSERT_EQ(3u, chain.GetFilters().size());
    EXPECT_EQ(&b, chain.GetFilters()[0].behaviour);
    EXPECT_EQ(&a, chain.GetFilters()[2].behaviour);

    RenderFrame();
    ASSERT_EQ(3u, gFilterCalls.size());
    EXPECT_EQ(1, gFilterCalls[0].key);
    EXPECT_EQ(2, gFilterCalls[1].key);
    EXPECT_EQ(3, gFilterCalls[2].key);
    RenderTexture* intermediate = gFilterCalls[0].source;
    ASSERT_NE(nullptr, intermediate);
    EXPECT_EQ(64, intermediate->GetWidth()) << "the camera's pixel size";
    RenderTexture* spare = gFilterCalls[0].destination;
    ASSERT_NE(nullptr, spare);
    EXPECT_NE(intermediate, spare);
    EXPECT_EQ(spare, gFilterCalls[1].source);
    EXPECT_EQ(intermediate, gFilterCalls[1].destination);
    EXPECT_EQ(intermediate, gFilterCalls[2].source);
    EXPECT_EQ(nullptr, gFilterCalls[2].destination) << "the last writes the screen";
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "both buffers went back";

    // One filter takes no spare; one leaving the chain mid-walk is not called.
    chain.RemoveImageFilter(Entry(a));
    chain.RemoveImageFilter(Entry(c));
    GetRenderBufferManager().Cleanup();
    gFilterCalls.clear();
    RenderFrame();
    ASSERT_EQ(1u, gFilterCalls.size());
    EXPECT_EQ(nullptr, gFilterCalls[0].destination);
    EXPECT_EQ(1u, GetRenderBufferManager().GetFreeCount()) << "only the intermediate was taken";

    b.removes = &a;
    chain.AddImageFilter(Entry(a));
    gFilterCalls.clear();
    RenderFrame();
    ASSERT_EQ(1u, gFilterCalls.size()) << "the removed filter stays uncalled";
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "the buffers went back all the same";
}

TEST_F(ImageFilterTest, AnInvertingFilterTurnsTheCameraPictureOnTheScreen)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -3), ColorRGBAf(1, 0, 0, 1));
    MakeRenderer("Quad", MakeQuad(), MakeMaterial(kGreen), Vector3f(0, 0, 0));
    gInvert = &MakeMaterial(kInvert);
    NativeFilter invert{0, true};
    camera.GetImageFilters().AddImageFilter(Entry(invert));
    RenderFrame();
    ASSERT_EQ(1u, gFilterCalls.size());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 255, 0), ReadPixel(2, 2), 1)) << "red inverted";
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 255, 0), ReadPixel(32, 32), 1)) << "green inverted";

    LogCapture log;
    ImageFilters::Blit(nullptr, nullptr, gInvert, 5);
    EXPECT_EQ(1u, log.Count("Invalid pass number for Graphics.Blit"));
}

TEST_F(CameraTargetTest, RenderingToACubeRenderTextureWantsACube)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    RenderTexture& flat = MakeTarget(16, 16);
    LogCapture log;
    EXPECT_FALSE(camera.RenderToCubemapRT(&flat, 63));
    EXPECT_EQ(1u, log.Count("Render texture must be a cubemap"));
    flat.SetCubemap(true);
    log.Clear();
    EXPECT_FALSE(camera.RenderToCubemapRT(&flat, 63));
    EXPECT_TRUE(log.Entries().empty()) << "a cube is refused silently here";
}
