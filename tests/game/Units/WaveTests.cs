using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text.RegularExpressions;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    public static class WaveTests
    {
        static readonly Regex FinishLine = new Regex(@"^Wave (\d+) of (\S+) finished at ([\d.]+)$");

        static Wave Wave(GameObject prefab, params int[] counts)
        {
            Wave wave = new Wave();
            foreach (int count in counts)
                wave.Add(new WaveGroup(count, prefab));
            return wave;
        }

        // A spawner on the node, sending the prefab to the goal node.
        static WaveSpawner Spawner(UnitScene scene, string node, string goal, params Wave[] waves)
        {
            GameObject holder = scene.Path[node].gameObject;
            holder.active = false;
            WaveSpawner spawner = holder.AddComponent<WaveSpawner>();
            spawner.Goal = scene.Path[goal];
            spawner.EasyWaves = new List<Wave>(waves);
            return spawner;
        }

        // "spawner: s s s | f f" in whole seconds from the spawner's first
        // spawn or finish (one comes at once): the spawns as the probe
        // stamped them, the finishes as logged. A wait may end a frame late,
        // as game time sums frames in single precision.
        static string Timeline(SpawnProbe probe, List<string> log, string spawner)
        {
            List<float> spawns = new List<float>(), finishes = new List<float>();
            foreach (SpawnProbe.Stamp stamp in probe.Stamps)
            {
                if (stamp.Spawner == spawner)
                    spawns.Add(stamp.At);
            }
            foreach (string line in log)
            {
                Match finish = FinishLine.Match(line);
                if (finish.Success && finish.Groups[2].Value == spawner)
                    finishes.Add(float.Parse(finish.Groups[3].Value, CultureInfo.InvariantCulture));
            }
            float start = float.PositiveInfinity;
            if (spawns.Count > 0)
                start = spawns[0];
            if (finishes.Count > 0)
                start = Math.Min(start, finishes[0]);
            Converter<float, string> seconds = at => Math.Round(at - start).ToString(CultureInfo.InvariantCulture);
            return spawner + ": " + string.Join(" ", spawns.ConvertAll(seconds).ToArray()) + " | " +
                   string.Join(" ", finishes.ConvertAll(seconds).ToArray());
        }

        // A probe stamping the walkers from now on.
        static SpawnProbe Probe()
        {
            return new GameObject("SpawnProbe").AddComponent<SpawnProbe>();
        }

        [Test]
        public static void SpawnersSendTheirGroupsAtTheirIntervals()
        {
            Host.SetFrameTime(1f / 32f);
            using (UnitScene scene = new UnitScene("A 0 0, B 0 50, G 200 0", "A-G, B-G"))
            {
                GameObject runner = scene.Make<WalkerUnit, Walker>("Walker-Runner-0", new Vector3(0f, 0f, 0f)).gameObject;
                WaveSpawner a = Spawner(scene, "A", "G", Wave(runner, 4), Wave(runner, 6), Wave(runner, 3, 2));
                WaveSpawner b = Spawner(scene, "B", "G", Wave(runner, 0), Wave(runner, 2), Wave(runner, 2));
                List<int> raised = new List<int>();
                a.WaveFinished += (sender, finished) => raised.Add(finished.Number);
                SpawnProbe probe = Probe();
                a.gameObject.active = true;
                b.gameObject.active = true;
                List<string> log;
                try
                {
                    log = LogRecorder.Capture(() => Host.Frames(40 * 32));
                }
                finally
                {
                    Object.DestroyImmediate(probe.gameObject);
                }
                Check.Equal("A: 0 1 2 3 14 15 16 17 18 19 30 31 32 35 36 | 4 20 37", Timeline(probe, log, "A"), "spawner A");
                Check.Equal("B: 10 11 22 23 | 0 12 24", Timeline(probe, log, "B"), "spawner B: an empty group spawns nothing");
                Check.Equal("0,1,2", string.Join(",", raised.ConvertAll(n => n.ToString()).ToArray()), "A's waves raised");
                Check.True(a.IsEmpty && b.IsEmpty, "the waves are used up");
            }
        }

        [Test]
        public static void TheHudCountsEachWavesWalkersAndSkipsTheWavesPlayed()
        {
            Host.SetFrameTime(1f / 32f);
            using (UnitScene scene = new UnitScene("A 0 0, B 0 50, G 200 0", "A-G, B-G"))
            {
                GameObject runner = scene.Make<WalkerUnit, Walker>("Walker-Runner-0", new Vector3(0f, 0f, 0f)).gameObject;
                WaveSpawner a = Spawner(scene, "A", "G", Wave(runner, 4), Wave(runner, 6), Wave(runner, 3, 2));
                WaveSpawner b = Spawner(scene, "B", "G", Wave(runner, 0), Wave(runner, 2), Wave(runner, 2));
                GameObject hudHolder = new GameObject("HUD");
                try
                {
                    HudDisplay hud = hudHolder.AddComponent<HudDisplay>();
                    a.gameObject.active = true;
                    b.gameObject.active = true;
                    Host.Frames(2);
                    Check.Equal("4,8,7", string.Join(",", Array.ConvertAll(hud.aliveInWave, n => n.ToString())),
                                "walkers per wave over both spawners");
                    Check.Equal(1, hud.AliveCount, "the first walker is out, once the spawner found its route");
                }
                finally
                {
                    NivexEngine.Object.DestroyImmediate(hudHolder);
                }
            }
            using (UnitScene scene = new UnitScene("A 0 0, G 200 0", "A-G"))
            {
                GameObject runner = scene.Make<WalkerUnit, Walker>("Walker-Runner-0", new Vector3(0f, 0f, 0f)).gameObject;
                WaveSpawner a = Spawner(scene, "A", "G", Wave(runner, 4), Wave(runner, 6), Wave(runner, 3, 2));
                List<int> raised = new List<int>();
                a.WaveFinished += (sender, finished) => raised.Add(finished.Number);
                GameObject hudHolder = new GameObject("HUD");
                try
                {
                    hudHolder.active = false;
                    HudDisplay hud = hudHolder.AddComponent<HudDisplay>();
                    hud.currentWave = 2;
                    hudHolder.active = true;
                    SpawnProbe probe = Probe();
                    a.gameObject.active = true;
                    List<string> log;
                    try
                    {
                        log = LogRecorder.Capture(() => Host.Frames(10 * 32));
                    }
                    finally
                    {
                        Object.DestroyImmediate(probe.gameObject);
                    }
                    Check.Equal("A: 0 1 2 5 6 | 7", Timeline(probe, log, "A"), "only the last wave");
                    Check.Equal("2", string.Join(",", raised.ConvertAll(n => n.ToString()).ToArray()), "raised as wave 2");
                    Check.Equal("0,0,5", string.Join(",", Array.ConvertAll(hud.aliveInWave, n => n.ToString())),
                                "the tables keep the walkers' own wave numbers");
                }
                finally
                {
                    NivexEngine.Object.DestroyImmediate(hudHolder);
                }
            }
        }

        // The profile's stage picks the first chapter's table (its three
        // waves: 13, 18 and 26 walkers) and the run's stage, which raises
        // the score by half for each step.
        [Test]
        public static void TheChosenStagePicksTheTableAndScalesTheScore()
        {
            PersistentGameState state = PersistentGameState.Instance;
            int chosen = state.progress.chosenStage;
            object[][] stages =
            {
                new object[] {0, 13, 95f},
                new object[] {1, 18, 142.5f},
                new object[] {2, 26, 190f},
            };
            state.progress.tutorialPending = false;
            try
            {
                foreach (object[] row in stages)
                {
                    int stage = (int)row[0];
                    state.progress.chosenStage = stage;
                    Host.LoadLevel(Scenes.ChapterPrefix + "00");
                    Host.Frames(1);
                    WaveSpawner spawner = (WaveSpawner)Object.FindFirstObjectOfType(typeof(WaveSpawner));
                    Check.Equal(stage, spawner.Difficulty, "stage " + stage + ": the spawner's table");
                    Check.Equal((int)row[1], spawner.UnitsLeft, "stage " + stage + ": walkers to come");
                    LevelRun run = LevelRun.Instance;
                    Check.Equal(stage, run.stage, "stage " + stage + ": the run's stage");
                    run.damageTotal = 1000f;
                    run.unitTally = 2;
                    run.lives = 5;
                    Check.Equal((float)row[2], run.Score(), "stage " + stage + ": the score");
                }
            }
            finally
            {
                state.progress.chosenStage = chosen;
                state.progress.tutorialPending = true;
            }
        }

        // The health of the walkers of each wave, summed over the level's
        // spawners, from the table picked by `table` (played on Normal, so
        // that neither the easy nor the hard table is being consumed).
        static List<float> WaveHealth(string level, Func<WaveSpawner, List<Wave>> table)
        {
            Host.LoadLevel(level);
            Host.Frames(1);
            List<float> health = new List<float>();
            foreach (Object found in Object.FindObjectsOfType(typeof(WaveSpawner)))
            {
                List<Wave> waves = table((WaveSpawner)found);
                for (int k = 0; k < waves.Count; ++k)
                {
                    while (health.Count <= k)
                        health.Add(0f);
                    foreach (WaveGroup group in waves[k].Groups)
                        health[k] += group.Count * group.Prefab.GetComponent<Unit>().MaxHealth;
                }
            }
            return health;
        }

        // River Crossing's easy stage is no wall for a newcomer, yet the
        // second chapter: from its third wave on each of its waves brings
        // more health than the first chapter's hard wave of that number (or
        // its last).
        [Test]
        public static void RiverCrossingsEasyTableStaysHarderThanMeadowRoadsHardFromItsThirdWave()
        {
            PersistentGameState state = PersistentGameState.Instance;
            int chosen = state.progress.chosenStage;
            state.progress.tutorialPending = false;
            state.progress.chosenStage = 1;
            try
            {
                List<float> meadowHard = WaveHealth(Scenes.ChapterPrefix + "00", s => s.HardWaves);
                List<float> riverEasy = WaveHealth(Scenes.ChapterPrefix + "01", s => s.EasyWaves);
                Check.True(riverEasy.Count >= 3 && meadowHard.Count >= 3, "three waves or more in both tables");
                for (int k = 2; k < riverEasy.Count; ++k)
                {
                    float meadow = meadowHard[Math.Min(k, meadowHard.Count - 1)];
                    Check.True(riverEasy[k] > meadow, "wave " + k + ": River Crossing's easy " + riverEasy[k] +
                                                      " against Meadow Road's hard " + meadow);
                }
            }
            finally
            {
                state.progress.chosenStage = chosen;
                state.progress.tutorialPending = true;
            }
        }

        // The test-only crowd level: the first chapter's road, spots and HUD
        // with no tutorial, 100 lives, and SpawnA's one wave of 40 runners a
        // quarter second apart, all out before the first reaches the goal.
        [Test]
        public static void TheCrowdLevelSendsFortyRunnersOnTheFirstChaptersRoad()
        {
            Host.SetFrameTime(1f / 32f);
            Host.LoadLevel("Crowd");
            Host.Frames(1);
            Check.Equal(0, Object.FindObjectsOfType(typeof(Tutorial)).Length, "no tutorial");
            Check.True(HudDisplay.Instance != null, "the chapter's HUD");
            Check.Equal(3, Object.FindObjectsOfType(typeof(BuildSpot)).Length, "the chapter's three spots");
            Check.Equal(100, LevelRun.Instance.lives, "100 lives");
            Object[] spawners = Object.FindObjectsOfType(typeof(WaveSpawner));
            Check.Equal(1, spawners.Length, "one spawner");
            WaveSpawner spawn = (WaveSpawner)spawners[0];
            Check.True(spawn.name == "SpawnA" && spawn.Route != null, "SpawnA, on its way to the goal");
            Check.Equal(0.25f, spawn.UnitInterval, "a quarter second apart");
            Host.Frames(11 * 32);
            Check.Equal(40, GameObject.FindGameObjectsWithTag(Tags.Walker).Length, "all 40 out after 11 s");
            Check.Equal(100, LevelRun.Instance.lives, "none has reached the goal yet");
        }
    }
}
