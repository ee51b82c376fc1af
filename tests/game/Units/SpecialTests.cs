using NivexEngine;
using NivexGameTests.Interaction;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    // The upgraded guards' special abilities as the chapters catalogue them:
    // the archer's boost on the first chapter, the sky guard's in the
    // Gallery, the ambusher's hold (catalogued in the Gallery) on the first
    // chapter's road, the frost's harder slow on River Crossing, the
    // bomber's blast on Mountain Pass. Delayed calls run on the test's clock
    // (1/32 s frames).
    public static class SpecialTests
    {
        const int FiveSeconds = 5 * 32 + 2;

        [Test]
        public static void TheArchersBoostDoublesItsDamageForFiveSeconds()
        {
            ChapterUnits chapter = new ChapterUnits();
            GuardUnit archer = chapter.Guard(UnitType.Archer, 1, "Spot1");
            try
            {
                GuardController control = (GuardController)archer.Controller;
                Check.True(archer.HasSpecial && archer.Level == 1, "the level-1 archer has the special");
                Check.Equal(30f, archer.Damage, "its damage");
                control.Special();
                Check.True(archer.Damage == 60f && control.SpecialReady, "boosted: " + archer.Damage);
                Host.Frames(FiveSeconds);
                Check.True(archer.Damage == 30f && !control.SpecialReady, "after 5 s: " + archer.Damage);
            }
            finally
            {
                Object.DestroyImmediate(archer.gameObject);
            }
        }

        // The sky guard stands in the Gallery's catalogue alone.
        [Test]
        public static void TheSkyGuardsSpecialMultipliesItsDamageForFiveSeconds()
        {
            Host.SetFrameTime(1f / 32f);
            Host.LoadLevel(Scenes.Gallery);
            Host.Frames(1);
            GameObject made = (GameObject)Object.Instantiate(UnitCatalogue.Instance.GetPrefab(UnitType.Sky, 0),
                                                             new Vector3(0f, 0f, 0f), Quaternion.identity);
            try
            {
                Host.Frames(1);
                GuardUnit sky = made.GetComponent<GuardUnit>();
                GuardController control = (GuardController)sky.Controller;
                float damage = sky.Damage;
                control.Special();
                Check.True(control.State == UnitController.SpecialActive && sky.Damage == damage * 5f && control.SpecialReady,
                           "active, five times the damage: " + control.State + ", " + sky.Damage);
                Host.Frames(FiveSeconds);
                Check.True(control.State == UnitController.Idle && sky.Damage == damage && !control.SpecialReady,
                           "after 5 s: idle, its damage back: " + control.State + ", " + sky.Damage);
            }
            finally
            {
                Object.DestroyImmediate(made);
            }
        }

        // A special is a moment to choose: from a tap on the usable bar it
        // is usable again only after the bomber's 25 s refill, or the
        // archer's 20 strikes once its boost is over. A sturdy runner stands
        // still in the spot's area throughout, counted by the HUD.
        [Test]
        public static void AUsedSpecialComesBackOnlyAfterItsChargeTimeOrStrikes()
        {
            var rows = new[] {
                new { Name = "Bomber-1", Chapter = "02", Type = UnitType.Bomber, LeastSeconds = 25f, Strikes = -1 },
                new { Name = "Archer-1", Chapter = "00", Type = UnitType.Archer, LeastSeconds = 5f, Strikes = 20 },
            };
            foreach (var row in rows)
            {
                ChapterUnits chapter = new ChapterUnits(row.Chapter);
                GuardUnit guard = chapter.Guard(row.Type, 1, "Spot1");
                WalkerUnit runner = chapter.Walker("Spot1");
                BuildSpot spot = guard.Spot;
                try
                {
                    runner.MaxHealth = 1e9f;
                    runner.Health = 1e9f;
                    runner.Speed = 0f;
                    if (!spot.Walkers.Contains(runner))
                        spot.Walkers.Add(runner);
                    ChapterUnits.Hud.AliveCount = 1;
                    spot.Guard = guard;
                    spot.CreateChargeBar();
                    ChargeBar bar = spot.ChargeBar;
                    GuardController control = (GuardController)guard.Controller;
                    int frames = 0;
                    for (; frames < 60 * 32 && bar.State != ChargeBar.Usable; ++frames)
                        Host.Frames(1);
                    Check.Equal(ChargeBar.Usable, bar.State, row.Name + ": usable once first filled");
                    SoundCueRecorder sounds = guard.gameObject.AddComponent<SoundCueRecorder>();
                    bar.Activate();
                    int strikes = 0;
                    frames = 0;
                    for (; frames < 90 * 32 && bar.State != ChargeBar.Usable; ++frames)
                    {
                        if (control.SpecialReady)
                            sounds.Cues.Clear();
                        Host.Frames(1);
                    }
                    strikes = sounds.Cues.FindAll(c => c == (int)SoundCue.Strike).Count;
                    float seconds = frames / 32f;
                    Check.Equal(ChargeBar.Usable, bar.State, row.Name + ": usable again");
                    Check.True(seconds >= row.LeastSeconds, row.Name + ": usable again after " + seconds + " s");
                    if (row.Strikes >= 0)
                        Check.Equal(row.Strikes, strikes, row.Name + ": strikes after the special until usable");
                }
                finally
                {
                    foreach (Component made in new Component[] { guard, runner })
                    {
                        if (made != null)
                            Object.DestroyImmediate(made.gameObject);
                    }
                    if (spot != null && spot.ChargeBar != null)
                        Object.DestroyImmediate(spot.ChargeBar.gameObject);
                }
            }
        }

        // The class's special factor (0.9) would slow less than a blow; the
        // upgraded frost's prefab makes it a quarter of the speed.
        [Test]
        public static void TheFrostsSpecialSlowsItsNextBlowHarder()
        {
            ChapterUnits chapter = new ChapterUnits("01");
            GuardUnit frost = chapter.Guard(UnitType.Frost, 1, "Spot1");
            WalkerUnit before = chapter.Walker("SpawnA");
            WalkerUnit after = chapter.Walker("SpawnA");
            try
            {
                GuardController control = (GuardController)frost.Controller;
                Check.True(frost.HasSpecial && frost.Level == 1, "River Crossing's level-1 frost has the special");
                frost.Target = before;
                control.Strike();
                Check.Equal(0.5f, before.GetComponent<SlowEffect>().Factor, "a blow's slow before the special");
                control.Special();
                Check.True(control.State == UnitController.Idle && control.SpecialReady, "idle and ready");
                frost.Target = after;
                float speed = after.Speed;
                control.Strike();
                Check.Equal(0.25f, after.GetComponent<SlowEffect>().Factor, "the special's slow, the prefab's");
                Host.Frames(1);
                Check.True(speed == 20f && after.Speed == 5f, "the runner's speed " + speed + " -> " + after.Speed);
            }
            finally
            {
                foreach (Component made in new Component[] { frost, before, after })
                {
                    if (made != null)
                        Object.DestroyImmediate(made.gameObject);
                }
            }
        }

        // The ambusher holds the walkers it would reach first, those still
        // coming at it, and lets the ones past it walk on.
        [Test]
        public static void TheAmbushersSpecialHoldsTheWalkersComingAtItForFiveSeconds()
        {
            Host.SetFrameTime(1f / 32f);
            Host.LoadLevel(Scenes.Gallery);
            Host.Frames(1);
            GameObject made = (GameObject)Object.Instantiate(UnitCatalogue.Instance.GetPrefab(UnitType.Ambush, 0));
            Object.DontDestroyOnLoad(made);
            ChapterUnits chapter = null;
            GuardUnit ambusher = null;
            WalkerUnit coming = null;
            WalkerUnit past = null;
            try
            {
                chapter = new ChapterUnits();
                ambusher = chapter.Place(made, "Spot1");
                coming = chapter.Walker("N01");
                past = chapter.Walker("N05");
                BuildSpot spot = GameObject.Find("Spot1").GetComponent<BuildSpot>();
                spot.Walkers.Clear();
                spot.Walkers.Add(coming);
                spot.Walkers.Add(past);
                AmbushGuard control = (AmbushGuard)ambusher.Controller;
                control.Special();
                // As the charge bar's tap does after the special.
                control.SpecialReady = true;
                Check.Equal(UnitController.SpecialActive, control.State, "holding");
                Check.Equal(UnitController.Halted, coming.Controller.State, "the walker still coming is halted");
                Check.Equal(UnitController.Walking, past.Controller.State, "the walker past it walks on");
                Check.True(control.Held.Count == 1 && control.Held[0] == coming, "only the coming walker is held");
                Host.Frames(FiveSeconds);
                Check.Equal(UnitController.Walking, coming.Controller.State, "after 5 s: walking again");
                Check.True(control.Held.Count == 0 && !control.SpecialReady,
                           "after 5 s: none held, ready clear: " + control.Held.Count);
            }
            finally
            {
                foreach (Component unit in new Component[] { coming, past })
                {
                    if (unit != null)
                        Object.DestroyImmediate(unit.gameObject);
                }
                if (made != null)
                    Object.DestroyImmediate(made);
            }
        }

        [Test]
        public static void TheBombersBlastLeavesEachWalkerATenthOfItsHealth()
        {
            ChapterUnits chapter = new ChapterUnits("02");
            GuardUnit bomber = chapter.GuardWithChargeBar(UnitType.Bomber, 1, "Spot1");
            BuildSpot spot = bomber.Spot;
            // The bar's first fill over the charge time, before a tap can
            // come; the walkers come after it.
            Host.Frames((int)(bomber.ChargeTime * 32f) + 2);
            WalkerUnit runner = chapter.Walker("SpawnA");
            WalkerUnit armoured = chapter.Walker("SpawnB");
            try
            {
                SoundCueRecorder sounds = bomber.gameObject.AddComponent<SoundCueRecorder>();
                Host.Frames(1);
                armoured.Armour = 4f;
                GuardController control = (GuardController)bomber.Controller;
                Check.True(bomber.HasSpecial && bomber.Level == 1, "Mountain Pass's level-1 bomber has the special");
                // Released as a tap on the bar does: the bar is spent.
                spot.ChargeBar.Activate();
                Check.True(control.State == UnitController.SpecialActive && control.SpecialReady, "blast ready");
                Check.Equal(0f, spot.ChargeBar.Progress, "the bar spent");
                sounds.Cues.Clear();
                bomber.Target = runner;
                control.Strike();
                Check.Equal(4f, runner.Health, "a runner keeps 4 of 40");
                Check.Equal(4f, armoured.Health, "armour changes nothing");
                Check.Equal("4,4", sounds.Heard, "an area strike's cue for each walker in play");
                Check.Equal(ChargeBar.Charging, spot.ChargeBar.State, "the bar charges again");
                // Its refill takes the charge time (the table above times it).
                Host.Frames(32);
                Check.True(spot.ChargeBar.Progress < 0.1f, "a second on, far from full: " + spot.ChargeBar.Progress);
            }
            finally
            {
                foreach (Component made in new Component[] { bomber, runner, armoured })
                {
                    if (made != null)
                        Object.DestroyImmediate(made.gameObject);
                }
                if (spot != null && spot.ChargeBar != null)
                    Object.DestroyImmediate(spot.ChargeBar.gameObject);
            }
        }
    }
}
