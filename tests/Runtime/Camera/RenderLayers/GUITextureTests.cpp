// DrawGUITexture and the GUI texture element: the quads written into the
// dynamic buffer (read back from the recorded draw) and the pixels they
// make on the headless context.

#include "GUIFixture.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Support/LogCapture.h"

namespace
{
const ColorRGBA32 kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kWhite(255, 255, 255, 255);
const ColorRGBA32 kHalfTint(128, 128, 128, 128);
} // namespace

// Checks the vertex builder alone, with no device: the same function yields 16 vertices when there
// are borders and 4 when there are none.
TEST(GUITextureGeometry, NineSliceColumnsRowsAndCounts)
{
    GUITextureVertex v[16];
    ASSERT_EQ(16, BuildGUITextureVertices(Rectf(10, 20, 100, 50), Rectf(0, 0, 1, 1), 4, 4, 4, 4, 32, 32,
                                          kWhite, v));
    // Borders of 4 pixels put the inner columns at 10 + 4 = 14 and 110 - 4 = 106. In a 32-texel
    // source they are 4 / 32 = 0.125 from each edge.
    const float xs[4] = {10, 14, 106, 110}, us[4] = {0, 0.125f, 0.875f, 1};
    // Rows start at the bottom edge, y 20 + 50 = 70, because y points down while v grows upwards.
    // Vertex row 0 therefore pairs the largest y with v 0.
    const float ys[4] = {70, 66, 24, 20}, vs[4] = {0, 0.125f, 0.875f, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const GUITextureVertex& vertex = v[4 * row + column];
            EXPECT_EQ(xs[column], vertex.position.x);
            EXPECT_FLOAT_EQ(us[column], vertex.uv.x);
            EXPECT_EQ(ys[row], vertex.position.y);
            EXPECT_FLOAT_EQ(vs[row], vertex.uv.y);
        }

    // Without borders: one quad, the top of the source at the top (y down).
    ASSERT_EQ(4, BuildGUITextureVertices(Rectf(10.4f, 20.6f, 100, 50), Rectf(0.25f, 0.5f, 0.5f, 0.25f), 0, 0, 0, 0,
                                         32, 32, kWhite, v));
    // Corners land on whole pixels: 10.4 becomes 10 and 20.6 becomes 21, which puts the bottom at
    // 71. Vertex 0 is bottom left, vertex 3 top right.
    EXPECT_EQ(Vector3f(10, 71, 0), v[0].position);
    EXPECT_EQ(Vector2f(0.25f, 0.5f), v[0].uv);
    EXPECT_EQ(Vector3f(110, 21, 0), v[3].position);
    EXPECT_EQ(Vector2f(0.75f, 0.75f), v[3].uv);

    // Hostile borders still give 16 vertices.
    EXPECT_EQ(16, BuildGUITextureVertices(Rectf(0, 0, 10, 10), Rectf(0, 0, 1, 1), -1000000, 2000000000, 7, -3, 1, 1,
                                          kWhite, v));
}

TEST(GUITextureGeometry, PackingAndTheNonPowerOfTwoScalePair)
{
    // Channels are clamped to 0 to 1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.25
    // gives 63.75 and so 64. NaN packs as 0.
    EXPECT_EQ(ColorRGBA32(128, 0, 255, 64), PackGUIColor(ColorRGBAf(0.5f, -1.0f, 2.0f, 0.25f)));
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), PackGUIColor(ColorRGBAf(NAN, NAN, NAN, NAN)));
    // A 100 x 60 image uploaded into 128 x 64 under a skip of 1: 50 x 30 data.
    const Vector2f pair = GUITextureScalePair(128, 64, 100, 60, 1, 0.5f, 2.0f);
    // Both sizes are halved by the skip before dividing: 128 / 2 = 64 over 100 / 2 = 50, then
    // times the 0.5 passed in, gives 0.64.
    EXPECT_FLOAT_EQ(64.0f / 50.0f * 0.5f, pair.x);
    EXPECT_FLOAT_EQ(32.0f / 30.0f * 2.0f, pair.y);
    // A data size shifted below 1 gives the factor 1.
    EXPECT_EQ(Vector2f(3, 1), GUITextureScalePair(8, 8, 1, 2, 2, 3, 1));
}

TEST_F(GUITest, DrawGUITextureWritesTheQuadOrTheGridAndRefusesNull)
{
    Texture2D* texture = MakeSolidTexture(32, 32, kWhite);
    LoadGUIMatrices();
    GLESRecorder calls(&GLES());
    calls.Install();
    DrawGUITexture(Rectf(10, 20, 100, 50), texture, 4, 4, 4, 4, kHalfTint, nullptr);
    // The reader follows the client memory pointers held in the recorded calls and copies the data
    // out, so it has to run before the next draw reuses that memory.
    RecordedGUIDraw grid = ReadRecordedGUIDraw(calls);
    // A 4 x 4 grid of vertices has 9 cells, each of 2 triangles: 9 * 2 * 3 = 54 indices.
    ASSERT_EQ(54u, grid.indices.size());
    EXPECT_EQ(std::vector<uint16_t>(kGUITextureGridIndexTable, kGUITextureGridIndexTable + 54), grid.indices);
    ASSERT_EQ(16u, grid.vertices.size());
    // Vertex 5 is row 1, column 1, the inner corner 4 pixels in from the left and bottom edges: 10
    // + 4 = 14 and 70 - 4 = 66.
    EXPECT_EQ(Vector3f(14, 66, 0), grid.vertices[5].position);
    EXPECT_EQ(kHalfTint, grid.vertices[5].color);

    calls.Clear();
    DrawGUITexture(Rectf(10, 20, 100, 50), texture, kHalfTint, nullptr);
    RecordedGUIDraw quad = ReadRecordedGUIDraw(calls);
    // The two triangles share the diagonal between vertices 1 and 2.
    EXPECT_EQ(std::vector<uint16_t>({0, 2, 1, 1, 2, 3}), quad.indices);
    EXPECT_EQ(4u, quad.vertices.size());

    calls.Clear();
    LogCapture log;
    DrawGUITexture(Rectf(10, 20, 100, 50), nullptr, kHalfTint, nullptr);
    EXPECT_EQ(1u, log.Count("DrawGUITexture: texture is null"));
    EXPECT_EQ(0u, calls.Count("glDrawElements"));
}

TEST_F(GUITest, TheColourOrderFlagSwapsRedAndBlue)
{
    Texture2D* texture = MakeSolidTexture(4, 4, kWhite);
    LoadGUIMatrices();
    GLESRecorder calls(&GLES());
    calls.Install();
    // The capability flag is global, so it is raised just for this draw and lowered before the
    // assertions, where a failed ASSERT would leave the test early. Green and alpha keep their
    // places.
    GetGraphicsCaps().needsSwapRedBlueInVertexColors = true;
    DrawGUITexture(Rectf(0, 0, 8, 8), texture, ColorRGBA32(10, 20, 30, 40), nullptr);
    GetGraphicsCaps().needsSwapRedBlueInVertexColors = false;
    RecordedGUIDraw swapped = ReadRecordedGUIDraw(calls);
    ASSERT_EQ(4u, swapped.vertices.size());
    EXPECT_EQ(ColorRGBA32(30, 20, 10, 40), swapped.vertices[0].color);
}

TEST_F(GUITest, AnAsymmetricTextureShowsItsTopRowAtTheTop)
{
    // Four different colours reveal a flip on either axis. Stretched over the surface, each texel
    // fills 64 x 64 pixels, so samples at 32 and 96 fall near the texel centres, away from the
    // seams.
    Texture2D* texture = MakeQuadTexture({kRed, kGreen}, {kBlue, kWhite});
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    LoadGUIMatrices();
    // The default tint doubled shows the texture as it is.
    DrawGUITexture(Rectf(0, 0, 128, 128), texture, kHalfTint, nullptr);
    // ReadPixel counts rows from the bottom of the surface.
    EXPECT_TRUE(ColorNear(kRed, ReadPixel(32, 96), 3));
    EXPECT_TRUE(ColorNear(kGreen, ReadPixel(96, 96), 3));
    EXPECT_TRUE(ColorNear(kBlue, ReadPixel(32, 32), 3));
    EXPECT_TRUE(ColorNear(kWhite, ReadPixel(96, 32), 3));
}

TEST_F(GUITest, TheElementsRectangleFollowsItsTransformAndInset)
{
    // A window that isn't square keeps a mix-up of width and height from passing unnoticed.
    renderManager->SetWindowRect(Rectf(0, 0, 480, 320));
    Texture2D* texture = MakeSolidTexture(4, 4, kWhite);
    GUITexture& element = MakeElement("image", Vector3f(0.5f, 0.5f, 0), Rectf(-32, -32, 64, 64), texture);
    const Rectf r = element.GetScreenRect(nullptr);
    // The centre is (240, 160), and the inset moves the corner by -32 to (208, 128).
    EXPECT_EQ(Rectf(208, 128, 64, 64), r);
    // Scale counts in viewport units, the inset in pixels.
    element.GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(0.5f, 0.25f, 1));
    // Width is 0.5 * 480 + 64 = 304 and height 0.25 * 320 + 64 = 144. The scaled part is centred
    // on the position, so x is 240 - 120 - 32 = 88 and y is 160 - 40 - 32 = 88.
    EXPECT_EQ(Rectf(88, 88, 304, 144), element.GetScreenRect(nullptr));
}

TEST_F(GUITest, TheLayerDrawsTheElementAsAGridInTheTexturesOwnColours)
{
    Texture2D* texture = MakeQuadTexture({kRed, kGreen}, {kBlue, kWhite});
    MakeElement("image", Vector3f(0.5f, 0.5f, 0), Rectf(-16, -16, 32, 32), texture);
    MakeGUICamera();
    GLESRecorder calls(&GLES());
    calls.Install();
    RenderFrame();
    RecordedGUIDraw drawn = ReadRecordedGUIDraw(calls);
    EXPECT_EQ(54u, drawn.indices.size()) << "always the 16-vertex grid, 18 triangles";
    EXPECT_EQ(16u, drawn.vertices.size());
    // (48, 48) to (80, 80), y up: the top row at the top.
    EXPECT_TRUE(ColorNear(kRed, ReadPixel(52, 76), 3));
    EXPECT_TRUE(ColorNear(kGreen, ReadPixel(76, 76), 3));
    EXPECT_TRUE(ColorNear(kBlue, ReadPixel(52, 52), 3));
    EXPECT_TRUE(ColorNear(kWhite, ReadPixel(76, 52), 3));
    // Columns 46 and 81 lie just outside the drawn span of 48 to 80, so they must keep the black
    // clear colour exactly.
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadPixel(46, 64), 0));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadPixel(81, 64), 0));
}

TEST_F(GUITest, AChangedMasterTextureLimitRebuildsTheElementsPropertiesAtItsNextDraw)
{
    // Built by hand instead of through MakeSolidTexture, because the test needs a size that isn't
    // a power of two, and with mipmaps. The test therefore deletes it itself at the end.
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipMapFlag, 1);
    texture->UpdateImageData();
    GUITexture& element = MakeElement("image", Vector3f(0.5f, 0.5f, 0), Rectf(-8, -8, 16, 16), texture);
    MakeGUICamera();
    RenderFrame();
    // The address of the property block stands for its identity: the same pointer after a frame
    // means that the block was kept, another one that it was rebuilt.
    const Zelvik::ShaderProperties* before = element.GetPropertiesForTests();
    ASSERT_NE(nullptr, before);
    RenderFrame();
    EXPECT_EQ(before, element.GetPropertiesForTests()) << "nothing changed, nothing rebuilt";
    Texture::SetMasterTextureLimit(1);
    RenderFrame();
    EXPECT_NE(before, element.GetPropertiesForTests());
    // The limit is static state shared by all textures, so it goes back to 0 for the tests that
    // follow.
    Texture::SetMasterTextureLimit(0);
    DeleteObject(texture);
}
