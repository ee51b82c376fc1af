// Wind zones and trees: the force of directional and spherical zones at a
// tree's bounds, the sum over the attached zones, zones that would divide
// by zero, and the "_Wind" vector a tree's renderer draws with.

#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

namespace
{
void ExpectWind(const Vector4f& expected, const Vector4f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}
} // namespace

class WindZoneTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        time->SetTime(0.0);
        time->DidLoadLevel();
    }

    WindZone& MakeZone(const Vector3f& position, int mode = WindZone::kDirectional)
    {
        GameObject& go = MakeObject("Wind", position);
        WindZone& zone =
            *static_cast<WindZone*>(ProduceAndAttachComponent(go, WindZone::kClassID, nullptr, nullptr));
        zone.Reset();
        zone.SetMode(mode);
        return zone;
    }
};

TEST_F(WindZoneTest, DirectionalAndSphericalZonesAddUp)
{
    const AABB tree(Vector3f::zero, Vector3f(1, 1, 1));
    ExpectWind(Vector4f(0, 0, 0, 0), ComputeWindAtBounds(tree));

    // Default zone facing +z at time 0: pulse = 1 + 3 x 0.333 x 0.5.
    WindZone& directional = MakeZone(Vector3f(5, 5, 5));
    ExpectWind(Vector4f(0, 0, 1.4995f, 1.4995f), ComputeWindAtBounds(tree));

    // Radius 20, the box's nearest point 25 away: nothing.
    WindZone& far = MakeZone(Vector3f(26, 0, 0), WindZone::kSpherical);
    ExpectWind(Vector4f(0, 0, 1.4995f, 1.4995f), ComputeWindAtBounds(tree));
    EXPECT_EQ(far.ComputeWindForce(tree, 0).w, 0.0f);

    // 10 from the box: f = 1 - 100 / 400, blowing from +x toward the point
    // three quarters up the box (y 0.5).
    WindZone& near = MakeZone(Vector3f(11, 0.5f, 0), WindZone::kSpherical);
    const float pulse = 1.4995f * 0.75f;
    ExpectWind(Vector4f(-pulse, 0, 0, pulse), near.ComputeWindForce(tree, 0));
    ExpectWind(Vector4f(-pulse, 0, 1.4995f, 1.4995f + pulse), ComputeWindAtBounds(tree));

    near.SetEnabled(false);
    directional.SetEnabled(false);
    ExpectWind(Vector4f(0, 0, 0, 0), ComputeWindAtBounds(tree));
}

TEST_F(WindZoneTest, ZonesWithoutADirectionOrRadiusGiveNoNaN)
{
    const AABB tree(Vector3f(0, 0, 0), Vector3f(1, 2, 1));
    // A spherical zone at the aimed point (three quarters up the box).
    WindZone& aimed = MakeZone(Vector3f(0, 1, 0), WindZone::kSpherical);
    const Vector4f a = aimed.ComputeWindForce(tree, 0);
    ExpectWind(Vector4f(0, 0, 0, 1.4995f), a);

    WindZone& noRadius = MakeZone(Vector3f(0, 0, 0), WindZone::kSpherical);
    noRadius.SetRadius(0);
    ExpectWind(Vector4f(0, 0, 0, 0), noRadius.ComputeWindForce(tree, 0));

    WindZone& flat = MakeZone(Vector3f(4, 0, 0));
    TransformOf(flat).SetLocalScale(Vector3f(0, 0, 0));
    const Vector4f f = flat.ComputeWindForce(tree, 0);
    for (float v : {f.x, f.y, f.z, f.w})
        EXPECT_FALSE(std::isnan(v));
}

TEST_F(WindZoneTest, ATreeHandsTheWindToItsRendererAndDrawsUnbatched)
{
    MakeZone(Vector3f::zero);
    MakeCamera(Vector3f(0, 0, -5));
    Material& first = MakeMaterial("Shader \"Tree\" { Properties { _Wind (\"Wind\", Vector) = (9,9,9,9) } "
                                   "SubShader { Pass { } } }");
    // Two small meshes of one material batch, unless they are trees.
    Mesh& quad = MakeQuad();
    MeshRenderer& a = MakeRenderer("A", quad, first, Vector3f(-1, 0, 0));
    MeshRenderer& b = MakeRenderer("B", quad, first, Vector3f(1, 0, 0));
    RenderFrame();
    EXPECT_EQ(device->GetFrameStats().draw.batchedObjects, 2);

    ProduceAndAttachComponent(a.GetGameObject(), Tree::kClassID, nullptr, nullptr);
    ProduceAndAttachComponent(b.GetGameObject(), Tree::kClassID, nullptr, nullptr);
    Renderer::ProcessPendingSceneUpdates();
    device->GetFrameStats() = GfxDeviceStats();
    RenderFrame();
    EXPECT_EQ(device->GetFrameStats().draw.batchedObjects, 0);
    EXPECT_EQ(device->GetFrameStats().draw.calls, 2);
    // Both trees sit at x = +-1: the phase is 0.1 x c.x.
    const float pulse = 1 + (std::cos(0.1f) + std::cos(0.0375f) + std::cos(0.005f)) * 0.333f * 0.5f;
    const ColorRGBAf wind = first.GetColor(FastPropertyName("_Wind"));
    EXPECT_NEAR(wind.b, pulse, 1e-5f);
    EXPECT_NEAR(wind.a, pulse, 1e-5f);
    EXPECT_NEAR(wind.r, 0.0f, 1e-6f);

    // A tree without a mesh renderer does nothing.
    GameObject& bare = MakeObject("Bare", Vector3f::zero);
    Tree& tree = *static_cast<Tree*>(ProduceAndAttachComponent(bare, Tree::kClassID, nullptr, nullptr));
    tree.OnWillRenderObject();
}
