// Culling: layers, distances, slots and their messages over frames, and the
// guards against culling and flushing at the wrong time.
#include "CameraFixture.h"

TEST_F(CameraTest, EmptyCullingMaskSeesNothingButStillSendsPreCull)
{
    MeshRenderer& renderer = MakeRenderer("Box", Vector3f(0, 0, 5));
    // Renderers reach the scene through pending updates, so these are processed before any cull
    // that should find them.
    Renderer::ProcessPendingSceneUpdates();
    Camera& camera = MakeCamera("Eye", Vector3f(0, 0, 0));
    Recorder(camera.GetGameObject());
    camera.SetCullingMask(0);
    camera.Cull();
    EXPECT_TRUE(camera.GetVisibleList().empty());
    EXPECT_FALSE(renderer.IsVisible());
    // Comparing the whole log shows that OnPreCull came exactly once and that nothing else was
    // sent to the camera.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Eye OnPreCull"}));

    // Bit 0 lets layer 0 through. The renderer now shows up without having moved, so the mask
    // alone kept it out before.
    camera.SetCullingMask(1);
    camera.Cull();
    EXPECT_TRUE(Contains(camera.GetVisibleList(), renderer));
}

TEST_F(CameraTest, LayerCullDistancesMoveTheFarPlanePerLayer)
{
    MeshRenderer& nearOnLayer8 = MakeRenderer("Near8", Vector3f(0, 0, 60), 8);
    MeshRenderer& farOnLayer0 = MakeRenderer("Far0", Vector3f(0, 0, 900), 0);
    MeshRenderer& closeOnLayer8 = MakeRenderer("Close8", Vector3f(0, 0, 40), 8);
    // This one is on a layer without a distance of its own, so only the ordinary view volume can
    // reject it.
    MeshRenderer& behind = MakeRenderer("Behind", Vector3f(0, 0, -5), 0);
    Renderer::ProcessPendingSceneUpdates();
    Camera& camera = MakeCamera("Eye", Vector3f(0, 0, 0));
    // An entry of 0 leaves the camera's far plane in force: layer 0 keeps 0 here and its renderer
    // at 900 is still seen. Layer 8 gets 50, which drops the one at 60 and keeps the one at 40.
    float distances[32] = {};
    distances[8] = 50;
    camera.SetLayerCullDistances(distances);
    camera.Cull();
    EXPECT_FALSE(Contains(camera.GetVisibleList(), nearOnLayer8));
    EXPECT_TRUE(Contains(camera.GetVisibleList(), farOnLayer0));
    EXPECT_TRUE(Contains(camera.GetVisibleList(), closeOnLayer8));
    EXPECT_FALSE(Contains(camera.GetVisibleList(), behind));
    // Layer 8 out of the mask: gone whatever the distance.
    camera.SetCullingMask(~(1u << 8));
    // The renderer at 40 passed the distance test in the previous cull, so its absence now comes
    // from the mask.
    camera.Cull();
    EXPECT_FALSE(Contains(camera.GetVisibleList(), closeOnLayer8));
}

// A slot belongs to the renderer and is shared by the cameras that see it. Two culls in one frame
// send OnBecameVisible once and OnWillRenderObject once per camera.
TEST_F(CameraTest, SlotsLiveFromTheFirstCullToTheFrameAfterTheLastOne)
{
    MeshRenderer& renderer = MakeRenderer("Box", Vector3f(0, 0, 5));
    Recorder(renderer.GetGameObject(), true);
    Renderer::ProcessPendingSceneUpdates();
    Camera& first = MakeCamera("First", Vector3f(0, 0, 0));
    Camera& second = MakeCamera("Second", Vector3f(0, 0, -2));
    first.Cull();
    second.Cull();
    EXPECT_EQ(CountLog("Box OnBecameVisible"), 1u);
    EXPECT_EQ(CountLog("Box OnWillRenderObject"), 2u);
    EXPECT_EQ(GetLiveSceneSlotCount(), 1);

    // Seen in the last frame: kept. Not seen in a frame: gone at the start
    // of the next.
    NextFrame();
    EXPECT_EQ(CountLog("Box OnBecameInvisible"), 0u);
    // From z = 20 the box at 5 lies behind the first camera, and the second one is not culled in
    // this frame, so nothing sees the box.
    first.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 20));
    first.Cull();
    EXPECT_TRUE(first.GetVisibleList().empty());
    NextFrame();
    EXPECT_EQ(CountLog("Box OnBecameInvisible"), 1u);
    EXPECT_FALSE(renderer.IsVisible());
    EXPECT_EQ(GetLiveSceneSlotCount(), 0);

    // Leaving the scene releases the slot without the message.
    second.Cull();
    EXPECT_TRUE(renderer.IsVisible());
    // Clearing the log makes the count below belong to the disabling alone.
    m_Log.clear();
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsVisible());
    // Disabling a visible renderer sends the message and frees the slot at once, with no NextFrame
    // in between.
    EXPECT_EQ(CountLog("Box OnBecameInvisible"), 1u);
    EXPECT_EQ(GetLiveSceneSlotCount(), 0);
}

TEST_F(CameraTest, CullingACameraFromItsOwnCullIsRefused)
{
    MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 5));
    MeshRenderer& b = MakeRenderer("B", Vector3f(1, 0, 5));
    Renderer::ProcessPendingSceneUpdates();
    Camera& camera = MakeCamera("Eye", Vector3f(0, 0, 0));
    LogCapture log;
    // The nested call runs while the outer cull is still sending messages. Only A carries this
    // handler, so a single refusal is logged.
    Recorder(a.GetGameObject(), true).onMessage = [&](const std::string& message) {
        if (message == "OnWillRenderObject")
            camera.Cull();
    };
    camera.Cull();
    EXPECT_EQ(log.Count("Recursive culling with the same camera is not possible"), 1u);
    // The refused call must leave the list of the outer cull untouched, so both renderers are
    // still in it.
    EXPECT_EQ(camera.GetVisibleList().size(), 2u);
    EXPECT_TRUE(Contains(camera.GetVisibleList(), a) && Contains(camera.GetVisibleList(), b));
    // The nesting count has to be balanced on the refused path too, or later work would appear to
    // run inside a render.
    EXPECT_EQ(GetRenderNesting(), 0);
}

TEST_F(CameraTest, FlushingAllCullersReleasesEverySlot)
{
    MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 5));
    MeshRenderer& b = MakeRenderer("B", Vector3f(1, 0, 5));
    Recorder(a.GetGameObject());
    Recorder(b.GetGameObject());
    Renderer::ProcessPendingSceneUpdates();
    Camera& camera = MakeCamera("Eye", Vector3f(0, 0, 0));
    const char* message =
        "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";
    {
        camera.Cull();
        // The capture starts after the cull, so what it holds comes from the flush.
        LogCapture log;
        FlushAllCullers();
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_TRUE(camera.GetVisibleList().empty());
        EXPECT_EQ(CountLog("A OnBecameInvisible"), 1u);
        EXPECT_EQ(CountLog("B OnBecameInvisible"), 1u);
        EXPECT_EQ(GetLiveSceneSlotCount(), 0);
    }
    {
        camera.Cull();
        LogCapture log;
        // Raising the nesting count by hand stands for being in the middle of a render. The flush
        // then logs its message but still empties the list.
        AdjustRenderNesting(true);
        FlushAllCullers();
        AdjustRenderNesting(false);
        EXPECT_GE(log.Count(message), 1u);
        EXPECT_TRUE(camera.GetVisibleList().empty());
    }
}

TEST_F(CameraTest, BecameInvisibleHandlersMayTakeRenderersOutOfTheScene)
{
    MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 5));
    MeshRenderer& b = MakeRenderer("B", Vector3f(1, 0, 5));
    MeshRenderer& c = MakeRenderer("C", Vector3f(-1, 0, 5));
    // The handler takes B out of the scene while invisible renderers are being told, so a renderer
    // can lose its slot during that pass.
    Recorder(a.GetGameObject()).onMessage = [&](const std::string& message) {
        if (message == "OnBecameInvisible")
            b.SetEnabled(false);
    };
    Recorder(b.GetGameObject());
    Recorder(c.GetGameObject());
    Renderer::ProcessPendingSceneUpdates();
    Camera& camera = MakeCamera("Eye", Vector3f(0, 0, 0));
    camera.Cull();
    NextFrame();
    // The first NextFrame keeps the slots because the renderers were seen in the frame just ended;
    // this one releases them.
    NextFrame();
    EXPECT_EQ(CountLog("A OnBecameInvisible"), 1u);
    // B must hear the message once, although both the disabling and the end of its visibility
    // could send it.
    EXPECT_EQ(CountLog("B OnBecameInvisible"), 1u);
    EXPECT_EQ(CountLog("C OnBecameInvisible"), 1u);
    // A and C stay in the scene without slots, and only B has left it.
    EXPECT_EQ(m_Scene->GetDynamicNodeCount(), 2u);
    EXPECT_EQ(GetLiveSceneSlotCount(), 0);
}
