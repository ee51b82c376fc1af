using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Progress
{
    public static class LevelScoreTests
    {
        [Test]
        public static void TheScoreWeighsDamageByGuardsStageAndLives()
        {
            // damage, tally, stage, lives -> score, reward, tally and lives afterwards.
            object[][] cases =
            {
                new object[] { 100f, 2, 1, 10, 28.5f, 0, 2, 10 },
                new object[] { 100f, 12, 1, 10, 16.5f, 0, 10, 10 },
                new object[] { 100f, 2, 1, -3, 0f, 0, 2, 0 },
                new object[] { 1000f, 0, 2, 5, 210f, 2, 0, 5 },
                new object[] { 100f, 1, 0, 3, 6f, 0, 1, 3 },
            };
            GameObject holder = new GameObject("Run");
            try
            {
                LevelRun run = holder.AddComponent<LevelRun>();
                Check.Equal(10f, run.scoreDivisor, "divisor");
                Check.Equal(1f, run.scoreFactor, "factor");
                foreach (object[] row in cases)
                {
                    run.damageTotal = (float)row[0];
                    run.unitTally = (int)row[1];
                    run.stage = (int)row[2];
                    run.lives = (int)row[3];
                    string what = row[0] + "/" + row[1] + "/" + row[2] + "/" + row[3];
                    Check.Equal((float)row[4], run.Score(), what + ": score");
                    Check.Equal((int)row[5], run.RewardPoints(), what + ": reward without a game state");
                    Check.Equal((int)row[6], run.unitTally, what + ": tally written back");
                    Check.Equal((int)row[7], run.lives, what + ": lives written back");
                }
            }
            finally
            {
                Object.DestroyImmediate(holder);
            }
        }

        [Test]
        public static void TheRewardGrowsWithTheScoreUpgrade()
        {
            GameObject holder = new GameObject("Run");
            try
            {
                PersistentGameState state = PersistentGameState.Instance;
                Check.True(state != null, "the first scene's state object");
                state.progress.upgradeLevels[(int)UpgradeId.Reward] = 10;
                Check.Equal(0.05f, state.upgradeSteps[(int)UpgradeId.Reward], "the reward's step, as the scene sets it");
                LevelRun run = holder.AddComponent<LevelRun>();
                run.damageTotal = 1000f;
                run.stage = 2;
                run.lives = 5;
                Check.Equal(0.5f, state.progress.GetUpgradeValue((int)UpgradeId.Reward), "10 steps of 0.05");
                Check.Equal(3, run.RewardPoints(), "2.1 x 1.5");
            }
            finally
            {
                Object.DestroyImmediate(holder);
            }
        }

        [Test]
        public static void TheLevelNumberComesFromTheName()
        {
            GameObject holder = new GameObject("Run");
            try
            {
                LevelRun run = holder.AddComponent<LevelRun>();
                Check.Equal(2, run.ChapterOf("Chapter02"), "Chapter02");
                Check.Equal(0, run.ChapterOf("Gallery"), "another name");
            }
            finally
            {
                Object.DestroyImmediate(holder);
            }
        }
    }
}
