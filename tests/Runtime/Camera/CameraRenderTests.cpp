/*
 * Renders through a camera and checks what the render leaves behind: the order of messages and
 * callbacks, the cleared pixels, the built-in shader vectors, and the log entries of refused
 * cubemap renders. RenderMessageRecorder components and LayerRecorder both append to the fixture's
 * log vector, so its order is the order of the calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CameraFixture.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "RenderSceneFixture.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Support/LogCapture.h"

namespace
{
const char* const kUnlitWhite = "Shader \"White\" { SubShader { Pass { Color (1,1,1,1) } } }";

class LayerRecorder : public CameraRenderable
{
public:
    // Keeps a pointer to the caller's vector, which must outlive the recorder.
    explicit LayerRecorder(std::vector<std::string>& inLog) : log(&inLog) {}
    void BeforeCameraRender() override { log->push_back("before"); }
    void AfterCameraRender() override { log->push_back("after"); }
    std::vector<std::string>* log;
};

// Reads the value the latest render left behind, so a frame has to be rendered first. The lookup
// result is dereferenced unchecked: the name must be a known built-in vector.
Vector4f Builtin(const char* name)
{
    return *Zelvik::GetBuiltinVector(FastPropertyName(name).index);
}
} // namespace

class CameraRenderTest : public RenderSceneTest
{
protected:
    RenderMessageRecorder& Recorder(GameObject& go, bool wantsWillRender = false)
    {
        RenderMessageRecorder* r = NewTestObject<RenderMessageRecorder>();
        r->log = &log;
        // Set before RefreshSupportedMessages, because MessageInterestMask answers from this flag.
        r->wantsWillRender = wantsWillRender;
        go.AttachComponent(*r);
        go.RefreshSupportedMessages();
        return *r;
    }

    std::vector<std::string> log;
};

TEST_F(CameraRenderTest, MessagesOfOneCameraRenderArriveInOrder)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    Recorder(camera.GetGameObject());
    MeshRenderer& renderer = MakeRenderer("Quad", MakeQuad(), MakeMaterial(kUnlitWhite), Vector3f::zero);
    // Passing true makes the quad ask for OnWillRenderObject; the camera's recorder does not.
    Recorder(renderer.GetGameObject(), true);
    RenderFrame();
    EXPECT_EQ(log,
              (std::vector<std::string>{"Camera OnPreCull", "Quad OnBecameVisible", "Quad OnWillRenderObject",
                                        "Camera OnPreRender", "Camera OnPostRender"}));
    // The quad is drawn: white in the middle, background at the corner.
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 255, 255, 255), ReadAt(0.5f, 0.5f), 2));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadPixel(1, 1), 2));
}

TEST_F(CameraRenderTest, ClearFlagsKeepOrClearThePreviousPixels)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    // The scene has no renderers, so the middle pixel shows the clear alone. The unusual alpha of
    // 5 shows that alpha is written too.
    camera.SetBackgroundColor(ColorRGBAf(49.0f / 255, 77.0f / 255, 121.0f / 255, 5.0f / 255));
    struct Case
    {
        uint32_t flags;
        ColorRGBA32 expected;
    };
    const ColorRGBA32 previous(200, 10, 20, 255);
    for (const Case& c : {Case{Camera::kClearSolidColor, ColorRGBA32(49, 77, 121, 5)},
                          Case{Camera::kClearDepthOnly, previous}, Case{Camera::kClearNothing, previous}})
    {
        // Paints the target afresh for each case, so no case depends on what the one before left.
        device->Clear(kGfxClearAll, ColorRGBAf::FromColor32(previous), 1.0f, 0);
        camera.SetClearFlags(c.flags);
        RenderFrame();
        EXPECT_TRUE(ColorNear(c.expected, ReadAt(0.5f, 0.5f), 1)) << "clear flags " << c.flags;
    }
}

TEST_F(CameraRenderTest, BuiltinValuesOfTimeAndDepth)
{
    Camera& camera = MakeCamera(Vector3f(1, 2, 3));
    camera.SetNear(0.5f);
    camera.SetFar(100.0f);
    time->SetTime(2.0);
    RenderFrame();
    // Read back after the frame instead of assuming the 2.0 set above. If t is 2, _Time is (0.1,
    // 2, 4, 6).
    const float t = float(time->GetCurTime());
    EXPECT_EQ(Builtin("_Time"), Vector4f(t / 20, t, 2 * t, 3 * t));
    EXPECT_FLOAT_EQ(Builtin("_SinTime").w, std::sin(t));
    EXPECT_EQ(Builtin("_WorldSpaceCameraPos"), Vector4f(1, 2, 3, 0));
    const Vector4f z = Builtin("_ZBufferParams");
    // Far / near is 100 / 0.5 = 200. That gives x = 1 - 200 = -199 and y = 200; z and w are these
    // divided by far, -1.99 and 2.
    EXPECT_FLOAT_EQ(z.x, 1.0f - 200.0f);
    EXPECT_FLOAT_EQ(z.y, 200.0f);
    EXPECT_FLOAT_EQ(z.z, (1.0f - 200.0f) / 100.0f);
    EXPECT_FLOAT_EQ(z.w, 2.0f);
    EXPECT_EQ(Builtin("_ProjectionParams"), Vector4f(1, 0.5f, 100.0f, 0.01f));
}

TEST_F(CameraRenderTest, ADisabledCameraRenderedFromAScriptRunsItsPostRenderSteps)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    LayerRecorder layer(log);
    camera.GetRenderables().push_back(&layer);
    camera.SetEnabled(false);
    // For a disabled camera, Render stops short of the after callback, while RenderFromScript
    // below runs both.
    camera.Render(Camera::kRenderFlagSetTarget, nullptr, "");
    EXPECT_EQ(log, std::vector<std::string>{"before"});
    log.clear();
    camera.RenderFromScript(Camera::kRenderFlagSetTarget, nullptr, "");
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
    // The list holds a pointer to the local layer, so it is emptied before layer goes out of
    // scope; the camera lives on until TearDown.
    camera.GetRenderables().clear();
}

TEST_F(CameraRenderTest, RenderingIntoACubemapIsRefusedOnThisDevice)
{
    Camera& camera = MakeCamera(Vector3f::zero);
    LogCapture capture;
    EXPECT_FALSE(camera.RenderToCubemap(nullptr, 63));
    EXPECT_EQ(capture.Count("Cubemap is null"), 1u);
    for (int format : {kTexFormatARGB32, kTexFormatRGB24, kTexFormatAlpha8})
    {
        Cubemap* cube = Object::Produce<Cubemap>();
        cube->Reset();
        cube->InitTexture(4, 4, format, 0, 6);
        EXPECT_FALSE(camera.RenderToCubemap(cube, 63));
        DeleteObject(cube);
    }
    // All three formats are refused, but only Alpha8 logs the format error. ARGB32 and RGB24 pass
    // that check and fail without a log entry, so the total is two: the null cubemap and this one.
    EXPECT_EQ(capture.Count("Unsupported cubemap format - needs to be ARGB32 or RGB24"), 1u);
    EXPECT_EQ(capture.Entries().size(), 2u);
}
