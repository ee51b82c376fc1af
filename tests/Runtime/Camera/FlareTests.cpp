// Lens flares drawn by cameras with a flare layer: the fading of each
// source's brightness per camera toward its visibility (viewport, far plane,
// the physics manager's any-hit ray), which sources never draw, and the
// quads of the flare's elements with their texture rectangles.

#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "Runtime/Camera/FlareManager.h"
#include "Support/LogCapture.h"
#include "tools/lib/DefaultShaderResources.h"

class FlareTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // The flare manager is reached through a global function and not owned by the fixture, so
        // TearDown has to take this test's material away from it again.
        GetFlareManager().SetMaterial(&MakeMaterial(kFlareShaderText));
        flare = Object::Produce<Flare>();
        flare->Reset();
        flare->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // The 16 x 8 size matters: the half-texel insets in the texture coordinate checks are
        // derived from it.
        flare->SetTexture(MakeSolidTexture(16, 8, ColorRGBA32(255, 255, 255, 255)));
        time->SetTime(1.0);
    }

    void TearDown() override
    {
        GetFlareManager().SetMaterial(nullptr);
        EffectsTest::TearDown();
        // The flare is deleted after the base TearDown because the sources made by a test were
        // given a pointer to it.
        DeleteObject(flare);
    }

    Camera& MakeFlareCamera(const Vector3f& position, const Vector3f& euler = Vector3f::zero)
    {
        Camera& camera = MakeCamera(position);
        TransformOf(camera).SetLocalEulerAngles(euler);
        // The layer component is what makes the manager keep a brightness array for this camera.
        ProduceAndAttachComponent(camera.GetGameObject(), FlareLayer::kClassID, nullptr, nullptr);
        return camera;
    }

    LensFlare& MakeSource(const Vector3f& position, int layer = 0)
    {
        GameObject& go = MakeObject("Source", position);
        go.SetLayer(layer);
        LensFlare& source =
            *static_cast<LensFlare*>(ProduceAndAttachComponent(go, LensFlare::kClassID, nullptr, nullptr));
        source.Reset();
        // White leaves the element colours unchanged wherever the source's colour is multiplied
        // in.
        source.SetColor(ColorRGBAf(1, 1, 1, 1));
        source.SetFlare(flare);
        return source;
    }

    // Returns -1 when the camera has no array or the source has no entry in it, which keeps a
    // missing value apart from a dark one at 0. A negative handle becomes a huge index in the cast
    // and fails the bounds test as well.
    float Brightness(Camera& camera, LensFlare& source)
    {
        const std::vector<float>* values = GetFlareManager().GetBrightness(camera.GetInstanceID());
        return values != nullptr && size_t(source.GetHandle()) < values->size()
                   ? (*values)[size_t(source.GetHandle())]
                   : -1.0f;
    }

    void Frames(int count)
    {
        // At 30 frames a second, a fade-in over ten frames adds 0.1 per frame, and a fade-out over
        // twenty takes away 0.05.
        for (int i = 0; i < count; ++i)
            StepFrame(1.0f / 30.0f);
    }

    Flare* flare = nullptr;
};

TEST_F(FlareTest, AVisibleSourceFadesInInTenFramesAndAHiddenOneOutInTwenty)
{
    Camera& camera = MakeFlareCamera(Vector3f::zero);
    LensFlare& source = MakeSource(Vector3f(1, 0.5f, 10));
    // No manager in slot 10: nothing hides the flare.
    Frames(9);
    // Nine steps of 0.1 give 0.9, so one frame before the end the flare is not yet at full
    // strength.
    EXPECT_NEAR(Brightness(camera, source), 0.9f, 1e-5f);
    Frames(1);
    EXPECT_NEAR(Brightness(camera, source), 1.0f, 1e-6f);
    EXPECT_FALSE(draws.empty());

    RecordingRayManager& physics = InstallRayManager();
    // The sphere's centre is exactly half the source's position, so it sits on the line from the
    // camera and blocks the ray.
    physics.blockers.push_back({Vector3f(0.5f, 0.25f, 5), 0.5f});
    Frames(19);
    // 1 - 19 x 0.05 = 0.05: still faintly visible one frame before the end.
    EXPECT_NEAR(Brightness(camera, source), 0.05f, 1e-5f);
    Frames(1);
    EXPECT_NEAR(Brightness(camera, source), 0.0f, 1e-6f);
    // From the camera toward the source, its distance long, every layer but 1 and 2.
    ASSERT_FALSE(physics.rays.empty());
    const RecordingRayManager::RayCall& ray = physics.rays.back();
    EXPECT_EQ(ray.origin, Vector3f::zero);
    EXPECT_NEAR(Magnitude(ray.direction - Vector3f::Normalize(Vector3f(1, 0.5f, 10))), 0.0f, 1e-6f);
    EXPECT_NEAR(ray.length, Magnitude(Vector3f(1, 0.5f, 10)), 1e-5f);
    // 6 is 2 + 4, the bits of layers 1 and 2.
    EXPECT_EQ(ray.mask, ~6);

    // At 0 nothing is drawn.
    draws.clear();
    Frames(1);
    EXPECT_TRUE(draws.empty());
}

TEST_F(FlareTest, IgnoredLayersOffScreenAndBeyondTheFarPlaneStayDark)
{
    Camera& camera = MakeFlareCamera(Vector3f::zero);
    camera.SetFar(50.0f);
    // Both sources on ignored layers stand in plain view, so nothing but their layer can keep them
    // dark.
    LensFlare& layerOne = MakeSource(Vector3f(0, 0, 10), 1);
    LensFlare& layerTwo = MakeSource(Vector3f(0, 0, 10), 2);
    LensFlare& behind = MakeSource(Vector3f(0, 0, -10));
    LensFlare& far = MakeSource(Vector3f(0, 0, 60));
    RecordingRayManager& physics = InstallRayManager();
    Frames(5);
    // Exactly 0, and not -1, means that each source has an entry which has never risen.
    for (LensFlare* source : {&layerOne, &layerTwo, &behind, &far})
        EXPECT_EQ(Brightness(camera, *source), 0.0f);
    EXPECT_TRUE(draws.empty());
    // The layer, the viewport and the far plane are settled before the physics manager is asked,
    // so rejected sources cost no ray.
    EXPECT_TRUE(physics.rays.empty()) << "no ray for a source that is not on screen";

    // A source that was visible fades out once it lies beyond the far plane.
    LensFlare& moving = MakeSource(Vector3f(0, 0, 20));
    Frames(10);
    EXPECT_NEAR(Brightness(camera, moving), 1.0f, 1e-6f);
    // The far plane is at 50, so 55 is out of range although the source is still at the centre of
    // the view.
    TransformOf(moving).SetPosition(Vector3f(0, 0, 55));
    Frames(10);
    // Leaving the range fades at the same rate as being hidden: 1 - 10 x 0.05 = 0.5.
    EXPECT_NEAR(Brightness(camera, moving), 0.5f, 1e-5f);
}

TEST_F(FlareTest, TwoCamerasKeepTheirOwnBrightness)
{
    Camera& looking = MakeFlareCamera(Vector3f::zero);
    // Turned by 180 degrees, this camera has the source behind it while the other looks straight
    // at it.
    Camera& away = MakeFlareCamera(Vector3f::zero, Vector3f(0, 180, 0));
    LensFlare& source = MakeSource(Vector3f(0, 0, 10));
    Frames(4);
    EXPECT_NEAR(Brightness(looking, source), 0.4f, 1e-5f);
    EXPECT_EQ(Brightness(away, source), 0.0f);

    // A layer removes its camera's array, even when the camera went first.
    const int awayID = away.GetInstanceID();
    DestroyGameObjectIfAlive(away.GetGameObject().GetInstanceID());
    EXPECT_EQ(GetFlareManager().GetBrightness(awayID), nullptr);
}

TEST_F(FlareTest, ElementsLieAlongTheLineThroughTheViewCentre)
{
    Camera& camera = MakeFlareCamera(Vector3f::zero);
    std::vector<FlareElement>& elements = flare->GetElements();
    elements.assign(3, FlareElement());
    for (int i = 0; i < 3; ++i)
    {
        // Position 0 lies on the source, 1 on the view centre and 2 mirrored on the far side.
        elements[size_t(i)].m_Position = float(i);
        elements[size_t(i)].m_Zoom = false;
        elements[size_t(i)].m_UseLightColor = false;
        elements[size_t(i)].m_Color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    }
    MakeSource(Vector3f(2, 1, 10));
    // Ten frames bring the brightness to 1, so it does not alter the colours checked below.
    Frames(10);
    ASSERT_FALSE(draws.empty());
    const RecordedDraw& d = draws.back();
    EXPECT_EQ(d.primitive, int(DynamicVBO::kDrawQuads));
    ASSERT_EQ(d.vertexCount, 12u);
    EXPECT_EQ(d.triangles, 6u);
    // The vertices are already in camera space, so the view matrix at the draw must be the
    // identity.
    EXPECT_TRUE(Matrix4x4f::IsIdentity(d.view, 1e-6f));
    const Vector3f p = camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(2, 1, 10));
    // Each centre is the source's camera-space position times 1 - m_Position, giving factors of 1,
    // 0 and -1 for x and y. The depth is the same for all three.
    const float expectedX[3] = {p.x, 0.0f, -p.x}, expectedY[3] = {p.y, 0.0f, -p.y};
    for (uint32_t e = 0; e < 3; ++e)
    {
        // The average of the four corners is the centre of the quad, whatever order the corners
        // come in.
        Vector3f centre = Vector3f::zero;
        for (uint32_t v = 0; v < 4; ++v)
            centre = centre + d.Position(4 * e + v) * 0.25f;
        EXPECT_NEAR(centre.x, expectedX[e], 1e-4f) << e;
        EXPECT_NEAR(centre.y, expectedY[e], 1e-4f) << e;
        EXPECT_NEAR(centre.z, p.z, 1e-4f);
        // Half size 0.5 x depth / 100, as a square.
        EXPECT_NEAR(std::fabs(d.Position(4 * e).x - d.Position(4 * e + 2).x), 2 * 0.5f * 10 * 0.01f, 1e-4f);
    }
    // Without the light's colour the element colour is scaled by the brightness (1).
    EXPECT_EQ(d.Color(0), ColorRGBA32(255, 128, 64, 255));
    // Layout 0, image 0 of a 16 x 8 texture: u hu .. 1 - hu, v hv .. 0.5 - hv, stored as 1 - v.
    EXPECT_NEAR(d.UV(0).x, 1 - 0.5f / 16, 1e-6f);
    // The low v is half a texel of 8 rows, 0.0625, stored as 0.9375. The opposite corner has v =
    // 0.5 - 0.0625 = 0.4375, stored as 0.5625.
    EXPECT_NEAR(d.UV(0).y, 1 - 0.5f / 8, 1e-6f);
    EXPECT_NEAR(d.UV(2).y, 1 - (0.5f - 0.5f / 8), 1e-6f);
}

TEST_F(FlareTest, TheTextureLayoutTable)
{
    // The two insets differ, so swapping them between u and v would show.
    const float hu = 0.01f, hv = 0.02f;
    // Regular grids count images along a row first. In layout 5, image 6 is in column 6 % 4 = 2
    // and row 6 / 4 = 1, which gives u from 0.5 to 0.75 and v from 0.25 to 0.5 before the insets.
    // Layouts 0 and 1 mix images of different sizes, and layout 1 insets its large ones only at
    // the high edges.
    struct Case
    {
        int layout;
        uint32_t image;
        FlareTexRect expected;
    } cases[] = {
        {0, 0, {hu, 1 - hu, hv, 0.5f - hv}},
        {0, 4, {0.5f + hu, 1 - hu, 0.75f + hv, 1 - hv}},
        {1, 0, {0, 1 - hu, 0, 0.5f - hv}},
        {1, 1, {0, 0.5f - hu, 0.5f, 0.75f - hv}},
        {1, 2, {0, 0.5f - hu, 0.75f, 1 - hv}},
        {1, 4, {0.75f + hu, 1 - hu, 0.5f + hv, 0.625f - hv}},
        {2, 0, {hu, 1 - hu, hv, 1 - hv}},
        {3, 3, {0.5f + hu, 1 - hu, 0.5f + hv, 1 - hv}},
        {5, 6, {0.5f + hu, 0.75f - hu, 0.25f + hv, 0.5f - hv}},
        // A damaged layout counts as one image.
        {-7, 3, {hu, 1 - hu, 3 + hv, 4 - hv}},
    };
    for (const Case& c : cases)
    {
        const FlareTexRect r = FlareTextureRect(c.layout, c.image, hu, hv);
        EXPECT_NEAR(r.uLow, c.expected.uLow, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(r.uHigh, c.expected.uHigh, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(r.vLow, c.expected.vLow, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(r.vHigh, c.expected.vHigh, 1e-6f) << c.layout << " " << c.image;
    }
}

// The quads take four vertices each, so 16380 elements give 65520 vertices, the largest flare
// drawn here. One element more drops the whole flare and not just the surplus.
TEST_F(FlareTest, AFlareOfMoreElementsThanTheQuadListDrawsNothing)
{
    MakeFlareCamera(Vector3f::zero);
    flare->GetElements().assign(16381, FlareElement());
    MakeSource(Vector3f(0, 0, 10));
    LogCapture log;
    // By the third frame the brightness is 0.3, so the missing draws come from the element count
    // and not from a dark source.
    Frames(3);
    EXPECT_TRUE(draws.empty());
    flare->GetElements().resize(16380);
    Frames(1);
    // One draw in total means that the first three frames left nothing behind and that the full
    // list goes out in a single piece.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 65520u);
}

TEST_F(FlareTest, ADirectionalSourceShowsWhereItsLightComesFrom)
{
    Camera& camera = MakeFlareCamera(Vector3f::zero);
    // Shining along -z: the source lies toward +z, in front of the camera.
    LensFlare& sun = MakeSource(Vector3f(100, 100, 100));
    TransformOf(sun).SetLocalEulerAngles(Vector3f(0, 180, 0));
    sun.SetDirectional(true);
    // The update follows the changes to direction and mode, so the manager works with both.
    sun.UpdateFlare();
    RecordingRayManager& physics = InstallRayManager();
    Frames(10);
    EXPECT_NEAR(Brightness(camera, sun), 1.0f, 1e-6f);
    ASSERT_FALSE(physics.rays.empty());
    EXPECT_NEAR(physics.rays.back().direction.z, 1.0f, 1e-5f);
    // A directional source has no distance of its own, so the ray gets a fixed length and not the
    // roughly 173 units to its position.
    EXPECT_EQ(physics.rays.back().length, 10000.0f);
    // In camera space the view runs along -z, so a point in front of the camera has a negative
    // depth.
    ASSERT_FALSE(draws.empty());
    // Two near-plane distances toward the source, on the view axis.
    EXPECT_NEAR(draws.back().Position(0).z, -2 * camera.GetNear(), 1e-5f);
}
