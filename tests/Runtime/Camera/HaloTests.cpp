// The halo manager as the render loop's renderable at queue 3000: which
// records a camera draws, their distance fade, the one joined strip, the
// cap, and the handles of added and deleted records.

#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "tools/lib/DefaultShaderResources.h"

class HaloTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        halos->Awake(kDefaultAwakeFromLoad);
        HaloManager::SetHaloMaterial(&MakeMaterial(kHaloShaderText));
    }

    void TearDown() override
    {
        HaloManager::SetHaloMaterial(nullptr);
        EffectsTest::TearDown();
    }

    int AddHalo(const Vector3f& position, float size,
                const ColorRGBA32& color = ColorRGBA32(200, 100, 50, 255), int layerMask = 1)
    {
        const int handle = halos->AddHalo();
        halos->UpdateHalo(handle, position, color, size, layerMask);
        return handle;
    }
};

TEST_F(HaloTest, TheDistanceFadeAndWhatACameraDoesNotDraw)
{
    Camera& camera = MakeCamera(Vector3f::zero);
    camera.SetCullingMask(~(1u << 5));
    AddHalo(Vector3f(0, 0, 3), 2.0f);    // f = trunc(3 x 255 / 2 - 255 + 0.5) = 128
    AddHalo(Vector3f(1, 0, 1.5f), 2.0f); // closer than its size
    AddHalo(Vector3f(0, 0, -4), 1.0f);   // behind the camera
    AddHalo(Vector3f(0, 0, 10), 1.0f, ColorRGBA32(10, 20, 30, 40), 1 << 5); // culled layer
    AddHalo(Vector3f(0, 1, 10), 1.0f, ColorRGBA32(10, 20, 30, 40));         // beyond 2r: unchanged
    AddHalo(Vector3f(0, 0, std::nanf("")), 1.0f);
    RenderFrame();

    ASSERT_EQ(draws.size(), 1u);
    const RecordedDraw& d = draws[0];
    EXPECT_EQ(d.primitive, int(DynamicVBO::kDrawTriangleStrip));
    ASSERT_EQ(d.vertexCount, 42u);
    EXPECT_EQ(d.triangles, 38u);
    EXPECT_EQ(d.Color(0), ColorRGBA32(100, 50, 25, 127));
    EXPECT_EQ(d.Color(21), ColorRGBA32(10, 20, 30, 40));
    // The centre sits a third of the size nearer, the rim at the halo's depth.
    EXPECT_NEAR(d.Position(0).z, -3.0f + 0.333f * 2.0f, 1e-5f);
    EXPECT_NEAR(d.Position(2).z, -3.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(d.Position(2).x), 2.0f, 1e-5f); // W
    EXPECT_EQ(d.UV(0), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(d.UV(2), Vector2f(0.0f, 0.5f));
    EXPECT_EQ(d.UV(4), Vector2f(0.0f, 0.0f));
    // Strip joins: the first halo ends K, K and the second starts K, K.
    EXPECT_EQ(d.Position(19), d.Position(20));
    EXPECT_EQ(d.Position(21), d.Position(22));
}

TEST_F(HaloTest, HandlesFollowTheLastRecord)
{
    EXPECT_EQ(AddHalo(Vector3f::zero, 1), 1);
    EXPECT_EQ(AddHalo(Vector3f::zero, 1), 2);
    EXPECT_EQ(AddHalo(Vector3f::zero, 1), 3);
    halos->DeleteHalo(3);
    EXPECT_EQ(AddHalo(Vector3f::zero, 1), 3);
    halos->DeleteHalo(1);
    EXPECT_EQ(AddHalo(Vector3f::zero, 1), 4);
    ASSERT_EQ(halos->GetHalos().size(), 3u);
    EXPECT_EQ(halos->GetHalos()[0].handle, 2);
    // Unknown handles are ignored.
    halos->UpdateHalo(99, Vector3f(1, 1, 1), ColorRGBA32(), 7, 1);
    halos->DeleteHalo(99);
    EXPECT_EQ(halos->GetHalos().size(), 3u);
}

TEST_F(HaloTest, OnlyTheFirst3120RecordsDrawInOneCall)
{
    MakeCamera(Vector3f::zero);
    for (int i = 0; i < 3200; ++i)
        AddHalo(Vector3f(float(i % 10) - 5, float(i / 10 % 10) - 5, 20), 0.5f,
                i < 3120 ? ColorRGBA32(1, 2, 3, 4) : ColorRGBA32(9, 9, 9, 9));
    RenderFrame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 65520u);
    EXPECT_EQ(draws[0].triangles, 59280u);
    for (uint32_t v = 0; v < draws[0].vertexCount; v += 97)
        ASSERT_EQ(draws[0].Color(v), ColorRGBA32(1, 2, 3, 4)) << v;
}

TEST_F(HaloTest, AHaloComponentRegistersAndFollowsItsTransform)
{
    GameObject& go = MakeObject("Glow", Vector3f(1, 2, 3));
    Halo& halo = *static_cast<Halo*>(ProduceAndAttachComponent(go, Halo::kClassID, nullptr, nullptr));
    halo.Reset();
    halo.SetSize(4.0f);
    ASSERT_NE(halo.GetHandle(), 0);
    const HaloRecord* record = HaloOf(halo.GetHandle());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->position, Vector3f(1, 2, 3));
    EXPECT_EQ(record->color, ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(record->size, 4.0f);
    TransformOf(halo).SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(HaloOf(halo.GetHandle())->position, Vector3f(4, 5, 6));
    halo.SetEnabled(false);
    EXPECT_EQ(halo.GetHandle(), 0);
    EXPECT_TRUE(halos->GetHalos().empty());
}

TEST_F(HaloTest, WithoutTheMaterialNothingDraws)
{
    MakeCamera(Vector3f::zero);
    AddHalo(Vector3f(0, 0, 5), 1.0f);
    HaloManager::SetHaloMaterial(nullptr);
    RenderFrame();
    EXPECT_TRUE(draws.empty());
}
