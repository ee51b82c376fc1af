// The GUI layer: which elements a camera draws, in what order, and which one
// a screen point hits.

#include "GUIFixture.h"

namespace
{
const ColorRGBA32 kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlack(0, 0, 0, 255);
}

// Position 0.5 of the 128-pixel surface is pixel 64, so front covers 44 to 84 and back 34 to 94 on
// both axes. The ignored element sits at pixel 32 and covers 24 to 40.
TEST_F(GUITest, HigherZDrawsLastAndIsHitLayerTwoDrawsButIsNeverHit)
{
    Texture2D* red = MakeSolidTexture(4, 4, kRed);
    Texture2D* green = MakeSolidTexture(4, 4, kGreen);
    GUITexture& front = MakeElement("front", Vector3f(0.5f, 0.5f, 1), Rectf(-20, -20, 40, 40), green);
    GUITexture& back = MakeElement("back", Vector3f(0.5f, 0.5f, 0), Rectf(-30, -30, 60, 60), red);
    GUITexture& ignored = MakeElement("ignored", Vector3f(0.25f, 0.25f, 5), Rectf(-8, -8, 16, 16), red, 2);
    Camera& camera = MakeGUICamera();
    GUILayer& layer = *camera.GetGameObject().QueryComponent<GUILayer>();
    RenderFrame();

    EXPECT_TRUE(ColorNear(kGreen, ReadPixel(64, 64), 3)) << "z 1 over z 0";
    // Row 38 is inside back's 34 to 94 but below front's 44, so back shows here and takes the hit
    // further down.
    EXPECT_TRUE(ColorNear(kRed, ReadPixel(64, 38), 3));
    EXPECT_TRUE(ColorNear(kRed, ReadPixel(32, 32), 3)) << "layer 2 is drawn";

    EXPECT_EQ(&front, layer.HitTest(Vector2f(64, 64)));
    EXPECT_EQ(&back, layer.HitTest(Vector2f(64, 38)));
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(32, 32))) << "layer 2 is never hit";
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(5, 5)));
    (void)ignored;
}

TEST_F(GUITest, AHitNeedsThePointInsideTheCameraAndTheHalfOpenRectangle)
{
    Texture2D* red = MakeSolidTexture(4, 4, kRed);
    GUITexture& element = MakeElement("all", Vector3f(0.5f, 0.5f, 0), Rectf(-64, -64, 128, 128), red);
    Camera& camera = MakeGUICamera();
    GUILayer& layer = *camera.GetGameObject().QueryComponent<GUILayer>();
    RenderFrame();
    EXPECT_EQ(&element, layer.HitTest(Vector2f(100, 64)));
    // The camera now ends at x 64, half of the 128 pixels, which leaves the point at x 100 outside
    // it.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(100, 64))) << "outside the camera's pixel rectangle";

    // At position 0 with scale 0 the rectangle is the inset itself: x from 10 up to 40, y from 20
    // up to 60, with the upper ends excluded.
    GUITexture& small = MakeElement("small", Vector3f(0, 0, 0), Rectf(10, 20, 30, 40), red);
    EXPECT_TRUE(small.HitTest(Vector2f(10, 20), nullptr));
    EXPECT_TRUE(small.HitTest(Vector2f(39.9f, 59.9f), nullptr));
    EXPECT_FALSE(small.HitTest(Vector2f(40, 30), nullptr)) << "x = r.x + r.width lies outside";
    EXPECT_FALSE(small.HitTest(Vector2f(20, 60), nullptr)) << "y = r.y + r.height lies outside";
}

TEST_F(GUITest, ElementsJoinAndLeaveAtTheNextLayerRender)
{
    Texture2D* red = MakeSolidTexture(4, 4, kRed);
    GUITexture& flicker = MakeElement("flicker", Vector3f(0.5f, 0.5f, 0), Rectf(-20, -20, 40, 40), red);
    // Disabling before the first frame overtakes the pending join, so the element never reaches
    // the set that the layer draws from.
    flicker.SetEnabled(false);
    Camera& camera = MakeGUICamera();
    RenderFrame();
    EXPECT_TRUE(ColorNear(kBlack, ReadPixel(64, 64), 0)) << "enabled and disabled in one frame: never drawn";
    EXPECT_EQ(0u, GUIElement::GetElementSet().count(flicker.GetInstanceID()));

    flicker.SetEnabled(true);
    EXPECT_EQ(0u, GUIElement::GetElementSet().count(flicker.GetInstanceID())) << "pending until the layer renders";
    RenderFrame();
    EXPECT_TRUE(ColorNear(kRed, ReadPixel(64, 64), 3));

    // A disabled layer draws nothing; the camera's culling mask filters.
    camera.GetGameObject().QueryComponent<GUILayer>()->SetEnabled(false);
    RenderFrame();
    EXPECT_TRUE(ColorNear(kBlack, ReadPixel(64, 64), 0));
    camera.GetGameObject().QueryComponent<GUILayer>()->SetEnabled(true);
    // The mask clears bit 0, the layer MakeElement uses by default. The GUI layer is enabled again
    // by now, so the black pixel can only come from the mask.
    camera.SetCullingMask(~1u);
    RenderFrame();
    EXPECT_TRUE(ColorNear(kBlack, ReadPixel(64, 64), 0));
}
