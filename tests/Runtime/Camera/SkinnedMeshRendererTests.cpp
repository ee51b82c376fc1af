// The skinned mesh renderer on the headless device: its passes, bounds,
// update list, bone checks, stored form and render info.
#include "CameraFixture.h"

#include <cstring>

#include "Runtime/Camera/SetWorldMatrix.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/LogCapture.h"
#include "Support/ShaderAssets.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tools/lib/SerializedFileWriter.h"

namespace
{
// Matched against the log, so it has to follow the wording of the message that skinning reports.
const char* const kBindPoseError = "Number of bind poses doesn't match number of bones in skinned mesh.";
const char* const kRedShader =
    "Shader \"Test/Red\" { Properties { _Color (\"c\", Color) = (1,0,0,1) _MainTex (\"t\", 2D) = \"white\" { } } "
    "SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor [_Color] combine constant } } } }";

// Each mask bit is 1 shifted by the channel's index in VertexStreamLayout: positions are bit 0 and
// channels[0], the second UV set is bit 4 and channels[4].
constexpr uint32_t kPosition = 1u << 0;
constexpr uint32_t kNormal = 1u << 1;
constexpr uint32_t kUV0 = 1u << 3;
constexpr uint32_t kUV1 = 1u << 4;

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Puts the full weight on the first slot. The other three name bone 0 with weight 0, so they stay
// in range as long as there is one bone.
BoneInfluence OnBone(int bone)
{
    return {{1.0f, 0.0f, 0.0f, 0.0f}, {bone, 0, 0, 0}};
}

// Sets up a scene, a render manager, quality settings and a small skinned quad for each test. Game
// objects and meshes are remembered by instance ID rather than by pointer, because a test may
// destroy one before the teardown gets to it.
class SkinnedMeshRendererTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        EnsureRendererClasses();
        // Classes stay registered across tests, so this runs once per process. The message table
        // is built after InitializeClass so that it takes in the new class.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            SkinnedMeshRenderer::InitializeClass();
            GameObject::BuildClassMessageTable();
        }
        GlobalManagerTable& table = GetGlobalManagerTable();
        // The managers go into the global table before the mesh and any renderer are made, so
        // these find them from the start.
        table.managers[kSceneSlot] = m_Scene = Object::Produce<Scene>();
        table.managers[kRenderManagerSlot] = m_RenderManager = Object::Produce<RenderManager>();
        table.managers[kQualitySettingsSlot] = m_Quality = Object::Produce<QualitySettings>();
        m_RenderManager->SetWindowRect(Rectf(0, 0, 64, 64));
        m_Mesh = MakeQuad();
    }
    void TearDown() override
    {
        // The order matters: game objects go while the scene is still in the table, and the
        // pending pass then deals with what they left queued. The table entries are cleared before
        // the managers are deleted, so that nothing can reach a deleted one through the table.
        for (int id : m_GameObjects)
            DestroyGameObjectIfAlive(id);
        Renderer::ProcessPendingSceneUpdates();
        GlobalManagerTable& table = GetGlobalManagerTable();
        table.managers[kSceneSlot] = nullptr;
        table.managers[kRenderManagerSlot] = nullptr;
        table.managers[kQualitySettingsSlot] = nullptr;
        DeleteObject(m_Scene);
        DeleteObject(m_RenderManager);
        DeleteObject(m_Quality);
        // Meshes go last, when no renderer is left to use them. One already destroyed by its test
        // is not found by its ID and is skipped.
        for (int id : m_Meshes)
            if (Object* o = InstanceIDToObjectIfLoaded(id))
                DestroyObjectImmediate(o);
        ShaderAssetTest::TearDown();
    }

    // A unit quad in the z = 0 plane: vertices 0 and 2 on bone 0, 1 and 3
    // (x = 1) on bone 1; bind poses at the identity.
    Mesh* MakeQuad(int bindPoses = 2)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        mesh->Reset();
        mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Meshes.push_back(mesh->GetInstanceID());
        const Vector3f v[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        const Vector3f n[] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
        const Vector2f uv[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
        mesh->SetVertices(v, 4);
        mesh->SetNormals(n, 4);
        mesh->SetUV(uv, 4);
        const int faces[] = {0, 2, 1, 1, 2, 3};
        mesh->SetTriangles(faces, 6, 0, false);
        const BoneInfluence skin[] = {OnBone(0), OnBone(1), OnBone(0), OnBone(1)};
        mesh->SetBoneWeights(skin, 4);
        std::vector<Matrix4x4f> poses(size_t(bindPoses), Identity());
        mesh->SetBindPoses(poses.data(), poses.size());
        mesh->RecalculateBounds();
        return mesh;
    }
    // The component names end at the first null, so a null component simply gives an object with a
    // Transform and nothing more.
    GameObject& Make(const char* name, const char* component = nullptr)
    {
        GameObject* go = NewGameObjectWithComponents(name, "Transform", component, nullptr);
        m_GameObjects.push_back(go->GetInstanceID());
        return *go;
    }
    // Each bone is a separate game object of the same name. None is given a parent or a position
    // here, so with identity bind poses the skinned mesh equals the rest pose until a test moves a
    // bone.
    std::vector<PPtr<Transform>> MakeBones(int count)
    {
        std::vector<PPtr<Transform>> bones;
        for (int i = 0; i < count; ++i)
            bones.push_back(PPtr<Transform>(Make("Bone").QueryComponent<Transform>()));
        return bones;
    }
    SkinnedMeshRenderer& MakeRenderer(Mesh* mesh, int boneCount)
    {
        SkinnedMeshRenderer& r = *Make("Skinned", "SkinnedMeshRenderer").QueryComponent<SkinnedMeshRenderer>();
        // Bone() reads this list, and just this function fills it. After a direct
        // SetBones(MakeBones(n)) it still names the earlier bones, so such a test has to go
        // through GetBones() instead.
        m_Bones = MakeBones(boneCount);
        r.SetBones(m_Bones);
        r.SetSharedMesh(PPtr<Mesh>(mesh));
        return r;
    }
    Transform& Bone(int i) { return *m_Bones[size_t(i)].Dereference(); }

    // Position of a vertex in the renderer's vertex buffer.
    static Vector3f SkinnedPosition(SkinnedMeshRenderer& r, int vertex)
    {
        VertexStreamLayout layout;
        EXPECT_TRUE(r.GetSkinVBO()->GetVertexStreamForRead(layout));
        const uint8_t* base = static_cast<const uint8_t*>(layout.channels[0]);
        Vector3f p;
        // Copied by bytes, which needs no alignment, and before the unmap, after which the mapped
        // pointer must not be used.
        std::memcpy(&p, base + size_t(vertex) * size_t(layout.strides[0]), sizeof(p));
        r.GetSkinVBO()->UnmapVertexStream();
        return p;
    }
    static void ExpectZeroBounds(SkinnedMeshRenderer& r)
    {
        EXPECT_EQ(r.GetCachedLocalBounds().m_Center, Vector3f(0, 0, 0));
        EXPECT_EQ(r.GetCachedLocalBounds().m_Extent, Vector3f(0, 0, 0));
    }

    Scene* m_Scene = nullptr;
    RenderManager* m_RenderManager = nullptr;
    QualitySettings* m_Quality = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<PPtr<Transform>> m_Bones;
    std::vector<int> m_GameObjects;
    std::vector<int> m_Meshes;
};
} // namespace

// Bone 1 carries the two vertices at x = 1. Moving it to z = 2 stretches the box over z from 0 to
// 2, which gives the centre 1; at z = -4 the box runs from -4 to 0, with the extent 2.
TEST_F(SkinnedMeshRendererTest, BonesDeformTheVertexBufferAndFlaggedBoundsFollow)
{
    SkinnedMeshRenderer& r = MakeRenderer(m_Mesh, 2);
    r.SetQuality(4);
    r.SetUpdateWhenOffscreen(true);
    Bone(1).SetPosition(Vector3f(0, 0, 2));
    ASSERT_TRUE(r.SkinMesh(kPosition | kNormal | kUV0));
    EXPECT_EQ(r.GetChannelMask(), kPosition | kNormal | kUV0);
    EXPECT_EQ(SkinnedPosition(r, 1), Vector3f(1, 0, 2));
    EXPECT_EQ(SkinnedPosition(r, 2), Vector3f(0, 1, 0));
    EXPECT_EQ(r.GetCachedLocalBounds().m_Center, Vector3f(0.5f, 0.5f, 1));

    // Flagged: every player-loop pass skins and gathers bounds.
    EXPECT_TRUE(r.IsInUpdateList());
    Bone(1).SetPosition(Vector3f(0, 0, -4));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    EXPECT_EQ(SkinnedPosition(r, 3), Vector3f(1, 1, -4));
    EXPECT_EQ(r.GetCachedLocalBounds().m_Extent, Vector3f(0.5f, 0.5f, 2));
    const int calls = GetLastSkinningDispatch().calls;
    // With true as its argument the pass must not skin this renderer, so the call count stays
    // where it was.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(GetLastSkinningDispatch().calls, calls);
}

// Vertex 1 starts at (1, 0, 0), and its bone lifts it to z = 2. Taking off the renderer's own x of
// 5 gives (-4, 0, 2); had the scale of 2 been divided out as well, it would be (-2, 0, 1).
TEST_F(SkinnedMeshRendererTest, VerticesLandInTheRenderersUnscaledLocalSpace)
{
    SkinnedMeshRenderer& r = MakeRenderer(m_Mesh, 2);
    r.SetQuality(1);
    Transform& own = r.GetRenderTransform();
    own.SetPosition(Vector3f(5, 0, 0));
    own.SetLocalScale(Vector3f(2, 2, 2));
    Bone(1).SetPosition(Vector3f(0, 0, 2));
    ASSERT_TRUE(r.SkinMesh(kPosition | kNormal));
    // The root is the world-to-local matrix without the scale: the bones'
    // world places, moved by -5 in x, and no halving.
    EXPECT_EQ(SkinnedPosition(r, 1), Vector3f(-4, 0, 2));
    EXPECT_EQ(SkinnedPosition(r, 0), Vector3f(-5, 0, 0));
}

TEST_F(SkinnedMeshRendererTest, InvisibleRendererIsSkinnedOnlyBeforeItsFirstDrawAfterBecomingVisible)
{
    SkinnedMeshRenderer& r = MakeRenderer(m_Mesh, 2);
    r.SetQuality(1);
    // The first pass gathers the bounds and the renderer leaves the list.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    EXPECT_FALSE(r.IsInUpdateList());
    // Taken after the first pass, so that the counts below measure just the skinning that follows.
    const int calls = GetLastSkinningDispatch().calls;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    EXPECT_EQ(GetLastSkinningDispatch().calls, calls);

    // "OnBecameVisible" through the game object: the next draw skins first.
    Bone(1).SetPosition(Vector3f(0, 3, 0));
    // This puts the renderer back on the update list without skinning; the work waits for Render.
    r.BecameVisible();
    EXPECT_TRUE(r.IsInUpdateList());
    Material* material = MakeMaterial(MakeShader(kRedShader));
    const ChannelAssigns* channels = material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    // Render draws with the state already set, so the material pass and the world matrix come
    // before it. The channels returned by SetPass tell it which vertex data the pass needs.
    SetWorldMatrixFromTransform(r.GetRenderTransform());
    r.Render(0, *channels);
    EXPECT_EQ(GetLastSkinningDispatch().calls, calls + 1);
    EXPECT_EQ(SkinnedPosition(r, 1), Vector3f(1, 3, 0));
    r.Render(0, *channels);
    EXPECT_EQ(GetLastSkinningDispatch().calls, calls + 1) << "kept channels draw the last output";

    // Turning invisible takes the renderer off the list at once, without waiting for another pass.
    r.BecameInvisible();
    EXPECT_FALSE(r.IsInUpdateList());
}

TEST_F(SkinnedMeshRendererTest, BindPoseMismatchAndEmptyBonesSkinNothing)
{
    Mesh* twoPoses = MakeQuad(2);
    // Three bones against two bind poses: the counts differ, so no vertex is skinned and the
    // bounds fall to zero.
    SkinnedMeshRenderer& r = MakeRenderer(twoPoses, 3);
    LogCapture log;
    EXPECT_FALSE(r.SkinMesh(kPosition | kNormal));
    // Called twice because this error is logged on each attempt, unlike the one for a bad bone
    // index.
    EXPECT_FALSE(r.SkinMesh(kPosition | kNormal));
    EXPECT_EQ(log.Count(kBindPoseError), 2u);
    ExpectZeroBounds(r);

    // No bones: the buffer keeps the rest pose as uploaded.
    r.SetBones({});
    EXPECT_FALSE(r.SkinMesh(kPosition | kNormal));
    ExpectZeroBounds(r);
    // Vertex 3 still reads (1, 1, 0), so the buffer exists and holds valid positions although
    // skinning returned false.
    EXPECT_EQ(SkinnedPosition(r, 3), Vector3f(1, 1, 0));
}

TEST_F(SkinnedMeshRendererTest, QualityLevelSetsBonesPerVertexUnlessTheRendererDoes)
{
    SkinnedMeshRenderer& r = MakeRenderer(m_Mesh, 2);
    // Changes the level in use, so quality 0, which defers to the level, gives 2 bones per vertex.
    // An explicit 4 then wins over that 2.
    m_Quality->GetLevelForEditing(m_Quality->GetCurrentLevel()).blendWeights = 2;
    r.SetQuality(0);
    ASSERT_TRUE(r.SkinMesh(kPosition));
    EXPECT_EQ(GetLastSkinningDispatch().bonesPerVertex, 2);
    r.SetQuality(4);
    ASSERT_TRUE(r.SkinMesh(kPosition));
    EXPECT_EQ(GetLastSkinningDispatch().bonesPerVertex, 4);

    // Render info: scale kind 4 renormalises blended normals, not one bone's.
    SceneSlot slot{};
    r.GetRenderInfo(slot, kSceneSlotRefreshMatrix);
    EXPECT_EQ(slot.transformType & 4, 4);
    r.SetQuality(1);
    // The same slot is used again, so the second call must clear the bit that the first one set.
    r.GetRenderInfo(slot, kSceneSlotRefreshMatrix);
    EXPECT_EQ(slot.transformType & 4, 0);

    // Three bones per vertex: no pass runs and the bounds are zero.
    r.SetQuality(3);
    // With this flag on, a pass that ran would gather bounds from the skinned vertices, so zero
    // bounds show that none did.
    r.SetUpdateWhenOffscreen(true);
    r.SkinMesh(kPosition);
    ExpectZeroBounds(r);
}

TEST_F(SkinnedMeshRendererTest, MissingSecondUVSetIsFilledAndMeshChangesRebuild)
{
    SkinnedMeshRenderer& r = MakeRenderer(m_Mesh, 2);
    r.SetQuality(1);
    // The mesh has one UV set, yet the second is asked for. Vertex 3 must come out as (1, 1), the
    // value it has in the first set.
    ASSERT_TRUE(r.SkinMesh(kPosition | kUV0 | kUV1));
    VertexStreamLayout layout;
    ASSERT_TRUE(r.GetSkinVBO()->GetVertexStreamForRead(layout));
    ASSERT_NE(layout.channels[4], nullptr);
    float uv1[2];
    // The offset is three strides, for vertex 3. Channels may differ in stride, so channel 4's own
    // is used.
    std::memcpy(uv1, static_cast<const uint8_t*>(layout.channels[4]) + 3 * size_t(layout.strides[4]), sizeof(uv1));
    r.GetSkinVBO()->UnmapVertexStream();
    EXPECT_EQ(uv1[0], 1.0f);
    EXPECT_EQ(uv1[1], 1.0f);

    // Another mesh: rebuilt buffers and new bounds at once (made in code).
    Mesh* wide = MakeQuad();
    const Vector3f v[] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 1, 0), Vector3f(4, 1, 0)};
    // Replaces the vertices after MakeQuad has worked out its bounds, and RecalculateBounds is not
    // called again. The extent expected below is half the new width: 4 / 2 = 2.
    wide->SetVertices(v, 4);
    r.SetSharedMesh(PPtr<Mesh>(wide));
    EXPECT_EQ(r.GetCachedLocalBounds().m_Extent.x, 2.0f);
    // No channel is asked for, but positions must still be in the rebuilt buffer, as the next line
    // reads them.
    ASSERT_TRUE(r.SkinMesh(0));
    EXPECT_EQ(SkinnedPosition(r, 1), Vector3f(4, 0, 0));

    // Deleted: zero bounds, nothing drawn.
    DestroyObjectImmediate(wide);
    // The renderer is not told to drop the mesh; its cached pointer must become null by the mesh's
    // destruction alone, or the next SkinMesh would use freed memory.
    EXPECT_EQ(r.GetCachedMesh(), nullptr);
    EXPECT_FALSE(r.SkinMesh(kPosition));
    ExpectZeroBounds(r);
}

TEST_F(SkinnedMeshRendererTest, BadBoneIndicesAreReportedOnceAndSkinNothingUntilMended)
{
    SkinnedMeshRenderer& r = MakeRenderer(m_Mesh, 2);
    // Three bind poses and three bones agree, which keeps the mismatch error out of the way; index
    // 5 is still outside 0 to 2.
    std::vector<Matrix4x4f> poses(3, Identity());
    m_Mesh->SetBindPoses(poses.data(), 3);
    r.SetBones(MakeBones(3));
    r.SetQuality(4);
    const BoneInfluence bad[] = {OnBone(0), OnBone(5), OnBone(0), OnBone(1)};
    LogCapture log;
    // The mesh takes the weights as they are. The indices are checked when a renderer skins, since
    // only then is the number of bones known.
    ASSERT_TRUE(m_Mesh->SetBoneWeights(bad, 4));
    EXPECT_FALSE(r.SkinMesh(kPosition | kNormal));
    EXPECT_FALSE(r.SkinMesh(kPosition | kNormal));
    size_t errors = 0;
    for (const auto& entry : log.Entries())
        errors += entry.message.find("names bone 5") != std::string::npos;
    // Two failed attempts leave a single message for the same weights.
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(SkinnedPosition(r, 1), Vector3f(1, 0, 0)) << "the rest pose as uploaded";

    // Six bones and bind poses: bone 5 exists.
    std::vector<Matrix4x4f> six(6, Identity());
    m_Mesh->SetBindPoses(six.data(), 6);
    r.SetBones(MakeBones(6));
    // Taken from the renderer, because Bone() would return one of the two bones it was first made
    // with.
    Transform& boneFive = *r.GetBones()[5].Dereference();
    boneFive.SetPosition(Vector3f(0, 2, 0));
    EXPECT_TRUE(r.SkinMesh(kPosition | kNormal));
    EXPECT_EQ(SkinnedPosition(r, 1), Vector3f(1, 2, 0));

    // One bone per vertex reads only the first slot: a bad second one is no error.
    const BoneInfluence secondBad[] = {{{0.5f, 0.5f, 0, 0}, {0, 9, 0, 0}}, OnBone(1), OnBone(0), OnBone(1)};
    ASSERT_TRUE(m_Mesh->SetBoneWeights(secondBad, 4));
    r.SetQuality(1);
    log.Clear();
    EXPECT_TRUE(r.SkinMesh(kPosition | kNormal));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SkinnedMeshRendererTest, StoredFormRoundTripsWithItsTypeTree)
{
    SkinnedMeshRenderer& r = MakeRenderer(m_Mesh, 2);
    r.SetQuality(2);
    r.SetUpdateWhenOffscreen(true);
    std::vector<uint8_t> bytes = WriteObject(r);
    SkinnedMeshRenderer& other = *Make("Read", "SkinnedMeshRenderer").QueryComponent<SkinnedMeshRenderer>();
    // The stream names the writer's game object: the reader's goes back after.
    GameObject* own = other.GetGameObjectPtr();
    ASSERT_TRUE(ReadObject(other, bytes));
    // Compared before the reader's own game object is put back: the reference is part of the
    // stored form, so the bytes would differ afterwards.
    EXPECT_EQ(WriteObject(other), bytes);
    // Without this the component would still name the writer's game object, while its own one is
    // what the teardown destroys.
    other.SetGameObjectInternal(own);
    EXPECT_EQ(other.GetQuality(), 2);
    EXPECT_TRUE(other.GetUpdateWhenOffscreen());
    EXPECT_EQ(other.GetMeshReference(), r.GetMeshReference());
    EXPECT_EQ(other.GetBones(), r.GetBones());

    TypeTreeNode tree;
    GenerateTypeTree(r, tree);
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<const TypeTreeNode*> last;
    for (const TypeTreeNode& child : tree.m_Children)
        last.push_back(&child);
    // Keeps the last four children, the skinned renderer's own fields; what the base stores comes
    // before them. The pointers stay valid because the tree is not changed after they are taken.
    last.erase(last.begin(), last.end() - 4);
    EXPECT_EQ(last[0]->m_Name, "m_Quality");
    EXPECT_EQ(last[0]->m_MetaFlag & 0x800, 0x800);
    EXPECT_EQ(last[1]->m_Name, "m_UpdateWhenOffscreen");
    // 0x4800 is 0x4000 and 0x800 together, and both must be set. Other bits are ignored, as in the
    // other flag checks here.
    EXPECT_EQ(last[1]->m_MetaFlag & 0x4800, 0x4800) << "flagged and aligned after";
    EXPECT_EQ(last[2]->m_Name, "m_Mesh");
    EXPECT_EQ(last[2]->m_Type, "PPtr<Mesh>");
    EXPECT_EQ(last[3]->m_Name, "m_Bones");
    EXPECT_EQ(last[3]->m_MetaFlag & 1, 1);
}

TEST_F(SkinnedMeshRendererTest, TheSerializedFileWriterWritesItAndTheFileReadsBack)
{
    SkinnedMeshRenderer& r = MakeRenderer(m_Mesh, 2);
    r.SetQuality(2);
    r.SetUpdateWhenOffscreen(true);
    SerializedFileWriter writer;
    // Gives each referenced object the ID it is written under, before any object is added. The
    // mesh's 1 has to agree with its AddObject call below. The bones get 3 and 4 but are not
    // added, so the file holds references to them and not the bones themselves.
    writer.MapReference(m_Mesh->GetInstanceID(), 0, 1);
    writer.MapReference(m_Bones[0].GetInstanceID(), 0, 3);
    writer.MapReference(m_Bones[1].GetInstanceID(), 0, 4);
    ASSERT_TRUE(writer.AddObject(1, *m_Mesh));
    ASSERT_TRUE(writer.AddObject(2, r));
    std::vector<uint8_t> bytes = writer.WriteToMemory();
    // The file is opened from a list of memory blocks, here a single one. The bytes are declared
    // before the file and so outlive it.
    std::vector<uint8_t*> blocks = {bytes.data()};
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromMemory(blocks.data(), bytes.size(), 0, 0));
    Object* object = nullptr;
    file.ProduceAndReadObject(2, 0, kCreateObjectDefault, false, nullptr, object);
    ASSERT_NE(object, nullptr);
    // Asserted rather than expected, because the cast on the next line is not checked and would be
    // wrong for another class.
    ASSERT_EQ(object->ClassID(), 137);
    SkinnedMeshRenderer& loaded = *static_cast<SkinnedMeshRenderer*>(object);
    EXPECT_EQ(loaded.GetQuality(), 2);
    EXPECT_TRUE(loaded.GetUpdateWhenOffscreen());
    // Two entries come back although neither bone is in the file: the length of the list does not
    // depend on the references being found.
    EXPECT_EQ(loaded.GetBones().size(), 2u);
    // The loaded renderer is on none of the fixture's lists, so it is deleted here, after it has
    // been cut loose from the game object named in the file.
    loaded.SetGameObjectInternal(nullptr);
    DeleteObject(&loaded);
}
