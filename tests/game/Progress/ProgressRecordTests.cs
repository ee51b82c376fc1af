using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Progress
{
    public static class ProgressRecordTests
    {
        [Test]
        public static void AFreshRecordStartsWithItsBonusAndEverySwitchOn()
        {
            ProgressRecord record = new ProgressRecord("Ann");
            Check.Equal("Ann", record.profileName, "name");
            Check.Equal(3, record.completedStages.Length, "a result per chapter");
            Check.Equal(5, record.upgradeLevels.Length, "a level per upgrade");
            Check.Equal(16, record.achievements.Length, "a flag per achievement");
            Check.Equal(10, record.TotalScore, "the bonus alone");
            Check.Equal(15, record.lastAchievement, "no achievement yet");
            Check.True(record.musicOn && record.soundEffectsOn && record.introStoryOn && record.option4On &&
                           record.tutorialPending && record.showTutorial, "switches on");
            record.upgradeLevels[0] = 1;
            record.upgradeLevels[1] = 2;
            Check.Equal(160, record.TotalScore, "50 a bought level");
            record.completedStages = new[] { 3, 0, 1 };
            Check.Equal(2, record.CountReachedLevels(), "chapters with a result");
            Check.Equal(0f, record.GetUpgradeValue(4), "no game state: no upgrade value");
        }

        [Test]
        public static void ATamperedRecordIsRepairedFieldByField()
        {
            ProgressRecord record = new ProgressRecord("Odd");
            record.chosenStage = 7;
            record.lastAchievement = 40;
            record.completedStages = new[] { 2, 1 };
            record.chosenChapter = 1;
            record.bonusPoints = 55;
            List<string> log = LogRecorder.Capture(record.Repair);
            Check.Equal(3, log.Count, "one warning each");
            Check.True(log[0].Contains("Odd") && log[0].Contains("completedStages"), "naming the record and field: " + log[0]);
            Check.Equal(0, record.chosenStage, "stage back to easy");
            Check.Equal(15, record.lastAchievement, "no achievement");
            Check.Equal("2,1,0", string.Join(",", record.completedStages), "the chapters kept, the missing one added");
            Check.Equal(1, record.chosenChapter, "in range: kept");
            Check.Equal(55, record.bonusPoints, "kept");
            Check.Equal(0, LogRecorder.Capture(record.Repair).Count, "a sound record is left alone");
            // The stages' best scores: an entry per stage of every chapter,
            // none below 0.
            record.stageBestScores = new[] { 40, -2 };
            log = LogRecorder.Capture(record.Repair);
            Check.Equal(2, log.Count, "one warning for the length, one for the negative entry: " + string.Join(" / ", log.ToArray()));
            Check.Equal("40,0,0,0,0,0,0,0,0", string.Join(",", record.stageBestScores), "kept, padded and put back in range");
        }

        [Test]
        public static void AddedPointsSaturateAtTheMostAnIntHolds()
        {
            ProgressRecord record = new ProgressRecord("Rich");
            record.bonusPoints = int.MaxValue - 5;
            record.AddBonusPoints(10);
            Check.Equal(int.MaxValue, record.bonusPoints, "saturated, not wrapped below 0");
            record.AddBonusPoints(-20);
            Check.Equal(int.MaxValue - 20, record.bonusPoints, "a refund goes back down");

            record.bonusPoints = int.MaxValue;
            record.upgradeLevels[0] = 1;
            Check.Equal(int.MaxValue, record.TotalScore, "a saturated bonus and an upgrade: summed wide");
        }

        // Each total at the top, then a win: it stays there and says so once
        // a run, however many wins follow and whichever record of the
        // profile adds to it.
        [Test]
        public static void ATotalAtTheTopSaysSoOnce()
        {
            string[] fields = { "bonusPoints", "tallyTotal", "scoreTotal" };
            for (int f = 0; f < fields.Length; ++f)
            {
                string name = "Top" + f;
                List<string> log = new List<string>();
                for (int win = 0; win < 2; ++win)
                {
                    ProgressRecord record = new ProgressRecord(name);
                    record.bonusPoints = record.tallyTotal = record.scoreTotal = int.MaxValue;
                    log.AddRange(LogRecorder.Capture(() =>
                    {
                        if (f == 0) record.AddBonusPoints(10);
                        if (f == 1) record.AddToTallyTotal(2);
                        if (f == 2) record.AddToScoreTotal(58);
                    }));
                    Check.Equal(int.MaxValue, f == 0 ? record.bonusPoints : f == 1 ? record.tallyTotal : record.scoreTotal,
                                fields[f] + " stays at the top");
                }
                Check.Equal(1, log.Count, fields[f] + ": one line for two wins");
                Check.Equal("Progress record " + name + ": " + fields[f] +
                                " is at 2147483647, the most it holds; what is added to it is not counted",
                            log.Count > 0 ? log[0] : "", fields[f] + ": the line");
            }
            ProgressRecord below = new ProgressRecord("Below");
            below.scoreTotal = int.MaxValue - 58;
            Check.Equal(0, LogRecorder.Capture(() => below.AddToScoreTotal(58)).Count, "reaching the top exactly: no line");
        }
    }
}
