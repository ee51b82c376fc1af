// A skinned tube drawn through the render loop: 8 rings of 12 segments on
// two bones, the upper half turned 90 degrees about the middle, under a
// directional light, against its golden; at the bind poses it looks as the
// same mesh drawn by a mesh renderer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RenderSceneFixture.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Support/GoldenImage.h"
#include "tools/lib/SkinnedTube.h"

namespace
{
const float kPi = 3.14159265358979f;
const char* const kLitWhite = "Shader \"LitWhite\" { SubShader { Pass { Material { Diffuse (1,1,1,1) Ambient "
                              "(1,1,1,1) } Lighting On } } }";
constexpr float kRadius = SkinnedTube::kRadius;
constexpr float kJoint = SkinnedTube::kJoint;
} // namespace

class GoldenSceneSkinnedTest : public RenderSceneTest
{
protected:
    GoldenSceneSkinnedTest() { m_SurfaceSize = kSize; }
    static const int kSize = 128;

    void SetUp() override
    {
        RenderSceneTest::SetUp();
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            SkinnedMeshRenderer::InitializeClass();
            GameObject::BuildClassMessageTable();
        }
        settings->SetAmbientLight(ColorRGBAf(0.4f, 0.4f, 0.4f, 1.0f));
        // Forward (0, -sin 45, cos 45): down and away from the camera.
        MakeLight(kLightDirectional, Vector3f::zero, Vector3f(45, 0, 0));
        m_Camera = &MakeCamera(Vector3f(0, 1, -5), ColorRGBAf(0.1f, 0.1f, 0.3f, 1));
        m_Material = &MakeMaterial(kLitWhite);
    }

    Mesh& MakeTube()
    {
        Mesh& mesh = MakeMesh({Vector3f::zero}, {Vector3f(0, 1, 0)}, {});
        SkinnedTube::Build(mesh);
        return mesh;
    }

    // The tube on two bone transforms, bone 1 at the joint.
    SkinnedMeshRenderer& MakeSkinned(Mesh& mesh)
    {
        GameObject& go = MakeObject("Tube", Vector3f::zero);
        m_Bone[0] = MakeObject("Root bone", Vector3f::zero).QueryComponent<Transform>();
        m_Bone[1] = MakeObject("Upper bone", Vector3f(0, kJoint, 0)).QueryComponent<Transform>();
        SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(
            ProduceAndAttachComponent(go, SkinnedMeshRenderer::kClassID, nullptr, nullptr));
        renderer.SetBones({PPtr<Transform>(m_Bone[0]), PPtr<Transform>(m_Bone[1])});
        renderer.SetSharedMesh(PPtr<Mesh>(&mesh));
        renderer.SetQuality(1);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(m_Material), 0);
        return renderer;
    }

    // Where a rest-pose point of the upper half goes with bone 1.
    Vector3f Bent(const Vector3f& rest)
    {
        return m_Bone[1]->GetLocalToWorldMatrix().MultiplyPoint3(rest - Vector3f(0, kJoint, 0));
    }

    static uint8_t Byte(float v) { return uint8_t(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f); }

    // The screen colour at a world point.
    ColorRGBA32 Probe(const Vector3f& world)
    {
        const Vector3f screen = m_Camera->WorldToScreenPoint(world);
        return ReadPixel(int(screen.x), int(screen.y));
    }

    Camera* m_Camera = nullptr;
    Material* m_Material = nullptr;
    Transform* m_Bone[2] = {};
};

TEST_F(GoldenSceneSkinnedTest, TheUpperHalfBendsWithItsBone)
{
    Mesh& tube = MakeTube();
    MakeSkinned(tube);
    m_Bone[1]->SetLocalEulerAngles(Vector3f(0, 0, 90));
    RenderFrame();
    RenderFrame();

    // Ambient 0.4 reaches GL halved; the vertex line facing the camera keeps
    // its normal (0, 0, -1) under a turn about z: n . (-forward) = cos 45.
    const uint8_t front = Byte(0.2f + std::cos(kPi / 4));
    const ColorRGBA32 lit(front, front, front, 255);
    // A probe pixel may fall beside that line, where the next vertex's normal
    // (30 degrees round) shades it up to 0.1 lighter or darker.
    const int kNearLine = 26;
    const ColorRGBA32 background(26, 26, 77, 255);
    // The lower half stays; the bent half covers where the straight tube did not.
    EXPECT_TRUE(ColorNear(lit, Probe(Vector3f(0, 0.5f, -kRadius)), kNearLine));
    EXPECT_TRUE(ColorNear(lit, Probe(Bent(Vector3f(0, 1.6f, -kRadius))), kNearLine));
    const Vector3f bentEnd = Bent(Vector3f(0, 1.9f, -kRadius));
    EXPECT_GT(std::fabs(bentEnd.x), 0.8f);
    EXPECT_TRUE(ColorNear(lit, Probe(bentEnd), kNearLine));
    // Where the straight upper half would be: background now.
    EXPECT_TRUE(ColorNear(background, Probe(Vector3f(0, 1.8f, -kRadius)), 2));
    const std::vector<unsigned char> pixels = ReadSurfaceTopRowFirst(kSize, kSize);
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_CAMERA_GOLDENS) + "/skinned-tube-bent.png", kSize, kSize, pixels));
}

TEST_F(GoldenSceneSkinnedTest, AtItsBindPosesTheTubeLooksAsAMeshRendererDrawsIt)
{
    Mesh& tube = MakeTube();
    SkinnedMeshRenderer& skinned = MakeSkinned(tube);
    RenderFrame();
    RenderFrame();
    const std::vector<unsigned char> skinnedPixels = ReadSurfaceTopRowFirst(kSize, kSize);
    EXPECT_TRUE(ColorNear(ColorRGBA32(Byte(0.2f + std::cos(kPi / 4)), Byte(0.2f + std::cos(kPi / 4)),
                                      Byte(0.2f + std::cos(kPi / 4)), 255),
                          Probe(Vector3f(0, 1.6f, -kRadius)), 26));

    skinned.SetEnabled(false);
    MakeRenderer("Plain tube", tube, *m_Material, Vector3f::zero);
    RenderFrame();
    const std::vector<unsigned char> plainPixels = ReadSurfaceTopRowFirst(kSize, kSize);
    // The golden tolerance: 3 per channel, at most 0.5% of the pixels past it.
    size_t differing = 0;
    for (size_t i = 0; i < plainPixels.size(); i += 4)
    {
        bool differs = false;
        for (size_t c = 0; c < 4; ++c)
            differs |= std::abs(int(plainPixels[i + c]) - int(skinnedPixels[i + c])) > 3;
        differing += differs ? 1 : 0;
    }
    EXPECT_LE(double(differing), 0.005 * double(kSize * kSize));
}
