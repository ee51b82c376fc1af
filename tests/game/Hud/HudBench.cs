using System;
using System.Collections.Generic;
using NivexEngine;
using NivexGameTests.Interaction;
using Object = NivexEngine.Object;

namespace NivexGameTests.Hud
{
    // A bare HUD on the first level, started, with a level run of five lives
    // and a recorder of its sounds; walkers are bare units of a wave. The
    // level has no spawners: a test sets the wave tables itself.
    public sealed class HudBench : IDisposable
    {
        readonly List<GameObject> made = new List<GameObject>();
        public readonly HudDisplay Hud;
        public readonly LevelRun Run;
        public readonly SoundCueRecorder Sounds;

        public HudBench(int money)
        {
            GameObject runHolder = Made("LevelRun");
            Run = runHolder.AddComponent<LevelRun>();
            GameObject holder = Made("HUD");
            holder.active = false;
            Hud = holder.AddComponent<HudDisplay>();
            Sounds = holder.AddComponent<SoundCueRecorder>();
            Hud.money = money;
            holder.active = true;
            Host.Frames(1);
            Run.lives = 5;
        }

        GameObject Made(string name)
        {
            GameObject made = new GameObject(name);
            this.made.Add(made);
            return made;
        }

        public void Tables(params int[] alive)
        {
            Hud.aliveInWave = (int[])alive.Clone();
            Hud.earnedInWave = new int[alive.Length];
            int sum = 0;
            foreach (int n in alive)
                sum += n;
            Hud.AliveCount = sum;
        }

        public WalkerUnit Walker(int wave, int cost)
        {
            WalkerUnit walker = Made("Walker-Runner-0").AddComponent<WalkerUnit>();
            walker.WaveNumber = wave;
            walker.Cost = cost;
            return walker;
        }

        public void Dispose()
        {
            foreach (GameObject gone in made)
            {
                if (gone != null)
                    Object.DestroyImmediate(gone);
            }
            LevelRun.Instance = null;
        }
    }
}
