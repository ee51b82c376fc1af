/*
 * Tests how the OpenGL ES device is created, started and released, and how driver limits and
 * extensions become the global graphics caps. The faked capability tests need no context: a
 * recording table answers the GL queries, ReadCapabilities fills the caps, and the checks read
 * them back. The fixture tests create a device on a real context and check formats, statistics,
 * hooks, error reports and pixels. Hooks, caps and the device profile are global, so what a test
 * sets there must be put back before the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/GL/GLGraphicsCapsProbe.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Support/HeadlessGL.h"
#include "Support/LogCapture.h"

namespace
{
class GfxDeviceCreation : public HeadlessGLTest
{
};

const char kFakeExtensions[] =
    "GL_OES_framebuffer_object GL_EXT_texture_filter_anisotropic GL_EXT_texture_lod_bias "
    "GL_OES_vertex_array_object";

// A recording table without a context behind it, answering what a driver
// would.
struct FakeDriver
{
    GLESRecorder recorder;
    // The answers go in before the table is installed and the caps probe is set last; a test may
    // then replace single answers before it calls ReadCapabilities.
    FakeDriver()
    {
        recorder.AnswerString(gl::VERSION, "OpenGL ES-CM 1.1 Fake");
        recorder.AnswerString(gl::VENDOR, "Fake vendor");
        recorder.AnswerString(gl::RENDERER, "Fake renderer");
        recorder.AnswerString(gl::EXTENSIONS, kFakeExtensions);
        recorder.AnswerIntegers(gl::MAX_TEXTURE_UNITS, {4});
        recorder.AnswerIntegers(gl::MAX_TEXTURE_SIZE, {4096});
        recorder.AnswerIntegers(gl::MAX_RENDERBUFFER_SIZE_OES, {4096});
        recorder.AnswerIntegers(gl::MAX_TEXTURE_MAX_ANISOTROPY_EXT, {16});
        recorder.AnswerFramebufferStatuses({gl::FRAMEBUFFER_COMPLETE_OES});
        recorder.Install();
        SetGraphicsCapsProbe(&ProbeGraphicsCaps);
    }
    // Clears the process-wide state that the constructor and the test filled, so no later test
    // reads fake limits. The recorder is a member and so is still alive while this body runs.
    ~FakeDriver()
    {
        SetGraphicsCapsProbe(nullptr);
        ForgetGLExtensions();
        ResetGraphicsCaps();
    }
};

// Runs the function with stdout captured and returns what it printed. The parameter is a plain
// function pointer, so a lambda passed here cannot capture anything.
std::string CaptureConsole(void (*run)())
{
    SetConsoleGate(nullptr);
    ResetConsoleBindingForTests();
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}
} // namespace

TEST(GfxDeviceCapabilities, FakedDriverAnswers)
{
    struct Case
    {
        const char* name;
        void (*script)(GLESRecorder&);
        void (*check)(const GraphicsCaps&);
    };
    // Each script may override FakeDriver's default answers and each check reads the resulting
    // caps. The unit count is held to 1..8, so 12 gives 8 while 0 and -3 give 1.
    const Case cases[] = {
        {"12 units clamp to 8", [](GLESRecorder& r) { r.AnswerIntegers(gl::MAX_TEXTURE_UNITS, {12}); },
         [](const GraphicsCaps& c) { EXPECT_EQ(8, c.maxTexUnits); }},
        {"0 units give 1", [](GLESRecorder& r) { r.AnswerIntegers(gl::MAX_TEXTURE_UNITS, {0}); },
         [](const GraphicsCaps& c) { EXPECT_EQ(1, c.maxTexUnits); }},
        {"-3 units give 1", [](GLESRecorder& r) { r.AnswerIntegers(gl::MAX_TEXTURE_UNITS, {-3}); },
         [](const GraphicsCaps& c) { EXPECT_EQ(1, c.maxTexUnits); }},
        {"limits the driver leaves keep their presets",
         [](GLESRecorder& r) {
             // An empty answer stands for a driver that writes nothing back, so the values already
             // in the caps, 2 units and a size of 1024, must survive the query.
             r.AnswerIntegers(gl::MAX_TEXTURE_UNITS, {});
             r.AnswerIntegers(gl::MAX_TEXTURE_SIZE, {});
         },
         [](const GraphicsCaps& c) {
             EXPECT_EQ(2, c.maxTexUnits);
             EXPECT_EQ(1024, c.maxTextureSize);
         }},
        {"anisotropy from the driver", [](GLESRecorder&) {},
         [](const GraphicsCaps& c) {
             EXPECT_TRUE(c.hasAnisoFilter);
             EXPECT_EQ(16, c.maxAnisoLevel);
             EXPECT_TRUE(c.hasMipLevelBias);
             EXPECT_TRUE(c.hasVertexArrayObjects);
             EXPECT_EQ(4096, c.maxTextureSize);
         }},
        {"no anisotropic extension",
         [](GLESRecorder& r) { r.AnswerString(gl::EXTENSIONS, "GL_OES_framebuffer_object"); },
         [](const GraphicsCaps& c) {
             EXPECT_FALSE(c.hasAnisoFilter);
             EXPECT_EQ(1, c.maxAnisoLevel);
         }},
        {"4444 frame buffer incomplete",
         [](GLESRecorder& r) {
             // The statuses are consumed in the order 565, 4444, 1555. A failure in the middle
             // must not affect the format after it.
             r.AnswerFramebufferStatuses(
                 {gl::FRAMEBUFFER_COMPLETE_OES, gl::FRAMEBUFFER_UNSUPPORTED_OES, gl::FRAMEBUFFER_COMPLETE_OES});
         },
         [](const GraphicsCaps& c) {
             EXPECT_EQ(1, c.supportsRenderTextureFormat[kRenderTextureFormatRGB565]);
             EXPECT_EQ(0, c.supportsRenderTextureFormat[kRenderTextureFormatARGB4444]);
             EXPECT_EQ(1, c.supportsRenderTextureFormat[kRenderTextureFormatARGB1555]);
             for (int format : {0, 1, 7})
                 EXPECT_EQ(1, c.supportsRenderTextureFormat[format]) << format;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh driver for each case: its destructor resets the caps at the end of the pass, so
        // one case cannot lend its values to the next.
        FakeDriver driver;
        c.script(driver.recorder);
        GfxDevice::ReadCapabilities();
        c.check(GetGraphicsCaps());
        EXPECT_EQ("Fake renderer", GetGraphicsCaps().deviceName);
    }
}

TEST(GfxDeviceCapabilities, WithoutAnExtensionStringEveryExtensionIsAbsent)
{
    FakeDriver driver;
    // With a null extension string the read logs a failure and goes on. Even the frame buffer
    // extension then counts as absent.
    driver.recorder.AnswerString(gl::EXTENSIONS, nullptr);
    const std::string console = CaptureConsole([] { GfxDevice::ReadCapabilities(); });
    EXPECT_NE(std::string::npos, console.find("glGetString(GL_EXTENSIONS) - failure")) << console;
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_FALSE(caps.hasMipLevelBias);
    EXPECT_FALSE(caps.hasMipMaxLevel);
    EXPECT_FALSE(caps.hasVertexArrayObjects);
    for (int format : {10, 11, 12, 30, 31, 32, 33, 34})
        EXPECT_EQ(0, caps.supportsTextureFormat[format]) << format;
    EXPECT_FALSE(QueryGLExtension("GL_OES_framebuffer_object"));
}

TEST(GfxDeviceCapabilities, ExtensionsMatchWholeWords)
{
    FakeDriver driver;
    // The first name starts with a queried one and the list ends in a space. A plain substring
    // search would find GL_OES_framebuffer_object and GL_EXT here, and both must miss.
    driver.recorder.AnswerString(gl::EXTENSIONS, "GL_OES_framebuffer_object_two GL_EXT_a GL_EXT_b ");
    ASSERT_TRUE(ReadGLExtensions());
    EXPECT_TRUE(QueryGLExtension("GL_EXT_a"));
    EXPECT_TRUE(QueryGLExtension("GL_EXT_b"));
    EXPECT_FALSE(QueryGLExtension("GL_OES_framebuffer_object"));
    EXPECT_FALSE(QueryGLExtension("GL_EXT"));
    EXPECT_FALSE(QueryGLExtension(""));
    EXPECT_FALSE(QueryGLExtension("GL_EXT_a GL_EXT_b"));
}

TEST(GfxDeviceCapabilities, ThePhoneProfileOverridesLimitsAndMasksExtensions)
{
    FakeDriver driver;
    // The profile must be set before the caps are read. It beats the driver's larger answers: 4
    // units become 2 and 4096 becomes 1024.
    SetGfxDeviceProfile(GfxDeviceProfile::Phone());
    GfxDevice::ReadCapabilities();
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(2, caps.maxTexUnits);
    EXPECT_EQ(1024, caps.maxTextureSize);
    EXPECT_EQ(1024, caps.maxRenderTextureSize);
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_EQ(1, caps.maxAnisoLevel);
    EXPECT_FALSE(caps.hasVertexArrayObjects);
    EXPECT_TRUE(caps.hasMipLevelBias) << "what the profile does not mask stays";
    // FakeDriver's destructor does not touch the profile, so it is put back here.
    SetGfxDeviceProfile(GfxDeviceProfile::Default());
}

TEST_F(GfxDeviceCreation, OnMesaTheFormatsFollowTheContext)
{
    // Both probes ask the context before the test creates a device, which gives expected values
    // that do not come from the caps under test.
    const bool dxt1Accepted = ProbeDXT1Upload();
    const bool vertexArraysWork = ProbeVertexArrayObjects();
    const std::string console = CaptureConsole([] { delete CreateGfxDevice(); });
    // CreateGfxDevice's device is not installed; the installed one below is.
    EXPECT_NE(std::string::npos, console.find("Creating OpenGLES1.x graphics device\n")) << console;
    GfxDevice& device = CreateDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(8, caps.maxTexUnits);
    EXPECT_EQ(16384, caps.maxTextureSize);
    for (int format : {kRenderTextureFormatRGB565, kRenderTextureFormatARGB4444, kRenderTextureFormatARGB1555})
        EXPECT_EQ(1, caps.supportsRenderTextureFormat[format]) << format;
    EXPECT_EQ(dxt1Accepted, caps.supportsTextureFormat[10] != 0);
    EXPECT_EQ(dxt1Accepted, QueryGLExtension("GL_EXT_texture_compression_dxt1"));
    EXPECT_EQ(vertexArraysWork, caps.hasVertexArrayObjects);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GLES().GetString(gl::RENDERER))), caps.deviceName);

    // The probes' texture names are gone before the device hands out its own.
    EXPECT_FALSE(device.IsTexture(1));
    // Names count up from 1, so a probe texture left behind would already occupy the first one.
    EXPECT_EQ(1, device.AllocateTextureID());
    EXPECT_EQ(2, device.AllocateTextureID());
}

TEST_F(GfxDeviceCreation, StatisticsKeepTheScreenMemoryAcrossFrames)
{
    GfxDevice& device = CreateDevice();
    GfxDeviceStats& stats = device.GetFrameStats();
    EXPECT_EQ(64, stats.memory.screenWidth);
    EXPECT_EQ(64, stats.memory.screenHeight);
    // 64 x 64 pixels at 12 bytes each give 49152.
    EXPECT_EQ(49152, stats.memory.screenBytes);

    device.ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    stats.changesIssued[kGfxChangeTexture] = 3;
    EXPECT_EQ(1, stats.draw.calls);
    device.ResetFrameStats();
    EXPECT_EQ(0, stats.draw.calls);
    EXPECT_EQ(0, stats.draw.triangles);
    EXPECT_EQ(0, stats.draw.vertices);
    EXPECT_EQ(0, stats.changesIssued[kGfxChangeTexture]);
    EXPECT_EQ(49152, stats.memory.screenBytes);
}

TEST_F(GfxDeviceCreation, InitializingInstallsTheDeviceHooks)
{
    CreateDevice();
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    EXPECT_NE(nullptr, hooks.presentFrame);
    EXPECT_NE(nullptr, hooks.resetFrameStats);
    EXPECT_NE(nullptr, hooks.beginFrame);
    EXPECT_NE(nullptr, hooks.endFrame);
    ASSERT_NE(nullptr, hooks.isDeviceValid);
    EXPECT_TRUE(hooks.isDeviceValid());
    EXPECT_NE(nullptr, GetLevelLoadingHooks().invalidateGraphicsState);
    EXPECT_FALSE(GetGraphicsCaps().fullScreenForbidden);

    // Static, so the lambda can reach it without a capture and still convert to a function
    // pointer. The separate assignment restarts the count when the test is repeated in one
    // process.
    static int presents = 0;
    presents = 0;
    SetGfxPresentFunction([] { ++presents; });
    hooks.presentFrame();
    EXPECT_EQ(1, presents);
    SetGfxPresentFunction(nullptr);

    // Releasing takes the hooks back out; otherwise the player loop could call into a device that
    // is gone.
    ReleaseGfxDevice();
    EXPECT_EQ(nullptr, GetPlayerLoopHooks().presentFrame);
    EXPECT_EQ(nullptr, GetLevelLoadingHooks().invalidateGraphicsState);
}

// The textures' hooks come through the started function whichever comes
// first: the subsystem's registration or the device.
TEST_F(GfxDeviceCreation, TheStartedFunctionRunsWithEveryDeviceInEitherOrder)
{
    static int started = 0;
    started = 0;
    SetGfxDeviceStartedFunction([] { ++started; });
    // Registering without a device does not run the function; creating one does, here and again
    // after a release.
    EXPECT_EQ(0, started);
    CreateDevice();
    EXPECT_EQ(1, started);
    ReleaseGfxDevice();
    CreateDevice();
    EXPECT_EQ(2, started);

    SetGfxDeviceStartedFunction(nullptr);
    // With a device already running, registration itself calls the function at once: 2 + 10 = 12.
    SetGfxDeviceStartedFunction([] { started += 10; });
    EXPECT_EQ(12, started);
    SetGfxDeviceStartedFunction(nullptr);
}

TEST(GfxDeviceCreationFailure, WithoutAShellDeviceInitializingFails)
{
    // A shell function that returns null must make initializing fail and leave no device
    // registered.
    SetShellCreateGfxDeviceFunction([]() -> GfxDevice* { return nullptr; });
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(nullptr, GetGfxDeviceIfExists());
    SetShellCreateGfxDeviceFunction(nullptr);
}

TEST_F(GfxDeviceCreation, ReadPixelsReportsAGLError)
{
    GfxDevice& device = CreateDevice();
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    uint8_t rgba[4] = {};
    EXPECT_TRUE(device.ReadPixels(10, 10, 1, 1, rgba));
    EXPECT_EQ(255, rgba[0]);
    LogCapture log;
    // A negative width is GL_INVALID_VALUE, 0x0501. The valid read before it shows that the
    // failure comes from the arguments.
    EXPECT_FALSE(device.ReadPixels(0, 0, -1, 1, rgba));
    EXPECT_TRUE(log.Contains("Reading pixels failed (OpenGLES error 0x0501)."));
}

TEST_F(GfxDeviceCreation, TheProjectionKeepsTheOpenGLConvention)
{
    GfxDevice& device = CreateDevice();
    Matrix4x4f m;
    m.MakePerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    EXPECT_TRUE(device.UsesOpenGLDepthConvention());
    const Matrix4x4f same = device.CalculateGPUProjectionMatrix(m, device.UsesOpenGLDepthConvention(), true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], same[i]);
    const Matrix4x4f d3d = device.CalculateGPUProjectionMatrix(m, false, true);
    // The other convention flips y and moves depth from -1..1 to 0..1 by z' = 0.5 z + 0.5 w, so
    // row 2 becomes half of itself plus half of row 3.
    EXPECT_FLOAT_EQ(-m.Get(1, 1), d3d.Get(1, 1));
    EXPECT_FLOAT_EQ(0.5f * m.Get(2, 2) + 0.5f * m.Get(3, 2), d3d.Get(2, 2));
    EXPECT_EQ(7, device.GetRenderer());
    EXPECT_FALSE(device.IsRenderTargetFlipped());
}

TEST_F(GfxDeviceCreation, TheCheckingTableNamesTheCallThatFailed)
{
    struct Seen
    {
        std::string call;
        GLenum error = 0;
    };
    static Seen seen;
    seen = Seen();
    SetGLESErrorHandler([](const char* call, GLenum error) {
        seen.call = call;
        seen.error = error;
    });
    // 0x1234 is no GL capability, so the driver raises INVALID_ENUM. The table writes the argument
    // in decimal, hence 4660.
    GLES().Enable(0x1234);
    EXPECT_EQ("glEnable(4660)", seen.call);
    EXPECT_EQ(gl::INVALID_ENUM, seen.error);

    // Without a handler of its own the error is reported.
    SetGLESErrorHandler(nullptr);
    LogCapture log;
    GLES().Enable(0x1234);
    EXPECT_TRUE(log.Contains("OpenGLES error 0x0500 after glEnable(4660)"));
}

TEST_F(GfxDeviceCreation, TheRecordingTableForwardsToTheContext)
{
    // Wraps the table that is current now, so calls are noted and passed on. The pixel read at the
    // end shows that they reached the context.
    GLESRecorder recorder(&GLES());
    recorder.Install();
    GLES().ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    GLES().Clear(gl::COLOR_BUFFER_BIT);
    ASSERT_EQ(2u, recorder.Calls().size());
    EXPECT_EQ("glClearColor(0, 1, 0, 1)", recorder.Calls()[0].text);
    EXPECT_EQ(std::vector<double>({double(gl::COLOR_BUFFER_BIT)}), recorder.Calls()[1].args);
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadAt(0.5f, 0.5f), 0));
}
