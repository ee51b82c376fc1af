// Cameras drawing into render textures on the headless context.
#include "RenderSceneFixture.h"

#include "External/zelvik/Library/Pass.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Support/BuiltinResourcesFolder.h"
#include "Support/DrawTexture.h"
#include "Support/LogCapture.h"

namespace
{
// Constant green without culling, so a quad shows the same colour from either side.
const char* const kGreen = "Shader \"Test/Green\" { SubShader { Pass { Cull Off Color (0,1,0,1) } } }";

// Adds one render texture, owned by the fixture, to the scene fixture. A test should call
// MakeTarget at most once, because m_Target remembers only the last texture and TearDown deletes
// only that one.
class CameraTargetTest : public RenderSceneTest
{
protected:
    void TearDown() override
    {
        // The screen is made active again before the target is deleted, so the texture is not
        // destroyed while it is being drawn to.
        RenderTexture::SetActive(nullptr);
        if (m_Target != nullptr)
            DeleteObject(m_Target);
        RenderSceneTest::TearDown();
    }
    // The screen rectangle a camera would leave, for blits outside a render.
    void SetScreenViewport()
    {
        // The pointer leads to the render manager's own viewport, so the writes change it in
        // place. Entries 2 and 3 are the width and height; the origin is left as it was.
        int* viewport = renderManager->GetCurrentViewport();
        viewport[2] = viewport[3] = kSize;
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

    // The screen is cleared to blue, which neither the camera nor the quad uses, so any drawing
    // that strayed onto it would show up in the later check.
    device->SetViewport(0, 0, kSize, kSize);
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // RenderFrame is not enough here, as it leaves out the off-screen list. RenderCameras follows
    // with no camera to draw, so the target stays active for the checks below.
    Renderer::ProcessPendingSceneUpdates();
    renderManager->RenderOffscreenCameras();
    renderManager->RenderCameras();
    ASSERT_TRUE(target.IsCreated());
    EXPECT_EQ(&target, RenderTexture::GetActive()) << "the camera left its target active";
    int viewport[4];
    device->GetViewport(viewport);
    EXPECT_EQ(32, viewport[2]) << "the viewport of the texture, not the window";
    // ReadPixel reads the active target, still the texture. The corner shows the red clear and the
    // centre the green quad.
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(1, 1), 0));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(16, 16), 0));
    Texture2D* copy = Object::Produce<Texture2D>();
    copy->Reset();
    copy->InitTexture(32, 32, kTexFormatRGB24, 0, 1);
    // This too reads the active target, so it must come before the screen is made active again.
    copy->ReadPixels(0, 0, 0, 32, 32, 0, 0, false, false);
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), copy->GetPixel(0, 0, 31)) << "read back from the texture";
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), copy->GetPixel(0, 16, 16));
    DeleteObject(copy);

    RenderTexture::SetActive(nullptr);
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadPixel(32, 32), 0)) << "the screen kept its clear";
    // The camera left a viewport 32 wide, so it is set back to the screen's size. Drawing the
    // texture there shows that it can be sampled as well as read back.
    device->SetViewport(0, 0, kSize, kSize);
    DrawTextureOverViewport(*device, target.GetTextureID());
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(2, 2), 0));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(32, 32), 0));
}

namespace
{
// One minus the texture inverts alpha too: opaque red (255, 0, 0, 255) becomes (0, 255, 255, 0).
// That is why the inverted colours below are expected with alpha 0.
const char* const kInvert =
    "Shader \"Test/Invert\" { Properties { _MainTex (\"t\", 2D) = \"white\" { } } "
    "SubShader { Pass { ZTest Always Cull Off ZWrite Off SetTexture [_MainTex] { combine one - texture } } } }";

// One call of RunFilter, with the textures as it received them. The tests compare these pointers
// to follow how the buffers were passed along.
struct FilterCall
{
    int key;
    RenderTexture* source;
    RenderTexture* destination;
};
// A filter callback receives only its behaviour and two textures, so the call log, the chain and
// the invert material are reached through these globals. SetUp empties the log and TearDown clears
// the two pointers.
std::vector<FilterCall> gFilterCalls;
ImageFilters* gChain = nullptr;
Material* gInvert = nullptr;

// The behaviour handed to the chain as a void pointer. With neither invert nor removes set, a
// filter only records its call and writes nothing to its destination. A filter in removes is taken
// out of the chain while this one runs.
struct NativeFilter
{
    int key;
    bool invert = false;
    NativeFilter* removes = nullptr;
};

// The order callback: the chain sorts on this key, lowest first.
int FilterKey(void* behaviour)
{
    return static_cast<NativeFilter*>(behaviour)->key;
}

// Declared ahead because RunFilter and Entry need each other: one builds an entry to remove a
// filter, the other takes the address of RunFilter.
ImageFilter Entry(NativeFilter& filter);

void RunFilter(void* behaviour, RenderTexture* source, RenderTexture* destination)
{
    NativeFilter& filter = *static_cast<NativeFilter*>(behaviour);
    gFilterCalls.push_back({filter.key, source, destination});
    // The removal comes before the drawing and changes the chain while it is being walked. It
    // relies on gChain having been set by the test.
    if (filter.removes != nullptr)
        gChain->RemoveImageFilter(Entry(*filter.removes));
    if (filter.invert)
        ImageFilters::Blit(source, destination, gInvert, 0);
}

// Entries are built afresh for adding and for removing, so the chain has to recognise one by its
// contents and not by its address.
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
        // These point into the test's camera and at its material, both of which the base class
        // destroys below.
        gChain = nullptr;
        gInvert = nullptr;
        // The pool's buffers are freed while the fixture underneath still stands, so no test
        // inherits buffers or counts from the one before.
        CleanupRenderBufferManager();
        CameraTargetTest::TearDown();
    }
};
} // namespace

TEST_F(ImageFilterTest, FiltersRunInKeyOrderPingPongingIntoTheTarget)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -3), ColorRGBAf(1, 0, 0, 1));
    renderManager->SetCurrentCamera(&camera);
    // The keys are deliberately not in the order of adding. Sorted, the chain is b, c, a with keys
    // 1, 2, 3.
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
    // The first source is the buffer the camera drew into. With three filters the path is
    // intermediate to spare, spare to intermediate, intermediate to screen, so two buffers serve a
    // chain of this length.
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
    // A count of zero shows that the frame holds on to neither buffer, though the pool may keep
    // them free for reuse.
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "both buffers went back";

    // One filter takes no spare; one leaving the chain mid-walk is not called.
    chain.RemoveImageFilter(Entry(a));
    chain.RemoveImageFilter(Entry(c));
    // The pool is emptied so that the free count after the next frame shows only what that frame
    // took.
    GetRenderBufferManager().Cleanup();
    gFilterCalls.clear();
    RenderFrame();
    ASSERT_EQ(1u, gFilterCalls.size());
    EXPECT_EQ(nullptr, gFilterCalls[0].destination);
    EXPECT_EQ(1u, GetRenderBufferManager().GetFreeCount()) << "only the intermediate was taken";

    // b writes the spare for a, then takes a out: b's picture still reaches
    // the screen, copied there.
    BuiltinResourcesFolder resources;
    ASSERT_TRUE(resources.IsWritten());
    gInvert = &MakeMaterial(kInvert);
    // b has key 1 and a has key 3, so b still has a successor when it starts and is given the
    // spare instead of the screen. It removes a before drawing, which leaves its picture in the
    // spare with no filter to carry it on.
    b.invert = true;
    b.removes = &a;
    chain.AddImageFilter(Entry(a));
    gFilterCalls.clear();
    RenderFrame();
    ASSERT_EQ(1u, gFilterCalls.size()) << "the removed filter stays uncalled";
    EXPECT_NE(nullptr, gFilterCalls[0].destination) << "b wrote the spare";
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "the buffers went back all the same";
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 255, 0), ReadPixel(32, 32), 1)) << "red inverted, on the screen";
    // The helper objects are released while the resources folder, a local of this test, still
    // exists.
    ReleaseRenderingHelperObject();
}

TEST_F(ImageFilterTest, AnInvertingFilterTurnsTheCameraPictureOnTheScreen)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -3), ColorRGBAf(1, 0, 0, 1));
    MakeRenderer("Quad", MakeQuad(), MakeMaterial(kGreen), Vector3f(0, 0, 0));
    gInvert = &MakeMaterial(kInvert);
    // The only filter in the chain, so it reads the camera's buffer and writes straight to the
    // screen, a null destination.
    NativeFilter invert{0, true};
    camera.GetImageFilters().AddImageFilter(Entry(invert));
    RenderFrame();
    ASSERT_EQ(1u, gFilterCalls.size());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 255, 0), ReadPixel(2, 2), 1)) << "red inverted";
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 255, 0), ReadPixel(32, 32), 1)) << "green inverted";

    LogCapture log;
    // The shader has one pass, so pass 5 does not exist: the blit logs one error. The log is
    // captured from here on, so messages from the frame above do not count.
    ImageFilters::Blit(nullptr, nullptr, gInvert, 5);
    EXPECT_EQ(1u, log.Count("Invalid pass number for Graphics.Blit"));
}

TEST_F(CameraTargetTest, RenderingToACubeRenderTextureWantsACube)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    RenderTexture& flat = MakeTarget(16, 16);
    LogCapture log;
    // A flat texture is refused with one message. Once the texture is marked as a cube the call
    // still returns false, but the log stays empty; it is cleared in between so that the first
    // message is not counted again.
    EXPECT_FALSE(camera.RenderToCubemapRT(&flat, 63));
    EXPECT_EQ(1u, log.Count("Render texture must be a cubemap"));
    flat.SetCubemap(true);
    log.Clear();
    EXPECT_FALSE(camera.RenderToCubemapRT(&flat, 63));
    EXPECT_TRUE(log.Entries().empty()) << "a cube is refused silently here";
}

namespace
{
// Both texture units sample the same texture and the second stage ignores the result of the first,
// so the picture shows the offset given to the second unit.
const char* const kTwoTaps =
    "Shader \"Test/TwoTaps\" { Properties { _MainTex (\"t\", 2D) = \"white\" { } } "
    "SubShader { Pass { ZTest Always Cull Off ZWrite Off "
    "SetTexture [_MainTex] { combine texture } SetTexture [_MainTex] { combine texture } } } }";

// A source whose bottom half is red and top half green (or its left and
// right halves).
void FillHalves(RenderTexture& source, bool sideways)
{
    // Two scissored clears fill the halves without any mesh or shader. For a 64 by 64 source, red
    // goes to (0, 0, 64, 32) and green to (0, 32, 64, 32), or to the left and right halves when
    // sideways. The source is left as the active target.
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(&source);
    device.SetScissorEnabled(true);
    const int w = source.GetWidth(), h = source.GetHeight();
    device.SetScissorRect(0, 0, sideways ? w / 2 : w, sideways ? h : h / 2);
    device.Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    device.SetScissorRect(sideways ? w / 2 : 0, sideways ? 0 : h / 2, sideways ? w / 2 : w, sideways ? h : h / 2);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    // Left on, the scissor would also limit the clears and draws that follow.
    device.SetScissorEnabled(false);
}
} // namespace

TEST_F(CameraTargetTest, TheCopyBlitDrawsTheSourceUprightOrFlipped)
{
    BuiltinResourcesFolder resources;
    ASSERT_TRUE(resources.IsWritten());
    RenderTexture& source = MakeTarget(64, 64);
    FillHalves(source, false);
    // No camera has rendered in this test, so the viewport the blit needs is set by hand.
    SetScreenViewport();
    ImageFilters::BlitCopy(&source, nullptr);
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    // Row 8 lies in the lower half of the screen and row 56 in the upper one, so red below and
    // green above means the copy is upright.
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(32, 8), 1));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(32, 56), 1));

    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(13, copy->GetHideFlags());
    EXPECT_EQ(copy, GetBlitCopyMaterial()) << "made once";

    // A negative texel height turns v round.
    source.SetTexelSize(source.GetTexelSizeX(), -source.GetTexelSizeY());
    ImageFilters::BlitCopy(&source, nullptr);
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(32, 8), 1));
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(32, 56), 1));

    // Released with the other helpers; made again when needed.
    const int id = copy->GetInstanceID();
    // The ID was taken before this call because the pointer must not be used after it. Looking the
    // ID up shows that the material was really deleted.
    ReleaseRenderingHelperObject();
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(id));
    EXPECT_NE(nullptr, GetBlitCopyMaterial());
    // The check just above made the material again, so it has to be released once more.
    ReleaseRenderingHelperObject();
}

TEST_F(CameraTargetTest, AMultiTapBlitOffsetsEachUnitBySourceTexels)
{
    RenderTexture& source = MakeTarget(64, 64);
    FillHalves(source, true);
    Material& taps = MakeMaterial(kTwoTaps);
    SetScreenViewport();

    // The second unit's colour wins: half the width to the right, the left
    // half of the screen samples the green right half; past the edge clamps.
    const Vector2f offsets[2] = {Vector2f(3, 4), Vector2f(32, 0)};
    // An offset of 32 texels in a source 64 wide moves u by 0.5. Screen column 8 then samples at
    // about 0.63, in the green half, and column 56 at about 1.38, which clamps to the green right
    // edge.
    ImageFilters::BlitMultiTap(&source, nullptr, &taps, offsets, 2);
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(8, 32), 1));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(56, 32), 1));
    // The first pair of offsets arrives in the first two components, in texels. The fourth is 0
    // while the source is not flipped.
    EXPECT_EQ(ColorRGBAf(3, 4, 0, 0), taps.GetColor(FastPropertyName("_BlurOffsets")));

    const Vector2f still[2] = {Vector2f(0, 0), Vector2f(0, 0)};
    // With no offsets the source appears as it is, red on the left. This shows that the green
    // there before came from the offset.
    ImageFilters::BlitMultiTap(&source, nullptr, &taps, still, 2);
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(8, 32), 1));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(56, 32), 1));

    // Flipped: the fourth component says so, v offsets turn round.
    source.SetTexelSize(source.GetTexelSizeX(), -source.GetTexelSizeY());
    // The negative texel height changes only the flag checked here: the fourth component goes from
    // 0 to 1.
    ImageFilters::BlitMultiTap(&source, nullptr, &taps, still, 2);
    EXPECT_EQ(1.0f, taps.GetColor(FastPropertyName("_BlurOffsets")).a);
}

namespace
{
// Grabs what is behind it and shows it inverted.
const char* const kGrabInvert =
    "Shader \"Test/GrabInvert\" { SubShader { Tags { \"Queue\" = \"Transparent\" } GrabPass { } "
    "Pass { Cull Off SetTexture [_GrabTexture] { combine one - texture } } } }";
} // namespace

TEST_F(CameraTargetTest, AGrabPassShowsWhatLiesBehindTheQuad)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -3), ColorRGBAf(1, 0, 0, 1));
    // The green quad lies farther away and is a third of the size of the grabbing one, so the
    // larger quad covers both green and red clear. The Transparent queue draws the grabbing quad
    // after the green one, which is therefore already on the screen when the grab is made.
    MakeRenderer("Behind", MakeQuad(), MakeMaterial(kGreen), Vector3f(0, 0, 1));
    Material& grab = MakeMaterial(kGrabInvert);
    MakeRenderer("Grabbing", MakeQuad(), grab, Vector3f(0, 0, 0), Vector3f::zero, Vector3f(3, 3, 1));
    RenderFrame();
    // The centre has green behind it, inverted to magenta. Column 12 is still inside the large
    // quad but beside the small one, so it shows red inverted to cyan.
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 255, 0), ReadPixel(32, 32), 2)) << "green behind, inverted";
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 255, 0), ReadPixel(12, 32), 2)) << "the red clear, inverted";
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(1, 1), 0)) << "outside the quad";

    // One grab texture at a time: the next grab gives the first back.
    RenderBufferManager& buffers = GetRenderBufferManager();
    // Unlike a filter's buffers, the grab texture stays taken after the frame.
    EXPECT_EQ(1u, buffers.GetTakenCount());
    renderManager->SetCurrentCamera(&camera);
    // Pass 0 is the grab itself, which leaves nothing to draw with, so null is the expected
    // result. The grab needs a current camera, set just above.
    EXPECT_EQ(nullptr, grab.SetPass(0));
    EXPECT_EQ(1u, buffers.GetTakenCount()) << "released, then taken again from the pool";
    // No free buffer is left over, so the one given back was used again instead of a second being
    // made.
    EXPECT_EQ(0u, buffers.GetFreeCount());

    // Without a current camera a grab does nothing.
    renderManager->SetCurrentCamera(nullptr);
    EXPECT_EQ(nullptr, grab.SetPass(0));
    // The count is unchanged: the earlier grab is neither given back nor replaced.
    EXPECT_EQ(1u, buffers.GetTakenCount());
    // This test runs on the plain target fixture, whose TearDown does not empty the pool, so it
    // clears the pool and the grab texture itself.
    CleanupRenderBufferManager();
    Zelvik::ClearGrabTexture();
}

TEST_F(ImageFilterTest, ACameraDrawingOverTheScreenHandsItsFiltersAGrabbedCopy)
{
    // Depth-only clears draw over what the screen shows: the camera renders
    // to the screen and the filter gets the screen's rectangle grabbed.
    Camera& camera = MakeCamera(Vector3f(0, 0, -3));
    // Nothing clears the colour, so what was on the screen before the frame is part of the picture
    // the filter receives.
    camera.SetClearFlags(Camera::kClearDepthOnly);
    MakeRenderer("Quad", MakeQuad(), MakeMaterial(kGreen), Vector3f(0, 0, 0));
    gInvert = &MakeMaterial(kInvert);
    NativeFilter invert{0, true};
    camera.GetImageFilters().AddImageFilter(Entry(invert));
    RenderTexture::SetActive(nullptr);
    // The blue has to be on the screen, not in a texture, before the frame starts; hence the null
    // active target above.
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    RenderFrame();
    ASSERT_EQ(1u, gFilterCalls.size());
    // The source is a texture of the camera's 64 pixels even though the camera drew to the screen,
    // so the filter can read the copy while it writes to the screen.
    EXPECT_EQ(64, gFilterCalls[0].source->GetWidth());
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 255, 0, 0), ReadPixel(2, 2), 1)) << "the blue behind, inverted";
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 255, 0), ReadPixel(32, 32), 1)) << "the camera's green, inverted";
}
