using System;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    // What a screen books into the record reaches the disk with the action
    // that booked it: each row books through the screen's controls, then the
    // player crashes (the preferences open again unwritten) and the profile
    // is loaded from what the file holds.
    public static class BookingSaveTests
    {
        // The profile as the file has it: the record in memory is swapped for
        // a blank one first, so that a load that restores nothing starts the
        // profile afresh rather than keeping what the screen booked.
        static ProgressRecord AfterACrash(string profile)
        {
            Host.CrashPrefs();
            PersistentGameState state = PersistentGameState.Instance;
            state.progress = new ProgressRecord("-");
            state.LoadProfile(profile);
            return state.progress;
        }

        static string Numbers(int[] values)
        {
            return string.Join(",", Array.ConvertAll(values, v => v.ToString()));
        }

        [Test]
        public static void UpgradesBoughtAndResetAreSavedAsTheScreenActs()
        {
            MenuKit.Profile("Ann").bonusPoints = 120;
            MenuKit.Open();
            ScreenSwitcher.Instance.ShowScreen(ScreenId.UpgradeScreen);
            Host.Frames(1);
            Drawn.WithStyle(UpgradeTexts.PlusStyle)[0].Tap();
            Drawn.WithStyle(UpgradeTexts.PlusStyle)[0].Tap();
            Drawn.WithStyle(ScreenStyles.BackButton)[0].Tap();
            ProgressRecord record = AfterACrash("Ann");
            Check.Equal("2,0,0,0,0", Numbers(record.upgradeLevels), "the levels booked as the screen closed");
            Check.Equal(20, record.bonusPoints, "and the points left");

            ScreenSwitcher.Instance.ShowScreen(ScreenId.UpgradeScreen);
            Host.Frames(1);
            UpgradeScreen screen = MenuKit.Screen<UpgradeScreen>();
            Drawn.WithText(screen.resetCaption)[0].Tap();
            record = AfterACrash("Ann");
            Check.Equal("0,0,0,0,0", Numbers(record.upgradeLevels), "the reset's refund");
            Check.Equal(120, record.bonusPoints, "every level's points back");
        }

        // The first launch's creation page, then the options' tutorial.
        [Test]
        public static void ANewProfileIsSavedWholeAndAgainOnceItsTutorialIsDone()
        {
            foreach (bool tutorialDone in new[] { false, true })
            {
                Host.ResetForTest("ANewProfileIsSavedWholeAndAgainOnceItsTutorialIsDone " + tutorialDone);
                MenuKit.State.CurrentData = Language.Deutsch;
                try
                {
                    MenuKit.Open();
                    MenuKit.Screen<ProfileScreen>().nameInput = "Bob";
                    MenuKit.Press(TextTable.GetText(DictKey.Ok));
                    MenuKit.Press(TextTable.GetText(DictKey.Ok));
                    Check.True(MenuKit.Current == MenuKit.Screen<OptionsScreen>(), "the options' tutorial opened");
                    if (tutorialDone)
                    {
                        for (int i = 0; i < 7; ++i)
                            MenuKit.Press(TextTable.GetText(DictKey.NextPage));
                        MenuKit.Press(TextTable.GetText(DictKey.PlayNow));
                        Check.True(MenuKit.Current == MenuKit.Screen<MainMenuScreen>(), "the main menu after the eighth");
                    }
                    string what = tutorialDone ? "tutorial done: " : "created: ";
                    Host.CrashPrefs();
                    Check.Equal("Bob", ProgressStore.GetCurrentProfile(), what + "Bob is current");
                    ProgressRecord record = AfterACrash("Bob");
                    Check.Equal("Bob", record.profileName, what + "his record was saved");
                    Check.True(record.achievements[0] && record.lastAchievement == 0, what + "with his first award");
                    Check.Equal(Language.Deutsch, record.language, what + "in the language kept");
                    Check.Equal(!tutorialDone, record.showTutorial, what + "the tutorial switch");
                }
                finally
                {
                    TextTable.CurrentLanguage = Language.English;
                }
            }
        }

        // A won first stage as the menu opens after it, then the review.
        [Test]
        public static void AWonRunAndTheReviewAwardAreSaved()
        {
            foreach (bool rated in new[] { false, true })
            {
                Host.ResetForTest("AWonRunAndTheReviewAwardAreSaved " + rated);
                ProgressRecord booked = MenuKit.Profile("Ann");
                booked.runPending = true;
                LevelRun run = MenuKit.Run(true, 0, 0, 10000, 2, 5);
                int reward = run.RewardPoints();
                MenuKit.Open();
                ResultsScreen screen = MenuKit.Screen<ResultsScreen>();
                Check.True(MenuKit.Current == screen, "the results open first");
                if (rated)
                    MenuKit.Press(TextTable.GetText(DictKey.RateGame));
                string what = rated ? "rated: " : "booked: ";
                ProgressRecord record = AfterACrash("Ann");
                Check.Equal("1,0,0", Numbers(record.completedStages), what + "the stage won");
                Check.Equal(10 + reward, record.bonusPoints, what + "the reward added");
                Check.Equal((float)screen.score, record.bestScore, what + "the best score");
                Check.Equal(2, record.tallyTotal, what + "the guards counted");
                Check.Equal(screen.score, record.scoreTotal, what + "the score counted");
                Check.True(!record.runPending, what + "no run pending");
                Check.Equal(rated, record.achievements[(int)AchievementId.Reviewer], what + "the review's award");
            }
        }

        // The story's language picture, then its skip button.
        [Test]
        public static void TheStorysLanguageAndItsSkipAreSaved()
        {
            foreach (bool skipped in new[] { false, true })
            {
                Host.ResetForTest("TheStorysLanguageAndItsSkipAreSaved " + skipped);
                float longest = Time.maximumDeltaTime;
                Time.maximumDeltaTime = 0.5f;
                try
                {
                    // The default profile, listed as a first start lists it.
                    PersistentGameState.Instance.CreateProfile(Profiles.Guest);
                    Host.SetFrameTime(0.375f);
                    StoryScreen story = StoryScreen.Instance;
                    for (int frames = 0; frames < 20 && story.stage != 2; ++frames)
                        Host.Frames(1);
                    Host.Frames(1);
                    Drawn.WithText(Language.Deutsch.ToString())[0].Tap();
                    if (skipped)
                    {
                        Host.Frames(5);
                        Drawn.WithText(TextTable.GetText(DictKey.Start)).Find(d => d.Style == ScreenStyles.StoryText).Tap();
                    }
                    string what = skipped ? "skipped: " : "chosen: ";
                    ProgressRecord record = AfterACrash(Profiles.Guest);
                    Check.Equal(Language.Deutsch, record.language, what + "the language");
                    Check.Equal(!skipped, record.introStoryOn, what + "the story switch");
                }
                finally
                {
                    Time.maximumDeltaTime = longest;
                    TextTable.CurrentLanguage = Language.English;
                }
            }
        }

        // The level tutorial's last tap, before the level it hands over to.
        [Test]
        public static void TheLevelTutorialsLastTapIsSaved()
        {
            PersistentGameState.Instance.CreateProfile("Pat");
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            Tutorial tutorial = (Tutorial)NivexEngine.Object.FindFirstObjectOfType(typeof(Tutorial));
            Check.True(tutorial != null && tutorial.gameObject.active, "the tutorial runs");
            tutorial.Step = TutorialStep.Finish;
            Host.TouchDown(0, 10f, 10f);
            Host.Frames(1);
            Check.Equal(TutorialStep.Leaving, tutorial.Step, "the last tap");
            Host.TouchUp(0, 10f, 10f);
            Check.True(!AfterACrash("Pat").tutorialPending, "the tutorial is done on the disk");
        }
    }
}
