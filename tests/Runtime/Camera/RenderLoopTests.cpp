/*
 * Runs a camera's render loop over hand-made renderers and scene slots and checks which passes are
 * drawn and in what order. A recording renderer appends its name and a pass digit to the fixture's
 * log, taking the digit from the colour the pass has set, so a test can compare the log with a
 * list of strings. Add creates a renderer with its slot, and Draw collects the slots, sets up the
 * camera and runs the loop. Tests that need a fresh scene midway call TearDown and SetUp
 * themselves and clear the log. The last test calls the pass selection rule directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "External/zelvik/Library/ShaderLookups.h"
#include "RenderSceneFixture.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// A renderer that is not a mesh renderer (so it draws at once) and logs
// "<name><pass>" for each draw: the pass is read back from the red of the
// pass's Color (pass n sets n / 10).
class RecordingRenderer : public BaseRenderer
{
public:
    // Material and log are kept as raw pointers and must outlive the renderer. The log is shared,
    // which is what makes the order between renderers visible.
    RecordingRenderer(const std::string& inName, Material* inMaterial, std::vector<std::string>& inLog)
        : BaseRenderer(kRendererIntermediate), name(inName), material(inMaterial), log(&inLog)
    {
    }

    void Render(int, const ChannelAssigns&) override
    {
        // The pass's state is already applied when the loop calls Render, so the current colour
        // identifies the pass. Adding 0.5 rounds to the nearest digit: a red of 0.2 gives 2.5, cut
        // to 2.
        const ColorRGBAf& color = GetGfxDevice().GetGLESState().color;
        std::string line = name + std::to_string(int(color.r * 10.0f + 0.5f));
        if (recordLightmap)
        {
            // Each keyword is one bit of the global mask. The two are tested separately, so a line
            // would also show both being set or neither.
            const uint32_t keywords = GetGlobalShaderKeywords();
            line += (keywords & (1u << ShaderKeywords::FindOrAdd("LIGHTMAP_ON"))) ? " on" : "";
            line += (keywords & (1u << ShaderKeywords::FindOrAdd("LIGHTMAP_OFF"))) ? " off" : "";
            // Copied at draw time because the built-in vector is shared and changes between
            // renderers. With several passes, the value of the last one remains.
            lightmapST = *Zelvik::GetBuiltinVector(FastPropertyName("nivex_LightmapST").index);
        }
        log->push_back(line);
    }
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) override
    {
        // Position and world matrix both come from the centre of the box that Add stores, so they
        // agree with the slot's matrix.
        position = GetSceneNode().worldAABB.m_Center;
        rotation = Quaternionf::identity;
    }
    void GetScaleAndTRMatrices(Matrix4x4f& worldMatrix, Matrix4x4f& inverseTR) override
    {
        worldMatrix.MakeTranslation(GetSceneNode().worldAABB.m_Center);
        inverseTR.SetIdentity();
    }
    void GetWorldAABB(AABB& aabb) override { aabb = GetSceneNode().worldAABB; }
    void GetLocalAABB(AABB& aabb) override { aabb = AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f)); }
    void GetRenderInfo(SceneSlot&, int) override {}
    int GetLayer() override { return 0; }
    int GetMaterialCount() override { return 1; }
    PPtr<Material> GetMaterial(int) override { return PPtr<Material>(material); }
    int GetStaticBatchIndex() override { return staticBatch; }

    std::string name;
    Material* material;
    std::vector<std::string>* log;
    // Nonzero marks the renderer as part of a static batch, for which the loop binds an identity
    // lightmap transform.
    int staticBatch = 0;
    bool recordLightmap = false;
    Vector4f lightmapST;
};

class QueueRecorder : public Renderable
{
public:
    explicit QueueRecorder(std::vector<std::string>& inLog) : log(&inLog) {}
    void Render() override { log->push_back("renderable"); }
    std::vector<std::string>* log;
};

const char* const kOnePass = "Shader \"One\" { SubShader { Pass { Color (0,0,0,1) } } }";
const char* const kTwoPasses =
    "Shader \"Two\" { SubShader { Pass { Color (0,0,0,1) } Pass { Color (0.1,0,0,1) } } }";
// The first two passes depend on whether the renderer has a lightmap. The third has no LightMode
// tag and is drawn in both cases, so each renderer logs two lines.
const char* const kLightModes = "Shader \"Modes\" { SubShader {"
                                " Pass { Tags { \"LightMode\" = \"Vertex\" } Color (0.1,0,0,1) }"
                                " Pass { Tags { \"LightMode\" = \"VertexLM\" } Color (0.2,0,0,1) }"
                                " Pass { Color (0.3,0,0,1) } } }";
// The digits 4 and 5 tell the pass that needs the option from the one that doesn't.
const char* const kSoftVegetation = "Shader \"Soft\" { SubShader { Pass { Tags { \"RequireOptions\" = "
                                    "\"SoftVegetation\" } Color (0.4,0,0,1) }"
                                    " Pass { Color (0.5,0,0,1) } } }";
} // namespace

class RenderLoopTest : public RenderSceneTest
{
protected:
    // Also called in the middle of tests. The camera pointer must return to null, or the next Draw
    // would use a camera from the old scene instead of making a new one.
    void TearDown() override
    {
        m_Renderers.clear();
        m_Slots.clear();
        m_Camera = nullptr;
        RenderSceneTest::TearDown();
    }

    // Sets up by hand what the loop reads for a visible object: a world box around the position,
    // and a slot with the same translation and a box of the same size in local space. The slot
    // points at the renderer's scene node. Both are held through unique_ptr, so their addresses
    // stay fixed while the vectors grow.
    RecordingRenderer& Add(const std::string& name, Material& material, const Vector3f& position)
    {
        m_Renderers.emplace_back(new RecordingRenderer(name, &material, log));
        RecordingRenderer& renderer = *m_Renderers.back();
        renderer.GetSceneNode().worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
        m_Slots.emplace_back(new SceneSlot());
        SceneSlot& slot = *m_Slots.back();
        slot.worldMatrix.MakeTranslation(position);
        slot.inverseScale = 1.0f;
        slot.drawBounds = AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
        slot.node = &renderer.GetSceneNode();
        slot.flags = 0;
        slot.frameMarker = 0;
        slot.willRender = 0;
        slot.transformType = 1;
        return renderer;
    }

    // The render loop over the added renderers, seen from the origin along +z.
    void Draw()
    {
        // The camera is made at the first Draw and kept, so later draws in a test reuse its render
        // loop, and the test can inspect the loop's lists afterwards.
        Camera& camera = m_Camera != nullptr ? *m_Camera : *(m_Camera = &MakeCamera(Vector3f::zero));
        VisibleSlotList visible;
        for (auto& slot : m_Slots)
            visible.push_back(slot.get());
        // The camera has to be set up before the loop runs, since the loop draws through it.
        camera.SetupRender(Camera::kRenderFlagSetTarget);
        DoRenderLoop(camera, *camera.GetRenderLoop(), 0, visible);
    }

    std::vector<std::string> log;
    Camera* m_Camera = nullptr;

private:
    std::vector<std::unique_ptr<RecordingRenderer>> m_Renderers;
    std::vector<std::unique_ptr<SceneSlot>> m_Slots;
};

TEST_F(RenderLoopTest, QueuesUpTo2500AreOpaqueAndAboveTransparent)
{
    struct Case
    {
        int queue;
        bool opaque;
    };
    // 2500 and 2501 sit on either side of the limit. 40000 is above 32767, so it would turn
    // negative in a signed 16-bit field and be sorted as opaque.
    for (const Case& c : {Case{2500, true}, Case{2501, false}, Case{40000, false}, Case{1000, true}})
    {
        Material& material = MakeMaterial(kOnePass);
        material.SetRenderQueueFromScript(c.queue);
        Add("A", material, Vector3f(0, 0, 5));
        Draw();
        RenderLoop& context = *m_Camera->GetRenderLoop();
        EXPECT_EQ(context.opaque.size(), c.opaque ? 1u : 0u) << c.queue;
        EXPECT_EQ(context.transparent.size(), c.opaque ? 0u : 1u) << c.queue;
        EXPECT_EQ((c.opaque ? context.opaque : context.transparent)[0].queue, c.queue);
        // Rebuilds the scene so that the next case starts without this renderer and with a new
        // camera. The framework's own final TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        log.clear();
    }
}

TEST_F(RenderLoopTest, DrawOrdersOfTheSortKeys)
{
    struct Case
    {
        const char* name;
        const char* shader;
        int queue;
        std::vector<std::string> expected;
    };
    // A nearer than B in each case (A at z 3, B at z 6).
    const Case cases[] = {{"opaque nearest first", kOnePass, 2000, {"A0", "B0"}},
                          {"transparent farthest first", kOnePass, 3000, {"B0", "A0"}},
                          {"first passes before the others", kTwoPasses, 2000, {"A0", "B0", "A1", "B1"}}};
    for (const Case& c : cases)
    {
        Material& material = MakeMaterial(c.shader);
        material.SetRenderQueueFromScript(c.queue);
        // B is added first, so an opaque result that starts with A can only come from sorting, not
        // from the order of adding.
        Add("B", material, Vector3f(0, 0, 6));
        Add("A", material, Vector3f(0, 0, 3));
        Draw();
        EXPECT_EQ(log, c.expected) << c.name;
        TearDown();
        SetUp();
        log.clear();
    }
}

TEST_F(RenderLoopTest, ARenderableRunsOnceAtItsQueueEvenWithNothingVisible)
{
    QueueRecorder renderable(log);
    // Queue 1000 falls between the early material at 900 and the late one at 2000, so the callback
    // must run between those two draws.
    renderManager->AddRenderable(&renderable, 1000);
    Material& early = MakeMaterial(kOnePass);
    early.SetRenderQueueFromScript(900);
    Material& late = MakeMaterial(kOnePass);
    late.SetRenderQueueFromScript(2000);
    Material& transparent = MakeMaterial(kOnePass);
    transparent.SetRenderQueueFromScript(3000);
    Add("L", late, Vector3f(0, 0, 3));
    Add("E", early, Vector3f(0, 0, 3));
    Add("T", transparent, Vector3f(0, 0, 3));
    Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"E0", "renderable", "L0", "T0"}));

    log.clear();
    TearDown();
    SetUp();
    // Nothing has been added to the new scene, so Draw passes an empty visible list and the
    // callback is the only thing left to run.
    QueueRecorder alone(log);
    renderManager->AddRenderable(&alone, 1000);
    Draw();
    EXPECT_EQ(log, std::vector<std::string>{"renderable"});
    // The recorder is a local variable that the manager knows by pointer, so it is removed before
    // it goes out of scope.
    renderManager->RemoveRenderable(&alone);
}

TEST_F(RenderLoopTest, LightModesFollowTheLightmapAndLightmapsAreBound)
{
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->Reset();
    // The loop finds the lightmaps through this global slot, so the settings object is installed
    // by hand.
    GetGlobalManagerTable().managers[kLightmapSettingsSlot] = lightmaps;
    std::vector<LightmapData> list(1);
    list[0].m_Lightmap = MakeSolidTexture(4, 4, ColorRGBA32(255, 255, 255, 255));
    lightmaps->SetLightmaps(list);

    Material& material = MakeMaterial(kLightModes);
    RecordingRenderer& plain = Add("P", material, Vector3f(0, 0, 3));
    RecordingRenderer& mapped = Add("M", material, Vector3f(0, 0, 6));
    // Index 0 refers to the single entry in the list above. The plain renderer gets no index and
    // so counts as not lightmapped.
    mapped.SetLightmapIndex(0);
    mapped.SetLightmapTilingOffset(Vector4f(0.5f, 0.5f, 0.25f, 0));
    mapped.recordLightmap = plain.recordLightmap = true;
    Draw();
    // Sorted because this test is about which passes run with which keywords; the draw order is
    // covered elsewhere.
    std::vector<std::string> sorted = log;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"M2 on", "M3 on", "P1 off", "P3 off"}));
    EXPECT_EQ(mapped.lightmapST, Vector4f(0.5f, 0.5f, 0.25f, 0));

    // A static batch's lightmap coordinates are already in place.
    log.clear();
    mapped.staticBatch = 1;
    Draw();
    // Scale 1 in x and y with offset 0 in z and w leaves the coordinates unchanged, although the
    // renderer still has its own tiling set.
    EXPECT_EQ(mapped.lightmapST, Vector4f(1, 1, 0, 0));

    // The slot is emptied before the object is deleted so that it never points at freed memory.
    // The keyword mask is global too and would carry over into later tests.
    GetGlobalManagerTable().managers[kLightmapSettingsSlot] = nullptr;
    DeleteObject(lightmaps);
    SetGlobalShaderKeywords(0);
}

TEST_F(RenderLoopTest, APassRequiringSoftVegetationFollowsTheQualityLevel)
{
    QualitySettings* quality = Object::Produce<QualitySettings>();
    quality->Reset();
    GetGlobalManagerTable().managers[kQualitySettingsSlot] = quality;
    Material& material = MakeMaterial(kSoftVegetation);
    Add("S", material, Vector3f(0, 0, 3));
    // The same material and renderer are drawn under both settings, so the option has to be looked
    // up again for each draw rather than fixed when the shader loads.
    for (bool soft : {false, true})
    {
        quality->SetSoftVegetation(soft);
        log.clear();
        Draw();
        EXPECT_EQ(log, soft ? (std::vector<std::string>{"S4", "S5"}) : std::vector<std::string>{"S5"})
            << soft;
        // Asks the predicate directly about pass 0, the tagged one, so a failure shows whether the
        // rule or the loop is wrong.
        EXPECT_EQ(PassHasRequiredOptions(material, 0), soft);
    }
    GetGlobalManagerTable().managers[kQualitySettingsSlot] = nullptr;
    DeleteObject(quality);
}

TEST(PassSuitabilityTest, LightModesAndRequiredOptions)
{
    struct Case
    {
        // The upper 16 bits of word hold the light mode, the lower 16 the options the pass
        // requires; available is the set of options that are on.
        int available, word;
        bool lightmapped, rgbm, expected;
    };
    // Mode 0 suits both kinds of object, 1 needs no lightmap, 2 a lightmap without rgbm and 3 a
    // lightmap with it; mode 4 is refused. The last row pairs show the option rule: required bit 1
    // fails against available 0 and passes against available 1.
    const Case cases[] = {
        {0, 0 << 16, false, false, true},        {0, 0 << 16, true, false, true},
        {0, 1 << 16, false, false, true},        {0, 1 << 16, true, false, false},
        {0, 2 << 16, true, false, true},         {0, 2 << 16, false, false, false},
        {0, 2 << 16, true, true, false},         {0, 3 << 16, true, true, true},
        {0, 3 << 16, true, false, false},        {0, 4 << 16, false, false, false},
        {0, (0 << 16) | 1, false, false, false}, {1, (1 << 16) | 1, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPassSuitable(c.available, c.word, c.lightmapped, c.rgbm), c.expected)
            << c.available << " " << c.word << " " << c.lightmapped << " " << c.rgbm;
}
