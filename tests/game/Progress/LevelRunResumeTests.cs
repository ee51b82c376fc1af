using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Progress
{
    // A chapter's run through its saved checkpoint: a fresh level starts with
    // all its lives, one resumed from a save takes its counts back.
    public static class LevelRunResumeTests
    {
        [Test]
        public static void AResumedChapterTakesItsCheckpointBackAndAFreshOneStartsFull()
        {
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            LevelRun run = LevelRun.Instance;
            Check.Equal(5, run.lives, "a fresh level: all its lives");
            Check.Equal(5, run.savedLives, "and its checkpoint");
            run.unitTally = 3;
            run.damageTotal = 120f;
            run.lives = 2;
            run.SaveCheckpoint();
            run.lives = 1;
            ProgressStore.Instance.Save("R", 0, "checkpoint");

            Host.LoadLevel("Menu");
            Host.Frames(1);
            ProgressStore.Instance.Load("R", 0);
            Host.Frames(3);
            Check.Equal("Chapter00", Application.loadedLevelName, "the checkpoint's level");
            LevelRun resumed = LevelRun.Instance;
            Check.True(resumed != run && run == null, "the new level's run replaced the old one");
            Check.Equal(1, Object.FindObjectsOfType(typeof(LevelRun)).Length, "one run");
            Check.Equal(3, resumed.unitTally, "guards placed");
            Check.Equal(120f, resumed.damageTotal, "damage dealt");
            Check.Equal(2, resumed.lives, "the lives of the checkpoint, not of the moment of the save");

            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            Check.Equal(5, LevelRun.Instance.lives, "loaded afresh: full lives again");
            Check.Equal(0, LevelRun.Instance.unitTally, "and nothing placed");
        }
    }
}
