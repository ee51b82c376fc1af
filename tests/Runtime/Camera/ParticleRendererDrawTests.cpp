// The particle renderer's quads as they land in the device's dynamic vertex
// buffer: corners, caps, stretches, the flat and upright modes, the sorted
// order, local space and the colour order, seen from a camera at (0, 0, -10)
// looking along +z (camera-space depth of the origin: -10).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RenderSceneFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

namespace
{
// A single pass, so SetPass(0) in Draw covers the whole material. It binds only position and
// colour, yet the tests can check normals and uv because they read the vertex buffer and not the
// picture.
const char* const kVertexColored = "Shader \"Colored\" { SubShader { Pass { Cull Off ZWrite Off Lighting Off "
                                   "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } } } }";

// Positions are in camera space: from the unturned camera at z = -10, a point at world z arrives
// at -10 - z.
void ExpectCorner(const ParticleQuadVertex& v, float x, float y, float z, const char* what, int corner)
{
    EXPECT_NEAR(v.position.x, x, 1e-4f) << what << " corner " << corner;
    EXPECT_NEAR(v.position.y, y, 1e-4f) << what << " corner " << corner;
    EXPECT_NEAR(v.position.z, z, 1e-4f) << what << " corner " << corner;
}
} // namespace

class ParticleDrawTest : public RenderSceneTest
{
protected:
    void SetUp() override
    {
        RenderSceneTest::SetUp();
        m_Camera = &MakeCamera(Vector3f(0, 0, -10));
        m_Material = &MakeMaterial(kVertexColored);
    }
    void TearDown() override
    {
        // The flag is global state that a test may have set; clearing it here also covers a test
        // that stopped early at a failed assertion.
        GetGraphicsCaps().needsSwapRedBlueInVertexColors = false;
        RenderSceneTest::TearDown();
    }

    // With its size cap out of the way.
    ParticleRenderer& MakeParticles(int mode, const Vector3f& position = Vector3f::zero)
    {
        ParticleRenderer& renderer = MakeParticleRenderer("Particles", *m_Material, mode, position);
        // The cap is a share of the viewport width, so 100 leaves the small quads of these tests
        // at their own size.
        renderer.m_MaxParticleSize = 100;
        return renderer;
    }
    // The emitter sits on the same game object as the renderer; the pointer is dereferenced
    // unchecked, so the renderer must come from MakeParticles.
    static ParticleEmitter& EmitterOf(ParticleRenderer& r)
    {
        return *r.GetGameObject().QueryComponent<ParticleEmitter>();
    }
    // Size 2 puts the corners one unit from the centre, which keeps the expected numbers whole.
    // Energy equal to startEnergy means newborn, and the four different colour bytes make a
    // swapped channel show.
    static Particle At(const Vector3f& position, float size = 2, const Vector3f& velocity = Vector3f::zero)
    {
        Particle p;
        p.position = position;
        p.velocity = velocity;
        p.size = size;
        p.energy = p.startEnergy = 1;
        p.color = ColorRGBA32(10, 20, 30, 40);
        return p;
    }

    // Draws the renderer as the render loop would for the camera and reads
    // back what it wrote into the dynamic buffer.
    std::vector<ParticleQuadVertex> Draw(ParticleRenderer& r)
    {
        ParticleEmitter& emitter = EmitterOf(r);
        // A time step of zero leaves the particles at the positions the test gave them.
        emitter.UpdateParticleSystem(0);
        // Render takes no camera argument, so the current camera has to be set before the call; it
        // is cleared again afterwards.
        renderManager->SetCurrentCamera(m_Camera);
        // The view matrix is set by hand because no render loop runs here, and it is the value the
        // check after the draw expects to find restored.
        device->SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
        const ChannelAssigns* channels = m_Material->SetPass(0);
        EXPECT_NE(channels, nullptr);
        const unsigned drawsBefore = unsigned(device->GetFrameStats().draw.calls);
        r.Render(0, *channels);
        renderManager->SetCurrentCamera(nullptr);
        // Exactly one draw call, however many particles the emitter holds.
        EXPECT_EQ(unsigned(device->GetFrameStats().draw.calls), drawsBefore + 1);
        // The vertices were drawn with an identity view; the view is back.
        EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(device->GetViewMatrix(), m_Camera->GetWorldToCameraMatrix(), 1e-6f));
        // Four vertices per particle, so particle i starts at index 4 * i. They are copied out
        // because the next Draw may overwrite the buffer, and some tests compare two draws.
        const auto* v = static_cast<const ParticleQuadVertex*>(
            static_cast<DynamicGLESVBO&>(device->GetDynamicVBO()).GetVertexData());
        return std::vector<ParticleQuadVertex>(v, v + 4 * emitter.GetParticles().size());
    }

    Camera* m_Camera = nullptr;
    Material* m_Material = nullptr;
};

TEST_F(ParticleDrawTest, BillboardCornersNormalsCoordinatesAndColourOrder)
{
    ParticleRenderer& r = MakeParticles(ParticleRenderer::kBillboard);
    EmitterOf(r).GetParticles().push_back(At(Vector3f(1, 2, 0)));
    std::vector<ParticleQuadVertex> q = Draw(r);
    ASSERT_EQ(q.size(), 4u);
    // Centre (1, 2) and size 2 give x = 1 - 1 and 1 + 1, y = 2 + 1 and 2 - 1. The corners run
    // upper left, upper right, lower right, lower left, and the uv table follows the same order.
    const float corners[4][2] = {{0, 3}, {2, 3}, {2, 1}, {0, 1}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        ExpectCorner(q[size_t(i)], corners[i][0], corners[i][1], -10, "billboard", i);
        EXPECT_EQ(q[size_t(i)].normal, Vector3f(0, 0, 1));
        EXPECT_EQ(q[size_t(i)].uv, Vector2f(uv[i][0], uv[i][1]));
        EXPECT_EQ(q[size_t(i)].color, ColorRGBA32(10, 20, 30, 40));
    }
    // A device that wants the other vertex-colour order gets red and blue swapped.
    GetGraphicsCaps().needsSwapRedBlueInVertexColors = true;
    // Only red and blue trade places, 10 with 30; green and alpha stay.
    q = Draw(r);
    for (const ParticleQuadVertex& v : q)
        EXPECT_EQ(v.color, ColorRGBA32(30, 20, 10, 40));
}

TEST_F(ParticleDrawTest, AtlasCoordinatesFollowTheFrameOfTheLife)
{
    ParticleRenderer& r = MakeParticles(ParticleRenderer::kBillboard);
    r.m_UVAnimation.xTile = 4;
    r.m_UVAnimation.yTile = 2;
    // The tile counts were written straight to the fields, so Awake runs after them and whatever
    // it derives sees 4 by 2.
    r.Awake(kDefaultAwakeFromLoad);
    Particle half = At(Vector3f::zero);
    // Half the energy left means half the life gone: 0.5 x 8 frames is frame 4.
    half.energy = 0.5f;
    EmitterOf(r).GetParticles().push_back(half);
    EmitterOf(r).GetParticles().push_back(At(Vector3f::zero));
    const std::vector<ParticleQuadVertex> q = Draw(r);
    // Frame 4 is the first of the lower row: (0, 0, 0.25, 0.5); a newborn frame 0 (0, 0.5, 0.25, 0.5).
    EXPECT_EQ(q[0].uv, Vector2f(0, 0.5f));
    // Corner 2 is the lower right one: x = 0 + 0.25, y = 0. Corner 0 above it takes the upper
    // left, (0, 0 + 0.5).
    EXPECT_EQ(q[2].uv, Vector2f(0.25f, 0));
    // The second particle's vertices start at 4; frame 0 fills the upper row, so its top edge is
    // 0.5 + 0.5 = 1.
    EXPECT_EQ(q[4].uv, Vector2f(0, 1));
    EXPECT_EQ(q[6].uv, Vector2f(0.25f, 0.5f));
}

TEST_F(ParticleDrawTest, TheSizeCapIsAShareOfTheViewportWidthAtTheDepth)
{
    ParticleRenderer& r = MakeParticles(ParticleRenderer::kBillboard);
    r.m_MaxParticleSize = 0.25f;
    ParticleArray& particles = EmitterOf(r).GetParticles();
    // Two particles far above the cap, at depths 10 and 20, show that the limit follows the depth.
    particles.push_back(At(Vector3f(0, 0, 0), 100));
    particles.push_back(At(Vector3f(0, 0, 10), 100));
    // The third stays below the cap and must keep its width of 0.5; its upper corners are vertices
    // 8 and 9.
    particles.push_back(At(Vector3f(0, 0, 10), 0.5f));
    const Rectf pixels = m_Camera->GetPixelRect();
    for (bool orthographic : {false, true})
    {
        m_Camera->SetOrthographic(orthographic);
        m_Camera->SetOrthographicSize(3);
        const std::vector<ParticleQuadVertex> q = Draw(r);
        for (int i = 0; i < 2; ++i)
        {
            // Camera space looks along -z, so the depth is the negated z: 10 for the first
            // particle, 20 for the second.
            const float depth = -q[size_t(4 * i)].position.z;
            // The width is measured independently of the renderer, by unprojecting the left and
            // right pixel edges at the particle's depth.
            const float viewportWidth =
                Magnitude(m_Camera->ScreenToWorldPoint(Vector3f(pixels.x + pixels.width, 0, depth)) -
                          m_Camera->ScreenToWorldPoint(Vector3f(pixels.x, 0, depth)));
            if (orthographic)
            {
                // Size 3 is half the view height, so the height is 6; a width of 6 as well means
                // the viewport is square.
                EXPECT_NEAR(viewportWidth, 6, 1e-3f);
            }
            // Corners 0 and 1 are the two upper ones, so their distance in x is the quad's width,
            // a quarter of the viewport under the cap of 0.25.
            EXPECT_NEAR(q[size_t(4 * i + 1)].position.x - q[size_t(4 * i)].position.x, viewportWidth / 4,
                        viewportWidth * 1e-4f)
                << "orthographic " << orthographic << " particle " << i;
        }
        // Below the cap the size holds.
        EXPECT_NEAR(q[9].position.x - q[8].position.x, 0.5f, 1e-5f);
    }
}

TEST_F(ParticleDrawTest, StretchedModes)
{
    struct Case
    {
        const char* what;
        // The mode is kept as a plain number because MakeParticles takes an int.
        int mode;
        Vector3f velocity;
        // For the trail, velocity (0, 4, 0) has speed 4, so the far end is 2 / 4 x 4 = 2 behind
        // it, at y = -2, and the width adds 0.5 on each side in x. The forward mode runs ahead of
        // the particle instead. At rest there is no direction, so all four corners meet.
        float corners[4][3];
    };
    // Size 1, length scale 2: the far end lies 2 / speed velocities away.
    const Case cases[] = {
        {"forward, sideways", 1, {1, 0, 0}, {{0, 0.5f, -10}, {2, 0.5f, -10}, {2, -0.5f, -10}, {0, -0.5f, -10}}},
        {"forward, at the camera widens along (0, 1)", 1, {0, 0, -1},
         {{0, 0.5f, -10}, {0, 0.5f, -8}, {0, -0.5f, -8}, {0, -0.5f, -10}}},
        {"trail, sideways", 3, {0, 4, 0}, {{0.5f, 0, -10}, {0.5f, -2, -10}, {-0.5f, -2, -10}, {-0.5f, 0, -10}}},
        {"trail at rest collapses", 3, {0, 0, 0}, {{0, 0, -10}, {0, 0, -10}, {0, 0, -10}, {0, 0, -10}}},
    };
    for (const Case& c : cases)
    {
        ParticleRenderer& r = MakeParticles(c.mode);
        EmitterOf(r).GetParticles().push_back(At(Vector3f::zero, 1, c.velocity));
        const std::vector<ParticleQuadVertex> q = Draw(r);
        for (int i = 0; i < 4; ++i)
            ExpectCorner(q[size_t(i)], c.corners[i][0], c.corners[i][1], c.corners[i][2], c.what, i);
    }
}

TEST_F(ParticleDrawTest, FlatAndUprightQuadsInTheSimulationSpace)
{
    // Flat: x by z, corner 0 at (-1, 0, +1), the far side.
    ParticleRenderer& flat = MakeParticles(ParticleRenderer::kHorizontalQuad);
    EmitterOf(flat).GetParticles().push_back(At(Vector3f::zero));
    std::vector<ParticleQuadVertex> q = Draw(flat);
    // The far side at world z = +1 becomes -10 - 1 = -11, the near side -9.
    const float flatCorners[4][3] = {{-1, 0, -11}, {1, 0, -11}, {1, 0, -9}, {-1, 0, -9}};
    for (int i = 0; i < 4; ++i)
        ExpectCorner(q[size_t(i)], flatCorners[i][0], flatCorners[i][1], flatCorners[i][2], "flat", i);

    // The camera turned 90 degrees about y looks along +x: the upright quad
    // turns with it about the y axis.
    ParticleRenderer& upright = MakeParticles(ParticleRenderer::kUprightQuad, Vector3f(10, 0, -10));
    // Ten units along +x from the camera, which is straight ahead once it has turned, so the
    // centre lands at (0, 0, -10) in camera space.
    EmitterOf(upright).GetParticles().push_back(At(Vector3f(10, 0, -10)));
    // Turned only after the flat quad is drawn, whose expected corners assume a camera looking
    // along +z.
    m_Camera->GetGameObject().QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(0, 90, 0));
    q = Draw(upright);
    const float uprightCorners[4][3] = {{-1, 1, -10}, {1, 1, -10}, {1, -1, -10}, {-1, -1, -10}};
    for (int i = 0; i < 4; ++i)
        ExpectCorner(q[size_t(i)], uprightCorners[i][0], uprightCorners[i][1], uprightCorners[i][2], "upright",
                     i);
}

TEST_F(ParticleDrawTest, RotationJustAboveZeroDrawsNearlyTheUnrotatedQuadInEveryMode)
{
    for (int mode = 0; mode <= 5; ++mode)
    {
        ParticleRenderer& r = MakeParticles(mode);
        Particle p = At(Vector3f(0.5f, -0.5f, 1), 1, Vector3f(1, 2, 0));
        EmitterOf(r).GetParticles().push_back(p);
        const std::vector<ParticleQuadVertex> still = Draw(r);
        // An angle this small moves a corner by a few 1e-5 at most, well under the tolerance; a
        // larger jump would mean that zero and nonzero rotation build different quads.
        EmitterOf(r).GetParticles()[0].rotation = 1e-5f;
        const std::vector<ParticleQuadVertex> turned = Draw(r);
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(Magnitude(still[size_t(i)].position - turned[size_t(i)].position), 1e-4f)
                << "mode " << mode << " corner " << i;
    }
}

TEST_F(ParticleDrawTest, SortedModeOrdersTheEmittersOwnArrayFarToNear)
{
    ParticleRenderer& r = MakeParticles(ParticleRenderer::kSortedBillboard);
    ParticleArray& particles = EmitterOf(r).GetParticles();
    for (float z : {0.0f, 5.0f, -3.0f, 8.0f})
        particles.push_back(At(Vector3f(0, 0, z)));
    const std::vector<ParticleQuadVertex> q = Draw(r);
    // The camera is at z = -10, so z = 8 is farthest, at depth 18, and z = -3 nearest, at depth 7.
    const float order[] = {8, 5, 0, -3};
    for (size_t i = 0; i < 4; ++i)
    {
        // The emitter's own array is checked as well as the vertices: the draw reorders it in
        // place and not a copy.
        EXPECT_EQ(particles[i].position.z, order[i]);
        EXPECT_NEAR(q[4 * i].position.z, -10 - order[i], 1e-4f);
    }
    // Sorted input: one pass without a swap.
    EXPECT_EQ(SortParticlesBackToFront(m_Camera->GetWorldToCameraMatrix(), particles), 0u);
}

TEST_F(ParticleDrawTest, ALocalSpaceEmitterDrawsWithoutItsTransformsScale)
{
    ParticleRenderer& r = MakeParticles(ParticleRenderer::kBillboard, Vector3f(1, 0, 0));
    r.GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(3, 3, 3));
    EmitterOf(r).m_UseWorldSpace = false;
    EmitterOf(r).GetParticles().push_back(At(Vector3f(1, 0, 0), 1));
    // The centre is 1 from the transform plus 1 from the particle, x = 2, and the half size is
    // 0.5. Applying the scale of 3 would have moved the centre to 1 + 3 = 4.
    const std::vector<ParticleQuadVertex> q = Draw(r);
    ExpectCorner(q[0], 1.5f, 0.5f, -10, "local", 0);
    ExpectCorner(q[2], 2.5f, -0.5f, -10, "local", 2);
}
