using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using NivexGameTests.Hud;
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

        // A checkpoint edited out of range: each count is put back with a
        // line of its own; a saved wave past the level's waves no longer asks
        // the wave tables for more rows than memory holds.
        [Test]
        public static void AnEditedCheckpointIsPutBackInRange()
        {
            PersistentGameState.Instance.progress.tutorialPending = false;
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            LevelRun run = LevelRun.Instance;
            run.savedDamageTotal = 120.5f;
            run.savedLives = 4;
            run.savedPlacedCount = 3;
            HudDisplay.Instance.bankedMoney = 777;
            ProgressStore.Instance.Save("R", 0, "checkpoint");
            // Each record's fields by name order: the run's savedDamageTotal,
            // savedLives, savedPlacedCount; the HUD's bankedMoney, currentWave.
            int damaged = 0;
            foreach (string key in Host.GameKeys())
            {
                if (!key.StartsWith("R|0|"))
                    continue;
                string value = PlayerPrefs.GetString(key);
                string recordKey = key.Substring(0, key.Length - 1);
                if (key.EndsWith("|f0") && value == "120.5")
                    PlayerPrefs.SetFloat(key, float.NaN);
                else if (key.EndsWith("|f1") && value == "4")
                    PlayerPrefs.SetInt(key, int.MaxValue);
                else if (key.EndsWith("|f2") && value == "3")
                    PlayerPrefs.SetInt(key, -3);
                else if (key.EndsWith("|f0") && value == "777")
                {
                    PlayerPrefs.SetInt(key, -5);
                    PlayerPrefs.SetInt(recordKey + "1", int.MaxValue);
                }
                else
                    continue;
                damaged += 1;
            }
            Check.Equal(4, damaged, "the saved counts found");

            Host.LoadLevel("Menu");
            Host.Frames(1);
            List<string> log = LogRecorder.Capture(() => {
                ProgressStore.Instance.Load("R", 0);
                Host.Frames(3);
            });
            Check.Equal("Chapter00", Application.loadedLevelName, "the checkpoint's level");
            LevelRun resumed = LevelRun.Instance;
            HudDisplay hud = HudDisplay.Instance;
            Check.Equal(5, resumed.lives, "lives: the level's most");
            Check.Equal(0, resumed.unitTally, "guards placed: none");
            Check.Equal(0f, resumed.damageTotal, "damage: none");
            Check.Equal(0, hud.money, "money: none");
            Check.True(hud.currentWave > 0 && hud.currentWave < 100, "the wave: the level's last, " + hud.currentWave);
            string[] lines = {
                ": savedDamageTotal was NaN, repaired to 0",
                ": savedLives was 2147483647, repaired to 5",
                ": savedPlacedCount was -3, repaired to 0",
                string.Format(HudLog.NegativeMoney, -5),
                string.Format(HudLog.WaveAfterWaves, int.MaxValue, hud.currentWave),
            };
            foreach (string line in lines)
                Check.Equal(1, log.FindAll(logged => logged.EndsWith(line)).Count, line + " once: " + string.Join(" / ", log.ToArray()));
        }

        static BuildSpot Spot(string name)
        {
            return GameObject.Find(name).GetComponent<BuildSpot>();
        }

        static void Buy(string spot, UnitType type)
        {
            Spot(spot).PlaceGuard(UnitCatalogue.Instance.GetPrefab(type, 0), BuildSpot.PlaceBuy);
        }

        // Chapter00 played with the tutorial off, quit from the pause menu,
        // then resumed from the automatic slot after a restart: each guard is
        // counted once, and a guard sold before the last checkpoint stays
        // sold.
        [Test]
        public static void AResumedLevelCountsEachGuardOnceAndKeepsASoldOneSold()
        {
            foreach (bool soldSpot3 in new[] { false, true })
            {
                string what = soldSpot3 ? "Spot3 sold: " : "two guards: ";
                Host.ResetForTest("AResumedLevelCountsEachGuardOnceAndKeepsASoldOneSold " + soldSpot3);
                PersistentGameState.Instance.CreateProfile("Pat");
                PersistentGameState.Instance.progress.tutorialPending = false;
                Host.LoadLevel("Chapter00");
                Host.Frames(1);
                HudDisplay hud = HudDisplay.Instance;
                hud.money = 1000;
                Buy("Spot1", UnitType.Archer);
                Buy("Spot2", UnitType.Sentry);
                if (soldSpot3)
                {
                    Buy("Spot3", UnitType.Archer);
                    hud.OnWaveAdvanced();
                    Spot("Spot3").Sell();
                }
                hud.OnWaveAdvanced();
                int tally = LevelRun.Instance.unitTally;
                Check.Equal(soldSpot3 ? 3 : 2, tally, what + "counted as placed");
                int banked = hud.bankedMoney;

                HudSpeedTests.TapElement(hud.pauseButton);
                PauseMenu menu = (PauseMenu)hud.pausedSign;
                HudSpeedTests.TapDrawn(menu.quitCaption);
                HudSpeedTests.TapDrawn(menu.yesCaption);
                Host.Frames(2);
                Check.Equal(Scenes.Menu, Application.loadedLevelName, what + "the menu");
                Host.RestartPrefs();
                ScreenSwitcher.Instance.StartLevel("Chapter00", true);
                for (int i = 0; i < 20 && Application.loadedLevelName != "Chapter00"; ++i)
                    Host.Frames(1);
                Host.Frames(2);
                Check.True(SceneSaveManager.Instance.HasLoaded, what + "resumed from the slot");

                Check.Equal(tally, LevelRun.Instance.unitTally, what + "the tally of the checkpoint");
                Check.True(Spot("Spot1").Counted && Spot("Spot2").Counted, what + "both spots counted");
                Check.True(Spot("Spot1").Guard != null && Spot("Spot1").Guard.Type == UnitType.Archer, what + "the archer back");
                Check.True(Spot("Spot2").Guard != null && Spot("Spot2").Guard.Type == UnitType.Sentry, what + "the sentry back");
                Check.True(Spot("Spot3").Guard == null, what + "Spot3 empty");
                Check.Equal(banked, HudDisplay.Instance.money, what + "the bank, nothing spent on the guards");
            }
        }

        // A spot restoring its saved guard leaves the tally to the run's
        // own saved count.
        [Test]
        public static void ASpotRestoringItsGuardLeavesTheTallyAlone()
        {
            PersistentGameState.Instance.progress.tutorialPending = false;
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            LevelRun.Instance.unitTally = 5;
            BuildSpot spot = Spot("Spot1");
            spot.SavedType = UnitType.Archer;
            spot.SavedLevel = 0;
            spot.SavedCounted = true;
            spot.OnStateLoaded();
            Check.True(spot.Guard != null && spot.Counted, "the guard restored, the spot counted");
            Check.Equal(5, LevelRun.Instance.unitTally, "the tally unchanged");
        }
    }
}
