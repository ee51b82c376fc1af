using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text.RegularExpressions;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Units
{
    public static class WaveTests
    {
        static readonly Regex SpawnLine = new Regex(@"^Spawn \S+ wave (\d+) from (\S+) at ([\d.]+)$");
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
        // line (its first spawn or finish comes at once). A wait may end a
        // frame late, as game time sums frames in single precision.
        static string Timeline(List<string> log, string spawner)
        {
            List<string> spawns = new List<string>(), finishes = new List<string>();
            float start = float.NaN;
            foreach (string line in log)
            {
                Match spawn = SpawnLine.Match(line), finish = FinishLine.Match(line);
                Match any = spawn.Success ? spawn : finish;
                if (!any.Success || any.Groups[2].Value != spawner)
                    continue;
                float at = float.Parse(any.Groups[3].Value, CultureInfo.InvariantCulture);
                if (float.IsNaN(start))
                    start = at;
                string seconds = Math.Round(at - start).ToString(CultureInfo.InvariantCulture);
                (spawn.Success ? spawns : finishes).Add(seconds);
            }
            return spawner + ": " + string.Join(" ", spawns.ToArray()) + " | " + string.Join(" ", finishes.ToArray());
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
                a.gameObject.active = true;
                b.gameObject.active = true;
                List<string> log = LogRecorder.Capture(() => Host.Frames(40 * 32));
                Check.Equal("A: 0 1 2 3 14 15 16 17 18 19 30 31 32 35 36 | 4 20 37", Timeline(log, "A"), "spawner A");
                Check.Equal("B: 10 11 22 23 | 0 12 24", Timeline(log, "B"), "spawner B: an empty group spawns nothing");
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
                    a.gameObject.active = true;
                    List<string> log = LogRecorder.Capture(() => Host.Frames(10 * 32));
                    Check.Equal("A: 0 1 2 5 6 | 7", Timeline(log, "A"), "only the last wave");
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
    }
}
