using System;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    // The units of the first chapter's prefabs through their lives: struck,
    // killed, recovering and upgraded, their clips' events relayed by their
    // rigs as the player plays them.
    public static class UnitLifeTests
    {
        static Unit Attacker(Vector3 at, int combatKind)
        {
            GameObject holder = new GameObject("Attacker");
            holder.transform.position = at;
            Unit attacker = holder.AddComponent<GuardUnit>();
            attacker.CombatKind = combatKind;
            return attacker;
        }

        [Test]
        public static void ARangedBlowFlashesTheEffectOnTheSideItCameFrom()
        {
            // kind, attacker's side of the walker (-1 left, 1 right), model turned -> effects shown.
            object[][] cases =
            {
                new object[] { DamageInfo.Normal, -1, false, "A" },
                new object[] { DamageInfo.Normal, -1, true, "C" },
                new object[] { DamageInfo.Normal, 1, true, "A" },
                new object[] { DamageInfo.Pierce, 1, false, "D" },
                new object[] { DamageInfo.Proportional, -1, false, "B" },
            };
            ChapterUnits chapter = new ChapterUnits();
            foreach (object[] row in cases)
            {
                WalkerUnit walker = chapter.Walker("N05");
                walker.Controller.State = UnitController.Halted;
                Check.Equal("", ChapterUnits.ShownHitEffects(walker), "hidden at start");
                walker.Model.rotation = Quaternion.Euler(0f, (bool)row[2] ? 180f : 0f, 0f);
                Unit attacker = Attacker(walker.transform.position + new Vector3(20f * (int)row[1], 0f, 0f), Unit.Ranged);
                DamageInfo blow = new DamageInfo(attacker, (int)row[0], 1f);
                blow.Fraction = 0.01f;
                walker.Controller.TakeDamage(blow);
                string what = "kind " + row[0] + " from " + ((int)row[1] < 0 ? "left" : "right") +
                              ((bool)row[2] ? ", turned" : "");
                Check.Equal((string)row[3], ChapterUnits.ShownHitEffects(walker), what);
                Host.Frames(16);
                Check.Equal("", ChapterUnits.ShownHitEffects(walker), what + ": hidden at the hit clip's end");
                Object.DestroyImmediate(attacker.gameObject);
                Object.DestroyImmediate(walker.gameObject);
            }
            WalkerUnit struck = chapter.Walker("N05");
            Unit melee = Attacker(struck.transform.position + new Vector3(-5f, 0f, 0f), Unit.Melee);
            struck.Controller.TakeDamage(new DamageInfo(melee, DamageInfo.Normal, 1f));
            Check.Equal("", ChapterUnits.ShownHitEffects(struck), "a melee blow shows none");
        }

        // A unit's level comes from a name of three parts ("Type-Kind-Level"),
        // a level that is no number giving 0; any other name keeps the level
        // the unit was made with.
        [Test]
        public static void OnlyAThreePartNameSetsTheUnitsLevel()
        {
            // name, level made with -> level after Start
            object[][] cases =
            {
                new object[] { "Guard-Archer-1(Clone)", 0, 1 },
                new object[] { "Guard-Archer-x", 1, 0 },
                new object[] { "Archer1", 1, 1 },
                new object[] { "Guard-Archer-1-b", 1, 1 },
            };
            foreach (object[] row in cases)
            {
                GameObject holder = new GameObject((string)row[0]);
                try
                {
                    Unit unit = holder.AddComponent<GuardUnit>();
                    unit.MaxHealth = 10f;
                    unit.Level = (int)row[1];
                    Host.Frames(1);
                    Check.Equal((int)row[2], unit.Level, (string)row[0] + " made at level " + row[1]);
                }
                finally
                {
                    Object.DestroyImmediate(holder);
                }
            }
        }

        [Test]
        public static void AKilledWalkerIsBookedOnceIgnoresOrdersAndGoesAtItsDeathClipsEnd()
        {
            ChapterUnits chapter = new ChapterUnits();
            HudDisplay hud = ChapterUnits.Hud;
            int money = hud.money;
            WalkerUnit walker = chapter.Walker("N05");
            walker.SetHealth(0f);
            Host.Frames(1);
            Check.Equal(UnitController.Dying, walker.Controller.State, "dying");
            Check.Equal(money + walker.Cost, hud.money, "the HUD pays for it");
            bool moving = walker.Follower.Moving;
            walker.Controller.State = UnitController.Halted;
            walker.Halt();
            walker.StopMoving();
            Check.Equal(moving, walker.Follower.Moving, "no stop reaches it");
            walker.Controller.TakeDamage(new DamageInfo(null, DamageInfo.Pierce, 10f));
            Host.Frames(2);
            Check.Equal(UnitController.Dying, walker.Controller.State, "still dying after a new state");
            Check.Equal(money + walker.Cost, hud.money, "booked once, whatever strikes it after");
            // The death clip lasts 0.8 s: its end event removes the walker.
            Host.Frames(20);
            Check.True(walker != null, "there while the clip plays");
            Host.Frames(10);
            Check.True(walker == null, "gone at death_done");
        }

        // The walker's strike comes from its attack clip's event, which the
        // rig relays only while the level has a HUD.
        [Test]
        public static void AWalkersAttackDealsDamageOnlyWhileTheLevelHasAHud()
        {
            foreach (bool withHud in new[] { true, false })
            {
                ChapterUnits chapter = new ChapterUnits();
                GuardUnit guard = chapter.Guard(UnitType.Sentry, 0, "Spot2");
                WalkerUnit walker = chapter.Walker("Spot2");
                if (!withHud)
                    Object.DestroyImmediate(ChapterUnits.Hud.gameObject);
                walker.Controller.BeginAttack(guard);
                Host.Frames(32);
                string what = withHud ? "with the HUD" : "without it";
                Check.True(withHud == guard.Health < guard.MaxHealth, what + ": struck " + guard.Health);
            }
        }

        // A guard strikes at the interval of its prefab: the first archer's
        // 20 every 0.8 s (its clip's blow 0.3 s into each attack), so in
        // 1.6 s it lands two blows on a walker it keeps in range.
        [Test]
        public static void AnArcherStrikesAtItsPrefabsInterval()
        {
            ChapterUnits chapter = new ChapterUnits();
            GuardUnit archer = chapter.Guard(UnitType.Archer, 0, "Spot1");
            WalkerUnit walker = chapter.Walker("Spot1");
            walker.Follower.Stop();
            walker.MaxHealth = walker.Health = 1000f;
            archer.Controller.BeginAttack(walker);
            Host.Frames(51);
            Check.Equal(960f, walker.Health, "two blows of 20 in 1.6 s");
        }

        // A guard brought to 0 is hidden at its spot's node and regains its
        // 100 of health at 10 a second, 0.3125 a frame of 1/32 s: 320 frames.
        [Test]
        public static void AKilledGuardRecoversAtItsSpotAfter320Frames()
        {
            ChapterUnits chapter = new ChapterUnits();
            GuardUnit guard = chapter.Guard(UnitType.Sentry, 0, "Spot1");
            guard.Follower.SetPosition(PathGraph.Instance.Walk(guard.Spot.Node, GameObject.Find("N02").GetComponent<PathNode>(), 5f));
            guard.SetHealth(0f);
            Host.Frames(1);
            GuardController controller = (GuardController)guard.Controller;
            Check.Equal(UnitController.Recovering, controller.State, "recovering");
            Check.True(guard.Follower.CurrentPosition.Point == guard.Spot.Node.Position.Point, "back at its spot's node");
            Check.True(!guard.Model.gameObject.active, "its model hidden");
            Host.Frames(318);
            Check.Equal(UnitController.Recovering, controller.State, "still recovering after 319 frames");
            Host.Frames(2);
            Check.Equal(UnitController.Idle, controller.State, "back after 320");
            Check.True(guard.Model.gameObject.active && !guard.IsDead, "shown and alive");
            Check.Equal(guard.MaxHealth, guard.Health, "at full health");
        }

        [Test]
        public static void AnUpgradeFillsTheBarOverItsTimeThenTheGuardMakesWay()
        {
            ChapterUnits chapter = new ChapterUnits();
            GuardUnit guard = chapter.Guard(UnitType.Sentry, 0, "Spot1");
            GuardController controller = (GuardController)guard.Controller;
            XManPart fill = guard.HealthBar.Fill.GetComponent<XManPart>();
            controller.BeginUpgrade();
            Check.Equal(UnitController.Upgrading, controller.State, "upgrading");
            Check.Equal(0.5f, fill.Offset.y, "the upgrade look");
            Check.True(guard.HealthBar.Shown, "the bar shows the progress");
            // UpgradeTime 3 s: half of it is 48 frames.
            Host.Frames(48);
            Check.True(Math.Abs(guard.HealthBar.Fraction - 0.5f) <= 1f / 96f + 1e-4f,
                       "half way, to a frame: " + guard.HealthBar.Fraction);
            Check.Equal(guard.HealthBar.Fraction, fill.Scale.x, "the fill cropped to the fraction");
            Host.Frames(50);
            Check.True(guard == null, "the spot's next level takes its place");
        }
    }
}
