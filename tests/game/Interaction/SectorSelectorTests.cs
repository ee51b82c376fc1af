using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    public static class SectorSelectorTests
    {
        [Test]
        public static void SectorsRunClockwiseFromUpRoundTheScreensWholePixelCentre()
        {
            // Pointer, screen width, then the sector on an empty and on an
            // occupied spot (dead zone 20).
            object[][] rows =
            {
                new object[] {new Vector3(490f, 325f, 0f), 960, 6, 2},
                new object[] {new Vector3(480f, 420f, 0f), 960, 0, 0},
                new object[] {new Vector3(580f, 320f, 0f), 960, 1, 0},
                new object[] {new Vector3(580f, 220f, 0f), 960, 2, 0},
                new object[] {new Vector3(480f, 220f, 0f), 960, 3, 0},
                new object[] {new Vector3(380f, 320f, 0f), 960, 4, 1},
                new object[] {new Vector3(430f, 407f, 0f), 960, 5, 1},
                // A width of 961 has its centre at 480, not 480.5.
                new object[] {new Vector3(480f, 420f, 0f), 961, 0, 0},
                // Left of straight down, however near.
                new object[] {new Vector3(479.99f, 220f, 0f), 960, 3, 1},
            };
            foreach (object[] row in rows)
            {
                Vector3 pointer = (Vector3)row[0];
                int width = (int)row[1];
                Check.Equal((int)row[2], SectorSelector.BuildSector(pointer, width, 640, 20f), "build at " + pointer);
                Check.Equal((int)row[3], SectorSelector.ActionSector(pointer, width, 640, 20f), "action at " + pointer);
            }
        }

        static Texture[] Textures(string prefix, int count)
        {
            Texture[] textures = new Texture[count];
            for (int i = 0; i < count; ++i)
            {
                textures[i] = new Texture2D(2, 2);
                textures[i].name = prefix + i;
            }
            return textures;
        }

        // A drag from the screen's centre towards `offset` and a release there.
        static void Drag(Vector2 offset)
        {
            Vector2 centre = new Vector2(Screen.width / 2, Screen.height / 2);
            Host.TouchDown(1, centre.x, centre.y);
            Host.Frames(1);
            Host.TouchMove(1, centre.x + offset.x, centre.y + offset.y);
            Host.Frames(1);
        }

        static void Release(Vector2 offset)
        {
            Vector2 centre = new Vector2(Screen.width / 2, Screen.height / 2);
            Host.TouchUp(1, centre.x + offset.x, centre.y + offset.y);
            Host.Frames(1);
        }

        [Test]
        public static void TheSelectorBuysSellsAndUpgradesOnItsSpotAndHoldsTheCameraWhileShown()
        {
            using (SpotScene scene = new SpotScene())
            {
                BuildSpot spot = scene.Spot("S1", null);
                GameObject wheel = new GameObject("Wheel");
                GameObject field = new GameObject("Field");
                try
                {
                    field.AddComponent<BoxCollider>().size = new Vector3(280f, 190f, 20f);
                    CameraFraming framing = Camera.main.gameObject.AddComponent<CameraFraming>();
                    framing.Bounds = field.collider;
                    MeshRenderer look = wheel.AddComponent<MeshRenderer>();
                    look.material = new Material(Shader.Find("Game/Sprite"));
                    SectorSelector selector = wheel.AddComponent<SectorSelector>();
                    selector.BuildTextures = Textures("Build", 7);
                    selector.ActionTextures = Textures("Action", 3);
                    Host.Frames(1);
                    Check.True(!wheel.active && framing.enabled, "hidden at start");

                    selector.Spot = spot;
                    wheel.SetActiveWithChildren(true);
                    Drag(new Vector2(0f, 100f));
                    Check.True(!framing.enabled, "the camera stands still while the wheel is shown");
                    Check.Equal("Build0", look.material.mainTexture.name, "sentry lit");
                    Drag(new Vector2(100f, 0f));
                    Check.Equal("Build1", look.material.mainTexture.name, "archer lit");
                    Host.TouchMove(1, Screen.width / 2 + 100f, Screen.height / 2 - 100f);
                    Host.Frames(1);
                    Check.Equal(2, selector.Sector, "frost under the finger");
                    Check.Equal("Build1", look.material.mainTexture.name, "frost is not catalogued: not lit");
                    Host.TouchMove(1, Screen.width / 2 + 100f, Screen.height / 2);
                    Host.Frames(1);
                    Release(new Vector2(100f, 0f));
                    Check.True(spot.Guard != null && spot.Guard.name == "Guard-Archer-0(Clone)", "an archer bought");
                    Check.Equal(80, scene.Hud.money, "for 70");
                    Check.True(!wheel.active && framing.enabled && selector.Sector == -1, "hidden again");
                    Check.Equal("Build6", look.material.mainTexture.name, "none lit");

                    // On the archer: right upgrades (once), left sells.
                    wheel.SetActiveWithChildren(true);
                    Drag(new Vector2(100f, 0f));
                    Check.Equal("Action0", look.material.mainTexture.name, "upgrade lit");
                    Release(new Vector2(100f, 0f));
                    Check.Equal(30, scene.Hud.money, "the upgrade paid");
                    wheel.SetActiveWithChildren(true);
                    Drag(new Vector2(100f, 0f));
                    Release(new Vector2(100f, 0f));
                    Check.Equal(30, scene.Hud.money, "a guard already upgrading is not upgraded again");
                    Host.Frames(30);
                    wheel.SetActiveWithChildren(true);
                    Drag(new Vector2(-100f, 0f));
                    Check.Equal("Action1", look.material.mainTexture.name, "sell lit");
                    Release(new Vector2(-100f, 0f));
                    Check.True(spot.Guard == null, "sold");
                    Check.Equal(102, scene.Hud.money, "60 % of the upgraded archer's 120");
                }
                finally
                {
                    Object.DestroyImmediate(wheel);
                    Object.DestroyImmediate(field);
                }
            }
        }
    }
}
