// The camera's rectangles, conversions, matrices and stored form.
#include "CameraFixture.h"

#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/ObjectStreams.h"

namespace
{
// The four checks are non-fatal, so one wrong rectangle reports each side that differs.
void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}
} // namespace

// The cases clip the scaled rectangle at its far edges, at its near edge and not at all. In the
// first, 0.5 + 1 reaches 720 of 480 pixels, so the width is cut to 480 - 240 = 240. In the second
// the rectangle spans -100 to 300 of 400 pixels, and the part left of 0 is dropped from the width
// instead of being shifted inside.
TEST_F(CameraTest, PixelRectangleIsClampedToTheWindow)
{
    Camera& camera = MakeCamera("Eye", Vector3f(0, 0, 0));
    struct Case
    {
        Rectf normalized;
        float windowWidth, windowHeight;
        Rectf pixels;
    } cases[] = {
        {Rectf(0.5f, 0.5f, 1, 1), 480, 320, Rectf(240, 160, 240, 160)},
        {Rectf(-0.25f, 0, 1, 1), 400, 300, Rectf(0, 0, 300, 300)},
        {Rectf(0, 0, 1, 1), 480, 320, Rectf(0, 0, 480, 320)},
    };
    for (const Case& c : cases)
    {
        // The window changes under the same camera, so the pixel rectangle must follow the current
        // window and not the one it was created with.
        m_RenderManager->SetWindowRect(Rectf(0, 0, c.windowWidth, c.windowHeight));
        camera.SetNormalizedViewportRect(c.normalized);
        ExpectRect(camera.GetPixelRect(), c.pixels.x, c.pixels.y, c.pixels.width, c.pixels.height);
        // The aspect comes from the clipped rectangle: the second case gives 300 / 300 = 1
        // although its window is 4:3.
        EXPECT_FLOAT_EQ(camera.GetAspect(), c.pixels.width / c.pixels.height);
    }
    // A pixel rectangle is stored in fractions of the window.
    m_RenderManager->SetWindowRect(Rectf(0, 0, 400, 200));
    // Each side is divided by the window's side on its own axis: 100 / 400 and 50 / 200 both give
    // 0.25, 200 / 400 and 100 / 200 give 0.5.
    camera.SetPixelRect(Rectf(100, 50, 200, 100));
    ExpectRect(camera.GetNormalizedViewportRect(), 0.25f, 0.25f, 0.5f, 0.5f);
}

TEST_F(CameraTest, ScreenAndWorldPointsConvertBothWays)
{
    for (bool orthographic : {false, true})
    {
        Camera& camera = MakeCamera("Eye", Vector3f(1, 2, -10));
        camera.SetOrthographic(orthographic);
        camera.SetOrthographicSize(5);
        // The z of a screen point is a distance from the camera in world units, so a point at the
        // near distance lands on the near plane, at -10 + near in the world.
        const Vector3f pixel(300, 100, camera.GetNear());
        const Vector3f world = camera.ScreenToWorldPoint(pixel);
        EXPECT_NEAR(world.z, -10 + camera.GetNear(), 1e-3) << orthographic;
        bool ok = false;
        const Vector3f back = camera.WorldToScreenPoint(world, &ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(back.x, pixel.x, 1e-2) << orthographic;
        EXPECT_NEAR(back.y, pixel.y, 1e-2) << orthographic;
        EXPECT_NEAR(back.z, pixel.z, 1e-4) << orthographic;

        // The ray through the window's centre runs along the view.
        const Ray ray = camera.ScreenPointToRay(240, 160);
        EXPECT_NEAR(ray.direction.z, 1, 1e-4);
        // The origin's x is the camera's own x in both projections, because the centre ray has no
        // sideways offset even when the rays are parallel.
        EXPECT_NEAR(ray.origin.x, 1, 1e-3);
    }

    // A zero projection has no inverse, so neither conversion can be computed. The ray falls back
    // to the camera's position and its forward direction, while the point conversion returns the
    // world origin and not the camera's position.
    Camera& singular = MakeCamera("Singular", Vector3f(4, 5, 6));
    Matrix4x4f zero;
    zero.SetZero();
    singular.SetProjectionMatrix(zero);
    const Ray ray = singular.ScreenPointToRay(10, 10);
    EXPECT_EQ(ray.origin, Vector3f(4, 5, 6));
    EXPECT_EQ(ray.direction, Vector3f(0, 0, 1));
    EXPECT_EQ(singular.ScreenToWorldPoint(Vector3f(10, 10, 1)), Vector3f(0, 0, 0));
}

// The field of view set while an explicit matrix is in force is remembered but has no effect until
// the reset.
TEST_F(CameraTest, ExplicitProjectionHoldsUntilReset)
{
    Camera& camera = MakeCamera("Eye", Vector3f(0, 0, 0));
    const Matrix4x4f implicitMatrix = camera.GetProjectionMatrix();
    Matrix4x4f fixed;
    fixed.MakeOrtho(-1, 1, -1, 1, 0.1f, 10);
    camera.SetProjectionMatrix(fixed);
    camera.SetFov(20);
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(camera.GetProjectionMatrix(), fixed, 1e-6f));
    camera.ResetProjectionMatrix();
    Matrix4x4f narrow;
    narrow.MakePerspective(20, camera.GetAspect(), camera.GetNear(), camera.GetFar());
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(camera.GetProjectionMatrix(), narrow, 1e-6f));
    // This rules out a reset that merely brings back the matrix from before SetProjectionMatrix:
    // the new one has to be built from the angle of 20.
    EXPECT_FALSE(Matrix4x4f::ApproximatelyEqual(camera.GetProjectionMatrix(), implicitMatrix, 1e-3f));

    // Moving the camera moves the view: world-to-clip follows.
    const Vector3f before = camera.WorldToScreenPoint(Vector3f(0, 0, 5));
    // The camera steps to the right, so a point that was straight ahead must appear further left.
    // A view matrix kept from the first conversion would leave x unchanged.
    camera.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 0, 0));
    EXPECT_LT(camera.WorldToScreenPoint(Vector3f(0, 0, 5)).x, before.x);
}

TEST_F(CameraTest, LandscapeOrientationTurnsScreenRectangles)
{
    CreateScreenManager();
    ScreenManagerIPhone& screen = ScreenManagerInstance();
    // The orientation is put back further down. The checks in between are EXPECTs, so a failing
    // one still reaches that line.
    const int saved = screen.GetScreenOrientation();
    screen.SetScreenOrientation(kLandscapeLeft);
    RectInt rect = {10, 20, 100, 50};
    FlipRectForScreenOrientation(rect);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_TRUE((rect == RectInt{20, 10, 50, 100}));
    screen.SetScreenOrientation(kPortrait);
    // The input is the rectangle already turned above, and portrait must leave it as it is.
    FlipRectForScreenOrientation(rect);
    EXPECT_TRUE((rect == RectInt{20, 10, 50, 100}));
    screen.SetScreenOrientation(saved);

    // Position and size are rounded separately. The height 2.6 becomes 3, whereas rounding the far
    // edge, -0.5 + 2.6 = 2.1, and subtracting 0 would give 2. The half at -0.5 goes to 0 and not
    // to -1.
    const RectInt rounded = RectfToRectInt(Rectf(1.5f, -0.5f, 2.4f, 2.6f));
    EXPECT_TRUE((rounded == RectInt{2, 0, 2, 3}));
}

TEST_F(CameraTest, StoredCameraIsUpgradedAndMadeConsistent)
{
    Camera& source = MakeCamera("Source", Vector3f(0, 0, 0));
    // The large stored values and 0 are mapped to the range 1 to 4, and 16640, which is 16384 +
    // 256, gives the same result as 16384 alone. A value already in range, 3, is kept, and 7,
    // which is outside it, becomes 1.
    for (auto [stored, loaded] : {std::pair{16640u, 2u}, {0u, 4u}, {256u, 3u}, {16384u, 2u}, {7u, 1u}, {3u, 3u}})
    {
        source.SetClearFlags(stored);
        Camera& read = MakeCamera("Read", Vector3f(0, 0, 0));
        ASSERT_TRUE(ReadAttached(read, WriteObject(source)));
        read.Awake(kDidLoadFromDisk);
        EXPECT_EQ(read.GetClearFlags(), loaded) << stored;
    }

    for (bool orthographic : {false, true})
    {
        Camera& camera = MakeCamera("Near", Vector3f(0, 0, 0));
        camera.SetOrthographic(orthographic);
        camera.SetNear(0);
        camera.SetFar(0);
        camera.SetRenderingPath(9);
        camera.CheckConsistency();
        // A perspective near plane is raised to 0.01, while an orthographic one may stay at 0. The
        // far plane is then kept 0.01 beyond the corrected near plane, giving 0.02 and 0.01.
        EXPECT_FLOAT_EQ(camera.GetNear(), orthographic ? 0.0f : 0.01f);
        EXPECT_FLOAT_EQ(camera.GetFar(), camera.GetNear() + 0.01f);
        // The stored path is limited from 9 to 2, yet the path in use is 0, so the two getters are
        // not interchangeable.
        EXPECT_EQ(camera.GetStoredRenderingPath(), 2);
        EXPECT_EQ(camera.GetRenderingPath(), 0);
    }
}

TEST_F(CameraTest, CameraRoundTripsWithItsTypeTree)
{
    Camera& camera = MakeCamera("Stored", Vector3f(0, 0, 0));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    camera.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.5f, 0.6f));
    camera.SetFov(45);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(7);
    // The bytes of this mask alternate, so reading it in the wrong byte order would give
    // 0xFF00FF00 and be noticed.
    camera.SetCullingMask(0x00FF00FFu);
    camera.SetRenderingPath(1);
    const std::vector<uint8_t> bytes = WriteObject(camera);
    Camera& read = MakeCamera("Read", Vector3f(0, 0, 0));
    // Writing the object again and comparing all bytes also covers the fields that have no check
    // of their own below.
    ASSERT_TRUE(ReadAttached(read, bytes, [&] { EXPECT_EQ(WriteObject(read), bytes); }));
    EXPECT_EQ(read.GetCullingMask(), 0x00FF00FFu);
    EXPECT_TRUE(read.GetOrthographic());

    TypeTreeNode tree;
    GenerateTypeTree(camera, tree);
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> flagged, names;
    for (const TypeTreeNode& child : tree.m_Children)
    {
        names.push_back(child.m_Name);
        if (child.m_MetaFlag & 2048)
            flagged.push_back(child.m_Name);
    }
    EXPECT_EQ(flagged, (std::vector<std::string>{"m_ClearFlags", "m_BackGroundColor", "field of view"}));
    // The comparison starts from the end, so fields listed before the camera's own don't matter.
    // The order does, since it is part of the expected tree.
    EXPECT_EQ(std::vector<std::string>(names.end() - 12, names.end()),
              (std::vector<std::string>{"m_ClearFlags", "m_BackGroundColor", "m_NormalizedViewPortRect",
                                        "near clip plane", "far clip plane", "field of view", "orthographic",
                                        "orthographic size", "m_Depth", "m_CullingMask", "m_RenderingPath",
                                        "m_TargetTexture"}));
}
