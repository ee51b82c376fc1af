// Scenes built in code, rendered at 128 x 128 on the RGBA8 headless surface
// and compared with the goldens in Goldens/ (tools/regenerate-goldens.sh
// writes them). Each scene also checks probe points whose colours are worked
// out by hand from the lights, the ambient and the fog.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RenderSceneFixture.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Support/GoldenImage.h"

namespace
{
const float kDegToRad = 3.14159265358979f / 180.0f;

const char* const kLitWhite = "Shader \"LitWhite\" { SubShader { Pass { Material { Diffuse (1,1,1,1) Ambient "
                              "(1,1,1,1) } Lighting On } } }";

uint8_t Byte(float v)
{
    return uint8_t(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
}
} // namespace

class GoldenSceneTest : public RenderSceneTest
{
protected:
    GoldenSceneTest() { m_SurfaceSize = kGoldenSize; }

    static const int kGoldenSize = 128;

    testing::AssertionResult MatchesSceneGolden(const char* name)
    {
        const std::vector<unsigned char> pixels = ReadSurfaceTopRowFirst(kGoldenSize, kGoldenSize);
        return MatchesGolden(std::string(NIVEX_CAMERA_GOLDENS) + "/" + name + ".png", kGoldenSize,
                             kGoldenSize, pixels);
    }

    // The colour where the camera sees the world point.
    ColorRGBA32 Probe(Camera& camera, const Vector3f& world)
    {
        const Vector3f screen = camera.WorldToScreenPoint(world);
        return ReadPixel(int(screen.x), int(screen.y));
    }

    Mesh& MakeGround(float halfSize)
    {
        const float h = halfSize;
        return MakeMesh({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}},
                        {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    }
};

TEST_F(GoldenSceneTest, ACubeOnAPlaneUnderADirectionalLightWithAmbient)
{
    settings->SetAmbientLight(ColorRGBAf(0.4f, 0.4f, 0.4f, 1.0f));
    // Forward = (cos 50 sin 30, -sin 50, cos 50 cos 30): down, away and to the right.
    MakeLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(50, 30, 0));
    Material& material = MakeMaterial(kLitWhite);
    MakeRenderer("Ground", MakeGround(4.0f), material, Vector3f::zero);
    MakeRenderer("Cube", MakeCube(), material, Vector3f(0, 0.5f, 0), Vector3f::zero);
    Camera& camera = MakeCamera(Vector3f(0, 2.5f, -5), ColorRGBAf(0.1f, 0.1f, 0.3f, 1));
    TransformOf(camera).SetLocalEulerAngles(Vector3f(20, 0, 0));
    RenderFrame();

    // Ambient 0.4 reaches GL halved; each face adds n . (-forward).
    const float s50 = std::sin(50 * kDegToRad), c50 = std::cos(50 * kDegToRad);
    const float c30 = std::cos(30 * kDegToRad);
    const uint8_t top = Byte(0.2f + s50), front = Byte(0.2f + c50 * c30);
    EXPECT_TRUE(ColorNear(ColorRGBA32(top, top, top, 255), Probe(camera, Vector3f(-2.5f, 0, 2)), 2));
    EXPECT_TRUE(ColorNear(ColorRGBA32(top, top, top, 255), Probe(camera, Vector3f(0, 1, 0.1f)), 2));
    EXPECT_TRUE(
        ColorNear(ColorRGBA32(front, front, front, 255), Probe(camera, Vector3f(0.1f, 0.5f, -0.5f)), 2));
    // The background at the top left corner.
    EXPECT_TRUE(ColorNear(ColorRGBA32(26, 26, 77, 255), ReadPixel(2, kGoldenSize - 3), 2));
    EXPECT_TRUE(MatchesSceneGolden("cube-on-plane"));
}

TEST_F(GoldenSceneTest, TwentySmallCubesLookTheSameWithAndWithoutDynamicBatching)
{
    BuildSettings* build = Object::Produce<BuildSettings>();
    GetGlobalManagerTable().managers[kBuildSettingsSlot] = build;
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    MakeLight(kLightDirectional, Vector3f::zero, Vector3f(35, -40, 0));
    Material& material = MakeMaterial(kLitWhite);
    Mesh& cube = MakeCube();
    for (int i = 0; i < 20; ++i)
        MakeRenderer("Small", cube, material, Vector3f(float(i % 5) - 2.0f, float(i / 5) - 1.5f, 0),
                     Vector3f(float(i) * 7.0f, float(i) * 11.0f, 0), Vector3f(0.4f, 0.4f, 0.4f));
    Camera& camera = MakeCamera(Vector3f(0, 0, -6));

    device->ResetFrameStats();
    RenderFrame();
    EXPECT_EQ(device->GetFrameStats().draw.batchedObjects, 20);
    EXPECT_LT(device->GetFrameStats().draw.calls, 20);
    EXPECT_TRUE(MatchesSceneGolden("twenty-cubes"));
    const std::vector<unsigned char> batched = ReadSurfaceTopRowFirst(kGoldenSize, kGoldenSize);

    build->enableDynamicBatching = false;
    device->ResetFrameStats();
    RenderFrame();
    EXPECT_EQ(device->GetFrameStats().draw.calls, 20);
    EXPECT_TRUE(MatchesSceneGolden("twenty-cubes"));
    const std::vector<unsigned char> single = ReadSurfaceTopRowFirst(kGoldenSize, kGoldenSize);
    size_t differing = 0;
    for (size_t i = 0; i < batched.size(); ++i)
        differing += std::abs(int(batched[i]) - int(single[i])) > 2 ? 1 : 0;
    EXPECT_EQ(differing, 0u);

    // The centre of the first cube's front face, turned by its rotation:
    // the background never shows there.
    const ColorRGBA32 centre = Probe(camera, Vector3f(-2, -1.5f, 0));
    EXPECT_GT(int(centre.r), 40);
    GetGlobalManagerTable().managers[kBuildSettingsSlot] = nullptr;
    DeleteObject(build);
}

namespace
{
// Per-vertex fixed-function lighting of a white material (ambient and
// diffuse 1) by white point lights: the GL ambient plus, per light,
// 1 / (1 + 25 / range^2 d^2) x max(0, n . l).
float VertexLit(const Vector3f& vertex, const Vector3f& normal, float glAmbient,
                const std::vector<std::pair<Vector3f, float>>& lights)
{
    float sum = glAmbient;
    for (const auto& light : lights)
    {
        const Vector3f toLight = light.first - vertex;
        const float d2 = SqrMagnitude(toLight);
        const float attenuation = 1.0f / (1.0f + 25.0f / (light.second * light.second) * d2);
        sum += attenuation * std::max(0.0f, Dot(normal, toLight / std::sqrt(d2)));
    }
    return std::min(sum, 1.0f);
}

const char* const kUnlitFogged = "Shader \"Unlit\" { SubShader { Pass { Color (1,1,1,1) } } }";
const char* const kTransparentRed =
    "Shader \"Glass\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { ZWrite Off"
    " Blend SrcAlpha OneMinusSrcAlpha Color (1,0,0,0.5) } } }";
} // namespace

TEST_F(GoldenSceneTest, TwoPointLightsWithFogAndATransparentQuadOverOpaqueObjects)
{
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    settings->SetUseFog(true);
    settings->SetFogMode(1);
    settings->SetLinearFogStart(0.0f);
    settings->SetLinearFogEnd(20.0f);
    settings->SetFogColor(ColorRGBAf(0, 0, 1, 1));
    const Vector3f leftLight(-1.5f, 0, 4), rightLight(1.5f, 0, 4);
    MakeLight(kLightPoint, leftLight).SetRange(10.0f);
    MakeLight(kLightPoint, rightLight).SetRange(10.0f);

    Material& lit = MakeMaterial(kLitWhite);
    Mesh& cube = MakeCube();
    MakeRenderer("Left", cube, lit, Vector3f(-1.5f, 0, 6));
    MakeRenderer("Right", cube, lit, Vector3f(1.5f, 0, 6));
    MakeRenderer("Wall", MakeQuad(), MakeMaterial(kUnlitFogged), Vector3f(0, 0, 10), Vector3f::zero,
                 Vector3f(12, 12, 1));
    MakeRenderer("Glass", MakeQuad(), MakeMaterial(kTransparentRed), Vector3f(0, 1.2f, 5), Vector3f::zero,
                 Vector3f(1.5f, 1, 1));
    Camera& camera = MakeCamera(Vector3f::zero);
    RenderFrame();

    // Linear fog f = (end - z) / (end - start) mixes towards blue.
    auto fogged = [](float value, float z)
    {
        const float f = (20.0f - z) / 20.0f;
        return ColorRGBA32(Byte(f * value), Byte(f * value), Byte(f * value + (1 - f)), 255);
    };
    // The unlit wall at z 10.
    EXPECT_TRUE(ColorNear(fogged(1.0f, 10.0f), Probe(camera, Vector3f(-3.5f, 2.5f, 10)), 2));
    // The glass at z 5: (0.75, 0, 0.25) after its fog, half over the wall's (0.5, 0.5, 1)
    // (alpha too: 0.5 x 0.5 + 0.5 x 1).
    EXPECT_TRUE(ColorNear(ColorRGBA32(Byte(0.625f), Byte(0.25f), Byte(0.625f), Byte(0.75f)),
                          Probe(camera, Vector3f(0, 1.2f, 5)), 2));
    // The left cube's front face (z 5.5): its centre lies halfway between two
    // opposite corners of the face, lit by both lights per vertex.
    const Vector3f n(0, 0, -1);
    const std::vector<std::pair<Vector3f, float>> lights = {{leftLight, 10.0f}, {rightLight, 10.0f}};
    const float centre = 0.5f * (VertexLit(Vector3f(-2, -0.5f, 5.5f), n, 0.1f, lights) +
                                 VertexLit(Vector3f(-1, 0.5f, 5.5f), n, 0.1f, lights));
    EXPECT_TRUE(ColorNear(fogged(centre, 5.5f), Probe(camera, Vector3f(-1.5f, 0, 5.5f)), 3));
    EXPECT_TRUE(MatchesSceneGolden("point-lights-fog-glass"));
}

TEST_F(GoldenSceneTest, ALightmappedQuadBesideAVertexLitOne)
{
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    // Straight along +z: the quads' normals (0, 0, -1) face it fully.
    MakeLight(kLightDirectional, Vector3f::zero);
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->Reset();
    GetGlobalManagerTable().managers[kLightmapSettingsSlot] = lightmaps;
    std::vector<LightmapData> list(1);
    list[0].m_Lightmap = MakeSolidTexture(4, 4, ColorRGBA32(200, 100, 50, 255));
    lightmaps->SetLightmaps(list);

    Material& material = MakeMaterial("Shader \"Baked\" { SubShader {"
                                      " Pass { Tags { \"LightMode\" = \"Vertex\" }"
                                      " Material { Diffuse (0.5,0.5,0.5,1) Ambient (1,1,1,1) } Lighting On }"
                                      " Pass { Tags { \"LightMode\" = \"VertexLM\" } SetTexture "
                                      "[nivex_Lightmap] { combine texture } } } }");
    Mesh& quad = MakeMesh({{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}},
                          {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}, {0, 1, 2, 0, 2, 3}, true);
    MeshRenderer& baked = MakeRenderer("Baked", quad, material, Vector3f(-0.7f, 0, 3));
    baked.SetLightmapIndex(0);
    MakeRenderer("Lit", quad, material, Vector3f(0.7f, 0, 3));
    Camera& camera = MakeCamera(Vector3f::zero);
    RenderFrame();

    EXPECT_TRUE(ColorNear(ColorRGBA32(200, 100, 50, 255), Probe(camera, Vector3f(-0.7f, 0, 3)), 2));
    // Ambient 0.2 halved plus half the light.
    const uint8_t lit = Byte(0.1f + 0.5f);
    EXPECT_TRUE(ColorNear(ColorRGBA32(lit, lit, lit, 255), Probe(camera, Vector3f(0.7f, 0, 3)), 2));
    EXPECT_TRUE(MatchesSceneGolden("lightmapped-and-lit"));
    GetGlobalManagerTable().managers[kLightmapSettingsSlot] = nullptr;
    DeleteObject(lightmaps);
    SetGlobalShaderKeywords(0);
}
