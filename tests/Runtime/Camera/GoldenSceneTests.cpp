// Scenes built in code, rendered at 128 x 128 on the RGBA8 headless surface
// and compared with the goldens in Goldens/ (tools/regenerate-goldens.sh
// writes them). Each scene also checks probe points whose colours are worked
// out by hand from the lights, the ambient and the fog.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Misc/BuildSettings.h"
#include "Support/GoldenImage.h"
#include "RenderSceneFixture.h"

namespace
{
const float kDegToRad = 3.14159265358979f / 180.0f;

const char* const kLitWhite =
    "Shader \"LitWhite\" { SubShader { Pass { Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } Lighting On } } }";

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
        return MatchesGolden(std::string(NIVEX_CAMERA_GOLDENS) + "/" + name + ".png", kGoldenSize, kGoldenSize, pixels);
    }

    // The colour where the camera sees the world point.
    ColorRGBA32 Probe(Camera& camera, const Vector3f& world)
    {
        const Vector3f screen = camera.WorldToScreenPoint(world);
        return ReadPixel(int(screen.x), int(screen.y));
    }

    Mesh& MakeGround(float halfSize)
    {
        return MakeMesh({{-halfSize, 0, -halfSize}, {-halfSize, 0, halfSize}, {halfSize, 0, halfSize}, {halfSize, 0, -halfSize}},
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
    EXPECT_TRUE(ColorNear(ColorRGBA32(front, front, front, 255), Probe(camera, Vector3f(0.1f, 0.5f, -0.5f)), 2));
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
