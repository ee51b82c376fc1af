// The renderer base: lightmap index, subset indices, the stored form, and
// the way renderers enter and leave the scene.
#include "CameraFixture.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Support/ObjectStreams.h"

// An index that does not fit is logged and reads back as -1: 300 must not turn into the 44 that a
// plain cast to a byte would leave, nor -2 into 254. Plain -1 gives the same result without the
// log line. 254 is kept as given but does not count as lightmapped, while 253 does.
TEST_F(CameraTest, LightmapIndexKeepsItsByteAndReportsValuesOutOfRange)
{
    MeshRenderer& renderer = MakeRenderer("Lit", Vector3f(0, 0, 5));
    struct Case
    {
        int given, read;
        bool lightmapped, reported;
    } cases[] = {{300, -1, false, true}, {-2, -1, false, true}, {-1, -1, false, false},
                 {254, 254, false, false}, {253, 253, true, false}, {0, 0, true, false}};
    for (const Case& c : cases)
    {
        // A new capture for each case, so that what one index logs cannot satisfy the check of the
        // next.
        LogCapture log;
        renderer.SetLightmapIndex(c.given);
        EXPECT_EQ(renderer.GetLightmapIndex(), c.read) << c.given;
        EXPECT_EQ(renderer.IsLightmapped(), c.lightmapped) << c.given;
        EXPECT_EQ(log.Contains("Lightmap index must be less than 256"), c.reported) << c.given;
    }
}

TEST_F(CameraTest, SubsetIndicesFollowTheMaterials)
{
    MeshRenderer& renderer = MakeRenderer("Batched", Vector3f(0, 0, 5));
    renderer.SetMaterialCount(2);
    // Index 2 is one past the two materials; the getter answers with the index itself.
    EXPECT_EQ(renderer.GetSubsetIndex(2), 2);
    EXPECT_EQ(renderer.GetStaticBatchIndex(), 0);
    renderer.SetSubsetIndex(1, 5);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{0, 5}));
    EXPECT_EQ(renderer.GetSubsetIndex(1), 5);
    // Setting one subset index is enough to move the static batch index from 0 to the instance ID
    // of m_Cube.
    EXPECT_EQ(renderer.GetStaticBatchIndex(), m_Cube->GetInstanceID());
    // More materials: the new entries name their own positions.
    renderer.SetMaterialCount(4);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{0, 5, 2, 3}));
}

TEST_F(CameraTest, StoredRendererIsMadeConsistentOnLoadAndRoundTrips)
{
    MeshRenderer& renderer = MakeRenderer("Stored", Vector3f(0, 0, 5));
    renderer.SetMaterialCount(3);
    renderer.SetSubsetIndex(0, 7);
    renderer.SetLightmapIndex(4);
    renderer.SetLightmapTilingOffset(Vector4f(2, 3, 0.5f, 0.25f));
    std::vector<uint8_t> bytes = WriteObject(renderer);

    MeshRenderer& other = MakeRenderer("Read", Vector3f(0, 0, 5));
    ASSERT_TRUE(ReadAttached(other, bytes, [&] { EXPECT_EQ(WriteObject(other), bytes); }));
    EXPECT_EQ(other.GetLightmapIndex(), 4);
    EXPECT_EQ(other.GetLightmapTilingOffset().y, 3);

    // Three materials, one subset index: the list grows to three on load.
    TypeTreeNode tree;
    GenerateTypeTree(renderer, tree);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : tree.m_Children)
        names.push_back(child.m_Name);
    // The order counts as well as the names. Fields stored ahead of m_Enabled are not looked at,
    // so this holds whatever comes before the last eight.
    EXPECT_EQ(std::vector<std::string>(names.end() - 8, names.end()),
              (std::vector<std::string>{"m_Enabled", "m_CastShadows", "m_ReceiveShadows", "m_LightmapIndex",
                                        "m_LightmapTilingOffset", "m_Materials", "m_SubsetIndices",
                                        "m_StaticBatchRoot"}));
    renderer.SetMaterialCount(1);
    std::vector<uint8_t> oneMaterial = WriteObject(renderer);
    MeshRenderer& mended = MakeRenderer("Mended", Vector3f(0, 0, 5));
    ASSERT_TRUE(ReadAttached(mended, oneMaterial));
    mended.SetMaterialCount(3);
    // The 7 comes from the writer's SetSubsetIndex(0, 7); entries 1 and 2 equal their own
    // positions, as entries that were never set do.
    EXPECT_EQ(mended.GetSubsetIndices(), (std::vector<uint32_t>{7, 1, 2}));
}

// A new renderer is merely queued, and ProcessPendingSceneUpdates links it. Leaving works
// differently: disabling unlinks at once, without waiting for the next pass. The node count is
// checked after both passes, because a second link of the same renderer would show as 2.
TEST_F(CameraTest, RendererEntersTheSceneOnceAtTheNextPendingUpdate)
{
    MeshRenderer& renderer = MakeRenderer("Pending", Vector3f(0, 0, 5));
    EXPECT_TRUE(renderer.IsPendingSceneUpdate());
    EXPECT_FALSE(renderer.IsInScene());
    Renderer::ProcessPendingSceneUpdates();
    ASSERT_TRUE(renderer.IsInScene());
    EXPECT_EQ(m_Scene->GetDynamicNodeCount(), 1u);

    // Off and on again within a frame: out of the scene, pending once.
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    renderer.SetEnabled(true);
    // The repeated enable must not queue the renderer a second time, hence the count of 1 below.
    renderer.SetEnabled(true);
    EXPECT_EQ(Renderer::GetPendingSceneUpdateCount(), 1u);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_EQ(m_Scene->GetDynamicNodeCount(), 1u);

    // Deactivating the game object takes it out; activating queues it again.
    renderer.GetGameObject().MakeInactive(kScriptDeactivate);
    renderer.GetGameObject().SetActiveFlagInternal(false);
    EXPECT_FALSE(renderer.IsInScene());
    // Neither linked nor pending, so the next pass has no reason to bring the renderer of an
    // inactive object back.
    EXPECT_FALSE(renderer.IsPendingSceneUpdate());
}

// Until the renderer is linked, a move just sets the dirty flag; the pending pass then works out
// the box from the transform as it stands, (3, 0, 5), and clears the flag.
TEST_F(CameraTest, TransformChangeBeforeLinkingOnlyMarksTheBounds)
{
    MeshRenderer& renderer = MakeRenderer("Moved", Vector3f(0, 0, 5));
    renderer.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 5));
    EXPECT_TRUE(renderer.IsBoundsDirty());
    EXPECT_FALSE(renderer.IsInScene());
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(renderer.IsBoundsDirty());
    EXPECT_EQ(renderer.GetSceneNode().worldAABB.m_Center, Vector3f(3, 0, 5));

    // Linked: a move refreshes the scene's box at once.
    renderer.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(-2, 1, 5));
    EXPECT_FALSE(renderer.IsBoundsDirty());
    EXPECT_EQ(renderer.GetSceneNode().worldAABB.m_Center, Vector3f(-2, 1, 5));
    EXPECT_EQ(renderer.GetSceneNode().worldAABB.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
}

TEST_F(CameraTest, StaticallyBatchedRendererWithoutRootDrawsWithTheIdentity)
{
    MeshRenderer& renderer = MakeRenderer("Batched", Vector3f(4, 5, 6));
    // The value 0 is what entry 0 holds anyway. It is the call that makes the renderer statically
    // batched, and it comes before the pending pass so that linking already uses the identity
    // transform.
    renderer.SetSubsetIndex(0, 0);
    Renderer::ProcessPendingSceneUpdates();
    ASSERT_NE(Renderer::GetStaticBatchIdentityTransform(), nullptr);
    EXPECT_EQ(&renderer.GetRenderTransform(), Renderer::GetStaticBatchIdentityTransform());
    EXPECT_EQ(Renderer::GetStaticBatchIdentityTransform()->GetHideFlags(), 13);
    SceneSlot& slot = EnsureSceneSlot(renderer.GetSceneNode(), 0);
    EXPECT_TRUE(Matrix4x4f::IsIdentity(slot.worldMatrix, 1e-6f));
    // The renderer stands at (4, 5, 6), yet its box is centred on the origin, because the box too
    // is built with the identity.
    EXPECT_EQ(renderer.GetSceneNode().worldAABB.m_Center, Vector3f(0, 0, 0));
}

TEST_F(CameraTest, RenderersOutlivingTheirSceneEnterTheNextOne)
{
    MeshRenderer& kept = MakeRenderer("Kept", Vector3f(0, 0, 5));
    Renderer::ProcessPendingSceneUpdates();
    Camera& camera = MakeCamera("Eye", Vector3f(0, 0, 0));
    // Culling first makes the renderer visible, so that the later check for not visible shows a
    // real change.
    camera.Cull();
    ASSERT_TRUE(kept.IsVisible());

    DeleteObject(m_Scene);
    m_Scene = Object::Produce<Scene>();
    // The new scene has to be in the manager table before the pending pass runs. No call is made
    // on the renderer in between: losing its scene must itself leave it queued.
    GetGlobalManagerTable().managers[kSceneSlot] = m_Scene;
    EXPECT_FALSE(kept.IsInScene());
    EXPECT_FALSE(kept.IsVisible());
    EXPECT_EQ(GetLiveSceneSlotCount(), 0);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(kept.IsInScene());
    camera.Cull();
    EXPECT_TRUE(Contains(camera.GetVisibleList(), kept));
}
