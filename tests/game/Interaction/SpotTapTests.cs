using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    public static class SpotTapTests
    {
        // The first chapter for a profile that has done the tutorial, which
        // would otherwise hold the taps back.
        static void InChapter(System.Action<BuildSpot> body)
        {
            PersistentGameState state = PersistentGameState.Instance;
            state.progress.tutorialPending = false;
            try
            {
                Host.LoadLevel(Scenes.ChapterPrefix + "00");
                Host.Frames(2);
                body(GameObject.Find("Spot1").GetComponent<BuildSpot>());
            }
            finally
            {
                state.progress.tutorialPending = true;
            }
        }

        static Vector3 ScreenPoint(Component on)
        {
            return Camera.main.WorldToScreenPoint(on.transform.position);
        }

        static void Finger(Vector3 down, Vector3 up)
        {
            Host.TouchDown(0, down.x, down.y);
            Host.Frames(1);
            Host.TouchUp(0, up.x, up.y);
            Host.Frames(1);
        }

        static void CloseMenu()
        {
            if (RadialMenu.Current != null)
                RadialMenu.Current.Close(-1);
            Host.Frames(1);
        }

        [Test]
        public static void AReleaseNearThePressOpensTheMenu()
        {
            InChapter(spot =>
            {
                Vector3 at = ScreenPoint(spot);
                // press offset from the spot, release offset from the press, opens
                object[,] taps = {
                    { Vector3.zero, new Vector3(20f, 0f, 0f), true },
                    { Vector3.zero, new Vector3(12f, -16f, 0f), true },
                    { Vector3.zero, new Vector3(25f, 0f, 0f), false },
                    { new Vector3(0f, 120f, 0f), Vector3.zero, false },
                };
                for (int row = 0; row < taps.GetLength(0); ++row)
                {
                    Vector3 press = at + (Vector3)taps[row, 0];
                    Finger(press, press + (Vector3)taps[row, 1]);
                    string what = "press at +" + taps[row, 0] + ", release +" + taps[row, 1];
                    Check.Equal((bool)taps[row, 2], RadialMenu.IsOpen, what);
                    if (RadialMenu.IsOpen)
                    {
                        Check.True(!spot.TapDetector.enabled, what + ": taps off while open");
                        Check.True(RadialMenu.Current == spot.Menu && spot.Menu.Owner == spot, what + ": the spot's menu");
                    }
                    CloseMenu();
                    Check.True(spot.TapDetector.enabled, what + ": taps on once closed");
                }
            });
        }

        [Test]
        public static void APressEndsWithItsRelease()
        {
            InChapter(spot =>
            {
                Vector3 at = ScreenPoint(spot);
                Finger(at, at + new Vector3(25f, 0f, 0f));
                Check.True(!RadialMenu.IsOpen && !spot.TapDetector.Pressed, "a drag opens nothing and ends the press");
                // A later press off the spot, released where the first began.
                Finger(at + new Vector3(0f, 120f, 0f), at);
                Check.True(!RadialMenu.IsOpen, "the old press opens nothing");
            });
        }

        [Test]
        public static void NoMenuOpensWhileTheGameIsPaused()
        {
            InChapter(spot =>
            {
                Time.timeScale = 0f;
                try
                {
                    Vector3 at = ScreenPoint(spot);
                    Finger(at, at);
                    Check.True(!RadialMenu.IsOpen && spot.TapDetector.enabled, "paused: no menu, the spot still tappable");
                }
                finally
                {
                    Time.timeScale = 1f;
                }
            });
        }
    }
}
