using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    public static class BuildSpotTests
    {
        // A frame first: the menu closed last goes at the end of its frame.
        static void Open(BuildSpot spot)
        {
            Host.Frames(1);
            spot.OpenMenu();
        }

        static string Flags(bool[] flags)
        {
            return string.Join(",", System.Array.ConvertAll(flags, f => f ? "T" : "F"));
        }

        static string BaseName(BuildSpot spot)
        {
            return spot.BaseDecoration != null ? spot.BaseDecoration.name : "(none)";
        }

        // Opens the spot's menu and chooses the item as a player does: a
        // finger down on it and up again (the menus take taps); -1 closes
        // with nothing chosen. Returns the log lines of the choice.
        static List<string> Choose(BuildSpot spot, int item)
        {
            Open(spot);
            Check.True(spot.Menu != null && RadialMenu.IsOpen, spot.name + ": its menu opened");
            return Pick(spot.Menu, item);
        }

        static List<string> Pick(RadialMenu menu, int item)
        {
            if (item < 0)
                return LogRecorder.Capture(() => menu.Close(-1));
            Vector3 at = menu.ViewCamera.WorldToScreenPoint(menu.ItemObjects[item].transform.position);
            return LogRecorder.Capture(() => Host.Tap(at.x, at.y));
        }

        // The content gives each spot its trigger's radius: an empty spot,
        // loaded, reaches as far as the sphere walkers enter.
        [Test]
        public static void AChaptersEmptySpotsTriggerAtTheContentsRadius()
        {
            PersistentGameState state = PersistentGameState.Instance;
            state.progress.tutorialPending = false;
            try
            {
                Host.LoadLevel(Scenes.ChapterPrefix + "00");
                Host.Frames(1);
                Object[] spots = Object.FindObjectsOfType(typeof(BuildSpot));
                Check.Equal(3, spots.Length, "the chapter's spots");
                foreach (Object found in spots)
                {
                    BuildSpot spot = (BuildSpot)found;
                    Check.True(spot.Guard == null, spot.name + " is empty");
                    Check.Equal(30f, spot.AreaRadius, spot.name + "'s radius");
                    Check.Equal(30f, ((SphereCollider)spot.collider).radius, spot.name + "'s trigger");
                }
            }
            finally
            {
                state.progress.tutorialPending = true;
            }
        }

        [Test]
        public static void BuyingSellingAndUpgradingMoveTheMoneyAndTheDecorations()
        {
            using (SpotScene scene = new SpotScene())
            {
                BuildSpot spot1 = scene.Spot("S1", null);
                BuildSpot spot2 = scene.Spot("S2", null);
                Host.Frames(1);

                // The build menu: the two catalogued types, both affordable.
                Open(spot1);
                Check.Equal("7", SpotScene.Heard(spot1), "the opening sound");
                Check.True(!spot1.TapDetector.enabled && CameraFraming.Frozen, "taps off and the camera held while open");
                Check.Equal("T,T,F,F,F,F", Flags(spot1.Menu.ItemEnabled), "enabled");
                Check.Equal("F,F,F,F,F,F", Flags(spot1.Menu.ItemAlternate), "none short of money");
                spot1.Menu.Close(-1);
                Check.True(spot1.TapDetector.enabled && !CameraFraming.Frozen, "closing gives both back");
                scene.Hud.money = 65;
                Open(spot1);
                Check.Equal("F,T,F,F,F,F", Flags(spot1.Menu.ItemAlternate), "65 buys a sentry, not an archer");
                spot1.Menu.Close(-1);
                scene.Hud.money = 150;
                Check.True(spot1.Guard == null && scene.Hud.money == 150, "closing with nothing chosen buys nothing");

                List<string> log = Choose(spot1, 1);
                Check.True(log.Contains("Guard Guard-Archer-0 placed on Spot-S1: money 150 -> 80"), string.Join(" / ", log.ToArray()));
                Check.Equal(80, scene.Hud.money, "an archer costs 70");
                Check.Equal(30f, spot1.AreaRadius, "the archer's radius");
                Check.Equal(30f, ((SphereCollider)spot1.collider).radius, "is the trigger's");
                Check.Equal("Base1(Clone)", BaseName(spot1), "the archer's base");
                Check.Equal(1, scene.Run.unitTally, "a first guard on the spot counts");
                Check.Equal("17", SpotScene.Heard(spot1.Guard), "the guard's arrival sound");

                Choose(spot2, 0);
                Check.Equal(20, scene.Hud.money, "a sentry costs 60");
                Check.Equal(2, scene.Run.unitTally, "the second spot counts too");

                Open(spot1);
                Check.Equal(42f, spot1.SelectionPrice(0), "selling previews what it pays");
                Check.Equal(-50f, spot1.SelectionPrice(1), "the upgrade previews its cost");
                // Selling asks twice: the first choice only arms the slot.
                Pick(spot1.Menu, 0);
                Check.True(spot1.Guard != null && scene.Hud.money == 20 && spot1.Menu.Armed && RadialMenu.IsOpen,
                           "armed, nothing sold, money " + scene.Hud.money);
                Check.Equal("UpgradeMenu-Armed(Clone)", spot1.Menu.ItemObjects[0].name, "the armed look");
                List<string> sale = Pick(spot1.Menu, 0);
                Check.True(sale.Contains("Guard Guard-Archer-0 sold on Spot-S1: money 20 -> 62"), string.Join(" / ", sale.ToArray()));
                Check.Equal(62, scene.Hud.money, "60 % of 70, truncated");
                Check.Equal("7,7,7,16,7,16,18", SpotScene.Heard(spot1), "opening, highlighting, selling");
                Check.True(spot1.Guard == null, "the spot is empty");
                Check.Equal("Base6(Clone)", BaseName(spot1), "the empty spot's base");

                Choose(spot1, 1);
                Check.True(spot1.Guard == null && scene.Hud.money == 62 && RadialMenu.IsOpen,
                           "62 buys no archer: the menu stays open");
                spot1.Menu.Close(-1);
                spot1.PlaceGuard(scene.Archers[0], BuildSpot.PlaceBuy);
                Check.True(spot1.Guard == null && scene.Hud.money == 62, "nor does placing it");

                Unit sentry = spot2.Guard;
                Choose(spot2, 1);
                Check.Equal(22, scene.Hud.money, "the upgrade costs the difference, 40");
                Check.Equal("7,16,7,16,12", SpotScene.Heard(spot2), "the upgrade sound");
                Open(spot2);
                Check.True(!RadialMenu.IsOpen, "an upgrading guard opens no menu");
                Host.Frames(20);
                Check.True(spot2.Guard != null && spot2.Guard.name == "Guard-Sentry-1(Clone)", "the next level stands");
                Check.True(spot2.LevelMarker != null && spot2.LevelMarker.name == "Marker1(Clone)", "with the first marker");
                Check.True(spot2.LevelMarker.transform.parent == spot2.BaseDecoration.transform, "on the base");
                Check.True(sentry == null, "the old guard is gone");
                Check.Equal(22, scene.Hud.money, "the new level is free");
                spot2.Sell();
                Check.Equal(82, scene.Hud.money, "60 % of 100");
                Choose(spot1, 0);
                Check.True(scene.Hud.money == 22 && scene.Run.unitTally == 2, "a spot is counted once");
            }
        }

        [Test]
        public static void RefundsTruncateTheSinglePrecisionProduct()
        {
            int[] costs = { 7, 10, 70, 100, 0 };
            float[] ratios = { 0.6f, 0.7f, 0.6f, 0.6f, 0.6f };
            int[] refunds = { 4, 7, 42, 60, 0 };
            for (int i = 0; i < costs.Length; ++i)
                Check.Equal(refunds[i], BuildSpot.Refund(costs[i], ratios[i]), costs[i] + " x " + ratios[i]);
        }

        [Test]
        public static void AGuardWithASpecialAbilitySellsSilentlyAndHidesItsBarWhileTheMenuIsOpen()
        {
            using (SpotScene scene = new SpotScene())
            {
                scene.Archers[0].GetComponent<Unit>().HasSpecial = true;
                BuildSpot spot = scene.Spot("S1", null);
                Host.Frames(1);
                Choose(spot, 1);
                Check.True(spot.ChargeBar != null && spot.ChargeBar.Guard == spot.Guard, "the bar of the new guard");
                Check.True(spot.ChargeBar.transform.localPosition == new Vector3(0f, 2f, 0f), "above the spot");
                Host.Frames(1);
                Open(spot);
                Check.True(spot.Menu.transform.root.name.StartsWith("SpecialMenu"), "the special menu");
                Check.Equal(0, spot.ChargeBar.State, "hidden while the menu is open");
                Check.Equal("T,F", Flags(spot.Menu.ItemEnabled), "nothing to release yet");
                spot.Menu.Close(-1);
                Check.Equal(ChargeBar.Charging, spot.ChargeBar.State, "charging again once closed");
                ChargeBar bar = spot.ChargeBar;
                Choose(spot, 0);
                Check.True(spot.Guard != null && spot.Menu.Armed, "the first choice arms the sell slot");
                Pick(spot.Menu, 0);
                Check.Equal("7,16,7,7,16", SpotScene.Heard(spot), "no selling sound");
                Check.Equal(80 + 42, scene.Hud.money, "the refund is paid");
                Host.Frames(1);
                Check.True(bar == null, "the bar goes with the guard");
            }
        }

        [Test]
        public static void BoughtUpgradesRaiseHealthArmourAndDamage()
        {
            PersistentGameState state = PersistentGameState.Instance;
            int[] levels = state.progress.upgradeLevels;
            float[] steps = state.upgradeSteps;
            state.progress.upgradeLevels = new[] { 2, 0, 1, 3, 0 };
            state.upgradeSteps = new[] { 0.1f, 0f, 0.1f, 0.1f, 0.05f };
            try
            {
                using (SpotScene scene = new SpotScene())
                {
                    Unit prefab = scene.Sentries[0].GetComponent<Unit>();
                    prefab.MaxHealth = 100f;
                    prefab.Armour = 2f;
                    prefab.Damage = 10f;
                    BuildSpot spot = scene.Spot("S1", null);
                    Host.Frames(1);
                    spot.PlaceGuard(scene.Sentries[0], BuildSpot.PlaceRestore);
                    Check.Equal(110f, spot.Guard.MaxHealth, "health: one step of 0.1");
                    Check.True(Mathf.Abs(spot.Guard.Armour - 2.6f) < 1e-5f, "armour: three steps, " + spot.Guard.Armour);
                    Check.Equal(12f, spot.Guard.Damage, "damage: two steps");
                    Check.Equal(100f, prefab.MaxHealth, "the prefab keeps its numbers");
                }
            }
            finally
            {
                state.progress.upgradeLevels = levels;
                state.upgradeSteps = steps;
            }
        }

        [Test]
        public static void SavedGuardsComeBackFreeAndBadSavedValuesLeaveTheSpotEmpty()
        {
            using (SpotScene scene = new SpotScene())
            {
                BuildSpot restored = null;
                List<string> log = LogRecorder.Capture(() =>
                {
                    restored = scene.Spot("S1", s => { s.SavedType = UnitType.Archer; s.SavedLevel = 0; s.SavedCounted = true; });
                    Host.Frames(1);
                });
                Check.True(restored.Guard != null && restored.Guard.name == "Guard-Archer-0(Clone)", "the saved archer");
                Check.Equal(150, scene.Hud.money, "free");
                Check.Equal("Base", BaseName(restored), "the base the level gave it");
                Check.True(restored.Counted, "counted as saved");
                Check.True(log.Contains("Guard Guard-Archer-0 placed on Spot-S1: money 150 -> 150"), string.Join(" / ", log.ToArray()));
                restored.PrepareSave();
                Check.True(restored.SavedType == UnitType.Archer && restored.SavedLevel == 0, "saves what stands");
            }

            {
                // (type, level): outside the types, past the catalogue, below -1.
                int[,] bad = { { 9, 4 }, { 0, 5 }, { 1, -2 }, { -1, 0 } };
                for (int row = 0; row < bad.GetLength(0); ++row)
                {
                    using (SpotScene other = new SpotScene())
                    {
                        BuildSpot spot = null;
                        int type = bad[row, 0], level = bad[row, 1];
                        List<string> errors = LogRecorder.CaptureErrors(() =>
                        {
                            spot = other.Spot("S2", s => { s.SavedType = (UnitType)type; s.SavedLevel = level; s.SavedCounted = true; });
                            Host.Frames(2);
                        });
                        string what = "saved (" + type + ", " + level + ")";
                        Check.Equal(1, errors.Count, what + ": one error: " + string.Join(" / ", errors.ToArray()));
                        Check.True(errors[0].Contains("Spot-S2"), what + ": names the spot");
                        Check.True(spot.Guard == null && spot.Counted, what + ": empty, counted as saved");
                    }
                }
            }
        }

        [Test]
        public static void MenusOpenOnlyWhenTheGameAllowsThem()
        {
            using (SpotScene scene = new SpotScene())
            {
                BuildSpot spot1 = scene.Spot("S1", null);
                BuildSpot spot2 = scene.Spot("S2", null);
                Host.Frames(1);

                Time.timeScale = 0f;
                Open(spot1);
                Time.timeScale = 1f;
                Check.True(!RadialMenu.IsOpen, "not while the game is paused");

                Open(spot1);
                RadialMenu first = spot1.Menu;
                Open(spot2);
                Check.True(spot2.Menu == null && RadialMenu.Current == first, "not while another menu is open");
                Pick(first, 0);

                // Set within the frame: the guard's own frame ends its recovery.
                Host.Frames(1);
                GuardController sentry = (GuardController)spot1.Guard.Controller;
                sentry.State = UnitController.Recovering;
                spot1.OpenMenu();
                Check.True(!RadialMenu.IsOpen, "not on a recovering guard");
                scene.Hud.gameLogicFlag = true;
                spot1.OpenMenu();
                Check.True(RadialMenu.IsOpen, "unless the game allows it");
                spot1.Menu.Close(-1);
            }
        }

        [Test]
        public static void ASpotWithoutHudOrPrefabsLogsOnceAndKeepsItsTaps()
        {
            using (SpotScene scene = new SpotScene())
            {
                BuildSpot inert = null;
                List<string> errors = LogRecorder.CaptureErrors(() =>
                {
                    inert = scene.Spot("S1", s => s.UpgradeMenuPrefab = null);
                    Host.Frames(1);
                    Open(inert);
                    Open(inert);
                });
                Check.Equal(1, errors.Count, "one error: " + string.Join(" / ", errors.ToArray()));
                Check.True(errors[0].Contains("UpgradeMenuPrefab"), "names the prefab");
                Check.True(!RadialMenu.IsOpen && inert.TapDetector.enabled, "no menu, the spot still tappable");

                BuildSpot spot = scene.Spot("S2", null);
                Host.Frames(1);
                Object.DestroyImmediate(scene.Hud);
                errors = LogRecorder.CaptureErrors(() =>
                {
                    Open(spot);
                    Open(spot);
                });
                Check.Equal(1, errors.Count, "without a HUD one error: " + string.Join(" / ", errors.ToArray()));
                Check.True(!RadialMenu.IsOpen, "and no menu");
                spot.PlaceGuard(scene.Sentries[0], BuildSpot.PlaceRestore);
                Check.True(spot.Guard != null, "restores still place");
            }
        }

        [Test]
        public static void TheAreaListsWalkersAsTheyEnterAndDropsTheGoneOnes()
        {
            using (SpotScene scene = new SpotScene())
            {
                BuildSpot spot = scene.Spot("S1", null);
                GameObject walker = new GameObject("Walker");
                try
                {
                    walker.tag = Tags.Walker;
                    Collider body = walker.AddComponent<SphereCollider>();
                    Unit unit = walker.AddComponent<WalkerUnit>();
                    GameObject stray = new GameObject("Stray");
                    stray.AddComponent<WalkerUnit>();
                    spot.SendMessage("OnTriggerEnter", body);
                    spot.SendMessage("OnTriggerEnter", body);
                    spot.SendMessage("OnTriggerEnter", stray.AddComponent<SphereCollider>());
                    Check.Equal(2, spot.WalkerCount, "listed twice; an untagged object not at all");
                    spot.SendMessage("OnTriggerExit", body);
                    Check.Equal(1, spot.WalkerCount, "leaving takes one entry");
                    Object.DestroyImmediate(stray);

                    Unit dead = new GameObject("Dead").AddComponent<WalkerUnit>();
                    dead.IsDead = true;
                    List<Unit> walkers = new List<Unit> { unit, null, dead, unit };
                    BuildSpot.DropGoneWalkers(walkers);
                    Check.Equal(2, walkers.Count, "the null and the dead go");
                    Check.True(walkers[0] == unit && walkers[1] == unit, "the living stay in order");
                    Object.DestroyImmediate(dead.gameObject);
                }
                finally
                {
                    Object.DestroyImmediate(walker);
                }
            }
        }

        // A chapter's spots each make their bar, shown and whole, yet it
        // draws nothing: no fill to read as a guard's health.
        [Test]
        public static void AChaptersSpotsKeepABarThatDrawsNothing()
        {
            Host.LoadLevel(Scenes.ChapterPrefix + "01");
            Host.Frames(3);
            Object[] spots = Object.FindObjectsOfType(typeof(BuildSpot));
            Check.True(spots.Length > 0, "the chapter has spots");
            foreach (BuildSpot spot in spots)
            {
                UnitBar bar = spot.SpotBar;
                Check.True(bar != null && bar.Shown, spot.name + ": its bar is there");
                Check.Equal(1f, bar.Fraction, spot.name + ": whole");
                Check.True(bar.Fill == null && bar.GetComponentInHierarchy<XManPart>() == null,
                           spot.name + ": nothing drawn");
            }
        }
    }
}
