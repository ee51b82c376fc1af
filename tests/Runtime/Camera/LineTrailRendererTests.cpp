// Line and trail renderers in a scene drawn by a camera: their ribbons as
// the dynamic buffer receives them, the refused script calls, and a trail's
// life over fixed frame times (points added beyond the minimum distance,
// dropped m_Time seconds later, the game object destroyed by autodestruct).

#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "Support/LogCapture.h"

// Adds to the effects fixture a way to make line and trail renderers alike.
class LineTrailRendererTest : public EffectsTest
{
protected:
    // Works for a renderer type that has a kClassID and can be attached to a game object. Reset
    // comes before the material is assigned, so that resetting cannot undo the assignment.
    template <class T> T& MakeRibbon(const char* name, const Vector3f& position)
    {
        GameObject& go = MakeObject(name, position);
        T& renderer = *static_cast<T*>(ProduceAndAttachComponent(go, T::kClassID, nullptr, nullptr));
        renderer.Reset();
        renderer.SetMaterial(PPtr<Material>(&MakeVertexColorMaterial()), 0);
        return renderer;
    }
};

TEST_F(LineTrailRendererTest, ALineDrawsOneCameraFacingStripInViewSpace)
{
    Camera& camera = MakeCamera(Vector3f::zero);
    LineRenderer& line = MakeRibbon<LineRenderer>("Line", Vector3f::zero);
    line.SetVertexCount(3);
    line.SetPosition(0, Vector3f(-1, 0, 5));
    line.SetPosition(1, Vector3f(0, 0, 5));
    line.SetPosition(2, Vector3f(1, 0, 5));
    // The width runs from 2 at the first point to 0 at the last, so the middle point gets 1; the
    // strip extends half of that to either side, hence 1, 0.5 and 0 below.
    line.SetWidth(2.0f, 0.0f);
    RenderFrame();

    ASSERT_EQ(draws.size(), 1u);
    const RecordedDraw& d = draws[0];
    EXPECT_EQ(d.primitive, int(DynamicVBO::kDrawTriangleStrip));
    // Two vertices for each of the 3 points make 6, and a strip of 6 vertices holds 6 - 2 = 4
    // triangles.
    EXPECT_EQ(d.vertexCount, 6u);
    EXPECT_EQ(d.triangles, 4u);
    EXPECT_EQ(d.stride, 24u);
    const float halfWidths[3] = {1.0f, 0.5f, 0.0f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The buffer holds view-space positions, so the expected point goes through the camera's
        // matrix first. The line runs along x across the view, which makes the strip widen along
        // y: vertex 2i lies below the point and 2i + 1 above it.
        const Vector3f q = camera.GetWorldToCameraMatrix().MultiplyPoint3(line.GetPositions()[i]);
        EXPECT_NEAR(d.Position(2 * i).z, q.z, 1e-4f);
        EXPECT_NEAR(d.Position(2 * i).y, q.y - halfWidths[i], 1e-4f) << i;
        EXPECT_NEAR(d.Position(2 * i + 1).y, q.y + halfWidths[i], 1e-4f) << i;
    }
    EXPECT_EQ(d.Color(0), ColorRGBA32(255, 255, 255, 255));

    // World bounds: the points only, without the width.
    AABB bounds;
    line.GetWorldAABB(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 5));
    // The y extent is 0 although the strip is 2 wide at its start.
    EXPECT_EQ(bounds.m_Extent, Vector3f(1, 0, 0));
}

TEST_F(LineTrailRendererTest, ALineInLocalSpaceFollowsItsTransform)
{
    MakeCamera(Vector3f::zero);
    LineRenderer& line = MakeRibbon<LineRenderer>("Line", Vector3f(0, 0, 5));
    // Positions are now relative to the transform at z = 5, so points at z = 0 give world bounds
    // centred at z = 5 while the local bounds stay at the origin.
    line.SetUseWorldSpace(false);
    line.SetPosition(0, Vector3f(-1, 0, 0));
    line.SetPosition(1, Vector3f(1, 0, 0));
    AABB bounds;
    line.GetWorldAABB(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 5));
    line.GetLocalAABB(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
    RenderFrame();
    ASSERT_EQ(draws.size(), 1u);
    // View space looks down -z, so a point 5 units ahead of the camera at the origin has z = -5.
    EXPECT_NEAR(draws[0].Position(0).z, -5.0f, 1e-4f);
}

TEST_F(LineTrailRendererTest, OnePositionDrawsNothingAndBadCallsAreRefused)
{
    MakeCamera(Vector3f::zero);
    LineRenderer& line = MakeRibbon<LineRenderer>("Line", Vector3f::zero);
    // A strip needs two points; with one the renderer also stays out of the scene.
    line.SetVertexCount(1);
    RenderFrame();
    EXPECT_TRUE(draws.empty());
    EXPECT_FALSE(line.IsInScene());

    LogCapture log;
    line.SetPosition(-1, Vector3f(1, 1, 1));
    // With one position, index 1 is the first past the end, and it is refused just like -1.
    line.SetPosition(1, Vector3f(1, 1, 1));
    EXPECT_EQ(log.Count("LineRenderer.SetPosition index out of bounds!"), 2u);
    // A refused count must leave the one existing position alone. 65536 is one more than the
    // largest count accepted below.
    for (int count : {-1, 65536, -2147483647})
    {
        line.SetVertexCount(count);
        EXPECT_EQ(line.GetPositions().size(), 1u) << count;
    }
    // Two refused positions and three refused counts leave one log entry apiece, 5 in total.
    EXPECT_EQ(log.Entries().size(), 5u);
    line.SetVertexCount(65535);
    EXPECT_EQ(line.GetPositions().size(), 65535u);
}

TEST_F(LineTrailRendererTest, ATrailGrowsWhileMovingExpiresAndAutodestructs)
{
    // Autodestruct goes through the delayed-call manager, so it has to be in place before the
    // trail runs.
    InstallDelayedCalls();
    MakeCamera(Vector3f::zero);
    time->SetTime(1.0);
    TrailRenderer& trail = MakeRibbon<TrailRenderer>("Trail", Vector3f(0, 0, 5));
    // The ID is kept because the trail and its object are gone at the end of the test; looking up
    // an ID is valid then, while using the references is not.
    const int trailObject = trail.GetGameObject().GetInstanceID();
    trail.SetTime(1.0f);
    trail.SetWidth(1.0f, 3.0f);
    trail.SetAutodestruct(true);
    Transform& transform = TransformOf(trail);

    // This frame at time 1.0 adds the first point; the three steps below add points at 1.1, 1.2
    // and 1.3.
    RenderFrame();
    EXPECT_EQ(trail.GetPoints().size(), 1u);
    EXPECT_TRUE(draws.empty()) << "one point draws nothing";

    // Three frames 0.5 apart, then one that moves less than the 0.1 minimum.
    for (int i = 1; i <= 3; ++i)
    {
        transform.SetPosition(Vector3f(0.5f * float(i), 0, 5));
        StepFrame(0.1f);
    }
    ASSERT_EQ(trail.GetPoints().size(), 4u);
    // The newest point is at the front of the list.
    EXPECT_EQ(trail.GetPoints().front(), Vector3f(1.5f, 0, 5));
    transform.SetPosition(Vector3f(1.55f, 0, 5));
    StepFrame(0.05f);
    // The move from 1.5 to 1.55 is 0.05, below the minimum distance, so no point is added.
    EXPECT_EQ(trail.GetPoints().size(), 4u);
    EXPECT_EQ(trail.GetAutodestructState(), int(TrailRenderer::kAutodestructArmed));

    // The last frame drew 4 points, the head at the object itself; the bounds
    // then hold them padded by the larger width.
    ASSERT_FALSE(draws.empty());
    // Four points at two vertices each.
    EXPECT_EQ(draws.back().vertexCount, 8u);
    AABB bounds;
    trail.GetWorldAABB(bounds);
    // The span in x runs from 0 to the object at 1.55, not to the last stored point at 1.5, so
    // centre and half length are 0.775. The padding is the full larger width 3, not half of it.
    EXPECT_NEAR(bounds.m_Center.x, 0.775f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.x, 0.775f + 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.y, 3.0f, 1e-5f);

    // Points added at 1.0 and 1.1 are gone once 1 second has passed for each.
    time->SetTime(2.05);
    RenderFrame();
    EXPECT_EQ(trail.GetPoints().size(), 3u);
    // One point has expired, yet the object must still be alive here.
    ASSERT_NE(InstanceIDToObjectIfLoaded(trailObject), nullptr);
    time->SetTime(2.15);
    RenderFrame();
    EXPECT_EQ(trail.GetPoints().size(), 2u);
    // The destruction takes effect when the delayed calls run. The trail and transform references
    // are dead from here on.
    DelayedCallManagerInstance().Update(kRunAfterUpdate);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(trailObject), nullptr) << "autodestruct destroys the game object";
}

TEST_F(LineTrailRendererTest, ATrailWithoutAutodestructStaysWhenItShrinks)
{
    InstallDelayedCalls();
    MakeCamera(Vector3f::zero);
    time->SetTime(0.0);
    TrailRenderer& trail = MakeRibbon<TrailRenderer>("Trail", Vector3f(0, 0, 5));
    const int trailObject = trail.GetGameObject().GetInstanceID();
    trail.SetTime(0.5f);
    // Steps of one unit exceed the minimum distance, so four frames add four points. The oldest is
    // about 0.3 seconds old at the end, within the lifetime of 0.5.
    for (int i = 0; i < 4; ++i)
    {
        TransformOf(trail).SetPosition(Vector3f(float(i), 0, 5));
        StepFrame(0.1f);
    }
    EXPECT_EQ(trail.GetPoints().size(), 4u);
    time->SetTime(5.0);
    RenderFrame();
    EXPECT_TRUE(trail.GetPoints().empty());
    // Running the delayed calls gives a queued destruction its chance, so finding the object alive
    // afterwards shows that none was queued.
    DelayedCallManagerInstance().Update(kRunAfterUpdate);
    EXPECT_NE(InstanceIDToObjectIfLoaded(trailObject), nullptr);
    EXPECT_FALSE(trail.IsInScene());
}
