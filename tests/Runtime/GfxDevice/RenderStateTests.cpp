/*
 * Tests the state side of the OpenGL ES device, from blending, depth, fog and winding to lights
 * and projection, and the matrix stack. The device remembers what it last sent to GL and skips
 * repeats, so setters are judged in two ways: a recorder counts the calls that leave the device,
 * and queries or pixels from the live context show the result. Whatever changes GL behind a
 * remembered value must make the device forget it, or the next setter would be skipped. Render
 * targets and screen orientation also affect the colour mask and the projection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Support/HeadlessGL.h"
#include "Support/LogCapture.h"

namespace
{
class RenderState : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        device = &CreateDevice();
    }
    void TearDown() override
    {
        // Runs after tests that created no screen manager as well, and goes before the base
        // tear-down.
        ReleaseScreenManager();
        HeadlessGLTest::TearDown();
    }

    // Uses the same factors for colour and alpha; mask 15 enables the four colour channels. Equal
    // descriptions give the same pointer, so the object is shared and the tests do not delete it.
    const DeviceBlendState* Blend(int src, int dst, int alphaTest = kFuncDisabled, int mask = 15)
    {
        GfxBlendState desc;
        desc.srcBlend = src;
        desc.dstBlend = dst;
        desc.srcBlendAlpha = src;
        desc.dstBlendAlpha = dst;
        desc.alphaTest = alphaTest;
        desc.renderTargetWriteMask = mask;
        return device->CreateBlendState(desc);
    }

    // Runs the step with GL calls recorded (and still reaching Mesa).
    GLESRecorder* Record()
    {
        // The new recorder wraps the table current at this moment and is built before reset
        // deletes the old one. A loop that calls Record again therefore drops its recorder first,
        // or the new one could forward to a deleted table.
        recorder.reset(new GLESRecorder(&GLES()));
        recorder->Install();
        return recorder.get();
    }

    GfxDevice* device = nullptr;
    std::unique_ptr<GLESRecorder> recorder;
};

bool IsEnabled(GLenum cap)
{
    // Asks GL itself, not the device's cache.
    return GLESUnchecked().IsEnabled(cap) != 0;
}
} // namespace

TEST_F(RenderState, RedundantSettersIssueNothingUntilTheCacheIsForgotten)
{
    struct Case
    {
        const char* name;
        std::function<void(GfxDevice&, const DeviceBlendState*)> set;
        const char* expectedCall;
    };
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    fog.start = 1.0f;
    fog.end = 10.0f;
    // Each case pairs a setter with a GL call that gives it away: sent once at first, silent when
    // repeated, and sent again after the cache is dropped.
    const Case cases[] = {
        {"blend object and alpha reference",
         [](GfxDevice& d, const DeviceBlendState* blend) { d.SetBlendState(blend, 0.5f); }, "glBlendFunc"},
        {"fog record", [fog](GfxDevice& d, const DeviceBlendState*) { d.SetFog(fog); }, "glFogx"},
        {"depth object",
         [](GfxDevice& d, const DeviceBlendState*) {
             GfxDepthState depth;
             depth.depthFunc = kFuncLess;
             d.SetDepthState(d.CreateDepthState(depth));
         },
         "glDepthFunc"},
    };
    const DeviceBlendState* blend = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kFuncGreater);
    EXPECT_EQ(blend, Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kFuncGreater)) << "interned";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GLESRecorder* calls = Record();
        c.set(*device, blend);
        EXPECT_EQ(1u, calls->Count(c.expectedCall)) << calls->Trace();
        calls->Clear();
        c.set(*device, blend);
        EXPECT_TRUE(calls->Calls().empty()) << calls->Trace();

        device->InvalidateState();
        // Cleared after the invalidation, so that calls it may make itself are not counted for the
        // setter.
        calls->Clear();
        c.set(*device, blend);
        EXPECT_EQ(1u, calls->Count(c.expectedCall)) << "again after InvalidateState";

        // The hook for a level load has to drop the cache just as InvalidateState does.
        GetLevelLoadingHooks().invalidateGraphicsState();
        calls->Clear();
        c.set(*device, blend);
        EXPECT_EQ(1u, calls->Count(c.expectedCall)) << "again after a level load";
        recorder.reset();
    }
}

TEST_F(RenderState, BlendAndAlphaTestEdgeCases)
{
    GLESRecorder* calls = Record();
    // One and zero mean plain replacement, so the device leaves blending off and sends no factors.
    device->SetBlendState(Blend(kBlendOne, kBlendZero), 0.0f);
    EXPECT_EQ(0u, calls->Count("glBlendFunc"));
    EXPECT_FALSE(IsEnabled(gl::BLEND));

    device->SetBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha), 0.0f);
    EXPECT_TRUE(IsEnabled(gl::BLEND));

    struct AlphaCase
    {
        float reference;
        bool testOn;
    };
    // The test is switched on for references above 0.01: 0.01 itself stays off and 0.011 turns it
    // on. The last value follows an enabled case, so it also shows the test being switched off
    // again.
    for (const AlphaCase& c : {AlphaCase{0.01f, false}, AlphaCase{0.011f, true}, AlphaCase{0.005f, false}})
    {
        SCOPED_TRACE(c.reference);
        calls->Clear();
        device->SetBlendState(Blend(kBlendOne, kBlendZero, kFuncGreater), c.reference);
        EXPECT_EQ(c.testOn, IsEnabled(gl::ALPHA_TEST));
        EXPECT_EQ(c.testOn ? 1u : 0u, calls->Count("glAlphaFunc"));
    }
}

TEST_F(RenderState, UnsupportedBlendFactorsLogAndTurnBlendingOff)
{
    struct Case
    {
        int src;
        int dst;
        const char* message;
    };
    // OpenGL ES 1.x has no constant blend colour, does not take the source colour as a source
    // factor, and does not take the destination colour as a destination factor.
    const Case cases[] = {
        {kBlendSrcAlpha, kBlendConstantFirst, "Blend mode with constant color/alpha are not supported by OpenGLES!"},
        {kBlendSrcColor, kBlendOne, "Blend mode not supported by OpenGLES! Check source factor"},
        {kBlendOne, kBlendDstColor, "Blend mode not supported by OpenGLES! Check destination factor"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Starts from blending that works, so the disabled state at the end is the result of the
        // refused object.
        device->SetBlendState(Blend(kBlendSrcAlpha, kBlendOne), 0.0f);
        ASSERT_TRUE(IsEnabled(gl::BLEND));
        LogCapture log;
        device->SetBlendState(Blend(c.src, c.dst), 0.0f);
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_FALSE(IsEnabled(gl::BLEND));
    }
}

TEST_F(RenderState, ClearingColourPutsTheNextBlendObjectsMaskBack)
{
    const DeviceBlendState* noColour = Blend(kBlendOne, kBlendZero, kFuncDisabled, 0);
    GLESRecorder* calls = Record();
    device->SetBlendState(noColour, 0.0f);
    ASSERT_EQ(1u, calls->Count("glColorMask"));
    // glClear obeys the colour mask, so the device must open it first. That leaves GL different
    // from the current blend object, and setting the same object again must therefore send its
    // mask.
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadAt(0.5f, 0.5f), 0)) << "the clear writes colour";
    calls->Clear();
    device->SetBlendState(noColour, 0.0f);
    ASSERT_EQ(1u, calls->Count("glColorMask"));
    EXPECT_EQ(std::vector<double>({0, 0, 0, 0}), calls->CallsNamed("glColorMask")[0].args);

    // With a depth-format colour target a colour clear clears depth only.
    int colorBytes = 0, depthBytes = 0;
    RenderSurface* depthColor = device->CreateRenderColorSurface(device->AllocateTextureID(), 16, 16,
                                                                 kRenderTextureFormatDepth, false, false, false,
                                                                 colorBytes);
    RenderSurface* depth = device->CreateRenderDepthSurface(0, 16, 16, 1, false, false, depthBytes);
    ASSERT_TRUE(depthColor != nullptr && depth != nullptr);
    ASSERT_TRUE(device->SetRenderTarget(depthColor, depth, 0));
    EXPECT_EQ(GLenum(gl::FRAMEBUFFER_COMPLETE_OES), GLES().CheckFramebufferStatusOES(gl::FRAMEBUFFER_OES))
        << "depth alone is complete";
    // This object asks for the full mask, yet the depth-format colour target forces it to zero.
    device->SetBlendState(Blend(kBlendOne, kBlendZero), 0.0f);
    // Starts at ones so that a query that wrote nothing would fail the check.
    GLint mask[4] = {1, 1, 1, 1};
    GLES().GetIntegerv(gl::COLOR_WRITEMASK, mask);
    EXPECT_EQ(0, mask[0] | mask[1] | mask[2] | mask[3]) << "a blend object writes no colour into depth";
    calls->Clear();
    device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(0u, calls->Count("glColorMask"));
    EXPECT_EQ(0u, calls->Count("glClearColor"));
    ASSERT_EQ(1u, calls->Count("glClear"));
    // The colour bit is dropped from the mask handed to glClear, and depth alone remains.
    EXPECT_EQ(double(gl::DEPTH_BUFFER_BIT), calls->CallsNamed("glClear")[0].args[0]);
    GLES().GetIntegerv(gl::COLOR_WRITEMASK, mask);
    EXPECT_EQ(0, mask[0] | mask[1] | mask[2] | mask[3]);
    device->SetRenderTarget(nullptr, nullptr, 0);
    device->DestroyRenderSurface(depthColor, colorBytes);
    device->DestroyRenderSurface(depth, depthBytes);
}

TEST_F(RenderState, WindingFollowsNegativeScaleAndRevertBackfacing)
{
    GLESRecorder* calls = Record();
    // The two flags combine as an exclusive or: one set gives CCW, both give CW. Mode 2 turns on
    // rescaling instead of full normalizing.
    device->SetNormalizationMode(2, true);
    device->SetRevertBackfacing(true);
    const std::vector<GLESRecordedCall> frontFaces = calls->CallsNamed("glFrontFace");
    ASSERT_EQ(2u, frontFaces.size());
    EXPECT_EQ(double(gl::CCW), frontFaces[0].args[0]) << "negative scale alone flips the winding";
    EXPECT_EQ(double(gl::CW), frontFaces[1].args[0]) << "both flags together: clockwise again";
    EXPECT_TRUE(IsEnabled(gl::RESCALE_NORMAL));
    EXPECT_FALSE(IsEnabled(gl::NORMALIZE));
}

TEST_F(RenderState, ColourMaterialModesAndFog)
{
    LogCapture log;
    // The mode is refused with a message, but colour material and lighting are still enabled.
    device->SetColorMaterialAndLighting(true, false, 3);
    EXPECT_TRUE(log.Contains("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!"));
    EXPECT_TRUE(IsEnabled(gl::COLOR_MATERIAL));
    EXPECT_TRUE(IsEnabled(gl::LIGHTING));

    GfxFogParams fog;
    fog.mode = kFogExp2;
    fog.density = 0.25f;
    device->SetFog(fog);
    EXPECT_TRUE(IsEnabled(gl::FOG));
    GLint mode = 0;
    GLES().GetIntegerv(gl::FOG_MODE, &mode);
    EXPECT_EQ(GLint(gl::EXP2), mode);
    device->DisableFog();
    EXPECT_FALSE(IsEnabled(gl::FOG));
}

TEST_F(RenderState, ProjectionIsRotatedForTheScreenOrientation)
{
    CreateScreenManager();
    Matrix4x4f m;
    m.MakeOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    // Set before the projection, because the turn is applied when the matrix is loaded.
    ScreenManagerInstance().SetScreenOrientation(kLandscapeLeft);
    ASSERT_EQ(int(kLandscapeLeft), ScreenManagerInstance().GetScreenOrientation());
    device->SetProjectionMatrix(m);

    Matrix4x4f rotation;
    rotation.SetIdentity();
    // -90 degrees about z: x' = y, y' = -x.
    rotation.Get(0, 0) = 0.0f;
    rotation.Get(0, 1) = 1.0f;
    rotation.Get(1, 0) = -1.0f;
    rotation.Get(1, 1) = 0.0f;
    Matrix4x4f expected;
    // The rotation stands on the left, so it turns clip space after the projection.
    MultiplyMatrices4x4(&rotation, &m, &expected);
    Matrix4x4f loaded;
    GLES().GetFloatv(gl::PROJECTION_MATRIX, loaded.m_Data);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], loaded[i], 1e-6f) << i;
    // The getter returns the matrix without the turn, so a caller who reads it and sets it again
    // does not rotate twice.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], device->GetProjectionMatrix()[i]) << "the matrix as given";
    GLint matrixMode = 0;
    // Loading the projection must leave modelview as the current mode, since GL matrix calls act
    // on whichever mode is current.
    GLES().GetIntegerv(gl::MATRIX_MODE, &matrixMode);
    EXPECT_EQ(GLint(gl::MODELVIEW), matrixMode);

    // A render texture is never turned with the screen.
    int colorBytes = 0, depthBytes = 0;
    RenderSurface* color =
        device->CreateRenderColorSurface(device->AllocateTextureID(), 16, 16, 0, false, false, false, colorBytes);
    RenderSurface* depth = device->CreateRenderDepthSurface(0, 16, 16, 0, false, false, depthBytes);
    ASSERT_TRUE(device->SetRenderTarget(color, depth, 0));
    // The same matrix again: with a render texture bound it must reach GL unturned, although the
    // screen is still landscape left.
    device->SetProjectionMatrix(m);
    GLES().GetFloatv(gl::PROJECTION_MATRIX, loaded.m_Data);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], loaded[i], 1e-6f) << i;
    device->SetRenderTarget(nullptr, nullptr, 0);
    device->DestroyRenderSurface(color, colorBytes);
    device->DestroyRenderSurface(depth, depthBytes);
}

TEST_F(RenderState, ACornerQuadLandsWhereTheOrientationTurnsIt)
{
    CreateScreenManager();
    struct Case
    {
        int panelWidth, panelHeight, orientation;
        float x, y; // where the top-right quad lands, as fractions of the surface
    };
    // The quad covers the outer quarter of clip space in x and y (fractions
    // 0.75..1 of the surface): its centre is at 0.875. On a landscape panel
    // landscape left is the unturned orientation.
    const Case cases[] = {{320, 480, kPortrait, 0.875f, 0.875f},
                          {320, 480, kPortraitUpsideDown, 0.125f, 0.125f},
                          {320, 480, kLandscapeLeft, 0.875f, 0.125f},
                          {320, 480, kLandscapeRight, 0.125f, 0.875f},
                          {480, 320, kLandscapeLeft, 0.875f, 0.875f},
                          {480, 320, kLandscapeRight, 0.125f, 0.125f},
                          {480, 320, kPortrait, 0.125f, 0.875f},
                          {480, 320, kPortraitUpsideDown, 0.875f, 0.125f}};
    // For example, landscape left on the portrait panel maps (x, y) to (y, -x): the quad's centre
    // (0.75, 0.75) in clip space goes to (0.75, -0.75), which is 0.875 and 0.125 as fractions.
    // Size and orientation are set before the projection, which picks up the turn.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.panelWidth) + "x" + std::to_string(c.panelHeight) + " orientation " +
                     std::to_string(c.orientation));
        ScreenManagerInstance().SetPhysicalSize(c.panelWidth, c.panelHeight);
        ScreenManagerInstance().SetScreenOrientation(c.orientation);
        ASSERT_EQ(c.orientation, ScreenManagerInstance().GetScreenOrientation());
        device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        device->SetViewMatrix(Matrix4x4f::identity);
        device->SetProjectionMatrix(Matrix4x4f::identity);
        device->SetColor(ColorRGBAf(1, 1, 1, 1));
        // With identity view and projection the vertices are clip coordinates, so the orientation
        // turn alone moves the quad.
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateVertex(0.5f, 0.5f, 0.0f);
        device->ImmediateVertex(1.0f, 0.5f, 0.0f);
        device->ImmediateVertex(1.0f, 1.0f, 0.0f);
        device->ImmediateVertex(0.5f, 1.0f, 0.0f);
        device->ImmediateEnd();
        for (float fx : {0.125f, 0.875f})
            for (float fy : {0.125f, 0.875f})
            {
                // Exact comparison works because a float represents 0.125 and 0.875 exactly. The
                // other three corners must stay black.
                const bool lit = fx == c.x && fy == c.y;
                EXPECT_TRUE(ColorNear(lit ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(0, 0, 0, 255),
                                      ReadAt(fx, fy), 0))
                    << fx << ", " << fy;
            }
    }
}

TEST(MatrixStackTest, OverflowAndUnderflowLogAndChangeNothing)
{
    MatrixStack stack;
    Matrix4x4f m;
    m.MakeScale(Vector3f(2, 2, 2));
    LogCapture log;
    // A new stack already holds one matrix and cannot go below that, so this pop logs and keeps
    // it. Fifteen pushes then reach the limit of 16.
    stack.Pop();
    EXPECT_TRUE(log.Contains("Matrix stack empty"));
    EXPECT_EQ(1, stack.GetDepth());
    for (int i = 0; i < 15; ++i)
        stack.Push(m);
    EXPECT_EQ(16, stack.GetDepth());
    EXPECT_FALSE(log.Contains("Matrix stack full depth reached"));
    stack.Push(Matrix4x4f::identity);
    EXPECT_TRUE(log.Contains("Matrix stack full depth reached")) << "the 16th push";
    EXPECT_EQ(16, stack.GetDepth());
    stack.Pop();
    EXPECT_EQ(2.0f, stack.Top()[0]) << "the saved matrix is on top after a pop";
}

TEST_F(RenderState, LightsReachGLAsTheRecordSays)
{
    // GL transforms a light position by the modelview matrix when it is set, so an identity view
    // keeps the values comparable.
    device->SetViewMatrix(Matrix4x4f::identity);
    GfxVertexLight spot;
    spot.position = Vector4f(1, 2, 3, 1);
    spot.spotAngle = 60.0f;
    spot.quadAtten = 0.5f;
    device->SetLight(0, spot);
    float value = 0.0f;
    GLES().GetLightfv(gl::LIGHT0, gl::SPOT_CUTOFF, &value);
    // GL takes the half angle of the cone: 60 / 2 = 30.
    EXPECT_FLOAT_EQ(30.0f, value);
    GLES().GetLightfv(gl::LIGHT0, gl::SPOT_EXPONENT, &value);
    EXPECT_FLOAT_EQ(12.0f, value);
    GLES().GetLightfv(gl::LIGHT0, gl::QUADRATIC_ATTENUATION, &value);
    EXPECT_FLOAT_EQ(0.5f, value);

    GfxVertexLight directional;
    directional.position = Vector4f(0.25f, -0.5f, 0.75f, 0.0f);
    device->SetLight(1, directional);
    float position[4] = {};
    GLES().GetLightfv(gl::LIGHT1, gl::POSITION, position);
    // GL reads a position with w = 0 as the direction towards the light, and the record's x, y and
    // z must arrive negated while w stays 0.
    EXPECT_FLOAT_EQ(-0.25f, position[0]);
    EXPECT_FLOAT_EQ(0.5f, position[1]);
    EXPECT_FLOAT_EQ(-0.75f, position[2]);
    EXPECT_FLOAT_EQ(0.0f, position[3]);
    GLES().GetLightfv(gl::LIGHT1, gl::SPOT_CUTOFF, &value);
    // 180 is GL's value for a light without a cone.
    EXPECT_FLOAT_EQ(180.0f, value);

    device->SetLight(2, directional);
    for (GLenum light : {gl::LIGHT0, gl::LIGHT1, gl::LIGHT2})
        EXPECT_TRUE(IsEnabled(light));
    device->DisableLights(0);
    for (GLenum light : {gl::LIGHT0, gl::LIGHT1, gl::LIGHT2})
        EXPECT_FALSE(IsEnabled(light));
}
