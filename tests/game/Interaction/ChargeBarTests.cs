using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    public static class ChargeBarTests
    {
        const float Tolerance = 1e-5f;

        static bool Near(Vector2 expected, Vector2 actual)
        {
            return Mathf.Abs(expected.x - actual.x) < Tolerance && Mathf.Abs(expected.y - actual.y) < Tolerance;
        }

        // A bar woken for a guard copied from the prefab; Start runs with the
        // next frame.
        static ChargeBar Bar(SpotScene scene, GameObject guardPrefab, out GuardUnit guard)
        {
            guard = ((GameObject)Object.Instantiate(guardPrefab)).GetComponent<GuardUnit>();
            ChargeBar bar = scene.ChargeBarObject("Bar", true).GetComponent<ChargeBar>();
            bar.Guard = guard;
            return bar;
        }

        [Test]
        public static void EachStateShowsItsWindowOfTheBarTexture()
        {
            using (SpotScene scene = new SpotScene())
            {
                GuardUnit guard;
                ChargeBar bar = Bar(scene, scene.Sentries[0], out guard);
                try
                {
                    Host.Frames(1);
                    Check.Equal(ChargeBar.Charging, bar.State, "a new bar charges");
                    // state, Fill's offset, Fill's scale (70/255, 71/255, 140/255).
                    object[,] looks = {
                        { 1, new Vector2(0.27451f, 0.278431f), new Vector2(0.54902f, 0.54902f) },
                        { 2, new Vector2(0.27451f, 0f), new Vector2(0.54902f, 0.27451f) },
                        { 4, new Vector2(0f, 0.278431f), new Vector2(0.27451f, 0.54902f) },
                    };
                    for (int row = 0; row < looks.GetLength(0); ++row)
                    {
                        int state = (int)looks[row, 0];
                        bar.SetState(state);
                        Check.True(Near((Vector2)looks[row, 1], bar.Fill.Offset), "state " + state + " offset " + bar.Fill.Offset);
                        Check.True(Near((Vector2)looks[row, 2], bar.Fill.Scale), "state " + state + " scale " + bar.Fill.Scale);
                    }

                    bar.SetState(ChargeBar.Hidden);
                    Check.True(!bar.Fill.gameObject.active && !bar.Frame.gameObject.active && !bar.Glyph.gameObject.active,
                               "0 hides every part");
                    bar.Progress = 0.5f;
                    bar.SetState(ChargeBar.Charging);
                    Check.True(bar.Fill.gameObject.active && bar.Frame.gameObject.active && bar.Glyph.gameObject.active,
                               "a shown state brings them back");
                    Check.True(Near(new Vector2(0.27451f, 0f), bar.Fill.Offset), "charging: the first row");
                    Check.True(bar.Fill.transform.localScale == new Vector3(1f, 0.5f, 1f), "half filled: " + bar.Fill.transform.localScale);
                    Check.True(Mathf.Abs(bar.Fill.Scale.y - 0.137255f) < Tolerance, "half the band: " + bar.Fill.Scale.y);

                    bar.AddProgress(-0.2f);
                    bar.AddProgress(0.25f);
                    Check.Equal(0.75f, bar.Progress, "strikes charge; a negative amount does not");
                    bar.AddProgress(0.5f);
                    Check.True(bar.Progress == 1f && bar.State == ChargeBar.FullWaiting, "full, clamped, waiting for walkers");
                    bar.AddProgress(0.5f);
                    Check.Equal(1f, bar.Progress, "a full bar takes no more");
                }
                finally
                {
                    Object.DestroyImmediate(guard.gameObject);
                }
            }
        }

        [Test]
        public static void AnArchersBarFillsOverItsChargeTimeAndIsUsableOnceWalkersAreNear()
        {
            float frameTime = Time.deltaTime;
            using (SpotScene scene = new SpotScene())
            {
                GuardUnit archer = scene.Archers[0].GetComponent<GuardUnit>();
                archer.HasSpecial = true;
                archer.ChargeTime = 0.25f;
                BuildSpot spot = scene.Spot("S1", null);
                Host.Frames(1);
                spot.PlaceGuard(scene.Archers[0], BuildSpot.PlaceRestore);
                ChargeBar bar = spot.ChargeBar;
                GuardUnit guard = (GuardUnit)spot.Guard;
                GameObject walker = new GameObject("Walker");
                try
                {
                    Host.SetFrameTime(0.0625f);
                    int fullOn = 0;
                    List<float> seen = new List<float>();
                    for (int frame = 1; frame <= 8 && fullOn == 0; ++frame)
                    {
                        Host.Frames(1);
                        seen.Add(bar.Progress);
                        if (bar.Progress >= 1f)
                            fullOn = frame;
                    }
                    string trace = string.Join(" ", seen.ConvertAll(p => p.ToString("0.00")).ToArray());
                    // The start frame reads 0, then a quarter of the charge time a frame.
                    Check.Equal(5, fullOn, "full four frames after the start: " + trace);
                    Host.Frames(1);
                    Check.Equal(ChargeBar.FullWaiting, bar.State, "no walker near yet");

                    int raised = 0;
                    bar.Full += (sender, args) => ++raised;
                    spot.Walkers.Add(walker.AddComponent<WalkerUnit>());
                    Host.Frames(1);
                    Check.Equal(ChargeBar.Usable, bar.State, "usable with a walker in the area");
                    Check.Equal(1, raised, "Full raised");

                    bar.Activate();
                    GuardController controller = (GuardController)guard.Controller;
                    Check.True(bar.State == ChargeBar.InUse && bar.Progress == 0f && controller.SpecialReady,
                               "released: in use, empty, the controller's ability running");
                    Host.Frames(2);
                    Check.Equal(ChargeBar.InUse, bar.State, "stays in use while the ability runs");
                    controller.SpecialReady = false;
                    Host.Frames(1);
                    Check.Equal(ChargeBar.Charging, bar.State, "charges again when it is over");

                    // Filling with the walker already near: usable as it
                    // fills, and from then on, Full raised once.
                    bar.Refill();
                    List<int> states = new List<int>();
                    for (int frame = 0; frame < 8; ++frame)
                    {
                        Host.Frames(1);
                        states.Add(bar.State);
                    }
                    string stateTrace = string.Join(",", states.ConvertAll(state => state.ToString()).ToArray());
                    int usableFrom = states.IndexOf(ChargeBar.Usable);
                    Check.True(usableFrom >= 0 && states.FindIndex(usableFrom, state => state != ChargeBar.Usable) < 0,
                               "usable once full, and stays so: " + stateTrace);
                    Check.Equal(2, raised, "Full raised once more: " + stateTrace);
                }
                finally
                {
                    Host.SetFrameTime(frameTime);
                    Object.DestroyImmediate(walker);
                }
            }
        }

        // The fill's last step may come after the bar turned usable (the
        // coroutine runs after the bar's frame): a usable or spent bar keeps
        // its state's whole window and the fill its full height, where the
        // step cut the window to a sliver on its edge, a dark box with a
        // gold band.
        [Test]
        public static void AFillStepAfterTheBarTurnedUsableOrSpentKeepsItsWindow()
        {
            using (SpotScene scene = new SpotScene())
            {
                GuardUnit guard;
                ChargeBar bar = Bar(scene, scene.Sentries[0], out guard);
                try
                {
                    Host.Frames(1);
                    bar.Progress = 1f;
                    bar.UpdateBar();
                    Check.Equal(ChargeBar.FullWaiting, bar.State, "full");
                    foreach (int state in new[] {ChargeBar.Usable, ChargeBar.InUse})
                    {
                        bar.SetState(state);
                        Vector2 offset = bar.Fill.Offset, window = bar.Fill.Scale;
                        bar.UpdateBar();
                        Check.True(Near(offset, bar.Fill.Offset) && Near(window, bar.Fill.Scale),
                                   state + ": the window " + bar.Fill.Offset + " " + bar.Fill.Scale);
                        Check.Equal(1f, bar.Fill.transform.localScale.y, state + ": the fill's full height");
                    }
                }
                finally
                {
                    Object.DestroyImmediate(guard.gameObject);
                }
            }
        }

        // Where a collider's box falls on the screen (pixels, y up).
        static Rect ScreenBox(Collider box)
        {
            Bounds b = box.bounds;
            Vector3 lo = Camera.main.WorldToScreenPoint(b.min);
            Vector3 hi = Camera.main.WorldToScreenPoint(b.max);
            return Rect.MinMaxRect(Mathf.Min(lo.x, hi.x), Mathf.Min(lo.y, hi.y), Mathf.Max(lo.x, hi.x),
                                   Mathf.Max(lo.y, hi.y));
        }

        static bool Overlap(Rect a, Rect b)
        {
            return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
        }

        // Where a flat part falls on the screen: its unit square.
        static Rect ScreenSquare(Transform part)
        {
            Vector3 half = part.lossyScale / 2f;
            Vector3 lo = Camera.main.WorldToScreenPoint(part.position - new Vector3(half.x, half.y, 0f));
            Vector3 hi = Camera.main.WorldToScreenPoint(part.position + new Vector3(half.x, half.y, 0f));
            return Rect.MinMaxRect(lo.x, lo.y, hi.x, hi.y);
        }

        // On the phone's 480 x 320, from each chapter's camera where it
        // starts and at its farthest: every spot's bar, as the spot places
        // it, is a fingertip's 44 pixels on both sides, below the spot's own
        // tap box and clear of every spot's, and drawn inside its box.
        [Test]
        public static void EachSpotsBarIsAFingertipsBoxBelowItsSpotAndClearOfEverySpot()
        {
            PhoneLevel.WithTutorialDone(() =>
            {
                foreach (string chapter in new[] {"00", "01", "02"})
                {
                    Host.LoadLevel(Scenes.ChapterPrefix + chapter);
                    Host.Frames(1);
                    CameraFraming framing = Camera.main.GetComponent<CameraFraming>();
                    foreach (float away in new[] {-Camera.main.transform.position.z, framing.MaxDistance})
                    {
                        Vector3 at = Camera.main.transform.position;
                        Camera.main.transform.position = new Vector3(at.x, at.y, -away);
                        Object[] spots = Object.FindObjectsOfType(typeof(BuildSpot));
                        foreach (Object found in spots)
                        {
                            BuildSpot spot = (BuildSpot)found;
                            spot.CreateChargeBar();
                            try
                            {
                                string what = chapter + " " + spot.name + " at " + away;
                                Rect bar = ScreenBox(spot.ChargeBar.collider);
                                Rect own = ScreenBox(spot.TapDetector.collider);
                                Check.True(bar.width >= 44f && bar.height >= 44f, what + ": the bar's box " + bar);
                                Check.True(bar.yMax <= own.yMin && Mathf.Abs(bar.x + bar.width / 2f - (own.x + own.width / 2f)) < 0.5f,
                                           what + ": " + bar + " below the spot's " + own);
                                foreach (Object other in spots)
                                    Check.True(!Overlap(bar, ScreenBox(((BuildSpot)other).TapDetector.collider)),
                                               what + ": clear of " + ((BuildSpot)other).name);
                                Rect drawn = ScreenSquare(spot.ChargeBar.Frame.transform);
                                Check.True(drawn.xMin >= bar.xMin && drawn.xMax <= bar.xMax && drawn.yMin >= bar.yMin &&
                                           drawn.yMax <= bar.yMax && drawn.width >= bar.width * 0.8f,
                                           what + ": drawn " + drawn + " inside its box " + bar + ", across most of it");
                            }
                            finally
                            {
                                Object.DestroyImmediate(spot.ChargeBar.gameObject);
                                spot.ChargeBar = null;
                            }
                        }
                    }
                }
            });
        }

        [Test]
        public static void ABarWithoutItsPartsLogsOnceAndDoesNothing()
        {
            GameObject bare = new GameObject("Bare");
            try
            {
                ChargeBar bar = null;
                List<string> errors = LogRecorder.CaptureErrors(() =>
                {
                    bar = bare.AddComponent<ChargeBar>();
                    bar.Progress = 1f;
                    Host.Frames(3);
                    bar.SetState(ChargeBar.Usable);
                    bar.UpdateBar();
                    bar.AddProgress(0.5f);
                    bar.Refill();
                });
                Check.Equal(1, errors.Count, "one error: " + string.Join(" / ", errors.ToArray()));
                Check.True(errors[0].Contains("Bare"), "naming the bar");
                Check.Equal(0, bar.State, "no state taken");
            }
            finally
            {
                Object.DestroyImmediate(bare);
            }
        }

        // The first bar of a level to start charging says on the hint strip
        // what it is; a guard without a special, and the bars after the
        // first, say nothing; the next run of the level says it again.
        [Test]
        public static void TheFirstBarToChargeInALevelSaysWhatItIsOnce()
        {
            string charging = TextTable.GetText(DictKey.SpecialCharging);
            foreach (bool again in new[] { false, true })
            {
                Host.LoadLevel(Scenes.ChapterPrefix + "01");
                Host.Frames(1);
                HudDisplay hud = HudDisplay.Instance;
                var rows = new[] {
                    new { spot = "Spot1", level = 0, said = false },
                    new { spot = "Spot2", level = 1, said = true },
                    new { spot = "Spot3", level = 1, said = false },
                };
                foreach (var row in rows)
                {
                    BuildSpot spot = GameObject.Find(row.spot).GetComponent<BuildSpot>();
                    List<string> log = LogRecorder.Capture(() =>
                    {
                        spot.PlaceGuard(UnitCatalogue.Instance.GetPrefab(UnitType.Archer, row.level), BuildSpot.PlaceRestore);
                        Host.Frames(2);
                    });
                    string what = "level " + (again ? "again" : "first") + ", " + row.spot + " archer " + row.level;
                    Check.Equal(row.level > 0, spot.ChargeBar != null && spot.ChargeBar.State == ChargeBar.Charging,
                                what + ": a charging bar");
                    List<string> said = log.FindAll(line => line == string.Format(HudLog.Hint, charging));
                    Check.Equal(row.said ? 1 : 0, said.Count, what + ": " + string.Join(" / ", log.ToArray()));
                    if (row.said)
                        Check.Equal(charging, hud.hintText.text, what + ": on the strip");
                }
            }
        }

        // On a chapter (not the first: its tutorial takes the finger) an
        // upgraded archer's bar, below its base, full with a walker near, is
        // released by a finger on it: in use and empty, and the hint strip's
        // call for the tap gone with it.
        [Test]
        public static void ATapOnAFullUsableBarReleasesTheAbility()
        {
            Host.LoadLevel(Scenes.ChapterPrefix + "01");
            Host.Frames(1);
            BuildSpot spot = GameObject.Find("Spot1").GetComponent<BuildSpot>();
            spot.PlaceGuard(UnitCatalogue.Instance.GetPrefab(UnitType.Archer, 1), BuildSpot.PlaceRestore);
            Host.Frames(1);
            ChargeBar bar = spot.ChargeBar;
            Check.True(bar != null, "the upgraded archer has a bar");
            GameObject walker = new GameObject("Walker");
            try
            {
                spot.Walkers.Add(walker.AddComponent<WalkerUnit>());
                // The archer's bar fills over its charge time.
                for (int frame = 0; frame < 3000 && bar.State != ChargeBar.Usable; ++frame)
                    Host.Frames(1);
                Check.Equal(ChargeBar.Usable, bar.State, "full and usable");
                HudDisplay hud = HudDisplay.Instance;
                string[] special = TextTable.GetLines(DictKey.SpecialReady);
                // A strip too wide for the screen breaks into two lines.
                Check.Equal(special[0], hud.hintText.text.Replace("\n", " "), "the strip asks for the tap");
                Check.True(hud.hintBackdrop.enabled, "on its backdrop");
                // Below the guard's base (24 units across), off its body.
                Vector3 box = bar.collider.bounds.center;
                Check.True(box.y < spot.transform.position.y - 12f && bar.Frame.transform.position.y < spot.transform.position.y - 12f,
                           "the bar and its box below the base: " + box + ", " + bar.Frame.transform.position);
                Vector3 at = Camera.main.WorldToScreenPoint(box);
                Host.TouchDown(0, at.x, at.y);
                Host.Frames(1);
                Check.True(bar.State == ChargeBar.InUse && bar.Progress == 0f, "tapped: in use, empty");
                // The release shows on the screen, not only in the bar's colour.
                Check.True(hud.hintText.text.Replace("\n", " ") == special[1] && hud.hintShadow.text == hud.hintText.text,
                           "the released line takes the ready line's place: '" + hud.hintText.text + "'");
                Host.TouchUp(0, at.x, at.y);
                Host.Frames(1);
            }
            finally
            {
                if (RadialMenu.Current != null)
                    RadialMenu.Current.Close(-1);
                Object.DestroyImmediate(walker);
            }
        }
    }
}
