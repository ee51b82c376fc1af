// The effects drawn at 128 x 128 on the RGBA8 headless surface and compared
// with the goldens in Goldens/ (tools/regenerate-goldens.sh writes them):
// a blob projector on a ground plane, a six-colour skybox, a three-element
// lens flare, two halos, and a line beside a trail. Each scene also checks
// probe points worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "EffectsFixture.h"
#include "Runtime/Camera/FlareManager.h"
#include "Support/GoldenImage.h"
#include "tools/lib/DefaultShaderResources.h"

namespace
{
const char* const kGroundShader =
    "Shader \"Ground\" { SubShader { Pass { Lighting Off Color (0.8,0.6,0.4,1) } } }";
// Multiplies what lies below by the cookie, placed by the projector's matrix.
const char* const kBlobShader =
    "Shader \"Blob\" { Properties { _ShadowTex (\"Cookie\", 2D) = \"white\" { TexGen ObjectLinear } } "
    "SubShader { Pass { ZWrite Off Lighting Off Fog { Mode Off } Blend DstColor Zero "
    "SetTexture [_ShadowTex] { Matrix [_Projector] combine texture } } } }";
const char* const kVertexColour = "Shader \"Ribbon\" { SubShader { Pass { Lighting Off Cull Off ZWrite Off "
                                  "BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }";

std::string SixColourSky()
{
    const char* const colours[6] = {"1,0,0", "0,1,0", "0,0,1", "1,1,0", "0,1,1", "1,0,1"};
    std::string text = "Shader \"Sky\" { SubShader { ";
    for (const char* c : colours)
        text += std::string("Pass { ZWrite Off Cull Off Lighting Off Color (") + c + ",1) } ";
    return text + "} }";
}
} // namespace

class GoldenSceneEffectsTest : public EffectsTest
{
protected:
    GoldenSceneEffectsTest() { m_SurfaceSize = kGoldenSize; }

    static const int kGoldenSize = 128;

    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DeleteObject(texture);
        HaloManager::SetHaloMaterial(nullptr);
        GetFlareManager().SetMaterial(nullptr);
        EffectsTest::TearDown();
    }

    testing::AssertionResult MatchesEffectsGolden(const char* name)
    {
        const std::vector<unsigned char> pixels = ReadSurfaceTopRowFirst(kGoldenSize, kGoldenSize);
        return MatchesGolden(std::string(NIVEX_CAMERA_GOLDENS) + "/" + name + ".png", kGoldenSize,
                             kGoldenSize, pixels);
    }

    ColorRGBA32 Probe(Camera& camera, const Vector3f& world)
    {
        const Vector3f screen = camera.WorldToScreenPoint(world);
        return ReadPixel(int(screen.x), int(screen.y));
    }

    // An RGBA32 texture of width x height texels, clamped, from a colour per texel.
    Texture2D& MakeTexture(int width, int height, const std::function<ColorRGBA32(int, int)>& texel)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        m_Textures.push_back(texture);
        texture->Reset();
        texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
        uint8_t* data = texture->GetRawImageData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, data += 4)
            {
                const ColorRGBA32 c = texel(x, y);
                std::memcpy(data, &c, 4);
            }
        texture->SetWrapMode(kTexWrapClamp);
        texture->UpdateImageData();
        return *texture;
    }

    Mesh& MakeGround(float halfSize)
    {
        const float h = halfSize;
        return MakeMesh({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}},
                        {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    }

private:
    std::vector<Texture2D*> m_Textures;
};

TEST_F(GoldenSceneEffectsTest, ABlobProjectorDarkensTheGroundInsideItsCoverage)
{
    // Looking straight down on a 100 x 100 ground from 60 up.
    Camera& camera = MakeCamera(Vector3f(0, 60, 0), ColorRGBAf(0, 0, 0, 1));
    TransformOf(camera).SetLocalEulerAngles(Vector3f(90, 0, 0));
    MakeRenderer("Ground", MakeGround(50), MakeMaterial(kGroundShader), Vector3f::zero);

    // 8 x 8 cookie: white border, a dark centre of 4 x 4 texels at 64.
    Texture2D& cookie =
        MakeTexture(8, 8,
                    [](int x, int y)
                    {
                        const bool centre = x >= 2 && x < 6 && y >= 2 && y < 6;
                        return centre ? ColorRGBA32(64, 64, 64, 255) : ColorRGBA32(255, 255, 255, 255);
                    });
    Material& blob = MakeMaterial(kBlobShader);
    blob.SetTexture(FastPropertyName("_ShadowTex"), &cookie);
    GameObject& go = MakeObject("Projector", Vector3f(0, 10, 0), Vector3f(90, 0, 0));
    Projector& projector =
        *static_cast<Projector*>(ProduceAndAttachComponent(go, Projector::kClassID, nullptr, nullptr));
    projector.Reset();
    projector.SetOrthographic(true);
    projector.SetOrthographicSize(10);
    projector.SetAspectRatio(2);
    projector.SetMaterial(&blob);
    projector.SetEnabled(false);
    projector.SetEnabled(true);
    RenderFrame();

    // The ground is (204, 153, 102); the centre of the cookie multiplies it by 64 / 255.
    const ColorRGBA32 ground(204, 153, 102, 255), dark(51, 38, 26, 255);
    EXPECT_TRUE(ColorNear(dark, Probe(camera, Vector3f(0, 0, 0)), 3));
    EXPECT_TRUE(ColorNear(dark, Probe(camera, Vector3f(-4, 0, 2)), 3));
    // Inside the 40 x 20 near its edge (the white border) and outside it.
    EXPECT_TRUE(ColorNear(ground, Probe(camera, Vector3f(-18, 0, 0)), 3));
    EXPECT_TRUE(ColorNear(ground, Probe(camera, Vector3f(0, 0, 9)), 3));
    EXPECT_TRUE(ColorNear(ground, Probe(camera, Vector3f(25, 0, 0)), 3));
    EXPECT_TRUE(ColorNear(ground, Probe(camera, Vector3f(0, 0, -15)), 3));
    EXPECT_TRUE(MatchesEffectsGolden("blob-projector"));
}

TEST_F(GoldenSceneEffectsTest, ASixColourSkyLookingAlongZAndAlongX)
{
    Material& sky = MakeMaterial(SixColourSky());
    settings->SetSkyboxMaterial(&sky);
    // The left half looks along +z, the right half along +x; 100 degrees of
    // vertical view show the top and bottom faces at the edges.
    for (int i = 0; i < 2; ++i)
    {
        Camera& camera = MakeCamera(Vector3f(3, 4, 5));
        camera.SetClearFlags(Camera::kClearSkybox);
        camera.SetNormalizedViewportRect(Rectf(0.5f * float(i), 0, 0.5f, 1));
        camera.SetFov(100.0f);
        camera.SetDepth(float(i));
        TransformOf(camera).SetLocalEulerAngles(Vector3f(0, 90.0f * float(i), 0));
    }
    RenderFrame();

    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(32, 64), 2)) << "+z";
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadPixel(96, 64), 2)) << "+x";
    for (int x : {32, 96})
    {
        EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 255, 255), ReadPixel(x, 125), 2)) << "+y at " << x;
        EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 255, 255), ReadPixel(x, 2), 2)) << "-y at " << x;
    }
    EXPECT_TRUE(MatchesEffectsGolden("six-colour-sky"));
}

TEST_F(GoldenSceneEffectsTest, AThreeElementFlare)
{
    GetFlareManager().SetMaterial(&MakeMaterial(kFlareShaderText));
    Camera& camera = MakeCamera(Vector3f::zero, ColorRGBAf(0, 0, 0, 1));
    ProduceAndAttachComponent(camera.GetGameObject(), FlareLayer::kClassID, nullptr, nullptr);
    // A round spot, white out to half its radius, fading out by its rim.
    Texture2D& spot = MakeTexture(
        32, 32,
        [](int x, int y)
        {
            const float d = std::sqrt((x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f)) / 15.5f;
            const uint8_t v = uint8_t(255.0f * std::min(1.0f, std::max(0.0f, 2.0f - 2.0f * d)) + 0.5f);
            return ColorRGBA32(v, v, v, 255);
        });
    Flare* flare = Object::Produce<Flare>();
    flare->Reset();
    flare->SetTexture(&spot);
    flare->SetTextureLayout(2);
    flare->SetUseFog(false);
    const ColorRGBAf colours[3] = {{1, 0.9f, 0.6f, 1}, {0.2f, 0.5f, 1, 1}, {1, 0.3f, 0.2f, 1}};
    // Half sizes 2, 1 and 1.5 at depth 10: the three spots do not overlap.
    const float sizes[3] = {20, 10, 15};
    flare->GetElements().assign(3, FlareElement());
    for (int i = 0; i < 3; ++i)
    {
        FlareElement& e = flare->GetElements()[size_t(i)];
        e.m_Position = float(i);
        e.m_Size = sizes[i];
        e.m_Color = colours[i];
        e.m_UseLightColor = false;
        e.m_Zoom = false;
    }
    GameObject& source = MakeObject("Sun", Vector3f(3, 2, 10));
    LensFlare& lensFlare =
        *static_cast<LensFlare*>(ProduceAndAttachComponent(source, LensFlare::kClassID, nullptr, nullptr));
    lensFlare.Reset();
    lensFlare.SetFlare(flare);
    for (int frame = 0; frame < 10; ++frame)
        StepFrame(1.0f / 30.0f);

    // Each element's centre takes the spot's full white times its colour.
    const Vector3f at = camera.WorldToScreenPoint(Vector3f(3, 2, 10));
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 230, 153, 255), ReadPixel(int(at.x), int(at.y)), 3));
    EXPECT_TRUE(ColorNear(ColorRGBA32(51, 128, 255, 255), ReadPixel(64, 64), 3));
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 77, 51, 255), ReadPixel(128 - int(at.x), 128 - int(at.y)), 3));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadPixel(2, 125), 0)) << "the corner stays dark";
    EXPECT_TRUE(MatchesEffectsGolden("three-element-flare"));
    DeleteObject(flare);
}

TEST_F(GoldenSceneEffectsTest, TwoHalosBrightestAtTheirCentres)
{
    halos->Awake(kDefaultAwakeFromLoad);
    HaloManager::SetHaloMaterial(&MakeMaterial(kHaloShaderText));
    Camera& camera = MakeCamera(Vector3f::zero, ColorRGBAf(0, 0, 0, 1));
    const Vector3f left(-2, 0, 10), right(2.5f, 1, 10);
    halos->UpdateHalo(halos->AddHalo(), left, ColorRGBA32(255, 64, 32, 255), 2.0f, 1);
    halos->UpdateHalo(halos->AddHalo(), right, ColorRGBA32(32, 128, 255, 255), 1.5f, 1);
    RenderFrame();

    const std::pair<Vector3f, float> discs[2] = {{left, 2.0f}, {right, 1.5f}};
    for (const auto& disc : discs)
    {
        // The falloff falls from the centre to the rim at the halo's size.
        const ColorRGBA32 middle = Probe(camera, disc.first);
        const ColorRGBA32 rim = Probe(camera, disc.first + Vector3f(0.6f * disc.second, 0, 0));
        EXPECT_GT(int(middle.r) + middle.g + middle.b, int(rim.r) + rim.g + rim.b + 60);
        EXPECT_GT(int(rim.r) + rim.g + rim.b, 0);
    }
    EXPECT_GT(Probe(camera, left).r, 200);
    EXPECT_GT(Probe(camera, right).b, 200);
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadPixel(64, 120), 0));
    EXPECT_TRUE(MatchesEffectsGolden("two-halos"));
}

TEST_F(GoldenSceneEffectsTest, ALineBesideATrail)
{
    Camera& camera = MakeCamera(Vector3f::zero, ColorRGBAf(0, 0, 0, 1));
    Material& ribbon = MakeMaterial(kVertexColour);
    GameObject& lineObject = MakeObject("Line", Vector3f::zero);
    LineRenderer& line = *static_cast<LineRenderer*>(
        ProduceAndAttachComponent(lineObject, LineRenderer::kClassID, nullptr, nullptr));
    line.Reset();
    line.SetVertexCount(2);
    line.SetPosition(0, Vector3f(-3, 1.5f, 10));
    line.SetPosition(1, Vector3f(3, 1.5f, 10));
    line.SetWidth(1.0f, 1.0f);
    line.SetColors(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));
    line.SetMaterial(PPtr<Material>(&ribbon), 0);

    GameObject& trailObject = MakeObject("Trail", Vector3f(-3, -1.5f, 10));
    TrailRenderer& trail = *static_cast<TrailRenderer*>(
        ProduceAndAttachComponent(trailObject, TrailRenderer::kClassID, nullptr, nullptr));
    trail.Reset();
    trail.SetWidth(1.2f, 0.2f);
    for (int i = 0; i < 5; ++i)
        trail.GetColors().m_Color[i] = ColorRGBA32(0, uint8_t(255 - 40 * i), 0, 255);
    trail.SetMaterial(PPtr<Material>(&ribbon), 0);
    time->SetTime(1.0);
    for (int i = 0; i <= 6; ++i)
    {
        TransformOf(trail).SetPosition(Vector3f(-3 + float(i), -1.5f, 10));
        StepFrame(0.1f);
    }

    // The line's middle is half red, half blue; its head is red.
    EXPECT_TRUE(ColorNear(ColorRGBA32(128, 0, 128, 255), Probe(camera, Vector3f(0, 1.5f, 10)), 3));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), Probe(camera, Vector3f(0, 2.3f, 10)), 0));
    // The trail's head at x = 3 is key 0 (green 255); its tail at x = -3 is thinner and darker.
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), Probe(camera, Vector3f(2.9f, -1.5f, 10)), 4));
    const ColorRGBA32 tail = Probe(camera, Vector3f(-2.8f, -1.5f, 10));
    EXPECT_GT(tail.g, 80);
    EXPECT_LT(tail.g, 140);
    EXPECT_TRUE(MatchesEffectsGolden("line-and-trail"));
}
