using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    public static class TutorialTests
    {
        // The tutorial over the spot scene: a spawner on A that sends
        // walkers to C, a goal zone on C, Spot1 on S1, three camera stops; it
        // wakes once its fields are set.
        sealed class Guided : System.IDisposable
        {
            public readonly SpotScene Scene = new SpotScene();
            public readonly BuildSpot Spot;
            public readonly WaveSpawner Spawner;
            public readonly Tutorial Tutorial;
            readonly GameObject holder;
            readonly GameObject moneyLine;

            public Guided(System.Action<Tutorial> configure)
            {
                Spot = Scene.Spot("S1", null);
                // The HUD's money line, to see what the tutorial shows.
                moneyLine = new GameObject("Money");
                Scene.Hud.moneyText = moneyLine.AddComponent<GUIText>();
                Spawner = Scene.Path["A"].gameObject.AddComponent<WaveSpawner>();
                Spawner.Goal = Scene.Path["C"];
                Scene.Path["C"].gameObject.AddComponent<GoalZone>();
                holder = new GameObject("Tutorial");
                holder.active = false;
                Tutorial = holder.AddComponent<Tutorial>();
                Tutorial.Spot = Spot;
                Tutorial.WalkerPrefab = Scene.Walker("Walker-Runner-0");
                Tutorial.ArrowPrefab = Scene.Sentries[1];
                Tutorial.CameraStops = new[] { new Vector3(0f, 0f, 0f), new Vector3(4f, 0f, 0f), new Vector3(8f, 0f, 0f) };
                if (configure != null)
                    configure(Tutorial);
                holder.active = true;
            }

            public void Dispose()
            {
                foreach (Object found in Object.FindObjectsOfType(typeof(WalkerUnit)))
                    Object.DestroyImmediate(((WalkerUnit)found).gameObject);
                if (Tutorial != null && Tutorial.Arrow != null)
                    Object.DestroyImmediate(Tutorial.Arrow);
                if (holder != null)
                    Object.DestroyImmediate(holder);
                if (moneyLine != null)
                    Object.DestroyImmediate(moneyLine);
                Scene.Dispose();
            }
        }

        static void Tap()
        {
            Host.TouchDown(0, 10f, 10f);
            Host.Frames(1);
            Host.TouchUp(0, 10f, 10f);
            Host.Frames(1);
        }

        [Test]
        public static void TapsMenusAndWavesMoveTheStepsOn()
        {
            using (Guided guided = new Guided(null))
            {
                Tutorial tutorial = guided.Tutorial;
                BuildSpot spot = guided.Spot;
                Host.Frames(1);
                Check.Equal(100, guided.Scene.Hud.money, "the tutorial's money");
                Check.Equal("100", guided.Scene.Hud.moneyText.text, "the HUD shows the tutorial's money");
                Check.True(!spot.TapDetector.enabled, "no spot tappable at first");
                List<Wave> waves = guided.Spawner.CurrentWaves;
                Check.True(waves.Count == 2 && waves[0].UnitCount == 3 && waves[1].UnitCount == 5, "its own two waves");
                Check.True(!UnitCatalogue.Instance.IsAvailable(UnitType.Sentry) && UnitCatalogue.Instance.IsAvailable(UnitType.Archer),
                           "archers only");
                Check.True(tutorial.Arrow != null, "the arrow points at the spawn");

                Tap();
                Check.Equal(TutorialStep.LookAtGoal, tutorial.Step, "a tap: the goal");
                Tap();
                Check.Equal(TutorialStep.OpenBuildMenu, tutorial.Step, "a tap: the spot");
                Check.True(spot.TapDetector.enabled, "the spot is tappable");

                spot.OpenMenu();
                Check.Equal(TutorialStep.ChooseGuard, tutorial.Step, "the menu opened");
                spot.Menu.Close(-1);
                Host.Frames(1);
                Check.True(tutorial.Step == TutorialStep.ChooseGuard && tutorial.Arrow != null, "nothing chosen: the same step");
                spot.OpenMenu();
                Check.Equal(TutorialStep.ChooseGuard, tutorial.Step, "opening again changes nothing");
                List<string> log = LogRecorder.Capture(() =>
                {
                    Vector3 at = spot.Menu.ViewCamera.WorldToScreenPoint(spot.Menu.ItemObjects[1].transform.position);
                    Host.TouchDown(0, at.x, at.y);
                    Host.Frames(1);
                    Host.TouchUp(0, at.x, at.y);
                    Host.Frames(1);
                });
                Check.Equal(TutorialStep.FirstWave, tutorial.Step, "the archer: the first wave");
                Check.True(log.Contains("Guard Guard-Archer-0 placed on Spot-S1: money 100 -> 30"), string.Join(" / ", log.ToArray()));
                Check.True(log.Contains("Tutorial step 4"), "the step is logged");
                Check.True(tutorial.Arrow == null && !spot.TapDetector.enabled, "no arrow, no taps while the wave runs");

                // The wave is watched through the HUD's count.
                guided.Spawner.StopWaves();
                HudDisplay hud = guided.Scene.Hud;
                hud.AliveCount = 0;
                Host.Frames(2);
                Check.Equal(TutorialStep.FirstWave, tutorial.Step, "no walker seen yet");
                hud.AliveCount = 3;
                Host.Frames(2);
                Check.Equal(TutorialStep.FirstWave, tutorial.Step, "walkers in play");
                hud.AliveCount = 0;
                Host.Frames(1);
                Check.Equal(TutorialStep.OpenUpgradeMenu, tutorial.Step, "all gone: the upgrade");
                Check.True(spot.SellDisabled && spot.TapDetector.enabled, "selling off, the spot tappable");
            }
        }

        // From the upgrade on: the guard stands, the upgrade menu is open.
        [Test]
        public static void TheUpgradeStartsTheLastWaveAndTheLastTapHandsTheLevelToTheLoadingScreen()
        {
            PersistentGameState state = PersistentGameState.Instance;
            try
            {
                using (Guided guided = new Guided(null))
                {
                    Tutorial tutorial = guided.Tutorial;
                    BuildSpot spot = guided.Spot;
                    Host.Frames(1);
                    guided.Scene.Hud.money = 150;
                    spot.PlaceGuard(guided.Scene.Archers[0], BuildSpot.PlaceRestore);
                    tutorial.Step = TutorialStep.OpenUpgradeMenu;
                    spot.MenuOpened += tutorial.OnSpotMenuOpened;
                    spot.TapDetector.enabled = true;
                    Host.Frames(1);
                    spot.OpenMenu();
                    Check.Equal(TutorialStep.ChooseUpgrade, tutorial.Step, "the upgrade menu opened");
                    Vector3 at = spot.Menu.ViewCamera.WorldToScreenPoint(spot.Menu.ItemObjects[1].transform.position);
                    Host.TouchDown(0, at.x, at.y);
                    Host.Frames(1);
                    Host.TouchUp(0, at.x, at.y);
                    Host.Frames(1);
                    Check.Equal(TutorialStep.SecondWave, tutorial.Step, "the upgrade bought: the second wave");
                    Check.Equal(100, guided.Scene.Hud.money, "the upgrade's 50 paid");
                    guided.Spawner.StopWaves();
                    HudDisplay hud = guided.Scene.Hud;
                    hud.AliveCount = 5;
                    Host.Frames(1);
                    hud.AliveCount = 0;
                    Host.Frames(1);
                    Check.True(tutorial.Step == TutorialStep.Finish && spot.SellDisabled, "all gone: the last text");
                    Check.True(state.progress.tutorialPending, "still due until the last tap");

                    // The level being played comes next, through the loading
                    // screen: here the one the host loaded last.
                    string level = Application.loadedLevelName;
                    Host.TouchDown(0, 10f, 10f);
                    Host.Frames(1);
                    Check.Equal(TutorialStep.Leaving, tutorial.Step, "the last tap");
                    Check.True(!state.progress.tutorialPending, "done");
                    Check.Equal(level, state.nextLevelName, "the level played is the next");
                    Host.TouchUp(0, 10f, 10f);
                    // The load runs beside the frames.
                    bool loading = false;
                    for (int frame = 0; frame < 600 && !loading; ++frame)
                    {
                        Host.Frames(1);
                        loading = Application.loadedLevelName == Scenes.Loading;
                    }
                    Check.True(loading, "the loading screen came");
                    for (int frame = 0; frame < 600 && Application.loadedLevelName != level; ++frame)
                        Host.Frames(1);
                    Check.Equal(level, Application.loadedLevelName, "and then the level");
                }
            }
            finally
            {
                state.progress.tutorialPending = true;
            }
        }

        // Without the game's state the loading screen would name no level:
        // the last tap loads the level again itself, writing nothing.
        [Test]
        public static void WithoutTheGameStateTheLastTapLoadsTheLevelAgain()
        {
            Tutorial tutorial = FirstLevelAtTheSpot();
            string level = Application.loadedLevelName;
            tutorial.Step = TutorialStep.Finish;
            PersistentGameState.DestroyInstance();
            List<string> errors = LogRecorder.CaptureErrors(() =>
            {
                Host.TouchDown(0, 10f, 10f);
                Host.Frames(1);
                Host.TouchUp(0, 10f, 10f);
                for (int frame = 0; frame < 600 && tutorial != null; ++frame)
                    Host.Frames(1);
                Host.Frames(1);
            });
            Check.True(tutorial == null, "the level was loaded again");
            Check.Equal(level, Application.loadedLevelName, "the same level");
            Check.Equal(0, errors.Count, "no error: " + string.Join(" / ", errors.ToArray()));
        }

        // The arrow is made where it points: made at the origin its quad
        // would lie above every drawn layer, which the batcher reports.
        [Test]
        public static void TheArrowIsMadeAtItsPose()
        {
            PersistentGameState.Instance.CreateProfile("Pat");
            PersistentGameState.Instance.progress.tutorialPending = true;
            List<string> log = LogRecorder.Capture(() =>
            {
                Host.LoadLevel(Scenes.ChapterPrefix + "00");
                Host.Frames(30);
            });
            Tutorial tutorial = (Tutorial)Object.FindFirstObjectOfType(typeof(Tutorial));
            Check.True(tutorial != null && tutorial.Arrow != null, "the tutorial's arrow is out");
            Check.True(!log.Exists(l => l.Contains("is not drawn")), string.Join(" / ", log.ToArray()));
        }

        [Test]
        public static void AProfileThatHasDoneItSwitchesItOffAndMissingPartsTurnItOffWithOneError()
        {
            PersistentGameState state = PersistentGameState.Instance;
            state.progress.tutorialPending = false;
            try
            {
                List<string> log = null;
                Guided done = null;
                log = LogRecorder.Capture(() => done = new Guided(null));
                using (done)
                {
                    Check.True(!done.Tutorial.gameObject.active, "inactive from its first frame");
                    Check.True(log.Contains("Tutorial switched off: the profile has done it"), string.Join(" / ", log.ToArray()));
                }
            }
            finally
            {
                state.progress.tutorialPending = true;
            }

            // what is missing, as the error names it
            string[] parts = { "Spot", "WalkerPrefab", "CameraStops" };
            foreach (string part in parts)
            {
                Guided broken = null;
                List<string> errors = LogRecorder.CaptureErrors(() =>
                {
                    broken = new Guided(t =>
                    {
                        if (part == "Spot") t.Spot = null;
                        if (part == "WalkerPrefab") t.WalkerPrefab = null;
                        if (part == "CameraStops") t.CameraStops = new Vector3[2];
                    });
                    Host.Frames(2);
                });
                using (broken)
                {
                    Check.Equal(1, errors.Count, part + ": one error: " + string.Join(" / ", errors.ToArray()));
                    Check.True(errors[0].Contains(part), part + ": named");
                    Check.True(!broken.Tutorial.gameObject.active, part + ": the tutorial is off");
                }
            }
        }

        [Test]
        public static void AGlideToWhereTheRigStandsEndsAtOnce()
        {
            using (Guided guided = new Guided(null))
            {
                Host.Frames(1);
                Transform rig = Camera.main.transform.parent;
                List<string> log = LogRecorder.Capture(() =>
                    guided.Tutorial.StartCoroutine(guided.Tutorial.GlideCamera(rig.position, 3f)));
                Check.True(log.Contains("Tutorial: camera at stop 0"), string.Join(" / ", log.ToArray()));
            }
        }

        // The first level on a new profile, its tutorial past its two taps
        // and its camera at the spot's stop.
        static Tutorial FirstLevelAtTheSpot()
        {
            PersistentGameState.Instance.CreateProfile("Pat");
            PersistentGameState.Instance.progress.tutorialPending = true;
            Host.LoadLevel(Scenes.ChapterPrefix + "00");
            Host.Frames(1);
            Tutorial tutorial = (Tutorial)Object.FindFirstObjectOfType(typeof(Tutorial));
            Check.True(tutorial != null && tutorial.enabled, "the first level's tutorial runs");
            Tap();
            Tap();
            Check.Equal(TutorialStep.OpenBuildMenu, tutorial.Step, "past the two looks");
            // The glide takes its 3 seconds.
            Host.Frames(120);
            return tutorial;
        }

        // Each step's text stands inside the first level's box, a margin in
        // from the screen's sides, and its wrapped lines fit the box's
        // height: the longest step once ran from one edge to the other.
        [Test]
        public static void EveryStepsTextStandsInsideTheBoxAMarginFromTheEdges()
        {
            PersistentGameState.Instance.CreateProfile("Pat");
            PersistentGameState.Instance.progress.tutorialPending = true;
            Host.LoadLevel(Scenes.ChapterPrefix + "00");
            Host.Frames(1);
            Tutorial tutorial = (Tutorial)Object.FindFirstObjectOfType(typeof(Tutorial));
            GUIStyle box = tutorial.BoxStyle;
            Check.True(box.padding.left >= 16 && box.padding.right >= 16,
                       "the box keeps its text 16 units or more from the screen's sides");
            Check.True(tutorial.Texts.Length > 0, "the steps have texts");
            foreach (string text in tutorial.Texts)
            {
                float height = box.CalcHeight(text, null, tutorial.BoxRect.width);
                Check.True(height <= tutorial.BoxRect.height,
                           "'" + text + "' takes " + height + " units of the box's " + tutorial.BoxRect.height);
            }
        }

        // The canvas units by which `target` stands off the line through the
        // arrow's axis on the screen; negative when it lies behind the
        // arrow's root.
        static float OffTheArrowsLine(Tutorial tutorial, Vector3 target)
        {
            Camera view = Camera.main;
            Transform arrow = tutorial.Arrow.transform;
            Vector3 root = view.WorldToScreenPoint(arrow.position);
            Vector3 ahead = view.WorldToScreenPoint(arrow.position + arrow.forward);
            Vector3 at = view.WorldToScreenPoint(target);
            Vector2 along = new Vector2(ahead.x - root.x, ahead.y - root.y).normalized;
            Vector2 to = new Vector2(at.x - root.x, at.y - root.y);
            if (along.x * to.x + along.y * to.y <= 0f)
                return -1f;
            return Mathf.Abs(along.x * to.y - along.y * to.x) * ScreenBase.CanvasWidth / Screen.width;
        }

        static void ExpectOnTheArrowsLine(Tutorial tutorial, Vector3 target, string what)
        {
            float off = OffTheArrowsLine(tutorial, target);
            Check.True(off >= 0f, what + ": the target lies ahead of the arrow, not behind it");
            Check.True(off <= 24f, what + ": the arrow's line passes " + off + " canvas units beside its target at viewport " +
                                   Camera.main.WorldToViewportPoint(target));
        }

        // Every step that shows an arrow points it at what its line names:
        // the spawn, the gate, the spot, the archer slot, the spot again and
        // the upgrade slot, each within 24 canvas units of the line through
        // the arrow's axis, on the phone's 480 x 320 and on 960 x 640.
        [Test]
        public static void EveryStepsArrowPointsAtWhatTheStepNames()
        {
            int[][] sizes = { new[] {480, 320}, new[] {960, 640} };
            foreach (int[] size in sizes)
            {
                Host.ResetForTest("EveryStepsArrowPointsAtWhatTheStepNames " + size[0]);
                Host.SetScreenSize(size[0], size[1]);
                PersistentGameState.Instance.CreateProfile("Pat");
                PersistentGameState.Instance.progress.tutorialPending = true;
                Host.LoadLevel(Scenes.ChapterPrefix + "00");
                Host.Frames(2);
                string at = " at " + size[0] + " x " + size[1];
                Tutorial tutorial = (Tutorial)Object.FindFirstObjectOfType(typeof(Tutorial));
                ExpectOnTheArrowsLine(tutorial, tutorial.Spawner.transform.position, "the spawn" + at);
                Tap();
                Host.Frames(120);
                ExpectOnTheArrowsLine(tutorial, tutorial.Goal.transform.position, "the gate" + at);
                Tap();
                Host.Frames(120);
                BuildSpot spot = tutorial.Spot;
                ExpectOnTheArrowsLine(tutorial, spot.transform.position, "the spot" + at);

                spot.OpenMenu();
                Host.Frames(1);
                Check.Equal(TutorialStep.ChooseGuard, tutorial.Step, "the build menu is open" + at);
                ExpectOnTheArrowsLine(tutorial, spot.Menu.ItemObjects[(int)UnitType.Archer].transform.position,
                                      "the archer slot" + at);

                spot.Menu.Close(-1);
                Host.Frames(1);
                spot.PlaceGuard(UnitCatalogue.Instance.GetPrefab(UnitType.Archer, 0), 0);
                tutorial.Step = TutorialStep.OpenUpgradeMenu;
                Host.Frames(1);
                ExpectOnTheArrowsLine(tutorial, spot.transform.position, "the guard's spot" + at);
                tutorial.Step = TutorialStep.ChooseUpgrade;
                spot.OpenMenu();
                Host.Frames(1);
                Check.True(spot.Menu != null && spot.Menu.ItemObjects.Length == 2, "the upgrade menu is open" + at);
                ExpectOnTheArrowsLine(tutorial, spot.Menu.ItemObjects[BuildSpot.UpgradeItem].transform.position,
                                      "the upgrade slot" + at);
            }
        }

        [Test]
        public static void ThePauseMenuOpenedOverAStepDrawsOverTheTutorialsBox()
        {
            Tutorial tutorial = FirstLevelAtTheSpot();
            NivexGameTests.Hud.HudSpeedTests.TapElement(HudDisplay.Instance.pauseButton);
            Host.Frames(2);
            List<NivexGameTests.Screens.Drawn> drawn = NivexGameTests.Screens.Drawn.All();
            int box = drawn.FindIndex(d => d.Style == tutorial.BoxStyle.name);
            Check.True(box >= 0, "the box is drawn while paused");
            Rect under = drawn[box].Where;
            int buttons = 0;
            for (int i = 0; i < drawn.Count; ++i)
            {
                Rect r = drawn[i].Where;
                bool overlaps = r.x < under.xMax && under.x < r.xMax && r.y < under.yMax && under.y < r.yMax;
                if (!overlaps || i == box || drawn[i].Text.Length == 0)
                    continue;
                buttons += 1;
                Check.True(i > box, "'" + drawn[i].Text + "' is drawn under the tutorial's box");
            }
            Check.True(buttons > 0, "the pause menu's lowest button reaches down over the box");
        }

        // The first chapter's third stop, where the player opens Spot1's
        // menu: the spawn, the gate and the spot are all in the picture on
        // the phone's 480 x 320 and on the 960 x 640 canvas.
        [Test]
        public static void AtTheThirdStopTheSpawnTheGateAndTheSpotAreInView()
        {
            PersistentGameState.Instance.progress.tutorialPending = true;
            int[][] sizes = { new[] {480, 320}, new[] {960, 640} };
            foreach (int[] size in sizes)
            {
                Host.SetScreenSize(size[0], size[1]);
                Host.LoadLevel(Scenes.ChapterPrefix + "00");
                Host.Frames(1);
                Tutorial tutorial = (Tutorial)Object.FindFirstObjectOfType(typeof(Tutorial));
                tutorial.enabled = false;
                // Where the glide ends, once the camera's framing has held it
                // inside the field.
                Camera.main.transform.parent.position = tutorial.CameraStops[2];
                Host.Frames(2);
                foreach (string name in new[] {"SpawnA", "Gate", "Spot1"})
                {
                    Vector3 v = Camera.main.WorldToViewportPoint(GameObject.Find(name).transform.position);
                    Check.True(v.x > 0f && v.x < 1f && v.y > 0f && v.y < 1f && v.z > 0f,
                               name + " in view at " + size[0] + " x " + size[1] + ": " + v);
                }
            }
        }
    }
}
