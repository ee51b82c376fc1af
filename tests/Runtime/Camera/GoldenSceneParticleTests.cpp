// Particles drawn through the render loop on a 128 x 128 surface, seen by a
// camera at (0, 0, -10) looking along +z: billboards set by script calls
// cover the squares worked out from their positions and sizes; a stretched
// particle and an atlas particle, and a running emitter with the default
// particle material, match their goldens.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RenderSceneFixture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Random/ParticleRandomGenerators.h"
#include "Support/GoldenImage.h"
#include "tools/lib/DefaultParticleResources.h"

namespace
{
const char* const kVertexColored = "Shader \"Colored\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { "
                                   "Cull Off ZWrite Off Lighting Off BindChannels { Bind \"Vertex\", vertex Bind "
                                   "\"Color\", color } } } }";
const char* const kTextured = "Shader \"Atlas\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } } SubShader "
                              "{ Tags { \"Queue\" = \"Transparent\" } Pass { Cull Off ZWrite Off Lighting Off "
                              "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", "
                              "texcoord } SetTexture [_MainTex] { combine texture * primary } } } }";
const ColorRGBA32 kBackground(0, 0, 0, 255);
// The atlas frames' colours, frame 0 top left, running left to right.
const ColorRGBA32 kFrameColors[8] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},  {255, 255, 0, 255},
                                     {255, 0, 255, 255}, {0, 255, 255, 255}, {128, 64, 0, 255}, {255, 255, 255, 255}};
} // namespace

class GoldenSceneParticleTest : public RenderSceneTest
{
protected:
    static const int kSize = 128;
    GoldenSceneParticleTest() { m_SurfaceSize = kSize; }

    void SetUp() override
    {
        RenderSceneTest::SetUp();
        ReseedParticleRandomGenerators();
        m_Camera = &MakeCamera(Vector3f(0, 0, -10), ColorRGBAf(0, 0, 0, 1));
    }
    void TearDown() override
    {
        for (Object* object : m_Textures)
            DeleteObject(object);
        if (m_Default.material != nullptr)
            DeleteDefaultParticleResources(m_Default);
        RenderSceneTest::TearDown();
    }

    ParticleEmitter& MakeParticles(const char* name, Material& material, int mode = ParticleRenderer::kBillboard)
    {
        return *MakeParticleRenderer(name, material, mode).GetGameObject().QueryComponent<ParticleEmitter>();
    }
    static ParticleEmitter::ScriptParticle Scripted(const Vector3f& position, float size, const ColorRGBAf& color,
                                                    const Vector3f& velocity = Vector3f::zero)
    {
        ParticleEmitter::ScriptParticle p = {};
        p.position = position;
        p.velocity = velocity;
        p.size = size;
        p.energy = p.startEnergy = 1;
        p.color = color;
        return p;
    }
    // Sets the particles as a script does and lets the emitter's update put
    // the renderer into the scene with bounds covering them.
    static void SetParticles(ParticleEmitter& emitter, const std::vector<ParticleEmitter::ScriptParticle>& particles)
    {
        float largest = 0;
        for (const ParticleEmitter::ScriptParticle& p : particles)
            largest = std::max(largest, p.size);
        emitter.m_MaxSize = largest;
        emitter.SetParticles(particles.data(), int(particles.size()));
        emitter.UpdateParticleSystem(0);
    }

    ColorRGBA32 Probe(const Vector3f& world)
    {
        const Vector3f screen = m_Camera->WorldToScreenPoint(world);
        return ReadPixel(int(screen.x), int(screen.y));
    }

    // A 4 x 2 atlas of 8 x 8 texels per frame, point filtered; data row 0 is
    // the bottom of the texture, where the second row of frames lies.
    Texture2D& MakeAtlas()
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        m_Textures.push_back(texture);
        texture->Reset();
        texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        texture->InitTexture(32, 16, kTexFormatRGBA32, 0, 1);
        texture->GetSettings().m_FilterMode = 0;
        uint8_t* texel = texture->GetRawImageData();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x, texel += 4)
            {
                const ColorRGBA32& c = kFrameColors[(y < 8 ? 4 : 0) + x / 8];
                texel[0] = c.r;
                texel[1] = c.g;
                texel[2] = c.b;
                texel[3] = c.a;
            }
        texture->UpdateImageData();
        texture->ApplySettings();
        return *texture;
    }

    Camera* m_Camera = nullptr;
    DefaultParticleResources m_Default;

private:
    std::vector<Object*> m_Textures;
};

TEST_F(GoldenSceneParticleTest, ScriptSetBillboardsCoverTheirSquares)
{
    Material& material = MakeMaterial(kVertexColored);
    ParticleEmitter& emitter = MakeParticles("Billboards", material);
    struct Square
    {
        Vector3f centre;
        float size;
        ColorRGBAf color;
        ColorRGBA32 drawn;
    };
    const Square squares[] = {
        {{-2, 1, 0}, 1.5f, {1, 0, 0, 1}, {255, 0, 0, 255}},
        {{1.5f, -1, 0}, 2, {0, 1, 0, 1}, {0, 255, 0, 255}},
        {{1, 2.5f, 5}, 1, {0, 0, 1, 1}, {0, 0, 255, 255}},
    };
    std::vector<ParticleEmitter::ScriptParticle> particles;
    for (const Square& s : squares)
        particles.push_back(Scripted(s.centre, s.size, s.color));
    SetParticles(emitter, particles);
    RenderFrame();

    for (const Square& s : squares)
    {
        // The camera is not turned: camera x and y are world x and y, and the
        // square's corners are the centre plus and minus half the size.
        const float h = s.size / 2;
        const Vector3f low = m_Camera->WorldToScreenPoint(s.centre - Vector3f(h, h, 0));
        const Vector3f high = m_Camera->WorldToScreenPoint(s.centre + Vector3f(h, h, 0));
        const int x0 = int(std::ceil(low.x)), y0 = int(std::ceil(low.y));
        const int x1 = int(std::floor(high.x)) - 1, y1 = int(std::floor(high.y)) - 1;
        ASSERT_GT(x1 - x0, 4);
        for (int x : {x0 + 1, (x0 + x1) / 2, x1 - 1})
            for (int y : {y0 + 1, (y0 + y1) / 2, y1 - 1})
                EXPECT_TRUE(ColorNear(s.drawn, ReadPixel(x, y), 1)) << x << ", " << y;
        // Just outside each side.
        const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        EXPECT_TRUE(ColorNear(kBackground, ReadPixel(x0 - 2, my), 1));
        EXPECT_TRUE(ColorNear(kBackground, ReadPixel(x1 + 2, my), 1));
        EXPECT_TRUE(ColorNear(kBackground, ReadPixel(mx, y0 - 2), 1));
        EXPECT_TRUE(ColorNear(kBackground, ReadPixel(mx, y1 + 2), 1));
    }
}

TEST_F(GoldenSceneParticleTest, AStretchedParticleAndAnAtlasFrame)
{
    Material& colored = MakeMaterial(kVertexColored);
    ParticleEmitter& stretched = MakeParticles("Stretched", colored, ParticleRenderer::kForwardStretch);
    // Size 1 moving up and right at speed 2: stretched 2 sizes along its
    // velocity from (1, -2) to (1 + sqrt 2, -2 + sqrt 2).
    const float r = std::sqrt(2.0f);
    SetParticles(stretched, {Scripted(Vector3f(1, -2, 0), 1, ColorRGBAf(1, 0.5f, 0, 1), Vector3f(r, r, 0))});

    Material& atlasMaterial = MakeMaterial(kTextured);
    atlasMaterial.SetTexture(FastPropertyName("_MainTex"), &MakeAtlas());
    ParticleEmitter& atlas = MakeParticles("Atlas", atlasMaterial);
    ParticleRenderer& atlasRenderer = *atlas.GetGameObject().QueryComponent<ParticleRenderer>();
    atlasRenderer.m_UVAnimation.xTile = 4;
    atlasRenderer.m_UVAnimation.yTile = 2;
    atlasRenderer.Awake(kDefaultAwakeFromLoad);
    ParticleEmitter::ScriptParticle half = Scripted(Vector3f(-2, 1, 0), 2.5f, ColorRGBAf(1, 1, 1, 1));
    half.startEnergy = 2;
    SetParticles(atlas, {half});
    RenderFrame();

    // Half way through its life the atlas particle shows frame 4.
    EXPECT_TRUE(ColorNear(kFrameColors[4], Probe(Vector3f(-2, 1, 0)), 1));
    EXPECT_TRUE(ColorNear(kFrameColors[4], Probe(Vector3f(-2.9f, 0.1f, 0)), 1));
    // The stretch covers its middle and its front end, not the point behind it.
    const ColorRGBA32 orange(255, 128, 0, 255);
    EXPECT_TRUE(ColorNear(orange, Probe(Vector3f(1 + r / 2, -2 + r / 2, 0)), 1));
    EXPECT_TRUE(ColorNear(orange, Probe(Vector3f(1 + r * 0.9f, -2 + r * 0.9f, 0)), 1));
    EXPECT_TRUE(ColorNear(kBackground, Probe(Vector3f(1 - r * 0.3f, -2 - r * 0.3f, 0)), 1));
    const std::vector<unsigned char> pixels = ReadSurfaceTopRowFirst(kSize, kSize);
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_CAMERA_GOLDENS) + "/particles-stretched-and-atlas.png", kSize, kSize,
                              pixels));
}

TEST_F(GoldenSceneParticleTest, AnEmitterWithTheDefaultParticleMaterial)
{
    m_Default = MakeDefaultParticleResources();
    GameObject& go = MakeObject("Emitter", Vector3f(0, -2, 0));
    EllipsoidParticleEmitter& emitter = *static_cast<EllipsoidParticleEmitter*>(
        ProduceAndAttachComponent(go, EllipsoidParticleEmitter::kClassID, nullptr, nullptr));
    ParticleAnimator& animator = *static_cast<ParticleAnimator*>(
        ProduceAndAttachComponent(go, ParticleAnimator::kClassID, nullptr, nullptr));
    ParticleRenderer& renderer = *static_cast<ParticleRenderer*>(
        ProduceAndAttachComponent(go, ParticleRenderer::kClassID, nullptr, nullptr));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(m_Default.material), 0);
    emitter.m_Ellipsoid = Vector3f(0.5f, 0.5f, 0.5f);
    emitter.m_MinSize = 0.6f;
    emitter.m_MaxSize = 1.2f;
    emitter.m_MinEnergy = 1.0f;
    emitter.m_MaxEnergy = 1.5f;
    emitter.m_MinEmission = emitter.m_MaxEmission = 40;
    emitter.m_WorldVelocity = Vector3f(0, 3, 0);
    emitter.m_RndVelocity = Vector3f(1, 0.5f, 1);
    animator.m_Force = Vector3f(0, -1, 0);
    for (int step = 0; step < 20; ++step)
        emitter.UpdateParticleSystem(0.05f);
    ASSERT_GT(emitter.GetParticles().size(), 20u);
    RenderFrame();

    // Added onto black: the corners away from the fountain stay black, and
    // at the emitter, where young particles crowd, light is added.
    EXPECT_TRUE(ColorNear(kBackground, ReadPixel(2, 2), 0));
    EXPECT_TRUE(ColorNear(kBackground, ReadPixel(kSize - 3, kSize - 3), 0));
    const ColorRGBA32 atEmitter = Probe(Vector3f(0, -1.5f, 0));
    EXPECT_GT(int(atEmitter.r) + int(atEmitter.g) + int(atEmitter.b), 60);
    const std::vector<unsigned char> pixels = ReadSurfaceTopRowFirst(kSize, kSize);
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_CAMERA_GOLDENS) + "/particles-default-material.png", kSize, kSize,
                              pixels));
}
