using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Hud
{
    public static class HudEndTests
    {
        static bool InMenu()
        {
            return Application.loadedLevelName == Scenes.Menu;
        }

        // The last life goes with the last walker: lost, not won; the
        // spawners and the units are told to halt, the run is finished and
        // the menu is asked for at once. Nothing later ends it again.
        [Test]
        public static void TheLastLifeLosesTheLevelOnceAndLeavesAtOnce()
        {
            using (HudBench bench = new HudBench(0))
            {
                bench.Run.lives = 1;
                bench.Tables(1, 1);
                WalkerUnit last = bench.Walker(0, 10);
                WalkerUnit other = bench.Walker(1, 10);
                List<string> log = LogRecorder.Capture(() => bench.Hud.OnUnitEscaped(last));
                Check.Equal("21", bench.Sounds.Heard, "the lost sound only");
                Check.True(bench.Run.finished && !bench.Run.won, "finished, not won");
                Check.True(log.Contains(LogLines.LevelLost), string.Join(" / ", log.ToArray()));
                Check.True(log.IndexOf(HudLog.BackToMenu) >= 0 && log.IndexOf(HudLog.BackToMenu) < log.IndexOf(LogLines.LevelLost),
                           "the menu is asked for before the line");
                log = LogRecorder.Capture(() => bench.Hud.OnUnitKilled(other));
                Check.True(!log.Contains(LogLines.LevelLost) && !log.Exists(l => l.StartsWith("Level won")),
                           "a later kill ends nothing: " + string.Join(" / ", log.ToArray()));
                Check.Equal("21", bench.Sounds.Heard, "no second sound");
                Host.Frames(2);
                Check.True(InMenu(), "the menu came");
            }
        }

        // Won: the won sound and flags at once, the menu two seconds of game
        // time later, whatever the speed.
        [Test]
        public static void AWonLevelLeavesForTheMenuTwoSecondsOfGameTimeLater()
        {
            foreach (float scale in new[] { 1f, 3f })
            {
                using (HudBench bench = new HudBench(0))
                {
                    bench.Tables(1);
                    Time.timeScale = scale;
                    List<string> log = LogRecorder.Capture(() => bench.Hud.OnUnitKilled(bench.Walker(0, 10)));
                    Check.Equal("20", bench.Sounds.Heard, scale + ": the won sound");
                    Check.True(bench.Run.won && bench.Run.finished, scale + ": won and finished");
                    Check.True(log.Exists(l => l.StartsWith("Level won: score ")), string.Join(" / ", log.ToArray()));
                    int frames = (int)(60 / scale);
                    Host.Frames(frames - 2);
                    Check.True(!InMenu(), scale + ": still in the level");
                    Host.Frames(4);
                    Check.True(InMenu(), scale + ": in the menu");
                }
                Host.LoadLevel("Intro");
            }
        }

        // A level controller (the tutorial) decides about kills itself; an
        // escape still ends the level.
        [Test]
        public static void WithALevelControllerOnlyEscapesEndTheLevel()
        {
            using (HudBench bench = new HudBench(0))
            {
                bench.Hud.levelControllerPresent = true;
                bench.Run.lives = 1;
                bench.Tables(2);
                List<string> log = LogRecorder.Capture(() => bench.Hud.OnUnitKilled(bench.Walker(0, 10)));
                log.AddRange(LogRecorder.Capture(() => bench.Hud.OnUnitKilled(bench.Walker(0, 10))));
                Check.True(!log.Exists(l => l.StartsWith("Level won")), "kills end nothing");
                Check.Equal(0, bench.Hud.currentWave, "nor bank");
                bench.Hud.AliveCount = 1;
                log = LogRecorder.Capture(() => bench.Hud.OnUnitEscaped(bench.Walker(0, 10)));
                Check.True(log.Contains(LogLines.LevelLost), "the escape ends it");
            }
        }

        // Without the game's state the level ends but nothing loads; the
        // reward line says 0.
        [Test]
        public static void WithoutTheGameStateAWonLevelStaysAndRewardsNothing()
        {
            PersistentGameState.DestroyInstance();
            using (HudBench bench = new HudBench(0))
            {
                bench.Tables(1);
                List<string> log = LogRecorder.Capture(() => bench.Hud.OnUnitKilled(bench.Walker(0, 10)));
                Check.True(log.Exists(l => l.StartsWith("Level won: score ") && l.Contains(" reward 0 lives 5")),
                           string.Join(" / ", log.ToArray()));
                Host.Frames(70);
                Check.True(!InMenu(), "no menu without the game");
            }
        }
    }
}
