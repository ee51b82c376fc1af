using System;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    // The main menu, the level selection and the achievements on the Menu.
    public static class MenuScreensTests
    {
        static void Show(ScreenId id)
        {
            ScreenSwitcher.Instance.ShowScreen(id);
            Host.Frames(2);
        }

        static int[][] StageTables = { new[] { 0, 0, 0 }, new[] { 1, 0, 0 }, new[] { 1, 1, 0 }, new[] { 1, 1, 1 } };

        [Test]
        public static void TheMainMenuTakesTheLookOfTheLastChapterReached()
        {
            int[] expected = { 0, 0, 1, 2 };
            MenuKit.Profile("Ann");
            MenuKit.Open();
            MainMenuScreen menu = MenuKit.Screen<MainMenuScreen>();
            for (int i = 0; i < StageTables.Length; ++i)
            {
                MenuKit.State.progress.completedStages = StageTables[i];
                Show(ScreenId.MainMenuScreen);
                Check.Equal(expected[i], menu.chapterIndex, "stages " + string.Join(",", Array.ConvertAll(StageTables[i], s => s.ToString())));
                Check.True(menu.chapterSkin == menu.chapterSkins[expected[i]] &&
                           menu.background == menu.chapterBackgrounds[expected[i]], "its skin and background");
            }
            // The chapters' skins are the game's skin with the menu buttons tinted.
            for (int chapter = 1; chapter < menu.chapterSkins.Length; ++chapter)
            {
                GUISkin game = menu.chapterSkins[0];
                GUISkin skin = menu.chapterSkins[chapter];
                Check.True(skin.GetStyle(MenuStyles.LevelsButton).normal.background !=
                           game.GetStyle(MenuStyles.LevelsButton).normal.background, "chapter " + chapter + " tints");
                Check.True(skin.GetStyle(MenuStyles.LevelsButton).font == game.GetStyle(MenuStyles.LevelsButton).font &&
                           skin.GetStyle(ScreenStyles.Title).font == game.GetStyle(ScreenStyles.Title).font &&
                           skin.GetStyle(MenuStyles.Description).normal.textColor.Equals(
                               game.GetStyle(MenuStyles.Description).normal.textColor),
                           "chapter " + chapter + " keeps the rest");
            }
        }

        static bool CaptionsShown()
        {
            return MenuKit.IsDrawn(TextTable.GetText(DictKey.Levels));
        }

        // The scene's idle time before the captions show, in the host's
        // 1/30 s frames.
        static int HintFrames()
        {
            MainMenuScreen menu = (MainMenuScreen)ScreenSwitcher.Instance.currentScreen;
            return Mathf.RoundToInt(menu.hintDelay * 30f);
        }

        [Test]
        public static void TheCaptionsWaitTheHintDelayWithoutAPress()
        {
            MenuKit.Profile("Ann");
            MenuKit.Open();
            Show(ScreenId.MainMenuScreen);
            int wait = HintFrames();
            Check.True(wait >= 6, "a hint delay of " + wait + " frames leaves room for the checks");
            Host.Frames(wait - 4);
            Check.True(!CaptionsShown(), "hidden just before the delay");
            Host.Frames(6);
            Check.True(CaptionsShown(), "shown just after it");
            Drawn.TapAt(5f, NivexEngine.Screen.height / 2f);
            Check.True(!CaptionsShown(), "a press hides them");
            Host.Frames(wait - 4);
            Check.True(!CaptionsShown(), "still hidden just before the delay after the press");
            Host.Frames(6);
            Check.True(CaptionsShown(), "shown again the delay after the press");
        }

        // Showing the screen already current disables and enables it again:
        // the main menu prepares afresh, so its captions wait the delay again.
        [Test]
        public static void ShowingTheCurrentScreenAgainEnablesItAfresh()
        {
            MenuKit.Profile("Ann");
            MenuKit.Open();
            Show(ScreenId.MainMenuScreen);
            int wait = HintFrames();
            Host.Frames(wait + 2);
            Check.True(CaptionsShown(), "shown the delay after the first enable");
            Behaviour current = ScreenSwitcher.Instance.currentScreen;
            Show(ScreenId.MainMenuScreen);
            Check.True(ScreenSwitcher.Instance.currentScreen == current && current.enabled, "the same screen, enabled");
            Check.True(!CaptionsShown(), "hidden again after the second enable");
            Host.Frames(wait + 2);
            Check.True(CaptionsShown(), "shown the delay after it");
        }

        [Test]
        public static void EachButtonSendsItsCueAndOpensItsScreen()
        {
            MenuKit.Profile("Ann");
            MenuKit.Open();
            Check.True(Drawn.WithStyle(MenuStyles.ContinueButton).Count == 0, "no continue without a pending run");
            var rows = new[] {
                new { Style = MenuStyles.UpgradesButton, Cue = SoundCue.Play, Opens = "UpgradeScreen" },
                new { Style = ScreenStyles.SecondaryButton, Cue = SoundCue.Button, Opens = "OptionsScreen" },
                new { Style = MenuStyles.ProfilesButton, Cue = SoundCue.Back, Opens = "ProfileScreen" },
                new { Style = MenuStyles.AchievementsButton, Cue = SoundCue.Back, Opens = "AchievementsScreen" },
                new { Style = MenuStyles.LevelsButton, Cue = SoundCue.Upgrade, Opens = "LevelSelectScreen" },
            };
            foreach (var row in rows)
            {
                Show(ScreenId.MainMenuScreen);
                List<SoundCue> cues = MenuKit.Cues(() => MenuKit.PressStyle(row.Style));
                Check.Equal(row.Cue.ToString(), string.Join(",", cues.ConvertAll(c => c.ToString()).ToArray()),
                            row.Style + "'s cue");
                Check.Equal(row.Opens, MenuKit.Current.GetType().Name, row.Style + " opens its screen");
            }
            MenuKit.State.progress.runPending = true;
            MenuKit.State.progress.chosenChapter = 1;
            Show(ScreenId.MainMenuScreen);
            List<SoundCue> played = MenuKit.Cues(() => MenuKit.PressStyle(MenuStyles.ContinueButton));
            Check.Equal("Play", string.Join(",", played.ConvertAll(c => c.ToString()).ToArray()), "continue's cue");
            Check.Equal("Chapter01", MenuKit.State.nextLevelName, "the saved chapter's level");
        }

        // The continue picture is the chapter Continue opens, whichever
        // chapter's look the menu wears; a stage looked at on the level
        // selection and left unstarted changes neither.
        [Test]
        public static void TheContinuePictureIsTheLevelContinueOpens()
        {
            MenuKit.Profile("Ann");
            int[][] rows = { new[] { 1, 0 }, new[] { 3, 0 }, new[] { 2, 1 }, new[] { 3, 2 } };
            foreach (int[] row in rows)
            {
                MenuKit.Open();
                MainMenuScreen menu = MenuKit.Screen<MainMenuScreen>();
                // The record as the level left it: a load may have read it anew.
                ProgressRecord record = MenuKit.State.progress;
                int reached = row[0], chosen = row[1];
                record.completedStages = new int[3];
                for (int c = 0; c < reached; ++c)
                    record.completedStages[c] = 1;
                record.chosenChapter = chosen;
                record.runPending = true;
                Show(ScreenId.MainMenuScreen);
                string what = reached + " chapters reached, chapter " + chosen + " pending: ";
                Check.Equal(reached - 1, menu.chapterIndex, what + "the menu's look");
                Rect at = menu.continueImageRect;
                List<Drawn> pictures = Drawn.WithStyle(MenuKit.Textures).FindAll(d => d.Text == menu.continueImages[chosen].name);
                Check.True(pictures.Exists(d => MenuKit.SameCanvasRect(d.Where, at)), what + "its picture at the continue tile");
                MenuKit.PressStyle(MenuStyles.ContinueButton);
                Check.Equal(MainMenuScreen.LevelName(chosen), MenuKit.State.nextLevelName, what + "the level continue opens");
            }

            MenuKit.Open();
            ProgressRecord pending = MenuKit.State.progress;
            pending.completedStages = new[] { 2, 1, 0 };
            pending.chosenChapter = 0;
            pending.chosenStage = 1;
            pending.runPending = true;
            Show(ScreenId.LevelSelectScreen);
            LevelSelectScreen select = MenuKit.Screen<LevelSelectScreen>();
            MenuKit.Press(select.chapterNames[1]);
            MenuKit.Press(select.stageNames[0]);
            Check.True(select.showStartPage, "River Crossing's start page looked at");
            MenuKit.Press(TextTable.GetText(DictKey.Cancel));
            Check.True(pending.chosenChapter == 0 && pending.chosenStage == 1, "looking changes nothing: " +
                       pending.chosenChapter + "/" + pending.chosenStage);
            Show(ScreenId.MainMenuScreen);
            MenuKit.PressStyle(MenuStyles.ContinueButton);
            Check.Equal(MainMenuScreen.LevelName(0), MenuKit.State.nextLevelName, "continue opens the pending level still");
        }

        static int ButtonsOf(string[] names)
        {
            int drawn = 0;
            foreach (string name in names)
                drawn += Drawn.WithText(name).Count;
            return drawn;
        }

        [Test]
        public static void TheLevelSelectionListsWhatTheRecordOpened()
        {
            MenuKit.Profile("Ann");
            MenuKit.Open();
            LevelSelectScreen select = MenuKit.Screen<LevelSelectScreen>();
            int[] chapters = { 1, 2, 3, 3 };
            for (int i = 0; i < StageTables.Length; ++i)
            {
                MenuKit.State.progress.completedStages = StageTables[i];
                Show(ScreenId.LevelSelectScreen);
                Check.Equal(chapters[i], ButtonsOf(select.chapterNames), "chapters listed for table " + i);
                Check.Equal(chapters[i], Drawn.WithStyle(MenuKit.Textures).Count, "the background and a picture from chapter 1 on");
            }
            int[,] stageRows = { { 0, 1 }, { 1, 2 }, { 3, 3 }, { 9, 3 } };
            for (int i = 0; i < stageRows.GetLength(0); ++i)
            {
                MenuKit.State.progress.completedStages = new[] { stageRows[i, 0], 0, 0 };
                Show(ScreenId.LevelSelectScreen);
                MenuKit.Press(select.chapterNames[0]);
                Check.Equal(stageRows[i, 1], ButtonsOf(select.stageNames), "entry " + stageRows[i, 0] +
                            ": each stage's button");
                // The won stages' marks aside.
                Check.Equal(stageRows[i, 1], Drawn.WithStyle(MenuKit.Textures).FindAll(d => d.Text != "StageWonMark").Count,
                            "the background and pictures from stage 1 on");
                // The round back of every page returns to the chapters here.
                MenuKit.PressCanvas(select.backButtonRect);
                Check.True(MenuKit.Current == select && !select.showStages && select.selectedChapter == 0,
                           "the back returns to the chapters");
            }
        }

        [Test]
        public static void StartingAChapterLeavesForItsLevelAndAnOverrideDrawsNothing()
        {
            MenuKit.Profile("Ann").completedStages = new[] { 1, 1, 0 };
            MenuKit.Open();
            LevelSelectScreen select = MenuKit.Screen<LevelSelectScreen>();
            ScreenSwitcher.Instance.levelSelectOverride = 1;
            Show(ScreenId.LevelSelectScreen);
            List<Drawn> drawn = Drawn.All();
            Check.True(drawn.Count == 2 && drawn[0].Style == MenuKit.Textures && drawn[1].Style == ScreenStyles.BackButton,
                       "the background and back only");
            ScreenSwitcher.Instance.levelSelectOverride = 0;
            Host.Frames(1);
            MenuKit.Press(select.chapterNames[2]);
            MenuKit.Press(select.stageNames[0]);
            MenuKit.Press(TextTable.GetText(DictKey.Ok));
            Check.Equal(2, MenuKit.State.progress.chosenChapter, "the chosen chapter");
            Check.Equal("Chapter02", MenuKit.State.nextLevelName, "its level next");
        }

        // No preset has two stages won: a profile given them picks the first
        // chapter's third stage from the level selection, and the chapter
        // starts on its hard table, 26 walkers to beat (stages.play does the
        // second stage's 18 as a player would).
        [Test]
        public static void LastWatchPickedFromTheMenuStartsWithTwentySixWalkersToBeat()
        {
            ProgressRecord record = MenuKit.Profile("Ann");
            record.completedStages = new[] { 2, 0, 0 };
            record.tutorialPending = false;
            MenuKit.Open();
            LevelSelectScreen select = MenuKit.Screen<LevelSelectScreen>();
            Show(ScreenId.LevelSelectScreen);
            MenuKit.Press(select.chapterNames[0]);
            Check.Equal(TextTable.GetLines(DictKey.StageNames)[2], select.stageNames[2], "the third stage's name");
            MenuKit.Press(select.stageNames[2]);
            MenuKit.Press(TextTable.GetText(DictKey.Ok));
            Check.Equal(2, MenuKit.State.progress.chosenStage, "the third stage chosen");
            string chapter = Scenes.ChapterPrefix + "00";
            for (int frame = 0; frame < 900 && (Application.loadedLevelName != chapter || HudDisplay.Instance == null); ++frame)
                Host.Frames(1);
            Host.Frames(2);
            Check.Equal(chapter, Application.loadedLevelName, "the chapter loaded through the loading screen");
            Check.Equal(26, HudDisplay.Instance.EnemiesLeft(), "walkers to beat at the start");
        }

        [Test]
        public static void EarnedAchievementsCloseUpToTheLeftOfTheirRows()
        {
            ProgressRecord record = MenuKit.Profile("Ann");
            record.achievements[2] = true;
            record.achievements[7] = true;
            MenuKit.Open();
            Show(ScreenId.AchievementsScreen);
            AchievementsScreen screen = MenuKit.Screen<AchievementsScreen>();
            List<Drawn> buttons = Drawn.WithStyle(MenuStyles.AchievementButton);
            Check.Equal(2, buttons.Count, "one button each");
            Check.True(buttons[0].Where.x == buttons[1].Where.x && buttons[0].Where.y < buttons[1].Where.y,
                       "both at the left, in rows 0 and 1");
            Check.True(MenuKit.IsDrawn(screen.achievementNames[0]), "none chosen: achievement 0, though not earned");
            MenuKit.PressAt(buttons[1].Where);
            Check.Equal(7, screen.selected, "chosen");
            Check.True(MenuKit.IsDrawn(screen.achievementNames[7]), "its name shows");
            List<SoundCue> cues = MenuKit.Cues(() => MenuKit.PressCanvas(screen.backButtonRect));
            Check.True(screen.selected == -1 && cues.Count == 1 && cues[0] == SoundCue.Back, "back forgets it, cue 14");
            Check.True(MenuKit.Current == MenuKit.Screen<MainMenuScreen>(), "at the main menu");
        }

        [Test]
        public static void ATamperedRecordIsReadClampedWithOneErrorPerFault()
        {
            ProgressRecord record = MenuKit.Profile("Ann");
            MenuKit.Open();
            record.completedStages = new[] { 9, 1, 0 };
            record.lastAchievement = 99;
            record.chosenChapter = 7;
            record.runPending = true;
            List<string> errors = LogRecorder.CaptureErrors(() => {
                foreach (ScreenId id in new[] { ScreenId.MainMenuScreen, ScreenId.ProfileScreen, ScreenId.LevelSelectScreen,
                                                ScreenId.MainMenuScreen, ScreenId.ProfileScreen })
                    Show(id);
                MenuKit.Screen<LevelSelectScreen>().enabled = true;
                ScreenSwitcher.Instance.ShowScreen(ScreenId.LevelSelectScreen);
                Host.Frames(1);
                MenuKit.Press(MenuKit.Screen<LevelSelectScreen>().chapterNames[0]);
                Host.Frames(3);
                MenuKit.Screen<OptionsScreen>().ShareResult();
                MenuKit.Screen<OptionsScreen>().ShareResult();
            });
            // The continue picture is the chapter's the button opens: the menu
            // reads the tampered chapter as soon as it draws.
            string[] expected = {
                "MainMenuScreen: chosenChapter is 7, outside its table of 3",
                "ProfileScreen: lastAchievement is 99, outside its table of 15",
                "LevelSelectScreen: completedStages[0] is 9, outside its table of 4",
                "OptionsScreen: lastAchievement is 99, outside its table of 15",
            };
            foreach (string line in expected)
                Check.Equal(1, errors.FindAll(e => e == line).Count, line + ": " + string.Join(" / ", errors.ToArray()));
            Check.Equal(expected.Length, errors.Count, "nothing else: " + string.Join(" / ", errors.ToArray()));
            Check.Equal("9,1,0", string.Join(",", Array.ConvertAll(record.completedStages, c => c.ToString())), "the record as it was");
            Check.True(record.lastAchievement == 99 && record.chosenChapter == 7, "its indices too");
            Show(ScreenId.MainMenuScreen);
            MenuKit.PressStyle(MenuStyles.ContinueButton);
            Check.Equal("Chapter02", MenuKit.State.nextLevelName, "continue clamps the chapter to the last");
        }
    }
}
