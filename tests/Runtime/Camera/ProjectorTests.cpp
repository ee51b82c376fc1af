// Projectors as renderables of the render loop: their queue, which
// receivers they redraw (their own frustum, the camera's view, the ignored
// layers and the ignore-projector shaders), the matrices handed to the
// shader, and projectors that cannot project.

#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

namespace
{
// Two passes make the projector's work countable: each receiver it accepts adds two draws to its
// own.
const char* const kTwoPasses =
    "Shader \"Blob\" { SubShader { Pass { Lighting Off ZWrite Off Blend DstColor Zero "
    "BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } Pass { Lighting "
    "Off ZWrite Off BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }";
const char* const kIgnoresProjectors =
    "Shader \"Glass\" { SubShader { Tags { \"IgnoreProjector\" = \"True\" } Pass { Lighting Off Cull Off "
    "BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }";
const char* const kTransparent =
    "Shader \"T\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }";

// Reads shared shader state, so it is meaningful only after a RenderFrame in which the projector
// drew. The name must be one the lookup knows, because the result is dereferenced.
Matrix4x4f BuiltinMatrix(const char* name)
{
    return *Zelvik::GetBuiltinMatrix(FastPropertyName(name).index);
}

Vector3f Apply(const Matrix4x4f& m, const Vector3f& p)
{
    return m.MultiplyPoint3(p);
}
} // namespace

class ProjectorTest : public EffectsTest
{
protected:
    Projector& MakeProjector(Material* material, const Vector3f& position = Vector3f::zero)
    {
        GameObject& go = MakeObject("Projector", position);
        Projector& projector =
            *static_cast<Projector*>(ProduceAndAttachComponent(go, Projector::kClassID, nullptr, nullptr));
        projector.Reset();
        projector.SetOrthographic(true);
        // Half the height is 10 and the aspect 2, so the projector covers 20 x 10 units on either
        // side of its axis, 40 x 20 in all.
        projector.SetOrthographicSize(10.0f);
        projector.SetAspectRatio(2.0f);
        projector.SetMaterial(material);
        // The queue is taken when the projector attaches.
        projector.SetEnabled(false);
        projector.SetEnabled(true);
        return projector;
    }

    // A line receiver in the projector's view (z 5) unless moved.
    LineRenderer& MakeReceiver(const char* name, const Vector3f& at, Material& material)
    {
        // The object stays at the origin and the line's points carry the position. That keeps the
        // receiver's world matrix the identity, which the matrix test relies on.
        GameObject& go = MakeObject(name, Vector3f::zero);
        LineRenderer& line = *static_cast<LineRenderer*>(
            ProduceAndAttachComponent(go, LineRenderer::kClassID, nullptr, nullptr));
        line.Reset();
        line.SetPosition(0, at);
        line.SetPosition(1, at + Vector3f(0.5f, 0, 0));
        line.SetMaterial(PPtr<Material>(&material), 0);
        return line;
    }

    // Searches the registered renderables for the projector and returns the queue it is filed
    // under, or -1 when it is not registered.
    int QueueOf(Projector& projector)
    {
        for (const auto& entry : renderManager->GetRenderables())
            if (entry.second == &projector)
                return entry.first;
        return -1;
    }
};

TEST_F(ProjectorTest, TheQueueIsTheMaterialsWithOpaqueAndNoneMovedPastTheOpaqueObjects)
{
    // A missing material and an opaque one are both moved to 2501, while a queue already beyond
    // the opaque objects, such as 3000, is kept.
    EXPECT_EQ(QueueOf(MakeProjector(nullptr)), 2501);
    EXPECT_EQ(QueueOf(MakeProjector(&MakeVertexColorMaterial())), 2501);
    EXPECT_EQ(QueueOf(MakeProjector(&MakeMaterial(kTransparent))), 3000);
    Projector& gone = MakeProjector(nullptr);
    gone.SetEnabled(false);
    EXPECT_EQ(QueueOf(gone), -1);
}

TEST_F(ProjectorTest, ReceiversAreRedrawnOncePerPassAfterTheOpaqueObjects)
{
    MakeCamera(Vector3f(0, 0, -5));
    Material& solid = MakeVertexColorMaterial();
    MakeProjector(&MakeMaterial(kTwoPasses));
    LineRenderer& receiver = MakeReceiver("Receiver", Vector3f(0, 0, 5), solid);
    RenderFrame();
    // The receiver itself, then the projector's two passes over it.
    ASSERT_EQ(draws.size(), 3u);
    // Four vertices are the line's own quad, so the projector passes redraw the receiver's
    // geometry.
    for (const RecordedDraw& d : draws)
        EXPECT_EQ(d.vertexCount, 4u);

    // Two material slots, one of whose shaders ignores projectors: one draw a pass.
    receiver.SetMaterialCount(2);
    receiver.SetMaterial(PPtr<Material>(&MakeMaterial(kIgnoresProjectors)), 1);
    // Draws pile up across frames, so the list is emptied before each frame that is counted.
    draws.clear();
    RenderFrame();
    // One draw for each of the receiver's two materials, then two projector passes over the one
    // slot that accepts projectors.
    EXPECT_EQ(draws.size(), 2u + 2u);
}

TEST_F(ProjectorTest, IgnoredLayersTheCamerasViewAndTheProjectorsLayerLimitIt)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    Material& solid = MakeVertexColorMaterial();
    Projector& projector = MakeProjector(&MakeMaterial(kTwoPasses));
    LineRenderer& ignored = MakeReceiver("Ignored", Vector3f(0, 0, 5), solid);
    ignored.GetGameObject().SetLayer(4);
    // The mask has one bit per layer, so 1 << 4 matches the layer given to the receiver.
    projector.SetIgnoreLayers(1u << 4);
    // Inside the projector's 40 x 20 but outside the camera's view.
    MakeReceiver("Unseen", Vector3f(19, 0, 1), solid);
    RenderFrame();
    EXPECT_EQ(draws.size(), 1u) << "only the ignored receiver's own draw";

    // With the mask cleared the receiver would take the projection again, three draws in all; a
    // single draw shows that the projector itself was left out.
    projector.SetIgnoreLayers(0);
    projector.GetGameObject().SetLayer(3);
    camera.SetCullingMask(~(1u << 3));
    draws.clear();
    RenderFrame();
    EXPECT_EQ(draws.size(), 1u) << "a projector on a layer the camera does not render";
}

TEST_F(ProjectorTest, AnOrthographicProjectorMapsItsFortyByTwentyOntoTheTexture)
{
    MakeCamera(Vector3f(0, 0, -5));
    Projector& projector = MakeProjector(&MakeMaterial(kTwoPasses));
    // Near 1 and far 11 keep the expected values simple: the distance matrix gives 5.5 / 11 = 0.5,
    // the clip matrix (1 - 1) / 10 = 0 and (11 - 1) / 10 = 1.
    projector.SetNearClipPlane(1.0f);
    projector.SetFarClipPlane(11.0f);
    MakeReceiver("Receiver", Vector3f(0, 0, 5), MakeVertexColorMaterial());
    RenderFrame();
    // The receiver's world matrix is the identity: the matrices are the projector's.
    const Matrix4x4f uv = BuiltinMatrix("_Projector");
    // x maps as (x + 20) / 40 and y as (y + 10) / 20, so opposite edges of the covered area land
    // on 0 and 1.
    EXPECT_NEAR(Apply(uv, Vector3f(-20, -10, 5)).x, 0.0f, 1e-5f);
    EXPECT_NEAR(Apply(uv, Vector3f(20, -10, 5)).x, 1.0f, 1e-5f);
    EXPECT_NEAR(Apply(uv, Vector3f(0, -10, 5)).y, 0.0f, 1e-5f);
    EXPECT_NEAR(Apply(uv, Vector3f(0, 10, 5)).y, 1.0f, 1e-5f);
    // The first coordinate of the distance and clip matrices is the scaled local z.
    EXPECT_NEAR(Apply(BuiltinMatrix("_ProjectorDistance"), Vector3f(3, 4, 5.5f)).x, 0.5f, 1e-5f);
    EXPECT_NEAR(Apply(BuiltinMatrix("_ProjectorClip"), Vector3f(3, 4, 1)).x, 0.0f, 1e-5f);
    EXPECT_NEAR(Apply(BuiltinMatrix("_ProjectorClip"), Vector3f(3, 4, 11)).x, 1.0f, 1e-5f);
}

TEST_F(ProjectorTest, AProjectorWithoutAnInvertibleProjectionDrawsNothing)
{
    MakeCamera(Vector3f(0, 0, -5));
    Projector& projector = MakeProjector(&MakeMaterial(kTwoPasses));
    MakeReceiver("Receiver", Vector3f(0, 0, 5), MakeVertexColorMaterial());
    struct Case
    {
        bool orthographic;
        // Each case breaks one thing that its mode uses: planes equal or reversed, a field of view
        // of 0 or 180, a zero or negative aspect, a zero size. The NaN near plane is there because
        // comparisons such as near >= far are false for it.
        float nearPlane, farPlane, fov, aspect, size;
    } cases[] = {
        {false, 1, 1, 60, 1, 10},      {false, 2, 1, 60, 1, 10},
        {false, 0.1f, 100, 0, 1, 10},  {false, 0.1f, 100, 180, 1, 10},
        {false, 0.1f, 100, 60, 0, 10}, {true, 0.1f, 100, 60, 1, 0},
        {true, 0.1f, 100, 60, -1, 10}, {false, std::nanf(""), 100, 60, 1, 10},
    };
    for (const Case& c : cases)
    {
        // All six settings are written for each case, so nothing is left over from the one before.
        projector.SetOrthographic(c.orthographic);
        projector.SetNearClipPlane(c.nearPlane);
        projector.SetFarClipPlane(c.farPlane);
        projector.SetFieldOfView(c.fov);
        projector.SetAspectRatio(c.aspect);
        projector.SetOrthographicSize(c.size);
        EXPECT_FALSE(projector.HasValidProjection());
        draws.clear();
        RenderFrame();
        // The one draw left is the receiver's own.
        EXPECT_EQ(draws.size(), 1u) << c.nearPlane << " " << c.farPlane << " " << c.fov << " " << c.aspect;
    }
}
