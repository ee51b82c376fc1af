using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    // The stage list tells a won stage from one not yet won: the won card
    // carries the check in its corner and the best score a won run made of
    // the stage; a card not yet won shows neither.
    public static class LevelSelectScreenTests
    {
        const string Mark = "StageWonMark";

        // The run booked through the results as a level leaves it, then the
        // chapter's stage list shown.
        static LevelSelectScreen StagesAfter(bool won, int chapter, int stage, float damage, int[] completed,
                                             int[] bests)
        {
            ProgressRecord record = MenuKit.Profile("Ann");
            record.runPending = true;
            record.completedStages = completed;
            if (bests != null)
                record.stageBestScores = bests;
            MenuKit.Run(won, chapter, stage, damage, 3, 5);
            MenuKit.Open();
            ScreenSwitcher.Instance.ShowScreen(ScreenId.LevelSelectScreen);
            Host.Frames(2);
            LevelSelectScreen select = MenuKit.Screen<LevelSelectScreen>();
            select.selectedChapter = chapter;
            select.showStages = true;
            Host.Frames(2);
            return select;
        }

        static bool Inside(Rect outer, Rect inner)
        {
            return inner.x >= outer.x && inner.y >= outer.y && inner.xMax <= outer.xMax && inner.yMax <= outer.yMax;
        }

        // What the card of a stage shows on its face: whether its mark is
        // drawn inside it, and the best line drawn inside it ("" for none).
        static void CardFace(LevelSelectScreen select, int stage, out bool marked, out string best)
        {
            Drawn card = MenuKit.Find(select.stageNames[stage], null, 1);
            Check.True(card != null, "stage " + stage + "'s card is listed");
            marked = false;
            best = "";
            foreach (Drawn drawn in Drawn.All())
            {
                if (!Inside(card.Where, drawn.Where))
                    continue;
                if (drawn.Style == MenuKit.Textures && drawn.Text == Mark)
                    marked = true;
                else if (drawn.Style != MenuKit.Textures && drawn.Text.StartsWith(select.stageBestCaption))
                    best = drawn.Text;
            }
        }

        [Test]
        public static void AWonStagesCardShowsItsMarkAndItsBestAndAnUnwonOneNeither()
        {
            // River Crossing's Normal won now; its Easy was won by a record
            // that kept no stage scores; its Hard is open but not won.
            LevelSelectScreen select = StagesAfter(true, 1, 1, 1000, new[] { 1, 1, 0 }, new int[9]);
            int score = MenuKit.Screen<ResultsScreen>().score;
            Check.True(score > 0, "the run scored: " + score);
            Check.Equal(score, MenuKit.State.progress.StageBestScore(1, 1), "the run's score is its stage's best");
            string expected = select.stageBestCaption + MenuLiterals.ResultSeparator + score;
            bool marked;
            string best;
            CardFace(select, 1, out marked, out best);
            Check.True(marked, "the won Normal carries its mark");
            Check.Equal(expected, best, "and its best score");
            CardFace(select, 0, out marked, out best);
            Check.True(marked && best == "", "the Easy won before the scores were kept: its mark, no score (" + best + ")");
            CardFace(select, 2, out marked, out best);
            Check.True(!marked && best == "", "the Hard not yet won shows neither (" + best + ")");
            Check.Equal(2, Drawn.WithText(Mark).Count, "a mark per won stage, no more");
        }

        [Test]
        public static void ALowerWinKeepsTheBestAndALostRunMarksNothing()
        {
            int[] bests = { 0, 0, 0, 0, 99999, 0, 0, 0, 0 };
            LevelSelectScreen select = StagesAfter(true, 1, 1, 10, new[] { 1, 2, 0 }, bests);
            bool marked;
            string best;
            CardFace(select, 1, out marked, out best);
            Check.Equal(select.stageBestCaption + MenuLiterals.ResultSeparator + "99999", best,
                        "a lower score leaves the best");

            Host.ResetForTest("ALowerWinKeepsTheBestAndALostRunMarksNothing lost");
            select = StagesAfter(false, 0, 0, 1000, new[] { 0, 0, 0 }, null);
            Check.Equal(0, MenuKit.State.progress.StageBestScore(0, 0), "a lost run keeps no stage best");
            CardFace(select, 0, out marked, out best);
            Check.True(!marked && best == "", "the stage lost is not marked (" + best + ")");
        }
    }
}
