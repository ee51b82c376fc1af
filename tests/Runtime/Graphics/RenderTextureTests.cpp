/*
 * Tests render surfaces, the RenderTexture objects built on them and the pool of temporary
 * buffers, from bookkeeping up to pixels read back from GL. A test creates its device first, then
 * makes textures with Make, which only prepares them; Create or SetActive builds the surfaces. The
 * active target is shared state, so teardown returns to the screen before it deletes the textures.
 * Expected log messages and recorded GL calls show what happened where no pixel would.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Support/DrawTexture.h"
#include "Support/EngineClasses.h"
#include "Support/HeadlessGL.h"
#include "Support/LogCapture.h"

namespace
{
const char* const kDestroyActive = "RenderTexture warning: Destroying active render texture. Switching to main context.";

class RenderTargets : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        EnsureEngineClassRegistry();
    }
    void TearDown() override
    {
        // Some device call is needed to switch targets, so this is skipped when a test made no
        // device. It comes before the deletions so that no texture is destroyed while active,
        // which would log warnings.
        if (GetGfxDeviceIfExists() != nullptr)
            RenderTexture::SetActive(nullptr);
        for (Object* object : m_Made)
            DeleteObject(object);
        m_Made.clear();
        // The switch is static and one test turns it off. Restoring it here covers a test that
        // stops early.
        RenderTexture::SetEnabled(true);
        HeadlessGLTest::TearDown();
    }
    // The 16-bit formats are supported where the frame-buffer probe found
    // them complete; Mesa completes all three.
    GfxDevice& Device(const GfxDeviceProfile& profile = GfxDeviceProfile::Default())
    {
        GfxDevice& device = CreateDevice(profile);
        for (int format : {4, 5, 6})
            GetGraphicsCaps().supportsRenderTextureFormat[format] = 1;
        return device;
    }
    // Returns a texture that is configured but not created. The setters come before Awake because
    // Awake applies the rounding to powers of two, and m_Made takes the texture at once so that
    // teardown deletes it.
    RenderTexture* Make(int width, int height, int colorFormat = 0, int depthFormat = 2, bool powerOfTwo = false)
    {
        RenderTexture* texture = Object::Produce<RenderTexture>();
        m_Made.push_back(texture);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(colorFormat);
        texture->SetDepthFormat(depthFormat);
        texture->SetPowerOfTwo(powerOfTwo);
        texture->Awake(kDefaultAwakeFromLoad);
        return texture;
    }
    // The fixture keeps ownership; the returned pointer is good until StopRecording or the next
    // Record.
    GLESRecorder* Record()
    {
        m_Recorder.reset(new GLESRecorder(&GLES()));
        m_Recorder->Install();
        return m_Recorder.get();
    }
    void StopRecording() { m_Recorder.reset(); }

    std::vector<Object*> m_Made;
    std::unique_ptr<GLESRecorder> m_Recorder;
};

GLenum BoundFramebufferStatus()
{
    // Asks GL itself about the frame buffer that is bound now, so the device's own record of its
    // target cannot hide a mistake.
    return GLES().CheckFramebufferStatusOES(gl::FRAMEBUFFER_OES);
}
} // namespace

TEST_F(RenderTargets, SurfacesCountTheirBytesAndRefuseCubeMaps)
{
    GfxDevice& device = Device();
    struct Case
    {
        const char* name;
        bool color;
        int format;
        bool cube;
        int bytes; // -1: refused
    };
    // The sizes are 256 * 256 texels at 2 bytes (131072) or 4 bytes (262144); 24-bit depth counts
    // 4. A surface that holds nothing is still a valid object with 0 bytes, unlike a refused one.
    const Case cases[] = {
        {"RGB565 colour", true, kRenderTextureFormatRGB565, false, 131072},
        {"ARGB32 colour", true, kRenderTextureFormatARGB32, false, 262144},
        {"depth-format colour holds nothing", true, kRenderTextureFormatDepth, false, 0},
        {"cube colour", true, kRenderTextureFormatARGB32, true, -1},
        {"unsupported half format", true, kRenderTextureFormatARGBHalf, false, -1},
        {"16-bit depth", false, 1, false, 131072},
        {"24-bit depth", false, 2, false, 262144},
        {"no depth", false, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int before = device.GetFrameStats().memory.renderTextureBytes;
        // An impossible start value, so the checks show that the call writes the count even when
        // it refuses and returns null.
        int bytes = -7;
        RenderSurface* surface =
            c.color ? device.CreateRenderColorSurface(device.AllocateTextureID(), 256, 256, c.format, true, c.cube,
                                                      false, bytes)
                    : device.CreateRenderDepthSurface(0, 256, 256, c.format, true, false, bytes);
        if (c.bytes < 0)
        {
            EXPECT_EQ(nullptr, surface);
            EXPECT_EQ(0, bytes);
            continue;
        }
        ASSERT_NE(nullptr, surface);
        EXPECT_EQ(c.bytes, bytes);
        EXPECT_EQ(before + c.bytes, device.GetFrameStats().memory.renderTextureBytes);
        // Needs the same byte count that the creation reported, since that is what the frame
        // statistics give back. The pointer is passed so that the call can set it to null.
        device.DestroyRenderSurface(surface, bytes);
        EXPECT_EQ(nullptr, surface);
        EXPECT_EQ(before, device.GetFrameStats().memory.renderTextureBytes);
    }
    EXPECT_EQ(2, DepthBitsToFormat(24));
    EXPECT_EQ(1, DepthBitsToFormat(16));
    EXPECT_EQ(0, DepthBitsToFormat(0));
}

TEST_F(RenderTargets, SwitchingTargetsOnlyWhenTheyChangeAndDestroyingTheActiveOneFallsBack)
{
    GfxDevice& device = Device();
    int colorBytes = 0, depthBytes = 0;
    RenderSurface* color = device.CreateRenderColorSurface(device.AllocateTextureID(), 32, 32, 0, false, false,
                                                           false, colorBytes);
    RenderSurface* depth = device.CreateRenderDepthSurface(0, 32, 32, 2, false, false, depthBytes);
    ASSERT_TRUE(color != nullptr && depth != nullptr);

    GLESRecorder* calls = Record();
    EXPECT_TRUE(device.SetRenderTarget(color, depth, 0));
    // The first switch must bind once. The second, with the same pair, must return false and make
    // no GL call at all.
    EXPECT_EQ(1u, calls->Count("glBindFramebufferOES"));
    EXPECT_EQ(GLenum(gl::FRAMEBUFFER_COMPLETE_OES), BoundFramebufferStatus());
    calls->Clear();
    EXPECT_FALSE(device.SetRenderTarget(color, depth, 0));
    EXPECT_TRUE(calls->Calls().empty()) << calls->Trace();

    // Destroying the active surface binds the screen and forgets the cache.
    const DeviceBlendState* blend = device.CreateBlendState(GfxBlendState());
    // Gives the state cache something to lose: without a blend state set here, the null check
    // after the destruction would prove nothing.
    device.SetBlendState(blend, 0.0f);
    LogCapture log;
    calls->Clear();
    device.DestroyRenderSurface(color, colorBytes);
    EXPECT_EQ(1u, log.Count(kDestroyActive));
    EXPECT_EQ(nullptr, device.GetActiveRenderColorSurface());
    ASSERT_FALSE(calls->CallsNamed("glBindFramebufferOES").empty());
    // The second argument of glBindFramebufferOES is the frame buffer's name. The last bind
    // counts, as others may come before it.
    EXPECT_EQ(0.0, calls->CallsNamed("glBindFramebufferOES").back().args[1]) << "the pbuffer's frame buffer";
    EXPECT_EQ(nullptr, device.GetGLESState().currentBlendState) << "the state cache was invalidated";
    // The fallback to the screen has already unbound the depth surface as well, so the count of
    // warnings stays at 1.
    device.DestroyRenderSurface(depth, depthBytes);
    EXPECT_EQ(1u, log.Count(kDestroyActive)) << "an inactive surface goes quietly";
    StopRecording();
}

TEST_F(RenderTargets, EveryTextureCreateAcceptsIsCompleteWhenActive)
{
    Device();
    for (int colorFormat : {0, 1, 4, 5, 6})
        for (int depthFormat : {0, 1, 2})
        {
            SCOPED_TRACE("colour " + std::to_string(colorFormat) + " depth " + std::to_string(depthFormat));
            RenderTexture* texture = Make(32, 16, colorFormat, depthFormat);
            LogCapture log;
            const bool created = texture->Create();
            // The one pair of the fifteen that must fail. Depth-format colour keeps no storage,
            // and here there is no depth surface to hold any either.
            if (colorFormat == kRenderTextureFormatDepth && depthFormat == 0)
            {
                EXPECT_FALSE(created) << "nothing would hold storage";
                EXPECT_EQ(1u, log.Count("RenderTexture.Create failed"));
                EXPECT_FALSE(texture->IsCreated());
                continue;
            }
            ASSERT_TRUE(created);
            ASSERT_TRUE(RenderTexture::SetActive(texture));
            EXPECT_EQ(GLenum(gl::FRAMEBUFFER_COMPLETE_OES), BoundFramebufferStatus());
            GLint mask[4] = {};
            // The blend state would normally let colour through, so a mask of 0 after the clear
            // shows that the device turns colour writes off for a depth-only target.
            GetGfxDevice().SetBlendState(GetGfxDevice().CreateBlendState(GfxBlendState()), 0.0f);
            GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
            // The query fills four values, one for each channel, so the array needs all four
            // although only red is compared.
            GLES().GetIntegerv(gl::COLOR_WRITEMASK, mask);
            EXPECT_EQ(colorFormat == kRenderTextureFormatDepth ? 0 : 1, mask[0]);
            // Releasing a texture that is still active logs warnings, so the screen is made the
            // target first.
            RenderTexture::SetActive(nullptr);
            texture->Release();
        }
}

TEST_F(RenderTargets, AwakeRoundsToPowersOfTwoAndCreateChecksSizes)
{
    Device(GfxDeviceProfile::Phone());
    ASSERT_EQ(1024, GetGraphicsCaps().maxRenderTextureSize);
    // 100 is 28 from 128 and 36 from 64, so it goes up. 48 lies exactly between 32 and 64 and
    // takes the larger.
    RenderTexture* a = Make(100, 48, 0, 2, true);
    EXPECT_EQ(128, a->GetWidth());
    EXPECT_EQ(64, a->GetHeight());
    RenderTexture* b = Make(96, 24, 0, 2, true);
    EXPECT_EQ(128, b->GetWidth()) << "equally near: the larger";
    EXPECT_EQ(32, b->GetHeight());
    // Made without the helper to see the defaults that a new object has before any setter or Awake
    // runs.
    RenderTexture* fresh = Object::Produce<RenderTexture>();
    m_Made.push_back(fresh);
    EXPECT_EQ(256, fresh->GetWidth());
    EXPECT_EQ(0, fresh->GetColorFormat());
    EXPECT_EQ(2, fresh->GetDepthFormat());
    EXPECT_EQ(1, fresh->GetWrapMode());
    EXPECT_FALSE(fresh->IsCreated());

    // Twice the limit on both sides. With the power-of-two flag, Create ends with 1024 x 1024 and
    // succeeds; the cases below lack that way out.
    RenderTexture* halved = Make(2048, 2048, 0, 2, true);
    EXPECT_TRUE(halved->Create());
    EXPECT_EQ(1024, halved->GetWidth());
    EXPECT_EQ(1024, halved->GetHeight());
    // Must go before the cases run, because they expect the total of render texture bytes to be 0.
    halved->Release();

    struct Case
    {
        int width, height;
        bool powerOfTwo;
        const char* message;
    };
    const Case cases[] = {
        {2048, 1500, false, "RenderTexture.Create failed: requested size is too large."},
        // One side above the device's limit passes the size test; the device refuses it.
        {2048, 512, false, "RenderTexture.Create failed"},
        {0, 16, false, "RenderTexture.Create failed: width & height must be larger than 0"},
        {0, 16, true, "RenderTexture.Create failed: width & height must be larger than 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        RenderTexture* texture = Make(16, 16, 0, 2, false);
        // The sizes are set after Awake has run, so Create receives them unrounded. A width of 0
        // has to be refused with the power-of-two flag too.
        texture->SetWidth(c.width);
        texture->SetHeight(c.height);
        texture->SetPowerOfTwo(c.powerOfTwo);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_EQ(1u, log.Count(c.message)) << (log.Entries().empty() ? "" : log.Entries()[0].message);
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(0, GetGfxDevice().GetFrameStats().memory.renderTextureBytes);
    }
}

TEST_F(RenderTargets, CreatedTexturesRefuseChangesAndTheActiveOneIsTracked)
{
    GfxDevice& device = Device();
    RenderTexture* texture = Make(64, 32);
    ASSERT_TRUE(texture->Create());
    LogCapture log;
    // A created texture has surfaces of the old size, so the change is refused and the width stays
    // 64.
    texture->SetWidth(128);
    EXPECT_EQ(1u, log.Count("Resizing of render texture that is loaded not supported!"));
    EXPECT_EQ(64, texture->GetWidth());

    // A viewport unlike the texture's, so the values read after activation can only come from
    // SetActive.
    device.SetViewport(1, 2, 3, 4);
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    int viewport[4];
    device.GetViewport(viewport);
    EXPECT_EQ(std::vector<int>({0, 0, 64, 32}), std::vector<int>(viewport, viewport + 4));
    device.SetViewport(5, 6, 7, 8);
    EXPECT_FALSE(RenderTexture::SetActive(texture));
    device.GetViewport(viewport);
    EXPECT_EQ(5, viewport[0]) << "a second activation leaves the viewport alone";

    // Two messages are due: one from the texture, which is still the active one, and one from its
    // surfaces, which are still bound on the device.
    texture->Release();
    EXPECT_EQ(1u, log.Count("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_EQ(1u, log.Count(kDestroyActive)) << "its surfaces were still bound";

    ASSERT_TRUE(texture->Create());
    // Turning render textures off also releases those already created. The texture object stays
    // usable and can be created again once they are back on.
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(texture->IsCreated());
    log.Clear();
    EXPECT_FALSE(texture->Create());
    EXPECT_TRUE(log.Entries().empty()) << "disabled render textures fail silently";
    // SetActive tries to create a texture that has no surfaces. That fails while they are
    // disabled, so the active texture stays null.
    EXPECT_FALSE(RenderTexture::SetActive(texture)) << "the screen stays the target";
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    RenderTexture::SetEnabled(true);
    EXPECT_TRUE(texture->Create());
}

TEST_F(RenderTargets, TheStoredBodyMatchesTheFieldOrder)
{
    RenderTexture* texture = Make(64, 32, 4, 1, false);
    texture->SetName("rt");
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*texture, bytes, 0);
    // Numbers are four bytes, low byte first, and the name is its length, its characters and
    // padding to a multiple of four. A changed field order or width would break data that is
    // already stored, so the body is compared byte for byte.
    const std::vector<uint8_t> expected = {
        2, 0, 0, 0, 'r', 't', 0, 0,   // m_Name, aligned
        64, 0, 0, 0, 32, 0, 0, 0,     // m_Width, m_Height
        1, 0, 0, 0, 4, 0, 0, 0,       // m_DepthFormat before m_ColorFormat
        0, 0, 0, 0,                   // power of two, cube map, mip map, alignment
        1, 0, 0, 0, 1, 0, 0, 0,       // m_FilterMode, m_Aniso
        0, 0, 0, 0, 1, 0, 0, 0,       // m_MipBias 0.0f, m_WrapMode 1
    };
    EXPECT_EQ(expected, bytes);

    RenderTexture* read = Object::Produce<RenderTexture>();
    m_Made.push_back(read);
    std::vector<uint8_t> hostile = bytes;
    // The name takes bytes 0 to 7 and the two sizes 8 to 15, so byte 16 is the low byte of the
    // depth format.
    hostile[16] = 9; // a depth format from nowhere
    ReadObjectFromMemory(*read, hostile, 0);
    read->Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(64, read->GetWidth());
    EXPECT_EQ(4, read->GetColorFormat());
    // Awake replaces a depth format out of range with 2 and keeps the valid fields beside it.
    EXPECT_EQ(2, read->GetDepthFormat());
}

TEST_F(RenderTargets, APictureDrawnIntoATextureIsSampledOnTheScreen)
{
    GfxDevice& device = Device();
    RenderTexture* texture = Make(64, 64);
    // No Create call comes before this: activating an uncreated texture builds its surfaces.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    device.Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    device.SetProjectionMatrix(Matrix4x4f::identity);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.DisableTextureUnit(0);
    device.ImmediateBegin(kPrimitiveQuads);
    // With identity matrices these are clip coordinates, so the quad covers pixels 16 to 48 of the
    // 64 in each direction. Pixel (2, 2) keeps the red clear colour and (32, 32) is green.
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& c : corners)
    {
        device.ImmediateColor(0, 1, 0, 1);
        device.ImmediateVertex(c[0], c[1], 0);
    }
    device.ImmediateEnd();
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(2, 2), 0)) << "drawn into the texture";
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(32, 32), 0));

    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    // The viewport is set outright to cover the whole screen, so the drawing does not depend on
    // what the texture pass left behind.
    device.SetViewport(0, 0, kSize, kSize);
    // Blue occurs nowhere in the texture, so a draw that misses or samples nothing cannot pass for
    // the right picture.
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    DrawTextureOverViewport(device, texture->GetTextureID());
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(3, 60), 0));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(30, 34), 0));
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(60, 3), 0));
}

namespace
{
class TempBuffers : public RenderTargets
{
protected:
    void TearDown() override
    {
        // Buffers from the pool never enter m_Made, so the manager has to free them. It does so
        // before the base teardown runs.
        CleanupRenderBufferManager();
        RenderTargets::TearDown();
    }
};
} // namespace

TEST_F(TempBuffers, ReleasedBuffersServeTheSameRequestUntilSixteenFramesPass)
{
    Device();
    RenderBufferManager& buffers = GetRenderBufferManager();
    RenderTexture* first = buffers.GetTempBuffer(64, 32, 2, 0, false, false);
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("TempBuffer 1", first->GetName());
    EXPECT_EQ(Object::kHideFlagsDontSave, first->GetHideFlags());
    // Changes a setting on purpose, to see that the next request for this buffer gets the default
    // again.
    first->SetWrapMode(0);
    buffers.ReleaseTempBuffer(first);
    EXPECT_EQ(first, buffers.GetTempBuffer(64, 32, 2, 0, false, false));
    EXPECT_EQ(1, first->GetWrapMode()) << "a reused buffer gets fresh settings, clamped";
    // The arguments after the size are depth format, then colour format. The first buffer is lent
    // out at this point, so a second one has to be made.
    RenderTexture* other = buffers.GetTempBuffer(64, 32, 2, kRenderTextureFormatRGB565, false, false);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(first, other);
    EXPECT_STREQ("TempBuffer 2", other->GetName());

    // The id is kept because the pointer is no longer valid once the buffer is destroyed; looking
    // up the id is how the test can tell.
    const int id = first->GetInstanceID();
    buffers.ReleaseTempBuffer(first);
    for (int frame = 0; frame < 15; ++frame)
        buffers.GarbageCollect();
    EXPECT_EQ(first, buffers.GetTempBuffer(64, 32, 2, 0, false, false)) << "reusable at f + 15";
    // Lending the buffer and taking it back starts its age afresh. Otherwise the 15 collections
    // before this and those that follow would add up and destroy it too early.
    buffers.ReleaseTempBuffer(first);
    for (int frame = 0; frame < 15; ++frame)
        buffers.GarbageCollect();
    EXPECT_NE(nullptr, InstanceIDToObjectIfLoaded(id));
    buffers.GarbageCollect();
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(id)) << "destroyed reaching f + 16";
    EXPECT_EQ(0u, buffers.GetFreeCount());
    EXPECT_NE(nullptr, InstanceIDToObjectIfLoaded(other->GetInstanceID())) << "a lent buffer is never collected";

    LogCapture log;
    buffers.ReleaseTempBuffer(other);
    // Refused because the buffer is no longer on the lent list. Pooling it twice would let two
    // requests receive the same texture.
    buffers.ReleaseTempBuffer(other);
    EXPECT_EQ(1u, log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    EXPECT_EQ(1u, buffers.GetFreeCount()) << "the second release does not pool it twice";
}

TEST_F(TempBuffers, RequestsThatCannotBeServedGiveNull)
{
    Device();
    RenderBufferManager& buffers = GetRenderBufferManager();
    // A size of -1 is taken from the current camera, so without one the request has no size.
    EXPECT_EQ(nullptr, buffers.GetTempBuffer(-1, -1, 0, 0, false, false)) << "no current camera";
    // Cube maps need equal sides that are powers of two: 64 x 32 fails the first rule, 48 x 48 the
    // second, and 64 x 64 below meets both.
    EXPECT_EQ(nullptr, buffers.GetTempBuffer(64, 32, 0, 0, true, true));
    EXPECT_EQ(nullptr, buffers.GetTempBuffer(48, 48, 0, 0, true, true));
    RenderTexture* cube = buffers.GetTempBuffer(64, 64, 0, 0, true, true);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(4, cube->GetDimension());
    // Cleanup also drops buffers that are still lent: the cube map was not released, yet the taken
    // count falls to 0.
    buffers.Cleanup();
    EXPECT_EQ(0u, buffers.GetTakenCount());
}
