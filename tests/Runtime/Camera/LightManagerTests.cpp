/*
 * Checks which lights reach an object, how they are ranked and how they end up on the GL device.
 * Lights made through the fixture register with the settings' light manager, which culls them
 * against a LightCullObject and writes the survivors, most important first, into a buffer. The
 * search returns an offset into that buffer, and GetObjectLightList turns it into a count and
 * light pointers. The remaining tests cover the slots lights occupy in the manager, the switching
 * of device lights, and the growth and failure of the buffer itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "LightingFixture.h"
#include "Support/LogCapture.h"

namespace
{
// A unit box at the position, no scale.
LightCullObject ObjectAt(const Vector3f& position, int layer = 0)
{
    LightCullObject object;
    // The world box, local box and matrix must describe the same place: the local box moved by the
    // matrix is the world box. At (50, 0, 0) the world box spans x 49.5 to 50.5.
    object.worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
    object.localAABB = AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
    object.worldMatrix.MakeTranslation(position);
    object.layer = layer;
    return object;
}
} // namespace

class LightManagerTest : public LightingTest
{
protected:
    // The offset is turned into a list only after the search, because the buffer may grow during
    // it. Scratch space must be fully given back each time, and the lights are copied out so the
    // result does not depend on the buffer later.
    std::vector<Light*> Find(const LightCullObject& object, bool lightmapped = false)
    {
        const size_t offset =
            settings->GetLightManager().FindObjectLights(object, lightmapped, lightBuffer, scratch);
        const ObjectLightList& list = GetObjectLightList(lightBuffer, offset);
        EXPECT_EQ(scratch.GetUsed(), 0u);
        return std::vector<Light*>(list.lights, list.lights + list.count);
    }

    ScratchBuffer lightBuffer{64};
    ScratchBuffer scratch{16};
};

TEST_F(LightManagerTest, TheEightMostImportantOfTwelveMostImportantFirst)
{
    std::vector<Light*> lights;
    // Intensities 0.5 .. 6 given out of order; all overlap the object.
    const int order[12] = {5, 11, 0, 7, 2, 9, 4, 1, 10, 3, 8, 6};
    for (int i : order)
    {
        Light& light = MakeLight(kLightPoint, Vector3f(0.1f * float(i), 1, 0));
        light.SetRange(10.0f);
        // Index 0 gets intensity 0.5 and index 11 gets 6. Higher indices also sit slightly farther
        // away, but the added intensity outweighs the distance.
        light.SetIntensity(0.5f * float(i + 1));
        lights.push_back(&light);
    }
    const std::vector<Light*> found = Find(ObjectAt(Vector3f::zero));
    ASSERT_EQ(found.size(), 8u);
    for (size_t i = 0; i + 1 < found.size(); ++i)
        EXPECT_GT(LightManager::LightImportance(*found[i], ObjectAt(Vector3f::zero).worldAABB),
                  LightManager::LightImportance(*found[i + 1], ObjectAt(Vector3f::zero).worldAABB));
    // Indices 11 down to 4 survive, so the last one kept has 0.5 x 5 = 2.5; the four dimmest, 0.5
    // to 2, are dropped.
    EXPECT_EQ(found[0]->GetIntensity(), 6.0f);
    EXPECT_EQ(found[7]->GetIntensity(), 2.5f);
}

TEST_F(LightManagerTest, ImportanceOfEachKindOfLight)
{
    const AABB box(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
    Light& directional = MakeLight(kLightDirectional, Vector3f::zero);
    EXPECT_FLOAT_EQ(LightManager::LightImportance(directional, box), 1.0f);
    directional.SetShadowType(1);
    // Shadows raise the importance of this light of intensity 1 from 1 to 16.
    EXPECT_FLOAT_EQ(LightManager::LightImportance(directional, box), 16.0f);

    Light& point = MakeLight(kLightPoint, Vector3f(10, 0, 0));
    point.SetRange(10.0f);
    point.SetColor(ColorRGBAf(1, 0, 0, 1));
    // Pure red weighs 0.3, and the distance is taken to the box centre: 1 + 25 / 10^2 x 10^2 = 26.
    // Measuring to the box's near side at 9.5 would give another value.
    EXPECT_FLOAT_EQ(LightManager::LightImportance(point, box), 0.3f / 26.0f);
    point.SetRenderMode(kLightRenderImportant);
    // The render mode shifts the importance by 1000 up or down and keeps the 0.3 / 26 part, so
    // lights of the same mode still rank among themselves.
    EXPECT_FLOAT_EQ(LightManager::LightImportance(point, box), 1000.0f + 0.3f / 26.0f);
    point.SetRenderMode(kLightRenderNotImportant);
    EXPECT_FLOAT_EQ(LightManager::LightImportance(point, box), 0.3f / 26.0f - 1000.0f);

    // No range: importance 0 at the box centre and beside it, never NaN.
    for (const Vector3f& at : {Vector3f::zero, Vector3f(0.25f, 0, 0)})
    {
        // With range 0, 25 / range^2 is infinite, and at the centre it would meet a squared
        // distance of 0, which gives NaN. The second place has a nonzero distance, so both paths
        // are covered.
        Light& none = MakeLight(kLightPoint, at);
        none.SetRange(0.0f);
        EXPECT_EQ(LightManager::LightImportance(none, box), 0.0f);
    }
}

TEST_F(LightManagerTest, RenderModesRankAboveAndBelowAutomaticLights)
{
    Light& bright = MakeLight(kLightDirectional, Vector3f::zero);
    bright.SetIntensity(8.0f);
    Light& important = MakeLight(kLightDirectional, Vector3f::zero);
    important.SetIntensity(0.1f);
    important.SetRenderMode(kLightRenderImportant);
    Light& unimportant = MakeLight(kLightDirectional, Vector3f::zero);
    unimportant.SetIntensity(8.0f);
    unimportant.SetShadowType(1);
    unimportant.SetRenderMode(kLightRenderNotImportant);
    Light& dim = MakeLight(kLightDirectional, Vector3f::zero);
    dim.SetIntensity(0.01f);
    // The shift beats intensity: 0.1 + 1000 comes before 8, and 0.01 still comes before a shadowed
    // 8 less 1000. The lights are created in a different order, so creation order cannot pass for
    // ranking.
    EXPECT_EQ(Find(ObjectAt(Vector3f::zero)), (std::vector<Light*>{&important, &bright, &dim, &unimportant}));
}

TEST_F(LightManagerTest, CullingOfLightsByMaskLightmappingAndReach)
{
    Light& masked = MakeLight(kLightDirectional, Vector3f::zero, Vector3f::zero, "masked");
    masked.SetCullingMask(~(1 << 3));
    Light& baked = MakeLight(kLightDirectional, Vector3f::zero, Vector3f::zero, "baked");
    baked.SetActuallyLightmapped(true);
    baked.SetLightmapping(kLightmappingAuto);
    Light& bakedOnly = MakeLight(kLightDirectional, Vector3f::zero, Vector3f::zero, "bakedOnly");
    bakedOnly.SetActuallyLightmapped(true);
    bakedOnly.SetLightmapping(kLightmappingBakedOnly);
    Light& far = MakeLight(kLightPoint, Vector3f(20, 0, 0), Vector3f::zero, "far");
    far.SetRange(5.0f);
    // A spot light 3 units above, looking down at the object and away from it.
    Light& down = MakeLight(kLightSpot, Vector3f(0, 3, 0), Vector3f(90, 0, 0), "down");
    Light& up = MakeLight(kLightSpot, Vector3f(0, 3, 0), Vector3f(-90, 0, 0), "up");
    down.SetRange(10.0f);
    up.SetRange(10.0f);

    struct Case
    {
        int layer;
        bool lightmapped;
        std::vector<Light*> expected;
    };
    // The mask drops "masked" for layer 3 only. "baked" is dropped for lightmapped objects only,
    // and "bakedOnly" for both kinds. "far" reaches 5 units but stands 20 away, and "up" points
    // away from the object. Layer 40 lies outside the 32 mask bits, so it matches no light.
    const Case cases[] = {{0, false, {&masked, &baked, &down}},
                          {3, false, {&baked, &down}},
                          {0, true, {&masked, &down}},
                          {40, false, {}}};
    for (const Case& c : cases)
    {
        std::vector<Light*> found = Find(ObjectAt(Vector3f::zero, c.layer), c.lightmapped);
        // Sorted by address, the lists compare as sets; "masked" and "baked" are equally
        // important, so their order is not fixed here.
        std::sort(found.begin(), found.end());
        std::vector<Light*> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << "layer " << c.layer << " lightmapped " << c.lightmapped;
    }
}

TEST_F(LightManagerTest, FreedSlotsAreReusedAndMovedLightsRefreshTheirBounds)
{
    Light& a = MakeLight(kLightPoint, Vector3f::zero);
    Light& b = MakeLight(kLightPoint, Vector3f::zero);
    EXPECT_EQ(a.GetLightManagerIndex(), 0);
    EXPECT_EQ(b.GetLightManagerIndex(), 1);
    a.SetEnabled(false);
    Light& c = MakeLight(kLightPoint, Vector3f::zero);
    // Disabling the first light frees slot 0 and the new light takes it, so the first light gets
    // slot 2 when enabled again. An index is therefore valid only while its light stays enabled.
    EXPECT_EQ(c.GetLightManagerIndex(), 0);
    a.SetEnabled(true);
    EXPECT_EQ(a.GetLightManagerIndex(), 2);

    TransformOf(b).SetPosition(Vector3f(50, 0, 0));
    // Slot 1 still belongs to the moved light, and its bounds are current right after SetPosition,
    // with no frame run in between.
    EXPECT_EQ(settings->GetLightManager().GetEntries()[1].bounds.m_Center, Vector3f(50, 0, 0));
    EXPECT_EQ(Find(ObjectAt(Vector3f(50, 0, 0))), std::vector<Light*>{&b});
}

TEST_F(LightManagerTest, AnObjectWithoutLightsSwitchesOffEveryDeviceLight)
{
    Light& light = MakeLight(kLightDirectional, Vector3f::zero);
    Light* one[] = {&light};
    SetupObjectLights(1, one);
    // Light 0 must be on first, or the checks for lights being off below would prove nothing.
    EXPECT_TRUE(GLES().IsEnabled(gl::LIGHT0));
    const std::vector<Light*> none = Find(ObjectAt(Vector3f::zero, 40));
    ASSERT_TRUE(none.empty());
    SetupObjectLights(0, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(GLES().IsEnabled(gl::LIGHT0 + GLenum(i))) << i;
}

TEST_F(LightManagerTest, ScratchBuffersGrowAndKeepTheirContents)
{
    ScratchBuffer buffer(4);
    const size_t first = buffer.Allocate(4);
    *reinterpret_cast<int*>(buffer.At(first)) = 1234;
    const size_t second = buffer.Allocate(10);
    EXPECT_EQ(second, 4u);
    // The 4 + 10 = 14 bytes in use do not fit in 4, and the new capacity is twice that, 28. The
    // address is asked for again after growing, since an older pointer may no longer be valid.
    EXPECT_EQ(buffer.GetCapacity(), 28u);
    EXPECT_EQ(*reinterpret_cast<int*>(buffer.At(first)), 1234);

    // More than memory can hold (here more than a size can count, so that
    // no allocator is asked): reported once, nothing allocated, the buffer
    // as it was; an object's list that found no memory reads as no lights.
    LogCapture log;
    EXPECT_EQ(buffer.Allocate(SIZE_MAX / 2), ScratchBuffer::kFailed);
    // Added to the 14 in use, this size wraps around to 5, which would look as if it fitted into
    // the 28 available.
    EXPECT_EQ(buffer.Allocate(SIZE_MAX - 8), ScratchBuffer::kFailed);
    EXPECT_EQ(buffer.GetUsed(), 14u);
    EXPECT_EQ(*reinterpret_cast<int*>(buffer.At(first)), 1234);
    EXPECT_EQ(log.Count("The memory for the lights of the drawn objects could not be had; objects are drawn with "
                        "fewer lights."),
              1u);
    EXPECT_EQ(GetObjectLightList(buffer, ScratchBuffer::kFailed).count, 0);
    // The failures leave the buffer usable: the next block starts at 14, directly after the last
    // one, without rounding up.
    EXPECT_EQ(buffer.Allocate(4), 14u);
}
