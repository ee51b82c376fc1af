// The skybox drawn by cameras whose clear flags ask for it: the faces of a
// six-pass material or the single quad, the scale and the projection with
// its far plane at infinity, the matrices put back, which material is
// chosen, and where in the render loop the sky is drawn.

#include <gtest/gtest.h>

#include <cstring>

#include "EffectsFixture.h"

namespace
{
// The pass count decides what the sky code draws: the tests ask for 6 to get one draw per cube
// face and for 1 to get a single quad.
std::string SkyShader(int passes)
{
    std::string text = "Shader \"Sky\" { SubShader { Tags { \"Queue\" = \"Background\" } ";
    // Red rises by a fifth per pass, so six passes give 0, 0.2, 0.4, 0.6, 0.8 and 1, and a seventh
    // would go past 1.
    for (int i = 0; i < passes; ++i)
        text += "Pass { ZWrite Off Cull Off Lighting Off Color (" + std::to_string(i / 5.0f) + ",0,0,1) } ";
    return text + "} }";
}

const char* const kTransparentColour =
    "Shader \"T\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Lighting Off Cull Off "
    "BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }";
} // namespace

class SkyboxTest : public EffectsTest
{
protected:
    // The tests' expected numbers derive from these planes: near 0.3 / 100 gives the projection's
    // 0.003, and far 1000 x 10 gives the scale of 10000. The material goes into the render
    // settings rather than onto the camera, so a Skybox component added later can override it.
    Camera& MakeSkyCamera(Material* material)
    {
        Camera& camera = MakeCamera(Vector3f(1, 2, 3));
        camera.SetClearFlags(Camera::kClearSkybox);
        camera.SetNear(0.3f);
        camera.SetFar(1000.0f);
        settings->SetSkyboxMaterial(material);
        return camera;
    }

    // z is a world coordinate; with the camera at z = 3, the line's view depth is 3 - z, so z = 5
    // ends up at -2.
    void AddLine(const char* name, Material& material, float z)
    {
        GameObject& go = MakeObject(name, Vector3f::zero);
        LineRenderer& line = *static_cast<LineRenderer*>(
            ProduceAndAttachComponent(go, LineRenderer::kClassID, nullptr, nullptr));
        line.Reset();
        // In front of the sky camera at (1, 2, 3).
        line.SetPosition(0, Vector3f(1, 2, z));
        line.SetPosition(1, Vector3f(1.5f, 2, z));
        line.SetMaterial(PPtr<Material>(&material), 0);
    }
};

TEST_F(SkyboxTest, SixPassesDrawTheSixFacesAroundTheCamera)
{
    Camera& camera = MakeSkyCamera(&MakeMaterial(SkyShader(6)));
    RenderFrame();
    ASSERT_EQ(draws.size(), 6u);
    for (int face = 0; face < 6; ++face)
    {
        const RecordedDraw& d = draws[size_t(face)];
        EXPECT_EQ(d.primitive, int(DynamicVBO::kDrawQuads));
        EXPECT_EQ(d.triangles, 2u);
        // The size is asserted first because the memcmp below takes its length from the draw and
        // must stay inside one face of the table.
        ASSERT_EQ(d.bytes.size(), sizeof(kSkyboxFaces[face]));
        // Pairing draw i with face i checks the order of the faces too. The vertices are the
        // table's own, unscaled, since the world matrix does the placing.
        EXPECT_EQ(std::memcmp(d.bytes.data(), kSkyboxFaces[face], d.bytes.size()), 0) << face;
        // Scale far x 10 about the camera's position, the camera's view.
        EXPECT_FLOAT_EQ(d.world.Get(0, 0), 10000.0f);
        EXPECT_FLOAT_EQ(d.world.Get(2, 2), 10000.0f);
        EXPECT_EQ(d.world.GetTranslation(), Vector3f(1, 2, 3));
        EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(d.view, camera.GetWorldToCameraMatrix(), 1e-6f));
    }
    // The projection: the camera's with near 0.003, its far plane at infinity.
    const Matrix4x4f& p = draws[0].projection;
    // Only the x and y scales are taken from this matrix. The depth elements below replace its far
    // plane: at distance 10000 depth is 0.999999 - 0.006 / 10000, about 0.9999984, so the cube
    // stays inside the clip volume although the camera's far plane is at 1000.
    const Matrix4x4f expected = camera.GetProjectionMatrixWithNear(0.003f);
    EXPECT_FLOAT_EQ(p.Get(0, 0), expected.Get(0, 0));
    EXPECT_FLOAT_EQ(p.Get(1, 1), expected.Get(1, 1));
    // An exact comparison works because -0.99999899f and -0.999999f round to the same float.
    EXPECT_EQ(p.Get(2, 2), -0.99999899f);
    EXPECT_EQ(p.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(p.Get(2, 3), -1.999999f * 0.003f);
}

TEST_F(SkyboxTest, OnePassDrawsOneQuadAtTheScaledFarDistanceAndMatricesComeBack)
{
    Material& sky = MakeMaterial(SkyShader(1));
    Camera& camera = MakeSkyCamera(&sky);
    camera.SetOrthographic(true);
    // Three matrices that differ from each other and from the camera's, so that a matrix left
    // behind or put back in the wrong slot would show at the end of the test.
    Matrix4x4f world, view, projection;
    world.MakeTranslation(Vector3f(7, 8, 9));
    view.MakeScale(Vector3f(2, 2, 2));
    projection.MakeOrtho(-1, 1, -1, 1, 0.1f, 50);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    device->SetProjectionMatrix(projection);
    // Called directly rather than through a frame, so nothing else touches the device matrices
    // between setting and reading them.
    RenderSkybox(&sky, camera);

    ASSERT_EQ(draws.size(), 1u);
    const RecordedDraw& d = draws[0];
    EXPECT_EQ(std::memcmp(d.bytes.data(), kSkyboxFaces[1], d.bytes.size()), 0);
    EXPECT_TRUE(Matrix4x4f::IsIdentity(d.view, 1e-6f));
    // Face 1 lies at z = -1: view depth -d.
    EXPECT_FLOAT_EQ(d.world.MultiplyPoint3(d.Position(0)).z, -10000.0f);
    EXPECT_EQ(d.world.GetTranslation(), Vector3f::zero);
    // Orthographic: the identity with the infinite-far elements.
    Matrix4x4f expected = Matrix4x4f::identity;
    expected.Get(2, 2) = -0.999999f;
    // Even for an orthographic camera w becomes the view distance, 10000 for this quad.
    expected.Get(3, 2) = -1.0f;
    expected.Get(2, 3) = -1.999999f * 0.003f;
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(d.projection, expected, 1e-6f));

    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(device->GetWorldMatrix(), world, 1e-6f));
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(device->GetViewMatrix(), view, 1e-6f));
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(device->GetProjectionMatrix(), projection, 1e-6f));

    // Recorded draws accumulate, so the list is emptied before checking that a null material adds
    // none.
    draws.clear();
    RenderSkybox(nullptr, camera);
    EXPECT_TRUE(draws.empty());
}

// The two materials differ in pass count, so the number of draws tells which one was used: six for
// the render settings' material, one for the component's.
TEST_F(SkyboxTest, TheCamerasOwnEnabledSkyboxWinsOverTheRenderSettings)
{
    Material& six = MakeMaterial(SkyShader(6));
    Material& one = MakeMaterial(SkyShader(1));
    Camera& camera = MakeSkyCamera(&six);
    Skybox& skybox = *static_cast<Skybox*>(
        ProduceAndAttachComponent(camera.GetGameObject(), Skybox::kClassID, nullptr, nullptr));
    skybox.SetMaterial(&one);
    EXPECT_EQ(camera.GetSkyboxMaterial(), &one);
    skybox.SetEnabled(false);
    EXPECT_EQ(camera.GetSkyboxMaterial(), &six);
    RenderFrame();
    EXPECT_EQ(draws.size(), 6u);

    // Solid-colour clear flags draw no sky.
    draws.clear();
    // The render settings still hold the six-pass material, so the clear flags alone stop the sky.
    camera.SetClearFlags(Camera::kClearSolidColor);
    RenderFrame();
    EXPECT_TRUE(draws.empty());
}

// The transparent line is added first, so creation order cannot explain the result. The sky's
// shader is in the Background queue, which sorts ahead of opaque geometry, yet its quad is
// expected second: the render loop places it, not its queue tag.
TEST_F(SkyboxTest, TheSkyDrawsAfterTheOpaqueAndBeforeTheTransparentObjects)
{
    MakeSkyCamera(&MakeMaterial(SkyShader(1)));
    AddLine("Glass", MakeMaterial(kTransparentColour), 5);
    AddLine("Solid", MakeVertexColorMaterial(), 6);
    RenderFrame();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].primitive, int(DynamicVBO::kDrawTriangleStrip));
    EXPECT_NEAR(draws[0].Position(0).z, -3.0f, 1e-4f); // the opaque line, 6 - 3 in front
    EXPECT_EQ(draws[1].primitive, int(DynamicVBO::kDrawQuads));
    EXPECT_NEAR(draws[2].Position(0).z, -2.0f, 1e-4f);
}

// Without a camera nothing is drawn, even though the render settings hold a sky material. With
// one, the camera's view matrix is still on the device afterwards, because drawing the sky puts
// back the matrices it found.
TEST_F(SkyboxTest, ClearWithSkyboxLoadsTheCameraAndDraws)
{
    Camera& camera = MakeSkyCamera(&MakeMaterial(SkyShader(1)));
    ClearWithSkybox(true, nullptr);
    EXPECT_TRUE(draws.empty());
    ClearWithSkybox(true, &camera);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(
        Matrix4x4f::ApproximatelyEqual(device->GetViewMatrix(), camera.GetWorldToCameraMatrix(), 1e-6f));
}
