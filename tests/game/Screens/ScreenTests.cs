using System;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Screens
{
    public static class ScreenTests
    {
        static DrawnControl[] Repaint()
        {
            Host.Frames(1);
            return Host.DrawnControls();
        }

        static ScreenBase Show(ScreenId id)
        {
            Host.LoadLevel(Scenes.Menu);
            Host.Frames(1);
            ScreenSwitcher.Instance.ShowScreen(id);
            return (ScreenBase)ScreenSwitcher.Instance.currentScreen;
        }

        // The background covers the real screen; the canvas stretches 960 x
        // 640 onto it, each side on its own; the back button is the shared
        // skin's.
        [Test]
        public static void TheFrameCoversTheScreenAndStretchesTheCanvas()
        {
            var cases = new[] {
                new { width = 480, height = 320, sx = 0.5f, sy = 0.5f },
                new { width = 1024, height = 768, sx = 1024f / 960f, sy = 1.2f },
            };
            foreach (var c in cases)
            {
                Host.SetScreenSize(c.width, c.height);
                // The achievements screen has a back button.
                AchievementsScreen screen = (AchievementsScreen)Show(ScreenId.AchievementsScreen);
                DrawnControl[] drawn = Repaint();
                string size = c.width + "x" + c.height;
                Check.True(drawn.Length >= 2 && drawn[0].IsTexture, size + ": the background first");
                Check.Equal(new Rect(0, 0, c.width, c.height), drawn[0].Rect, size + ": over the whole screen");
                Check.Equal(new Rect(0, 0, c.width, c.height), screen.backgroundRect, size + ": its rectangle");
                DrawnControl back = Array.Find(drawn, d => d.Style == ScreenStyles.BackButton);
                Rect r = screen.backButtonRect;
                Check.True(back != null, size + ": the back button");
                Check.True(Mathf.Abs(back.Rect.x - r.x * c.sx) < 0.01f && Mathf.Abs(back.Rect.y - r.y * c.sy) < 0.01f &&
                           Mathf.Abs(back.Rect.width - r.width * c.sx) < 0.01f &&
                           Mathf.Abs(back.Rect.height - r.height * c.sy) < 0.01f,
                           size + ": the back button scaled: " + back.Rect);
            }
        }

        // A screen without a skin takes the shared one at its first draw and
        // keeps it; its image buttons always draw with the shared skin. The
        // achievements screen draws in its own skin throughout (the main
        // menu switches to its chapter's).
        [Test]
        public static void AScreenKeepsItsFirstSkinAndItsButtonsTakeTheSharedOnes()
        {
            ScreenBase screen = Show(ScreenId.AchievementsScreen);
            ScreenSwitcher switcher = ScreenSwitcher.Instance;
            GUISkin shared = switcher.sharedSkin;
            Check.True(screen.skin == null, "no skin of its own in the scene");
            Repaint();
            Check.True(screen.skin == shared, "the shared skin taken");
            GUISkin other = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            try
            {
                switcher.sharedSkin = other;
                Repaint();
                Check.True(screen.skin == shared, "kept after the shared skin changed");
                switcher.sharedSkin = shared;
                screen.skin = other;
                DrawnControl[] drawn = Repaint();
                Check.True(Array.Exists(drawn, d => d.Style == ScreenStyles.BackButton),
                           "a skin without the style still draws the shared back button");
            }
            finally
            {
                switcher.sharedSkin = shared;
                Object.DestroyImmediate(other);
            }
        }

        // The first screen: results after a finished level, but a player
        // without a profile of their own chooses one first.
        [Test]
        public static void TheFirstScreenFollowsTheRunAndTheProfile()
        {
            var cases = new[] {
                new { finished = true, profile = "", screen = "ProfileScreen" },
                new { finished = true, profile = "Ann", screen = "ResultsScreen" },
                new { finished = false, profile = "Guest", screen = "ProfileScreen" },
                new { finished = false, profile = "Ann", screen = "MainMenuScreen" },
            };
            foreach (var c in cases)
            {
                Host.LoadLevel("Intro");
                PersistentGameState state = PersistentGameState.Instance;
                if (c.profile == "Ann")
                {
                    state.CreateProfile("Ann");
                    state.progress.profileName = "Ann";
                }
                else
                {
                    foreach (string name in PersistentGameState.GetProfileNames())
                        PersistentGameState.DeleteProfile(name);
                    state.progress.profileName = c.profile == "" ? "Pat" : c.profile;
                }
                GameObject runHolder = new GameObject("LevelRun");
                LevelRun run = runHolder.AddComponent<LevelRun>();
                run.finished = c.finished;
                List<string> log = LogRecorder.Capture(() =>
                {
                    Host.LoadLevel(Scenes.Menu);
                    Host.Frames(1);
                });
                string what = (c.finished ? "finished, " : "") + (c.profile == "" ? "no profiles" : c.profile);
                ScreenSwitcher switcher = ScreenSwitcher.Instance;
                Check.Equal(c.screen, switcher.currentScreen.GetType().Name, what);
                Check.True(log.Contains("Screen " + c.screen), what + ": logged");
                int enabled = 0;
                foreach (Component screen in switcher.GetComponents(typeof(ScreenBase)))
                    enabled += ((Behaviour)screen).enabled ? 1 : 0;
                Check.Equal(1, enabled, what + ": one screen enabled");
                Object.DestroyImmediate(runHolder);
                LevelRun.Instance = null;
            }
        }

        // A menu entered paused or fast runs at normal speed.
        [Test]
        public static void TheMenuRunsAtNormalSpeed()
        {
            Time.timeScale = 0f;
            Host.LoadLevel(Scenes.Menu);
            Check.Equal(1f, Time.timeScale, "after a pause");
        }

        // A screen the object lacks: an error, and no screen is current.
        [Test]
        public static void ShowingAMissingScreenLeavesNoneCurrent()
        {
            GameObject holder = new GameObject("Menu");
            try
            {
                List<string> errors = LogRecorder.CaptureErrors(() =>
                {
                    ScreenSwitcher switcher = holder.AddComponent<ScreenSwitcher>();
                    switcher.ShowScreen(ScreenId.UpgradeScreen);
                    Check.True(switcher.currentScreen == null, "none current");
                });
                Check.Equal("ScreenSwitcher: no shared skin is set / ScreenSwitcher: no screen UpgradeScreen",
                            string.Join(" / ", errors.ToArray()), "both reported");
            }
            finally
            {
                Object.DestroyImmediate(holder);
            }
        }

        // A fresh level goes through Loading with the game state naming it;
        // the old run goes first.
        [Test]
        public static void StartingALevelGoesThroughLoading()
        {
            Host.LoadLevel(Scenes.Menu);
            Host.Frames(1);
            GameObject runHolder = new GameObject("LevelRun");
            runHolder.AddComponent<LevelRun>();
            List<string> log = LogRecorder.Capture(() =>
            {
                ScreenSwitcher.Instance.StartLevel("Chapter01", false);
                Host.Frames(1);
                Check.True(runHolder == null, "the old run is gone");
                Check.Equal("Chapter01", PersistentGameState.Instance.nextLevelName, "the level named");
                for (int i = 0; i < 10 && Application.loadedLevelName != "Chapter01"; ++i)
                    Host.Frames(1);
            });
            Check.Equal("Chapter01", Application.loadedLevelName, "the level came");
            Check.True(log.Contains("Level run LevelRun: state loaded"), "with a run of its own");
        }
    }
}
