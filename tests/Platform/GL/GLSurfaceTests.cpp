/*
 * Exercises OpenGL ES 1.x surfaces on live contexts: headless ones, one begun on another thread,
 * and SDL windows on a private X display. Most tests take the same path: fill a request, create
 * the surface, draw with raw GL calls in the context this leaves current, then read the picture
 * back as RGBA bytes with the top row first and compare. The choice of a config and of a sample
 * count is tested apart from that, as plain functions over lists. Failure cases also look at the
 * log or at the captured output streams.
 */
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "Platform/Device/SDLKeyboardPlatform.h"
#include "Platform/GL/EGLConfigChoice.h"
#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/Image/PNGFile.h"
#include "Platform/Shell/OffscreenSurfaceStart.h"
#include "Platform/Shell/SDLWindowSurface.h"
#include "Platform/Shell/ShellSurface.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Device/OnScreenKeyboard.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/TestWorkingDirectory.h"
#include "XvfbDisplay.h"

namespace
{
class HeadlessSurfaceTest : public testing::Test
{
protected:
    // Set before the suite's first surface, because Mesa reads its environment while it starts up.
    static void SetUpTestSuite() { setenv("MESA_SHADER_CACHE_DISABLE", "true", 1); }

    // The sample count stays at the struct's default; a test that wants multisampling sets it on
    // the returned request.
    static GLSurfaceRequest Request(int width, int height, GLColorFormat format, int depth)
    {
        GLSurfaceRequest request;
        request.width = width;
        request.height = height;
        request.colorFormat = format;
        request.depthBits = depth;
        return request;
    }

    // Without alpha bits the screen reads back opaque.
    static void ExpectPixel(const std::vector<unsigned char>& rgba, int width, int x, int y, int r, int g, int b,
                            int a = 255)
    {
        // Four bytes to a pixel, row after row: x 17, y 40 in an image 64 wide starts at (40 * 64
        // + 17) * 4 = 10308.
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        // Keeps the reads below inside a buffer that came back too short. A failure leaves only
        // this helper, and the calling test goes on.
        ASSERT_LT(i + 3, rgba.size());
        EXPECT_EQ(r, rgba[i]) << "at " << x << "," << y;
        EXPECT_EQ(g, rgba[i + 1]) << "at " << x << "," << y;
        EXPECT_EQ(b, rgba[i + 2]) << "at " << x << "," << y;
        EXPECT_EQ(a, rgba[i + 3]) << "at " << x << "," << y;
    }

    // The folder is made on the first call, so a test that writes no file creates none; later
    // calls in the same test share it.
    std::string TempPath(const char* name)
    {
        if (m_Folder.empty())
            m_Folder = MakeScratchFolder("nivex-gl");
        return m_Folder + "/" + name;
    }
    void TearDown() override
    {
        if (!m_Folder.empty())
            DeleteFileOrFolderRecursive(m_Folder);
    }

    // Empty until TempPath is first called, which TearDown takes as nothing to delete.
    std::string m_Folder;
};

// A clear colour in GL's range of 0 to 1 and the bytes it must read back as: 0.2 gives 0.2 * 255 =
// 51.
struct ClearCase
{
    GLColorFormat format;
    float r, g, b;
    int expectedR, expectedG, expectedB;
};

TEST_F(HeadlessSurfaceTest, ClearColourReadsBackInBothFormats)
{
    // Values that both formats store exactly.
    const ClearCase cases[] = {
        {kGLColorRGB888, 0.2f, 0.4f, 0.6f, 51, 102, 153},
        {kGLColorRGB888, 1.0f, 0.0f, 1.0f, 255, 0, 255},
        {kGLColorRGB565, 1.0f, 0.0f, 1.0f, 255, 0, 255},
        {kGLColorRGB565, 0.0f, 1.0f, 0.0f, 0, 255, 0},
        {kGLColorRGBA8888, 0.2f, 0.4f, 0.6f, 51, 102, 153},
    };
    for (const ClearCase& c : cases)
    {
        SCOPED_TRACE(GLColorFormatName(c.format));
        EGLHeadlessSurface surface;
        ASSERT_TRUE(surface.Create(Request(64, 64, c.format, 16)));
        EXPECT_EQ(64, surface.GetWidth());
        EXPECT_EQ(64, surface.GetHeight());
        EXPECT_EQ(1.0f, surface.GetContentScale());
        EXPECT_EQ(c.format, surface.GetColorFormat());
        EXPECT_FALSE(surface.HasWindow());

        // What the context really has, not what was asked for.
        GLint red = 0, green = 0, blue = 0, depth = 0;
        glGetIntegerv(GL_RED_BITS, &red);
        glGetIntegerv(GL_GREEN_BITS, &green);
        glGetIntegerv(GL_BLUE_BITS, &blue);
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        EXPECT_EQ(c.format == kGLColorRGB565 ? 5 : 8, red);
        EXPECT_EQ(c.format == kGLColorRGB565 ? 6 : 8, green);
        EXPECT_EQ(c.format == kGLColorRGB565 ? 5 : 8, blue);
        EXPECT_EQ(16, depth);
        EXPECT_EQ(16, surface.GetDepthBits());
        GLint alpha = -1;
        glGetIntegerv(GL_ALPHA_BITS, &alpha);
        // For the formats without alpha the driver's own count is not checked, only that their
        // pixels read back opaque.
        if (c.format == kGLColorRGBA8888)
        {
            EXPECT_EQ(8, alpha);
        }

        glClearColor(c.r, c.g, c.b, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        std::vector<unsigned char> pixels;
        ASSERT_TRUE(surface.ReadPixels(pixels));
        ASSERT_EQ(64u * 64u * 4u, pixels.size());
        // Cleared with alpha 0: only a surface with alpha keeps it.
        const int a = c.format == kGLColorRGBA8888 ? 0 : 255;
        // Two opposite corners and an inner point, so a picture only partly cleared or partly read
        // would show.
        ExpectPixel(pixels, 64, 0, 0, c.expectedR, c.expectedG, c.expectedB, a);
        ExpectPixel(pixels, 64, 63, 63, c.expectedR, c.expectedG, c.expectedB, a);
        ExpectPixel(pixels, 64, 17, 40, c.expectedR, c.expectedG, c.expectedB, a);
        EXPECT_TRUE(surface.Present());
    }
}

TEST_F(HeadlessSurfaceTest, ReadPixelsGivesTheTopRowFirst)
{
    EGLHeadlessSurface surface;
    // Zero depth bits is a valid request, unlike the negative count that another test expects to
    // be refused.
    ASSERT_TRUE(surface.Create(Request(32, 16, kGLColorRGB888, 0)));
    EXPECT_EQ(0, surface.GetDepthBits());
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's origin is the bottom left: paint the bottom quarter red.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 32, 4);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::vector<unsigned char> pixels;
    ASSERT_TRUE(surface.ReadPixels(pixels));
    // Red covers GL's rows 0 to 3 of 16, which are rows 12 to 15 counted from the top. Rows 11 and
    // 12 therefore lie on either side of the edge.
    ExpectPixel(pixels, 32, 5, 0, 0, 0, 255);
    ExpectPixel(pixels, 32, 5, 11, 0, 0, 255);
    ExpectPixel(pixels, 32, 5, 12, 255, 0, 0);
    ExpectPixel(pixels, 32, 5, 15, 255, 0, 0);
}

TEST_F(HeadlessSurfaceTest, SurfacesShareTheDisplayAndOutliveEachOther)
{
    EGLHeadlessSurface first;
    EGLHeadlessSurface second;
    ASSERT_TRUE(first.Create(Request(8, 8, kGLColorRGB888, 16)));
    ASSERT_TRUE(second.Create(Request(4, 4, kGLColorRGB565, 16)));
    // Destroying one must not end the display under the other.
    first.Destroy();
    // The repeated call checks that destroying a surface twice does no harm, neither to itself nor
    // to the one still alive.
    first.Destroy();
    EXPECT_FALSE(first.IsCreated());
    // Asked for explicitly, so the drawing below does not depend on which context was left current
    // by the calls before.
    ASSERT_TRUE(second.MakeCurrent());
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(second.ReadPixels(pixels));
    ExpectPixel(pixels, 4, 3, 3, 0, 255, 0);

    // And the display can be had again after the last one went.
    second.Destroy();
    // The same object is used again, so a destroyed surface must also be ready for another Create.
    ASSERT_TRUE(first.Create(Request(8, 8, kGLColorRGB888, 16)));
}

TEST_F(HeadlessSurfaceTest, BadRequestsAndMissingSurfacesFailWithAMessage)
{
    LogCapture log;
    EGLHeadlessSurface surface;
    EXPECT_FALSE(surface.Create(Request(0, 64, kGLColorRGB888, 16)));
    EXPECT_FALSE(surface.Create(Request(64, 64, kGLColorRGB888, -1)));
    EXPECT_FALSE(surface.IsCreated());
    // Starts out filled, so that finding it empty afterwards proves the failed read cleared it.
    std::vector<unsigned char> pixels(3, 7);
    EXPECT_FALSE(surface.ReadPixels(pixels));
    EXPECT_TRUE(pixels.empty());
    EXPECT_FALSE(surface.MakeCurrent());
    EXPECT_FALSE(surface.Present());
    // Five calls fail above: two creates, the read, MakeCurrent and Present. Each is expected to
    // leave at least one message.
    EXPECT_GE(log.Entries().size(), 5u);
}

TEST_F(HeadlessSurfaceTest, ShellSurfaceRunsHeadlessWhenAsked)
{
    // The flag asks for a surface without a window, so this test needs no X display. The requested
    // format must still come through the common interface.
    std::unique_ptr<GLSurface> surface = CreateShellSurface(Request(16, 16, kGLColorRGB565, 16), true);
    ASSERT_NE(nullptr, surface);
    EXPECT_FALSE(surface->HasWindow());
    EXPECT_EQ(kGLColorRGB565, surface->GetColorFormat());
}

// The context made on the start's thread must end current on the thread
// that takes it (EGL refuses a context still current on another thread).
TEST_F(HeadlessSurfaceTest, SurfaceBegunOnAnotherThreadDrawsOnTheThreadThatTakesIt)
{
    OffscreenSurfaceStart start;
    EXPECT_FALSE(start.IsBegun());
    start.Begin(Request(8, 8, kGLColorRGB888, 16));
    EXPECT_TRUE(start.IsBegun());
    // Take hands over ownership and sets the start back to not begun. The GL calls that follow
    // rely on the context being current here already, with no MakeCurrent in between.
    std::unique_ptr<GLSurface> surface = start.Take();
    ASSERT_NE(nullptr, surface);
    EXPECT_FALSE(start.IsBegun());
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(surface->ReadPixels(pixels));
    ExpectPixel(pixels, 8, 7, 7, 255, 0, 255);

    // A request no surface can meet gives none, with the reason logged; a
    // start never begun gives none at all.
    LogCapture log;
    OffscreenSurfaceStart refused;
    refused.Begin(Request(0, 8, kGLColorRGB888, 16));
    EXPECT_EQ(nullptr, refused.Take());
    EXPECT_FALSE(log.Entries().empty());
    EXPECT_EQ(nullptr, OffscreenSurfaceStart().Take());
}

// A failing start reports through the console, whose gate asks whether the
// player settings (manager slot 0) exist. Only the main thread writes the
// manager table, so only the main thread asks the gate; on the start's
// thread an unbound console is closed and the failure goes to standard error.
class ConsoleGateSurfaceTest : public HeadlessSurfaceTest
{
protected:
    // The registry has to exist before an object can be created by its class number. The console
    // binding is reset so that whatever an earlier test bound cannot decide the outcome here.
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // Settings casts this object to GameManager without a check, so the class created here
        // must derive from it.
        m_Settings = Object::CreateObjectOfClass(129);
        ASSERT_NE(nullptr, m_Settings);
        ResetConsoleBindingForTests();
    }
    // Both tests leave slot 0 null when they end, so the global table keeps no pointer to the
    // object deleted here.
    void TearDown() override
    {
        DeleteObject(m_Settings);
        ResetConsoleBindingForTests();
        HeadlessSurfaceTest::TearDown();
    }
    // Returns a reference into the global table, so the tests can fill and clear the entry by
    // assignment.
    GameManager*& SlotZero() { return GetGlobalManagerTable().managers[kPlayerSettingsSlot]; }
    GameManager* Settings() const { return static_cast<GameManager*>(m_Settings); }

    // Holds the numbers of the request the tests make, 0 by 8 with 16 depth bits, and has to
    // change together with them.
    static const char* const kRefusal;
    Object* m_Settings = nullptr;
};

const char* const ConsoleGateSurfaceTest::kRefusal = "Cannot create a 0x8 rendering surface with 16 depth bits.";

// One case: which thread runs the failing create and whether slot 0 is filled, against the stream
// that must carry the message and whether the console is bound afterwards.
struct ConsoleGateCase
{
    const char* name;
    bool onTheStartsThread;
    bool slotZeroFilled;
    bool onStandardOutput;
    bool boundAfter;
};

TEST_F(ConsoleGateSurfaceTest, AFailedSurfaceIsReportedWhereItsThreadMayWrite)
{
    const ConsoleGateCase cases[] = {
        {"the start's thread, slot 0 filled", true, true, false, false},
        {"the start's thread, slot 0 empty", true, false, false, false},
        {"the main thread, slot 0 filled", false, true, true, true},
    };
    for (const ConsoleGateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A binding lasts beyond one pass, so without this reset a case that binds the console
        // would decide the result of the one after it.
        ResetConsoleBindingForTests();
        SlotZero() = c.slotZeroFilled ? Settings() : nullptr;
        // Both streams are captured because each case expects the message on one of them and its
        // absence from the other.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (c.onTheStartsThread)
        {
            OffscreenSurfaceStart start;
            start.Begin(Request(0, 8, kGLColorRGB888, 16));
            // The message must have been written by the time Take returns, since the capture ends
            // right after.
            EXPECT_EQ(nullptr, start.Take());
        }
        else
        {
            EGLHeadlessSurface surface;
            EXPECT_FALSE(surface.Create(Request(0, 8, kGLColorRGB888, 16)));
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.onStandardOutput, out.find(kRefusal) != std::string::npos) << out;
        EXPECT_EQ(!c.onStandardOutput, err.find(kRefusal) != std::string::npos) << err;
        EXPECT_EQ(c.boundAfter, IsConsoleBound());
    }
    SlotZero() = nullptr;
}

// The start's thread begins before the player settings are read; it must not
// read the table while the main thread fills it (a data race the thread
// sanitizer reports).
TEST_F(ConsoleGateSurfaceTest, AStartFailingWhileTheMainThreadFillsSlotZeroReportsOnStandardError)
{
    testing::internal::CaptureStderr();
    OffscreenSurfaceStart start;
    start.Begin(Request(0, 8, kGLColorRGB888, 16));
    // Keeps the slot changing while the start may still be running. The last index, 19999, is odd,
    // so the loop ends with the slot null and needs no cleanup.
    for (int i = 0; i < 20000; ++i)
        SlotZero() = (i % 2 == 0) ? Settings() : nullptr;
    EXPECT_EQ(nullptr, start.Take());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(kRefusal)) << err;
    EXPECT_FALSE(IsConsoleBound());
}

TEST_F(HeadlessSurfaceTest, ScreenshotOfTheClearColourReadsBackAsThatColour)
{
    EGLHeadlessSurface surface;
    ASSERT_TRUE(surface.Create(Request(64, 64, kGLColorRGB888, 16)));
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(surface.ReadPixels(pixels));
    const std::string path = TempPath("frame.png");
    ASSERT_TRUE(WritePNGFile(path, 64, 64, pixels.data()));

    int width = 0, height = 0;
    std::vector<unsigned char> loaded;
    ASSERT_TRUE(ReadPNGFile(path, width, height, loaded));
    EXPECT_EQ(64, width);
    EXPECT_EQ(64, height);
    // PNG is lossless, so the whole buffers must match. The pixel check after it ties them to the
    // colour that was cleared.
    EXPECT_EQ(pixels, loaded);
    ExpectPixel(loaded, 64, 30, 30, 51, 102, 153);
}

// Each row begins with its id, equal to its position in these lists, followed by the bits of red,
// green, blue, alpha and depth; the last value is the sample count. The chooser returns the id, or
// -1 when no row fits.
TEST(EGLConfigChoiceTest, PicksTheExactFormatNotTheFirstOffered)
{
    // The order Mesa's llvmpipe offers them in: 10-bit colour first.
    const std::vector<EGLConfigAttributes> configs = {
        {0, 10, 10, 10, 2, 16, 0, 0}, {1, 8, 8, 8, 8, 24, 8, 0}, {2, 8, 8, 8, 8, 16, 0, 0},
        {3, 8, 8, 8, 0, 32, 0, 0},    {4, 8, 8, 8, 0, 16, 0, 4}, {5, 8, 8, 8, 0, 24, 0, 0},
        {6, 8, 8, 8, 0, 16, 0, 0},    {7, 5, 6, 5, 0, 24, 8, 0}, {8, 5, 6, 5, 0, 0, 0, 0},
        {9, 5, 6, 5, 0, 16, 0, 0},    {10, 16, 16, 16, 16, 16, 0, 0},
    };
    // Rows 3 to 6 have 8-bit colour without alpha. Row 4 drops out for its four samples, and of
    // the depths 32, 24 and 16 left over, row 6 has the smallest that suffices.
    EXPECT_EQ(6, ChooseEGLConfig(configs, kGLColorRGB888, 16));
    EXPECT_EQ(5, ChooseEGLConfig(configs, kGLColorRGB888, 24));
    EXPECT_EQ(3, ChooseEGLConfig(configs, kGLColorRGB888, 32));
    EXPECT_EQ(9, ChooseEGLConfig(configs, kGLColorRGB565, 16));
    // A wish for no depth takes row 8, which has none, rather than rows 7 and 9, which have more
    // than was asked for.
    EXPECT_EQ(8, ChooseEGLConfig(configs, kGLColorRGB565, 0));
    // The 565 rows end at 24 depth bits. The answer is -1, not the deepest row there is.
    EXPECT_EQ(-1, ChooseEGLConfig(configs, kGLColorRGB565, 32));
    // With alpha: exactly 8 alpha bits, the least depth that suffices.
    EXPECT_EQ(2, ChooseEGLConfig(configs, kGLColorRGBA8888, 16));
    EXPECT_EQ(1, ChooseEGLConfig(configs, kGLColorRGBA8888, 24));
    EXPECT_EQ(-1, ChooseEGLConfig(configs, kGLColorRGBA8888, 32));

    const std::vector<EGLConfigAttributes> onlyDeepOrMultisampled = {
        {0, 10, 10, 10, 2, 16, 0, 0}, {1, 8, 8, 8, 0, 16, 0, 4}, {2, 16, 16, 16, 0, 16, 0, 0}};
    // Row 0 has 10-bit colour, row 1 has four samples and row 2 has 16-bit colour, so none is an
    // exact match and no near one is taken.
    EXPECT_EQ(-1, ChooseEGLConfig(onlyDeepOrMultisampled, kGLColorRGB888, 16));
}

TEST(EGLConfigChoiceTest, SampleCountsAreMatchedExactly)
{
    const std::vector<EGLConfigAttributes> configs = {
        {0, 8, 8, 8, 0, 16, 0, 0}, {1, 8, 8, 8, 0, 16, 0, 4}, {2, 8, 8, 8, 0, 24, 0, 4}, {3, 5, 6, 5, 0, 16, 0, 1}};
    EXPECT_EQ(0, ChooseEGLConfig(configs, kGLColorRGB888, 16, 0));
    EXPECT_EQ(1, ChooseEGLConfig(configs, kGLColorRGB888, 16, 4));
    EXPECT_EQ(2, ChooseEGLConfig(configs, kGLColorRGB888, 24, 4));
    // The rows offer 0, 1 and 4 samples. This function does not settle for a near count; that is
    // left to ChooseSampleCount, tested below.
    EXPECT_EQ(-1, ChooseEGLConfig(configs, kGLColorRGB888, 16, 2));
    // One sample is no multisampling, either way round.
    EXPECT_EQ(0, ChooseEGLConfig(configs, kGLColorRGB888, 16, 1));
    // Row 3 is the only 565 row and states one sample, yet it satisfies a wish for none.
    EXPECT_EQ(3, ChooseEGLConfig(configs, kGLColorRGB565, 16, 0));
}

// A wish of 1 or less gives 0. Above that the smallest sufficient count wins, so 3 out of 0, 2, 4,
// 8 gives 4, and if none suffices the largest is taken, so 8 out of 0, 4 gives 4.
TEST(SampleCountChoiceTest, TakesTheFewestAtLeastTheWishElseTheMostBelow)
{
    // The unsorted offer 0, 8, 2 shows that the order of the list must not matter. An offer of 0,
    // 1 gives 0, because one sample counts as none, and an empty list gives 0 as well.
    const struct
    {
        std::vector<int> offered;
        int wanted;
        int taken;
    } cases[] = {
        {{0, 4}, 0, 0},        {{0, 4}, 1, 0},        {{0, 4}, -3, 0},      {{0, 4}, 2, 4},
        {{0, 4}, 4, 4},        {{0, 4}, 3, 4},        {{0, 4}, 8, 4},       {{0, 2, 4, 8}, 3, 4},
        {{0, 8, 2}, 4, 8},     {{0, 2}, 4, 2},        {{0, 1}, 4, 0},       {{}, 4, 0},
    };
    for (const auto& c : cases)
    {
        std::string offered;
        for (int n : c.offered)
            offered += std::to_string(n) + " ";
        EXPECT_EQ(c.taken, ChooseSampleCount(c.offered, c.wanted)) << "wanted " << c.wanted << " of " << offered;
    }
}

namespace
{
// A one-pixel white line, not along a row or column, over black, in raw GL.
void DrawThinDiagonalLine(int width, int height)
{
    glViewport(0, 0, width, height);
    // Each of these states could tint the line or hide it. With texturing off, the texture the
    // caller has bound by the second drawing leaves the line white.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left, so the vertices below are pixel
    // positions.
    glOrthof(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // On a 64 by 48 surface this runs from (2.5, 3) to (61.5, 28.8): 59 pixels across and under 26
    // up, so it crosses many rows but stays flatter than 45 degrees.
    const GLfloat line[] = {2.5f, 3.0f, float(width) - 2.5f, float(height) * 0.6f};
    glEnableClientState(GL_VERTEX_ARRAY);
    // GL keeps the address and reads the vertices only at the draw call, so the array must still
    // be alive there.
    glVertexPointer(2, GL_FLOAT, 0, line);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDrawArrays(GL_LINES, 0, 2);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Pixels that are neither the background nor the line: what only coverage
// of part of a pixel gives.
int CountEdgeValues(const std::vector<unsigned char>& rgba)
{
    // Red alone is enough, because the line is white on black and the three channels rise
    // together.
    int edges = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    {
        if (rgba[i] > 0 && rgba[i] < 255)
            ++edges;
    }
    return edges;
}

// Counts every pixel the line has touched, those with soft edges included.
int CountLinePixels(const std::vector<unsigned char>& rgba)
{
    int lit = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        lit += rgba[i] > 0 ? 1 : 0;
    return lit;
}

// The same line drawn and read back at no samples and at four, then back
// again: the surface keeps its context (a texture made before survives)
// and the device-level state it set.
void ExpectSamplesShowOnlyWhenMultisampled(GLSurface& surface)
{
    // Expects a surface created without samples whose context is current. A failed ASSERT leaves
    // this helper only, so the caller's own checks still run.
    ASSERT_EQ(0, surface.GetSampleCount());
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    std::vector<unsigned char> pixels;
    DrawThinDiagonalLine(width, height);
    ASSERT_TRUE(surface.ReadPixels(pixels));
    EXPECT_EQ(0, CountEdgeValues(pixels)) << "a surface without samples draws only whole pixels";
    // A line flatter than 45 degrees lights one pixel per column. At width 64 it spans 59 columns,
    // and the limit is 64 - 6 = 58.
    EXPECT_GE(CountLinePixels(pixels), width - 6);
    // A copy, since the later reads overwrite the buffer; the last check compares against it.
    const std::vector<unsigned char> aliased = pixels;

    GLuint texture = 0;
    // The texture serves as a marker: if the rebuild replaced the context, neither its name nor
    // its binding would be found afterwards.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char texel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

    // Needs a driver that offers exactly four samples, as the count checked next may not be a
    // neighbouring one.
    ASSERT_TRUE(surface.SetSampleCount(4));
    EXPECT_EQ(4, surface.GetSampleCount());
    EXPECT_EQ(width, surface.GetWidth());
    EXPECT_EQ(height, surface.GetHeight());
    EXPECT_TRUE(glIsTexture(texture)) << "the context and what it holds survive the rebuild";
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLint(texture), bound) << "and so does its state";
    DrawThinDiagonalLine(width, height);
    ASSERT_TRUE(surface.ReadPixels(pixels));
    // At width 64 at least 32 pixels must be partly covered, so a few stray values are not enough
    // to pass.
    EXPECT_GE(CountEdgeValues(pixels), width / 2) << "four samples give the line's edges in between values";
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLint(texture), bound) << "reading back puts the bindings back";

    ASSERT_TRUE(surface.SetSampleCount(0));
    EXPECT_EQ(0, surface.GetSampleCount());
    DrawThinDiagonalLine(width, height);
    ASSERT_TRUE(surface.ReadPixels(pixels));
    EXPECT_EQ(aliased, pixels) << "back to no samples, the picture is the first one exactly";
    glDeleteTextures(1, &texture);
}
} // namespace

TEST_F(HeadlessSurfaceTest, AMultisampledSurfaceGivesAThinLineSoftEdges)
{
    EGLHeadlessSurface surface;
    // Soft edges must survive even the coarse 565 format: half coverage is 15 or 16 of 31 steps,
    // which reads back as about 123 or 132, well away from 0 and 255.
    ASSERT_TRUE(surface.Create(Request(64, 48, kGLColorRGB565, 16)));
    ExpectSamplesShowOnlyWhenMultisampled(surface);
    EXPECT_TRUE(surface.Present());
}

TEST_F(HeadlessSurfaceTest, ASurfaceCreatedMultisampledTakesTheNearestOfferedCount)
{
    LogCapture log;
    for (int wanted : {2, 4, 8})
    {
        GLSurfaceRequest request = Request(32, 32, kGLColorRGB888, 16);
        request.samples = wanted;
        EGLHeadlessSurface surface;
        ASSERT_TRUE(surface.Create(request)) << wanted;
        GLint samples = 0;
        glGetIntegerv(GL_SAMPLES, &samples);
        // Compares the reported count with what the context itself says, so a surface that merely
        // repeated the request would be caught.
        EXPECT_EQ(surface.GetSampleCount(), samples) << wanted;
        EXPECT_GE(samples, 2) << wanted;
        // Mesa offers four: fewer than the wish is one warning, never more.
        EXPECT_EQ(samples < wanted ? 1u : 0u, log.Entries().size()) << wanted;
        // Cleared on each pass, so that the count above covers the messages of one surface only.
        log.Clear();
    }
}

TEST_F(HeadlessSurfaceTest, ChangingSamplesOfAMissingSurfaceFailsWithAMessage)
{
    LogCapture log;
    EGLHeadlessSurface surface;
    EXPECT_FALSE(surface.SetSampleCount(4));
    // The refused wish must not be remembered as if it were in effect.
    EXPECT_EQ(0, surface.GetSampleCount());
    EXPECT_EQ(1u, log.Entries().size());
}

TEST_F(HeadlessSurfaceTest, DamagedOrMissingImagesFailWithoutCrashing)
{
    LogCapture log;
    const std::vector<unsigned char> pixels(8 * 8 * 4, 200);
    const std::string good = TempPath("good.png");
    ASSERT_TRUE(WritePNGFile(good, 8, 8, pixels.data()));
    std::string data;
    ASSERT_TRUE(ReadStringFromFile(data, good));

    // The outputs start with values that a failure has to reset, so leaving them untouched would
    // not pass.
    int width = 1, height = 1;
    std::vector<unsigned char> loaded(5);
    EXPECT_FALSE(ReadPNGFile(TempPath("missing.png"), width, height, loaded));
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(0, width);

    const std::string damaged = TempPath("damaged.png");
    // The cuts fall inside the 8-byte signature, inside the header chunk, in the middle, and 13
    // bytes before the end. The last one removes the 12-byte end chunk and one byte of the chunk
    // before it.
    for (size_t cut : {size_t(4), size_t(20), data.size() / 2, data.size() - 13})
    {
        ASSERT_TRUE(WriteBytesToFile(data.data(), cut, damaged));
        EXPECT_FALSE(ReadPNGFile(damaged, width, height, loaded)) << "cut at " << cut;
        EXPECT_TRUE(loaded.empty());
        EXPECT_EQ(0, width);
        EXPECT_EQ(0, height);
    }

    EXPECT_FALSE(WritePNGFile(TempPath("none.png"), 0, 8, pixels.data()));
    EXPECT_FALSE(WritePNGFile(TempPath("none.png"), 8, 8, nullptr));
    EXPECT_FALSE(WritePNGFile(TempPath("no/such/folder.png"), 8, 8, pixels.data()));
    // The two refused writes with this name must leave no file behind.
    EXPECT_FALSE(FileExists(TempPath("none.png")));
    // Eight calls fail above: the missing file, four damaged ones and three writes.
    EXPECT_GE(log.Entries().size(), 8u);
}

// Windows on a display of the test's own (Xvfb), gone before the display.
class SDLWindowSurfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The environment must be set before the first window loads the driver; the second
        // variable makes Mesa render in software.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        m_Display.reset(new XvfbDisplay());
        // Without a running X server the test is skipped, not failed. TearDown still runs then, so
        // destroying a window that was never created must do no harm.
        if (!m_Display->Running())
            GTEST_SKIP() << m_Display->Failure();
    }
    void TearDown() override
    {
        m_Window.Destroy();
        m_Display.reset();
    }
    // Format, depth and samples keep the request's defaults, from which the tests expect at least
    // 16 depth bits and no multisampling.
    bool CreateWindow(int width, int height)
    {
        GLSurfaceRequest request;
        request.width = width;
        request.height = height;
        return m_Window.Create(request);
    }

    // Declared before the window, so that C++ destroys it after the window, the same order
    // TearDown keeps.
    std::unique_ptr<XvfbDisplay> m_Display;
    SDLWindowSurface m_Window;
};

TEST_F(SDLWindowSurfaceTest, WindowGivesAnES11ContextWhereADisplayExists)
{
    ASSERT_TRUE(CreateWindow(64, 96));
    EXPECT_TRUE(m_Window.HasWindow());
    EXPECT_GE(m_Window.GetWidth(), 64);
    EXPECT_GE(m_Window.GetDepthBits(), 16);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(m_Window.ReadPixels(pixels));
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(255, pixels[0]);
    EXPECT_EQ(0, pixels[1]);
    EXPECT_EQ(255, pixels[2]);
    EXPECT_TRUE(m_Window.Present());
    std::vector<ShellEvent> events;
    // Polling only has to run through; the events it may deliver are not checked.
    m_Window.PollEvents(events);
}

// A text field tapped in the window opens SDL's keyboard, though the context
// current is the engine's own and SDL has none; the keyboard's strip lies
// along the bottom of the window, also once the window is rebuilt with
// other samples, and nothing opens once the window is gone.
TEST_F(SDLWindowSurfaceTest, ATextFieldInTheWindowOpensTheKeyboard)
{
    ASSERT_TRUE(CreateWindow(64, 300));
    // The keyboard's state is shared by the whole process, so it is reset before the test and
    // again at its end.
    KeyboardResetForTests();
    InstallSDLKeyboardPlatform();
    for (int samples : {0, 4})
    {
        ASSERT_TRUE(m_Window.SetSampleCount(samples));
        // Lives for one pass only and is gone before the next change of samples, so each build of
        // the window has to open a keyboard afresh.
        NativeKeyboard keyboard("Ann", 0, true, false, false, false, "");
        EXPECT_TRUE(KeyboardIsActive()) << samples << " samples";
        EXPECT_TRUE(KeyboardIsVisible()) << samples << " samples";
        EXPECT_EQ("Ann", KeyboardGetText(keyboard));
        float area[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The checks read the area as x, y, width and height with y counted from the top, so y
        // plus height is the strip's lower edge.
        KeyboardGetArea(area);
        EXPECT_FLOAT_EQ(float(m_Window.GetWidth()), area[2]) << samples << " samples";
        EXPECT_FLOAT_EQ(float(m_Window.GetHeight()), area[1] + area[3])
            << samples << " samples: the strip ends at the window's bottom";
    }
    m_Window.Destroy();
    // The SDL platform is still installed at this point, so it is the missing window that keeps
    // the keyboard shut.
    NativeKeyboard afterwards("", 0, true, false, false, false, "");
    EXPECT_FALSE(KeyboardIsActive()) << "no window, no keyboard";
    RemoveSDLKeyboardPlatform();
    KeyboardResetForTests();
}

// The same line in a real window: the window is rebuilt with four samples
// and back, its context moving along.
TEST_F(SDLWindowSurfaceTest, AMultisampledWindowGivesAThinLineSoftEdges)
{
    ASSERT_TRUE(CreateWindow(64, 48));
    // The helper takes the common base class, so a window passes the same checks as a headless
    // surface. It ends at zero samples, and the window presented next is the one rebuilt last.
    ExpectSamplesShowOnlyWhenMultisampled(m_Window);
    EXPECT_TRUE(m_Window.Present());
}
}
