using System;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    // The results screen books a finished run into the profile's record once,
    // as the menu opens after a level; each row sets up a record and a run.
    public static class ResultsScreenTests
    {
        struct Booking
        {
            public string Name;
            public Action<ProgressRecord> Record;
            public bool Won;
            public int Chapter, Stage, Tally, Lives;
            public float Damage;
            // What the record holds afterwards and what the screen shows.
            public int Score, Reward, Bonus, Best, ShownBest, Achievement, Last;
            public string Stages, Earned;
        }

        static string Earned(ProgressRecord record)
        {
            List<string> earned = new List<string>();
            for (int i = 0; i < record.achievements.Length; ++i)
            {
                if (record.achievements[i])
                    earned.Add(i.ToString());
            }
            return string.Join(",", earned.ToArray());
        }

        static ResultsScreen Book(Action<ProgressRecord> setUp, bool won, int chapter, int stage, float damage, int tally,
                                  int lives, out List<string> log)
        {
            ProgressRecord record = MenuKit.Profile("Ann");
            record.runPending = true;
            if (setUp != null)
                setUp(record);
            MenuKit.Run(won, chapter, stage, damage, tally, lives);
            log = LogRecorder.Capture(MenuKit.Open);
            return MenuKit.Screen<ResultsScreen>();
        }

        [Test]
        public static void ARunIsBookedOnceIntoTheRecord()
        {
            Booking[] rows = {
                new Booking { Name = "fresh, won", Won = true, Damage = 10000, Tally = 2, Lives = 5,
                              Score = 950, Reward = 9, Bonus = 19, Best = 950, ShownBest = 950, Stages = "1,0,0",
                              Achievement = 15, Last = 15, Earned = "" },
                new Booking { Name = "500 and 1000 crossed", Won = true, Damage = 990000, Tally = 1, Lives = 5,
                              Score = 99000, Reward = 990, Bonus = 1000, Best = 99000, ShownBest = 99000,
                              Stages = "1,0,0", Achievement = 2, Last = 2, Earned = "1,2" },
                new Booking { Name = "tally 50", Record = r => { r.bonusPoints = 995; r.tallyTotal = 49; }, Won = true,
                              Damage = 5000, Tally = 1, Lives = 5, Score = 500, Reward = 5, Bonus = 1000, Best = 500,
                              ShownBest = 500, Stages = "1,0,0", Achievement = 10, Last = 10, Earned = "1,2,10" },
                new Booking { Name = "last chapter, easy everywhere", Record = r => { r.completedStages = new[] { 1, 1, 0 }; },
                              Won = true, Chapter = 2, Damage = 10000, Tally = 1, Lives = 5, Score = 1000, Reward = 10,
                              Bonus = 20, Best = 1000, ShownBest = 1000, Stages = "1,1,1", Achievement = 9, Last = 9,
                              Earned = "4,9" },
                new Booking { Name = "hard, one guard, no life lost", Record = r => { r.completedStages = new[] { 2, 0, 0 }; },
                              Won = true, Stage = 2, Damage = 10000, Tally = 1, Lives = 5, Score = 2000, Reward = 20,
                              Bonus = 30, Best = 2000, ShownBest = 2000, Stages = "3,0,0", Achievement = 13, Last = 13,
                              Earned = "13" },
                new Booking { Name = "tally 250", Record = r => { r.tallyTotal = 240; }, Won = true, Damage = 10000,
                              Tally = 10, Lives = 5, Score = 550, Reward = 5, Bonus = 15, Best = 550, ShownBest = 550,
                              Stages = "1,0,0", Achievement = 12, Last = 12, Earned = "10,11,12" },
                new Booking { Name = "score total", Record = r => { r.scoreTotal = 99950; }, Won = true, Damage = 500,
                              Tally = 1, Lives = 5, Score = 50, Reward = 0, Bonus = 10, Best = 50, ShownBest = 50,
                              Stages = "1,0,0", Achievement = 14, Last = 14, Earned = "14" },
                new Booking { Name = "lost: half the score", Record = r => { r.bestScore = 200; }, Won = false,
                              Damage = 10000, Tally = 2, Lives = 3, Score = 570, Reward = 5, Bonus = 15, Best = 285,
                              ShownBest = 200, Stages = "0,0,0", Achievement = 15, Last = 15, Earned = "" },
                new Booking { Name = "lost below the best", Record = r => { r.bestScore = 400; }, Won = false,
                              Damage = 10000, Tally = 2, Lives = 3, Score = 570, Reward = 5, Bonus = 15, Best = 400,
                              ShownBest = 400, Stages = "0,0,0", Achievement = 15, Last = 15, Earned = "" },
                new Booking { Name = "lost without lives", Won = false, Damage = 10000, Tally = 3, Lives = 0, Score = 0,
                              Reward = 0, Bonus = 10, Best = 0, ShownBest = 0, Stages = "0,0,0", Achievement = 15,
                              Last = 15, Earned = "" },
                // One guard or two on a lost run earns no award for a win.
                new Booking { Name = "lost, tally 1", Record = r => { r.completedStages = new[] { 1, 1, 1 }; }, Won = false,
                              Damage = 10000, Tally = 1, Lives = 0, Score = 0, Reward = 0, Bonus = 10, Best = 0,
                              ShownBest = 0, Stages = "1,1,1", Achievement = 4, Last = 4, Earned = "4" },
                new Booking { Name = "lost, tally 2", Record = r => { r.completedStages = new[] { 1, 1, 1 }; }, Won = false,
                              Damage = 10000, Tally = 2, Lives = 0, Score = 0, Reward = 0, Bonus = 10, Best = 0,
                              ShownBest = 0, Stages = "1,1,1", Achievement = 4, Last = 4, Earned = "4" },
                new Booking { Name = "won, tally 1", Record = r => { r.completedStages = new[] { 1, 1, 1 }; }, Won = true,
                              Damage = 10000, Tally = 1, Lives = 0, Score = 0, Reward = 0, Bonus = 10, Best = 0,
                              ShownBest = 0, Stages = "1,1,1", Achievement = 9, Last = 9, Earned = "4,9" },
                new Booking { Name = "nothing new keeps the last award",
                              Record = r => { r.bonusPoints = 600; r.achievements[1] = true; r.lastAchievement = 1; },
                              Won = true, Damage = 10, Tally = 1, Lives = 5, Score = 1, Reward = 0, Bonus = 600, Best = 1,
                              ShownBest = 1, Stages = "1,0,0", Achievement = 15, Last = 1, Earned = "1" },
            };
            foreach (Booking row in rows)
            {
                Host.ResetForTest("ARunIsBookedOnceIntoTheRecord " + row.Name);
                List<string> log;
                ResultsScreen screen = Book(row.Record, row.Won, row.Chapter, row.Stage, row.Damage, row.Tally, row.Lives,
                                            out log);
                ProgressRecord record = MenuKit.State.progress;
                string what = row.Name + ": ";
                Check.True(MenuKit.Current == screen, what + "the results open first");
                Check.Equal(row.Score, screen.score, what + "score");
                Check.Equal(row.Reward, screen.rewardPoints, what + "reward");
                Check.Equal(row.Bonus, record.bonusPoints, what + "bonus");
                Check.Equal((float)row.Best, record.bestScore, what + "best");
                Check.Equal(row.ShownBest, screen.shownBestScore, what + "shown best");
                Check.Equal(row.Stages, string.Join(",", Array.ConvertAll(record.completedStages, s => s.ToString())),
                            what + "stages");
                Check.Equal(row.Achievement, screen.newAchievement, what + "new achievement");
                Check.Equal(row.Last, record.lastAchievement, what + "last achievement");
                Check.Equal(row.Earned, Earned(record), what + "earned");
                Check.True(!record.runPending, what + "no run pending");
                string line = string.Format("Results: won {0} score {1} best {2} reward {3} bonus {4} stages {5} achievement {6}",
                                            row.Won, row.Score, row.ShownBest, row.Reward, row.Bonus, row.Stages,
                                            row.Achievement);
                Check.Equal(1, log.FindAll(l => l == line).Count, what + "one results line: " + string.Join(" / ", log.ToArray()));
                Host.Frames(3);
                Check.Equal(row.Bonus, record.bonusPoints, what + "booked once");
            }
        }

        [Test]
        public static void AWonStageRaisesOnlyALowerEntry()
        {
            int[,] rows = { { 0, 0, 1 }, { 1, 2, 3 }, { 3, 0, 3 }, { 2, 3, 4 }, { 5, 3, 5 } };
            for (int i = 0; i < rows.GetLength(0); ++i)
            {
                Host.ResetForTest("AWonStageRaisesOnlyALowerEntry " + i);
                int entry = rows[i, 0];
                int stage = rows[i, 1];
                List<string> log;
                Book(r => { r.completedStages = new[] { 0, entry, 0 }; }, true, 1, stage, 100, 3, 5, out log);
                Check.Equal(rows[i, 2], MenuKit.State.progress.completedStages[1], "entry " + entry + " stage " + stage);
            }
            Host.ResetForTest("AWonStageRaisesOnlyALowerEntry lost");
            List<string> lostLog;
            Book(r => { r.completedStages = new[] { 0, 1, 0 }; }, false, 1, 2, 100, 3, 5, out lostLog);
            Check.Equal(1, MenuKit.State.progress.completedStages[1], "a lost run keeps it");
        }

        [Test]
        public static void TheWonPageShowsThePointsAndAsksForAReviewOnce()
        {
            List<string> log;
            Book(null, true, 0, 0, 10000, 2, 5, out log);
            Check.True(MenuKit.IsDrawn("Points +9"), "the points: " + string.Join(" / ", MenuKit.Texts().ToArray()));
            Check.True(MenuKit.IsDrawn("Score: 950") && MenuKit.IsDrawn("Best of any stage: 950"), "score and best");
            Check.True(!MenuKit.IsDrawn("New achievement!"), "no award");
            ProgressRecord record = MenuKit.State.progress;
            List<SoundCue> cues = MenuKit.Cues(() => MenuKit.Press("Rate the game"));
            Check.Equal(0, cues.Count, "the review button plays nothing");
            Check.True(record.achievements[7], "award 7 set");
            Check.Equal(15, record.lastAchievement, "without becoming the last award");
            Check.True(MenuKit.IsDrawn("Thanks for your time!") && !MenuKit.IsDrawn("Rate the game"), "the thanks in its place");
        }

        [Test]
        public static void ShareNotesFollowThePolicy()
        {
            foreach (string policy in new[] { "accept", "deny" })
            {
                Host.ResetForTest("ShareNotesFollowThePolicy " + policy);
                Host.SetSocialPolicy(policy);
                List<string> log;
                ResultsScreen screen = Book(null, true, 0, 0, 10000, 2, 5, out log);
                Check.True(MenuKit.IsDrawn("Tap to share your score."), policy + ": the hint first");
                MenuKit.PressAt(MenuKit.Find(null, ScreenStyles.Extra, 1).Where);
                string note = policy == "accept" ? "Your score was shared." : "Sharing did not work. Try again later.";
                Check.True(MenuKit.IsDrawn(note), policy + ": " + string.Join(" / ", MenuKit.Texts().ToArray()));
                Check.Equal(policy == "accept" ? 1 : 0, Host.SocialPosts().Length, policy + ": posts");
                Check.Equal(policy == "accept", screen.shared, policy + ": shared");
            }
        }

        // Each chapter's won page leads to that chapter's own end line.
        [Test]
        public static void BackFromAWonPageShowsTheChaptersOwnEnd()
        {
            string[] ends = { "Meadow Road is safe.", "River Crossing is free.", "Mountain Pass is held." };
            for (int chapter = 0; chapter < ends.Length; ++chapter)
            {
                Host.ResetForTest("BackFromAWonPageShowsTheChaptersOwnEnd " + chapter);
                List<string> log;
                ResultsScreen screen = Book(null, true, chapter, 0, 10000, 2, 5, out log);
                MenuKit.PressCanvas(screen.backButtonRect);
                string end = ends[chapter] + " Pick your next stage from Levels.";
                Check.True(MenuKit.IsDrawn(end), "chapter " + chapter + ": " + string.Join(" / ", MenuKit.Texts().ToArray()));
                Check.True(MenuKit.IsDrawn("Continue"), "chapter " + chapter + ": its Continue");
            }
        }

        [Test]
        public static void TheLastChapterWithAllEasyLeadsThroughThreeStoryPages()
        {
            List<string> log;
            ResultsScreen screen = Book(r => { r.completedStages = new[] { 1, 1, 1 }; r.achievements[4] = true; },
                                        true, 2, 1, 10000, 2, 5, out log);
            Check.True(screen.gameCompleted, "completed");
            Check.Equal(8, screen.newAchievement, "two guards, every chapter reached");
            Check.True(MenuKit.IsDrawn("Every chapter cleared!"), "the completed page");
            MenuKit.PressCanvas(screen.backButtonRect);
            Check.True(MenuKit.IsDrawn("Mountain Pass is held. Pick your next stage from Levels."), "the chapter's end");
            MenuKit.Press("Continue");
            Check.True(MenuKit.IsDrawn("The valley is safe again. Thank you, commander!"), "the final text");
            MenuKit.Press("Continue");
            Check.True(MenuKit.IsDrawn("The roads are quiet once more."), "the story lines");
            MenuKit.Press("Continue");
            Check.True(MenuKit.Current == MenuKit.Screen<MainMenuScreen>(), "then the main menu");
            Check.True(LevelRun.Instance == null, "the run is gone");
        }

        [Test]
        public static void WithoutARunNothingIsBookedAndALostPageOfZerosShows()
        {
            ProgressRecord record = MenuKit.Profile("Ann");
            MenuKit.Open();
            ResultsScreen screen = MenuKit.Screen<ResultsScreen>();
            screen.enabled = true;
            Host.Frames(2);
            Check.Equal(10, record.bonusPoints, "nothing booked");
            Check.True(MenuKit.IsDrawn("Level lost") && MenuKit.IsDrawn("Score: 0") && MenuKit.IsDrawn("Best of any stage: 0"),
                       "a lost page of zeros: " + string.Join(" / ", MenuKit.Texts().ToArray()));
        }
    }
}
