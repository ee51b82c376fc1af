using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    public static class GoalZoneTests
    {
        static Collider Body(WalkerUnit walker)
        {
            return walker.gameObject.AddComponent<SphereCollider>();
        }

        [Test]
        public static void AWalkerAtTheGoalCostsOneLifeAndLeaves()
        {
            using (UnitScene scene = new UnitScene("N0 0 0, N1 100 0", "N0-N1"))
            {
                GameObject level = new GameObject("Level");
                try
                {
                    LevelRun run = level.AddComponent<LevelRun>();
                    run.lives = 5;
                    HudDisplay hud = level.AddComponent<HudDisplay>();
                    GoalZone goal = scene.Path["N1"].gameObject.AddComponent<GoalZone>();
                    WalkerUnit walker = scene.Walker("N0", "N1", 40f, 0f);
                    Collider body = Body(walker);
                    Host.Frames(1);
                    List<string> log = LogRecorder.Capture(() =>
                    {
                        goal.SendMessage("OnTriggerEnter", body);
                        goal.SendMessage("OnTriggerEnter", body);
                    });
                    Check.Equal(4, run.lives, "one life, though two colliders entered");
                    Check.True(log.Contains("Walker escaped: lives 4"), "logged once: " + string.Join(" / ", log.ToArray()));
                    Host.Frames(1);
                    Check.True(walker == null, "the walker is gone");

                    WalkerUnit dead = scene.Walker("N0", "N1", 40f, 0f);
                    Collider deadBody = Body(dead);
                    Host.Frames(1);
                    dead.IsDead = true;
                    goal.SendMessage("OnTriggerEnter", deadBody);
                    Check.Equal(4, run.lives, "a dead walker costs nothing");
                    Check.True(hud == HudDisplay.Instance, "the HUD booked it");
                }
                finally
                {
                    Object.DestroyImmediate(level);
                }
            }
        }

        [Test]
        public static void AKeptWalkerDiesAtTheGoalAndWithoutHudTheGoalOnlyLogs()
        {
            using (UnitScene scene = new UnitScene("N0 0 0, N1 100 0", "N0-N1"))
            {
                GoalZone goal = scene.Path["N1"].gameObject.AddComponent<GoalZone>();
                goal.KeepUnits = true;
                WalkerUnit walker = scene.Walker("N0", "N1", 40f, 0f);
                Collider body = Body(walker);
                Host.Frames(1);
                List<string> log = LogRecorder.Capture(() => goal.SendMessage("OnTriggerEnter", body));
                Check.True(log.Contains("Walker Walker-Runner-0 reached the goal"), "the debug line");
                Host.Frames(1);
                Check.True(walker != null && walker.IsDead, "kept, dead");
                Check.Equal(UnitController.AtGoal, walker.Controller.State, "at the goal");
            }
        }
    }
}
