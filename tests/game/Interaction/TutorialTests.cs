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
                // The second ends with a late group, walking in while the
                // upgraded archer's special bar turns gold.
                Check.True(waves.Count == 2 && waves[0].UnitCount == 3 && waves[1].UnitCount == 9 &&
                               waves[1].Groups.Count == 4 && waves[1].Groups[3].Count == 4,
                           "its own two waves");
                Check.True(!UnitCatalogue.Instance.IsAvailable(UnitType.Sentry) && UnitCatalogue.Instance.IsAvailable(UnitType.Archer),
                           "archers only");
                Check.True(tutorial.Arrow != null, "the arrow points at the spawn");

                Tap();
                Check.Equal(TutorialStep.LookAtGoal, tutorial.Step, "a tap: the goal");
                Check.True(tutorial.Gliding, "the camera glides to the goal's stop");
                for (int frame = 0; frame < 200 && tutorial.Gliding; ++frame)
                    Host.Frames(1);
                Check.True(!tutorial.Gliding, "the glide ends");
                Tap();
                Check.Equal(TutorialStep.OpenBuildMenu, tutorial.Step, "a tap: the spot");
                Check.True(!spot.TapDetector.enabled, "the spot waits for the camera to stand at its stop");
                for (int frame = 0; frame < 200 && tutorial.Gliding; ++frame)
                    Host.Frames(1);
                Host.Frames(1);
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
                    // The upgraded archer's special is explained where it is
                    // met: the box names its bar and when to tap it.
                    Host.Frames(1);
                    string line = tutorial.Texts[(int)TutorialStep.SecondWave];
                    Check.True(line.Contains("bar") && line.Contains("special") && line.Contains("gold"),
                               "the line names the special, its bar and when to tap it: '" + line + "'");
                    Check.True(NivexGameTests.Screens.Drawn.All().Exists(d => d.Text == line), "and the box draws it");
                    Check.Equal(100, guided.Scene.Hud.money, "the upgrade's 50 paid");
                    guided.Spawner.StopWaves();
                    HudDisplay hud = guided.Scene.Hud;
                    hud.AliveCount = 5;
                    Host.Frames(1);
                    // The first walkers gone, the late group still to come.
                    guided.Spawner.UnitsLeft = 4;
                    hud.AliveCount = 0;
                    Host.Frames(1);
                    Check.Equal(TutorialStep.SecondWave, tutorial.Step, "the late group still to come");
                    guided.Spawner.UnitsLeft = 0;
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

        // The first level on a new profile, its tutorial running at its
        // first step.
        static Tutorial FirstLevelWithItsTutorial()
        {
            PersistentGameState.Instance.CreateProfile("Pat");
            PersistentGameState.Instance.progress.tutorialPending = true;
            Host.LoadLevel(Scenes.ChapterPrefix + "00");
            Host.Frames(1);
            Tutorial tutorial = (Tutorial)Object.FindFirstObjectOfType(typeof(Tutorial));
            Check.True(tutorial != null && tutorial.enabled, "the first level's tutorial runs");
            return tutorial;
        }

        // The first level on a new profile, its tutorial past its two taps
        // and its camera at the spot's stop.
        static Tutorial FirstLevelAtTheSpot()
        {
            Tutorial tutorial = FirstLevelWithItsTutorial();
            Tap();
            // The glide to the goal's stop takes its 3 seconds.
            Host.Frames(120);
            Tap();
            Check.Equal(TutorialStep.OpenBuildMenu, tutorial.Step, "past the two looks");
            // The glide takes its 3 seconds.
            Host.Frames(120);
            return tutorial;
        }

        // The first level on a new profile at its first tip, its glides
        // cut to a few frames.
        static Tutorial FirstLevelAtTheFirstTip()
        {
            Tutorial tutorial = FirstLevelWithItsTutorial();
            tutorial.CameraMoveTime = 0.3f;
            return tutorial;
        }

        static void WaitForTheGlide(Tutorial tutorial)
        {
            for (int frame = 0; frame < 200 && tutorial.Gliding; ++frame)
                Host.Frames(1);
            Check.True(!tutorial.Gliding, "the glide ends");
        }

        // The level is in, through the loading screen, with its practice
        // switched off.
        static bool RunWithoutThePracticeIsIn(string level)
        {
            return Application.loadedLevelName == level && !Application.isLoadingLevel &&
                   Object.FindFirstObjectOfType(typeof(Tutorial)) == null;
        }

        static int Count(List<string> log, string line)
        {
            return log.FindAll(l => l == line).Count;
        }

        // A press and its release at a screen point, the log they leave.
        static List<string> TapAt(Vector3 at)
        {
            return LogRecorder.Capture(() => Host.Tap(at.x, at.y));
        }

        // A tap at any moment of a glide ends it there and is the step's own
        // tap, once: the camera stands where the glide would have left it
        // and keeps there. In the glide to the gate's stop ("Tap to go on")
        // the tap goes on to the spot's step, whose glide starts from the
        // gate's stop; in the glide to the spot's stop a tap on the spot as
        // drawn opens its menu, and one on the box opens nothing.
        [Test]
        public static void ATapAtAnyMomentOfAGlideEndsItAndIsTheStepsTapOnce()
        {
            var rows = new[] {
                new { glide = 1, onSpot = false },
                new { glide = 2, onSpot = true },
                new { glide = 2, onSpot = false },
            };
            foreach (var row in rows)
            {
                // Where the glide, left alone, leaves the camera; it keeps
                // there while the step's tip shows.
                Tutorial tutorial = FirstLevelAtTheFirstTip();
                Tap();
                WaitForTheGlide(tutorial);
                if (row.glide == 2)
                {
                    Tap();
                    WaitForTheGlide(tutorial);
                }
                Vector3 rest = Camera.main.transform.position;
                Host.Frames(10);
                Check.True(Vector3.Distance(rest, Camera.main.transform.position) < 0.001f,
                           "glide " + row.glide + ": the field moves after the glide: " + rest + " then " +
                               Camera.main.transform.position);

                int moments = 0;
                for (int moment = 0;; ++moment)
                {
                    string what = "glide " + row.glide + (row.onSpot ? ", on the spot" : "") + ", frame " + moment;
                    tutorial = FirstLevelAtTheFirstTip();
                    BuildSpot spot = tutorial.Spot;
                    Transform rig = Camera.main.transform.parent;
                    Tap();
                    if (row.glide == 2)
                    {
                        WaitForTheGlide(tutorial);
                        Tap();
                    }
                    Host.Frames(moment);
                    if (!tutorial.Gliding)
                        break;
                    moments += 1;
                    Vector3 at = row.onSpot
                                     ? Camera.main.WorldToScreenPoint(spot.TapDetector.collider.bounds.center)
                                     : new Vector3(Screen.width / 2f, 4f, 0f);
                    List<string> log = TapAt(at);
                    string trace = string.Join(" / ", log.ToArray());
                    string arrived = string.Format(TutorialLog.GlideDone, row.glide);
                    Check.Equal(1, Count(log, arrived), what + ": the glide ends once: " + trace);
                    if (row.glide == 1)
                    {
                        Check.Equal(TutorialStep.OpenBuildMenu, tutorial.Step, what + ": the tap goes on");
                        Check.Equal(1, Count(log, "Tutorial step 2"), what + ": once: " + trace);
                        Check.True(log.IndexOf(arrived) < log.IndexOf("Tutorial step 2"),
                                   what + ": at the gate's stop first: " + trace);
                        Check.True(tutorial.Gliding, what + ": the glide to the spot's stop runs");
                        continue;
                    }
                    Check.True(!tutorial.Gliding && Vector3.Distance(rig.position, tutorial.CameraStops[2]) < 0.001f,
                               what + ": the camera stands at the spot's stop");
                    Check.True(row.onSpot || Vector3.Distance(rest, Camera.main.transform.position) < 0.001f,
                               what + ": where the glide leaves it: " + Camera.main.transform.position);
                    Check.Equal(row.onSpot ? TutorialStep.ChooseGuard : TutorialStep.OpenBuildMenu, tutorial.Step,
                                what + ": " + trace);
                    Check.Equal(row.onSpot ? 1 : 0, Count(log, "Tutorial step 3"), what + ": " + trace);
                    Check.True(spot.TapDetector.enabled || row.onSpot, what + ": the spot takes the next tap");
                    if (spot.Menu != null)
                        spot.Menu.Close(-1);
                }
                Check.True(moments >= 5, "glide " + row.glide + ": tapped at " + moments + " moments");
            }
        }

        // The practice's end, each moment ending in what its screen shows,
        // once: while the second wave's walkers are near, a tap on the gold
        // bar releases the special; once "Practice over" shows, a tap on the
        // gold bar begins the run and keeps the bar gold, a second tap does
        // nothing more, and a tap on pause pauses and begins nothing. The
        // tutorial's line on the special stands alone, with no strip
        // saying it again; the run begun says the practice's last line
        // until its first guard stands.
        [Test]
        public static void EachMomentOfThePracticesEndEndsInWhatItsScreenShows()
        {
            PersistentGameState state = PersistentGameState.Instance;
            string charging = TextTable.GetText(DictKey.SpecialCharging);
            var rows = new[] {
                new { step = TutorialStep.SecondWave, tap = "bar", released = true, next = TutorialStep.SecondWave },
                new { step = TutorialStep.Finish, tap = "bar", released = false, next = TutorialStep.Leaving },
                new { step = TutorialStep.Finish, tap = "pause", released = false, next = TutorialStep.Finish },
            };
            try
            {
                foreach (var row in rows)
                {
                    string what = row.step + ", a tap on the " + row.tap;
                    Tutorial tutorial = FirstLevelAtTheFirstTip();
                    string level = Application.loadedLevelName;
                    BuildSpot spot = tutorial.Spot;
                    HudDisplay hud = HudDisplay.Instance;
                    tutorial.Step = TutorialStep.SecondWave;
                    spot.PlaceGuard(UnitCatalogue.Instance.GetPrefab(UnitType.Archer, 1), BuildSpot.PlaceRestore);
                    Host.Frames(2);
                    ChargeBar bar = spot.ChargeBar;
                    Check.True(bar != null && bar.State == ChargeBar.Charging, what + ": the bar charges");
                    Check.True(hud.hintText.text != charging, what + ": the strip repeats the tutorial's line");
                    Check.True(NivexGameTests.Screens.Drawn.All().Exists(d => d.Text == tutorial.Texts[(int)TutorialStep.SecondWave]),
                               what + ": the tutorial's line on the special shows");
                    // A walker in the spot's reach for the wave's row only.
                    GameObject walker = row.step == TutorialStep.SecondWave ? new GameObject("Walker") : null;
                    try
                    {
                        if (walker != null)
                            spot.Walkers.Add(walker.AddComponent<WalkerUnit>());
                        else
                            tutorial.Step = row.step;
                        bar.Progress = 1f;
                        bar.SetState(ChargeBar.Usable);
                        Host.Frames(1);
                        Rect pause = hud.pauseButton.GetScreenRect(null);
                        Vector3 at = row.tap == "bar" ? Camera.main.WorldToScreenPoint(bar.collider.bounds.center)
                                                      : new Vector3(pause.x + pause.width / 2f, pause.y + pause.height / 2f, 0f);
                        List<string> log = TapAt(at);
                        string trace = string.Join(" / ", log.ToArray());
                        Check.Equal(row.next, tutorial.Step, what + ": " + trace);
                        Check.Equal(row.released, log.Exists(l => l.StartsWith("Special of ")), what + ": released: " + trace);
                        Check.Equal(row.released ? ChargeBar.InUse : ChargeBar.Usable, bar.State, what + ": the bar");
                        Check.Equal(row.tap == "pause", hud.paused, what + ": paused");
                        if (row.next != TutorialStep.Leaving)
                            continue;
                        Check.True(log.Exists(l => l.StartsWith("Charge bar tapped")), what + ": the bar saw the tap");
                        Check.True(!NivexGameTests.Screens.Drawn.All().Exists(d => d.Text == tutorial.Texts[(int)TutorialStep.Leaving]),
                                   what + ": the box says nothing while the run loads");
                        List<string> again = TapAt(new Vector3(Screen.width / 2f, 4f, 0f));
                        Check.True(!again.Contains("Tutorial step 9"), what + ": a second tap: " + string.Join(" / ", again.ToArray()));
                    }
                    finally
                    {
                        if (walker != null)
                            Object.DestroyImmediate(walker);
                    }
                    // The run begun: the first guard's line on its strip, gone
                    // once a guard stands.
                    string handover = TextTable.GetLines(DictKey.TutorialSteps)[(int)TutorialStep.Leaving];
                    // The run asked of the loading screen is this level, and
                    // it comes as the player gets it: the practice asked for
                    // the loading screen, which loads the level without the
                    // practice. (A level loaded here directly would be a
                    // second load beside the one the loading screen makes.)
                    Check.Equal(level, PersistentGameState.Instance.nextLevelName, "the run asked for");
                    for (int frame = 0; frame < 600 && !RunWithoutThePracticeIsIn(level); ++frame)
                        Host.Frames(1);
                    Check.True(RunWithoutThePracticeIsIn(level), what + ": the run came: " + Application.loadedLevelName);
                    Host.Frames(2);
                    hud = HudDisplay.Instance;
                    Check.Equal(level, Application.loadedLevelName, "the run begins");
                    Check.Equal(handover, hud.hintText.text.Replace("\n", " "), "the run's start says the first guard's line");
                    GameObject.Find("Spot2").GetComponent<BuildSpot>().PlaceGuard(
                        UnitCatalogue.Instance.GetPrefab(UnitType.Archer, 0), BuildSpot.PlaceRestore);
                    Host.Frames(1);
                    Check.Equal("", hud.hintText.text, "the line goes once a guard stands");
                }
            }
            finally
            {
                state.progress.tutorialPending = true;
                Time.timeScale = 1f;
            }
        }

        // The practice played through on the first level, at the phone's
        // size and the canvas's, checked in every frame: the tutorial's box
        // and the HUD's strip never speak at once. The strip says nothing
        // of the special's bar, which the practice's own line explains;
        // the special's release takes the strip, the box giving way to it
        // until the step after.
        [Test]
        public static void EveryFrameOfThePracticeSaysOneMessageAtBothSizes()
        {
            PersistentGameState state = PersistentGameState.Instance;
            int[][] sizes = { new[] { 480, 320 }, new[] { 960, 640 } };
            try
            {
                foreach (int[] size in sizes)
                {
                    string at = size[0] + "x" + size[1];
                    Host.ResetForTest("EveryFrameOfThePracticeSaysOneMessageAtBothSizes " + at);
                    Host.SetScreenSize(size[0], size[1]);
                    state = PersistentGameState.Instance;
                    Tutorial tutorial = FirstLevelAtTheFirstTip();
                    OneMessageWatch watch = new OneMessageWatch(tutorial, at);
                    BuildSpot spot = tutorial.Spot;
                    watch.Tap(new Vector3(Screen.width / 2f, Screen.height - 40f, 0f));
                    watch.Until(() => !tutorial.Gliding, 200, "the glide to the gate");
                    watch.Tap(new Vector3(Screen.width / 2f, Screen.height - 40f, 0f));
                    watch.Until(() => spot.TapDetector.enabled, 200, "the spot tappable");
                    watch.Tap(Camera.main.WorldToScreenPoint(spot.transform.position), 1);
                    watch.Tap(Camera.main.WorldToScreenPoint(spot.Menu.ItemObjects[1].transform.position), 4);
                    Check.Equal(TutorialStep.FirstWave, tutorial.Step, at + ": the archer bought");
                    HudDisplay.Instance.SetFastForward();
                    watch.Until(() => tutorial.Step == TutorialStep.OpenUpgradeMenu, 9000, "the first wave gone");
                    watch.Frames(2);
                    watch.Tap(Camera.main.WorldToScreenPoint(spot.transform.position), 1);
                    watch.Tap(Camera.main.WorldToScreenPoint(spot.Menu.ItemObjects[1].transform.position), 4);
                    Check.Equal(TutorialStep.SecondWave, tutorial.Step, at + ": the upgrade bought");
                    watch.Until(() => spot.ChargeBar != null && spot.ChargeBar.State == ChargeBar.Usable, 9000,
                                "the upgraded archer's bar gold");
                    Check.Equal(TutorialStep.SecondWave, tutorial.Step, at + ": the bar gold while the wave runs");
                    watch.Tap(Camera.main.WorldToScreenPoint(spot.ChargeBar.collider.bounds.center));
                    string released = TextTable.GetLines(DictKey.SpecialReady)[1];
                    Check.Equal(released, HudDisplay.Instance.hintText.text.Replace("\n", " "), at + ": the release said");
                    watch.Until(() => tutorial.Step == TutorialStep.Finish, 9000, "the second wave gone");
                    watch.Frames(5);
                    Check.True(watch.BoxSays(), at + ": the practice's last line shows");
                    watch.Tap(new Vector3(Screen.width / 2f, Screen.height - 40f, 0f));
                    Check.Equal(TutorialStep.Leaving, tutorial.Step, at + ": the last tap");
                    Check.True(watch.BoxFrames > 0 && watch.StripFrames > 0, at + ": both spoke, the box in " +
                               watch.BoxFrames + " frames, the strip in " + watch.StripFrames);
                    Check.Equal("", string.Join(" / ", watch.Both.ToArray()), at + ": frames where both spoke");
                    Check.Equal("", string.Join(" / ", watch.Repeated.ToArray()), at + ": the strip said the bar's lines");
                }
            }
            finally
            {
                PersistentGameState.Instance.progress.tutorialPending = true;
                Time.timeScale = 1f;
            }
        }

        // Frames stepped one at a time, each looked at: the box drawn with
        // its step's line, the HUD's strip with a text.
        sealed class OneMessageWatch
        {
            readonly Tutorial tutorial;
            readonly string at;
            public readonly List<string> Both = new List<string>();
            public readonly List<string> Repeated = new List<string>();
            public int BoxFrames, StripFrames;
            int frame;

            public OneMessageWatch(Tutorial tutorial, string at)
            {
                this.tutorial = tutorial;
                this.at = at;
            }

            public bool BoxSays()
            {
                int line = (int)tutorial.Step;
                if (tutorial.Texts == null || line >= tutorial.Texts.Length)
                    return false;
                string text = tutorial.Texts[line];
                return NivexGameTests.Screens.Drawn.All().Exists(d => d.Text == text);
            }

            public void Frames(int count)
            {
                for (int i = 0; i < count; ++i)
                {
                    Host.Frames(1);
                    Look();
                }
            }

            void Look()
            {
                ++frame;
                HudDisplay hud = HudDisplay.Instance;
                string strip = hud != null && hud.hintText != null ? hud.hintText.text.Replace("\n", " ") : "";
                bool box = tutorial.Step != TutorialStep.Leaving && BoxSays();
                BoxFrames += box ? 1 : 0;
                StripFrames += strip.Length > 0 ? 1 : 0;
                if (box && strip.Length > 0 && Both.Count < 5)
                    Both.Add("frame " + frame + " of step " + tutorial.Step + ": '" + strip + "'");
                foreach (string said in new[] { TextTable.GetText(DictKey.SpecialCharging),
                                                TextTable.GetLines(DictKey.SpecialReady)[0] })
                {
                    if (strip == said && !Repeated.Contains(said))
                        Repeated.Add(said);
                }
            }

            public void Until(System.Func<bool> done, int most, string what)
            {
                for (int i = 0; i < most && !done(); ++i)
                    Frames(1);
                Check.True(done(), at + ": " + what + " within " + most + " frames");
            }

            // A press held for some frames and its release at a screen
            // point (y up).
            public void Tap(Vector3 point, int held = 1)
            {
                Host.TouchDown(0, point.x, point.y);
                Frames(held);
                Host.TouchUp(0, point.x, point.y);
                Frames(1);
            }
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

        // Something the arrow's line can meet on the screen, in canvas units:
        // the box a tap or the eye takes for it (a spot's tap box, a slot's
        // tile, a HUD element's rectangle; nothing for a mere point) and the
        // radius of what is drawn of it round the box's middle.
        sealed class Mark
        {
            public readonly string Name;
            public readonly Rect Box;
            public readonly float Drawn;

            public Mark(string name, Rect box, float drawn)
            {
                Name = name;
                Box = box;
                Drawn = drawn;
            }

            public Vector2 At
            {
                get { return new Vector2(Box.x + Box.width / 2f, Box.y + Box.height / 2f); }
            }
        }

        // However small a thing, a line passing this near its middle meets it.
        const float NearEnough = 24f;

        static float CanvasScale()
        {
            return ScreenBase.CanvasWidth / Screen.width;
        }

        static Vector2 CanvasPoint(Vector3 world)
        {
            Vector3 p = Camera.main.WorldToScreenPoint(world);
            return new Vector2(p.x, p.y) * CanvasScale();
        }

        static Rect CanvasBox(Vector3 lo, Vector3 hi)
        {
            Vector2 a = CanvasPoint(lo), b = CanvasPoint(hi);
            return Rect.MinMaxRect(Mathf.Min(a.x, b.x), Mathf.Min(a.y, b.y), Mathf.Max(a.x, b.x), Mathf.Max(a.y, b.y));
        }

        static float HalfSide(Rect box)
        {
            return Mathf.Max(box.width, box.height) / 2f;
        }

        static Mark BoxMark(string name, Rect box)
        {
            return new Mark(name, box, HalfSide(box));
        }

        static Mark SlotMark(GameObject item)
        {
            Transform look = item.GetComponentInHierarchy<XManPart>().transform;
            return BoxMark(item.name, CanvasBox(look.position - look.lossyScale / 2f, look.position + look.lossyScale / 2f));
        }

        // A spot met by its tap box, drawn as its base's plate.
        static Mark SpotMark(BuildSpot spot)
        {
            Bounds box = ((Collider)spot.TapDetector.GetComponent(typeof(Collider))).bounds;
            // A guard's base is a quad part; the empty spot's a plane.
            XManPart part = spot.BaseDecoration.GetComponentInHierarchy<XManPart>();
            Bounds plate = part != null ? new Bounds(part.transform.position, part.transform.lossyScale)
                                        : ((Renderer)spot.BaseDecoration.GetComponent(typeof(Renderer))).bounds;
            return new Mark(spot.name + "'s tap box", CanvasBox(box.min, box.max),
                            HalfSide(CanvasBox(plate.min, plate.max)));
        }

        static Mark PointMark(string name, Vector3 world)
        {
            Vector2 at = CanvasPoint(world);
            return new Mark(name, new Rect(at.x, at.y, 0f, 0f), 0f);
        }

        // What a player's eye can take the arrow to lead to: every build
        // spot's tap box, every slot of the open radial menu and every HUD
        // control or icon shown.
        static List<Mark> MarksInView()
        {
            List<Mark> marks = new List<Mark>();
            foreach (Object found in Object.FindObjectsOfType(typeof(BuildSpot)))
                marks.Add(SpotMark((BuildSpot)found));
            if (RadialMenu.Current != null)
            {
                foreach (GameObject item in RadialMenu.Current.ItemObjects)
                {
                    if (item != null)
                        marks.Add(SlotMark(item));
                }
            }
            foreach (Transform child in HudDisplay.Instance.transform)
            {
                GUITexture shown = child.GetComponent<GUITexture>();
                if (shown == null || !shown.enabled || !child.gameObject.active)
                    continue;
                Rect pixels = shown.GetScreenRect(null);
                float scale = CanvasScale();
                marks.Add(BoxMark("the HUD's " + child.name, new Rect(pixels.x * scale, pixels.y * scale,
                                                                      pixels.width * scale, pixels.height * scale)));
            }
            return marks;
        }

        // How far along the ray from `from` (a unit direction) it first
        // meets the mark: where it enters its box, or comes within 24 units
        // of its middle, whichever is sooner; negative when the ray starts
        // inside; infinity when it misses or the mark lies behind.
        static float Meets(Vector2 from, Vector2 along, Mark mark)
        {
            float best = float.PositiveInfinity;
            Vector2 to = mark.At - from;
            float ahead = Vector2.Dot(to, along);
            float off = Mathf.Abs(along.x * to.y - along.y * to.x);
            if (ahead > 0f && off <= NearEnough)
                best = ahead - Mathf.Sqrt(NearEnough * NearEnough - off * off);
            // The box's slabs, one axis at a time.
            float enter = float.NegativeInfinity, leave = float.PositiveInfinity;
            float[] start = {from.x, from.y}, way = {along.x, along.y};
            float[] lo = {mark.Box.xMin, mark.Box.yMin}, hi = {mark.Box.xMax, mark.Box.yMax};
            for (int axis = 0; axis < 2; ++axis)
            {
                if (Mathf.Abs(way[axis]) < 1e-6f)
                {
                    if (start[axis] < lo[axis] || start[axis] > hi[axis])
                        return best;
                    continue;
                }
                float a = (lo[axis] - start[axis]) / way[axis], b = (hi[axis] - start[axis]) / way[axis];
                enter = Mathf.Max(enter, Mathf.Min(a, b));
                leave = Mathf.Min(leave, Mathf.Max(a, b));
            }
            if (enter <= leave && leave > 0f && ahead > 0f)
                best = Mathf.Min(best, enter);
            return best;
        }

        // The arrow as drawn: its quad's middle, half its length and the
        // way it points, in canvas units.
        static void DrawnArrow(Tutorial tutorial, out Vector2 middle, out float half, out Vector2 along)
        {
            Transform arrow = tutorial.Arrow.transform;
            Transform quad = tutorial.Arrow.GetComponentInHierarchy<XManPart>().transform;
            middle = CanvasPoint(quad.position);
            half = (CanvasPoint(quad.position + arrow.forward * quad.lossyScale.x / 2f) - middle).magnitude;
            along = (CanvasPoint(arrow.position + arrow.forward) - CanvasPoint(arrow.position)).normalized;
        }

        // Walking the arrow's line forward from the drawn arrow, the first
        // thing met is the step's target, which lies within 24 units of the
        // line; the arrow's tip stops short of what is drawn of the target,
        // and with a menu open the arrow stands clear of the menu's dark disc.
        static void ExpectArrowLeadsTo(Tutorial tutorial, Mark target, string at)
        {
            string what = target.Name + at;
            Vector2 middle, along;
            float half;
            DrawnArrow(tutorial, out middle, out half, out along);
            // The whole arrow on the screen, above the tutorial's box.
            Rect box = tutorial.ScreenBoxRect();
            float boxTop = box.yMax * CanvasScale();
            Vector2 across = new Vector2(-along.y, along.x);
            foreach (Vector2 corner in new[] { middle + (along + across) * half, middle + (along - across) * half,
                                               middle - (along + across) * half, middle - (along - across) * half })
            {
                Check.True(corner.x >= 0f && corner.x <= ScreenBase.CanvasWidth && corner.y >= boxTop &&
                               corner.y <= ScreenBase.CanvasWidth * Screen.height / Screen.width,
                           what + ": the arrow reaches " + corner + ", off the screen or under the box");
            }
            Vector2 to = target.At - middle;
            float ahead = Vector2.Dot(to, along);
            float off = Mathf.Abs(along.x * to.y - along.y * to.x);
            Check.True(ahead > 0f, what + ": the target lies ahead of the arrow, not behind it");
            Check.True(off <= NearEnough, what + ": the arrow's line passes " + off + " canvas units beside it");
            Check.True(ahead - target.Drawn >= half, what + ": the arrow's tip reaches " + (half - ahead + target.Drawn) +
                                                         " units into it");
            List<Mark> marks = MarksInView();
            marks.RemoveAll(m => m.Name == target.Name);
            float reached = Meets(middle, along, target);
            foreach (Mark mark in marks)
            {
                float met = Meets(middle, along, mark);
                Check.True(met > reached, what + ": the arrow's line from " + middle + " meets " + mark.Name + " at " +
                                              met + ", before the target at " + reached);
            }
            RadialMenu menu = RadialMenu.Current;
            if (menu != null)
            {
                Mark disc = SlotMark(menu.transform.Find("Menu-Backdrop(Clone)").gameObject);
                // The backdrop's disc fills 31 of its 32 half-texels.
                float clear = (middle - disc.At).magnitude - disc.Drawn * 31f / 32f;
                Check.True(clear >= half, what + ": the arrow stands " + clear + " units clear of the menu's disc");
            }
        }

        // Where the arrow's line meets the road walked from the spawner: the
        // place on the screen walkers come from (the spawner itself lies
        // past the screen's edge); it must lie on the screen.
        static Mark RoadEntryMark(Tutorial tutorial)
        {
            Vector2 middle, along;
            float half;
            DrawnArrow(tutorial, out middle, out half, out along);
            PathNode node = tutorial.Spawner.GetComponent<PathNode>();
            PathNode cameFrom = null;
            for (int hops = 0; node != null && hops < 8; ++hops)
            {
                PathNode next = null;
                foreach (PathNode link in node.Links)
                {
                    if (link != null && link != cameFrom)
                        next = link;
                }
                if (next == null)
                    break;
                Vector2 a = CanvasPoint(node.transform.position), b = CanvasPoint(next.transform.position);
                // The ray middle + along * s against the stretch a + (b - a) * u.
                Vector2 ab = b - a;
                float denominator = along.x * ab.y - along.y * ab.x;
                if (Mathf.Abs(denominator) > 1e-6f)
                {
                    Vector2 am = a - middle;
                    float s = (am.x * ab.y - am.y * ab.x) / denominator;
                    float u = (am.x * along.y - am.y * along.x) / denominator;
                    if (s > 0f && u >= 0f && u <= 1f)
                    {
                        // Across the road ahead of its tip: an arrow along
                        // the road leads the eye to its end off the screen.
                        Vector2 met = middle + along * s;
                        Check.True(s >= half && Mathf.Abs(denominator) / ab.magnitude >= 0.5f,
                                   "the spawn's arrow runs along the road, not onto it: " + along + " at " + met);
                        Check.True(met.x > 0f && met.x < ScreenBase.CanvasWidth && met.y > 0f &&
                                       met.y < ScreenBase.CanvasWidth * Screen.height / Screen.width,
                                   "the spawn's arrow leads to the road at " + met + ", off the screen");
                        return new Mark("the road where walkers come in", new Rect(met.x, met.y, 0f, 0f), 0f);
                    }
                }
                cameFrom = node;
                node = next;
            }
            Check.True(false, "the spawn's arrow leads to no stretch of the road");
            return new Mark("nothing", new Rect(0f, 0f, 0f, 0f), 0f);
        }

        // Every step that shows an arrow leads the eye to what its line
        // names: the spawn, the gate, the spot, the archer slot, the spot
        // again and the upgrade slot, on the phone's 480 x 320 and on
        // 960 x 640. A slot or spot lying on the way to the target would
        // take the player's tap instead.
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
                ExpectArrowLeadsTo(tutorial, RoadEntryMark(tutorial), at);
                Tap();
                Host.Frames(120);
                ExpectArrowLeadsTo(tutorial, PointMark("the gate", tutorial.Goal.transform.position), at);
                Tap();
                Host.Frames(120);
                BuildSpot spot = tutorial.Spot;
                ExpectArrowLeadsTo(tutorial, SpotMark(spot), at);

                spot.OpenMenu();
                Host.Frames(1);
                Check.Equal(TutorialStep.ChooseGuard, tutorial.Step, "the build menu is open" + at);
                ExpectArrowLeadsTo(tutorial, SlotMark(spot.Menu.ItemObjects[(int)UnitType.Archer]), at);

                spot.Menu.Close(-1);
                Host.Frames(1);
                spot.PlaceGuard(UnitCatalogue.Instance.GetPrefab(UnitType.Archer, 0), 0);
                tutorial.Step = TutorialStep.OpenUpgradeMenu;
                Host.Frames(1);
                ExpectArrowLeadsTo(tutorial, SpotMark(spot), at);
                tutorial.Step = TutorialStep.ChooseUpgrade;
                spot.OpenMenu();
                Host.Frames(1);
                Check.True(spot.Menu != null && spot.Menu.ItemObjects.Length == 2, "the upgrade menu is open" + at);
                ExpectArrowLeadsTo(tutorial, SlotMark(spot.Menu.ItemObjects[BuildSpot.UpgradeItem]), at);
            }
        }

        // The pause menu opened over a step stands alone: the box, whose
        // strip the menu's panel would cover, gives way while it is open
        // and says its step again once the game goes on.
        [Test]
        public static void ThePauseMenuOpenedOverAStepHidesTheTutorialsBoxUntilTheGameGoesOn()
        {
            Tutorial tutorial = FirstLevelAtTheSpot();
            System.Func<bool> boxDrawn = () => NivexGameTests.Screens.Drawn.All().Exists(d => d.Style == tutorial.BoxStyle.name);
            Host.Frames(1);
            Check.True(boxDrawn(), "the box says its step before the pause");
            HudDisplay hud = HudDisplay.Instance;
            NivexGameTests.Hud.HudSpeedTests.TapElement(hud.pauseButton);
            Host.Frames(2);
            PauseMenu menu = (PauseMenu)hud.pausedSign;
            Check.True(menu.enabled && !boxDrawn(), "no box under the open pause menu");
            NivexGameTests.Hud.HudSpeedTests.TapDrawn(menu.resumeCaption);
            NivexGameTests.Hud.HudSpeedTests.TapElement(hud.normalSpeedButton);
            int frames = 0;
            while (!boxDrawn() && frames < 600)
            {
                Host.Frames(1);
                ++frames;
            }
            Check.True(boxDrawn(), "the box is back once the game goes on");
            Check.Equal(TutorialStep.OpenBuildMenu, tutorial.Step, "at the step it was at");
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
