using System.Collections.Generic;
using NivexEngine;
using NivexGameTests.Paths;
using NivexTests;

namespace NivexGameTests.Units
{
    // The selectors that measure distances (melee guards along the path,
    // ranged ones straight) and a melee guard's walk to meet its walker.
    public static class TargetingTests
    {
        // "health@distance" walkers, each placed that far along the path
        // from the first node through its neighbour `to`.
        static List<Unit> WalkersAlong(UnitScene scene, string from, string to, params string[] walkers)
        {
            List<Unit> made = new List<Unit>();
            foreach (string walker in walkers)
            {
                string[] parts = walker.Split('@');
                WalkerUnit unit = scene.Walker(from, to, 100f, 0f);
                unit.name = walker + "#" + made.Count;
                unit.Health = float.Parse(parts[0], System.Globalization.CultureInfo.InvariantCulture);
                PathPosition at = PathGraph.Instance.Walk(scene.Path[from], scene.Path[to],
                    float.Parse(parts[1], System.Globalization.CultureInfo.InvariantCulture));
                unit.Follower.SetPosition(at);
                unit.transform.position = at.Point;
                made.Add(unit);
            }
            return made;
        }

        static T Guard<T>(UnitScene scene, string node, int combatKind, float radius) where T : GuardController
        {
            GuardUnit guard = scene.Make<GuardUnit, T>("Guard", scene.Path[node].transform.position);
            guard.CombatKind = combatKind;
            guard.GuardRadius = radius;
            guard.gameObject.active = true;
            guard.Follower.SetPosition(scene.Path[node].Position);
            return guard.GetComponent<T>();
        }

        static string Pick(GuardController guard, List<Unit> candidates)
        {
            Unit picked = guard.Selector(candidates);
            return picked != null ? picked.name : "none";
        }

        [Test]
        public static void AMeleeGuardPicksTheNearestAlongThePathWithinItsRadius()
        {
            using (UnitScene scene = new UnitScene("G 0 0, E 100 0", "G-E"))
            {
                BasicGuard guard = Guard<BasicGuard>(scene, "G", Unit.Melee, 30f);
                Host.Frames(1);
                List<Unit> walkers = WalkersAlong(scene, "G", "E", "40@12", "40@8", "40@8", "40@35");
                // The walkers' Start would send them off: measure before a frame runs.
                Check.Equal("40@8#2", Pick(guard, walkers), "the later of two at 8; 35 is beyond the radius");
                Check.Equal("none", Pick(guard, WalkersAlong(scene, "G", "E", "40@35")), "none within 30");
            }
        }

        [Test]
        public static void ARangedGuardPicksTheHealthiestThenTheNearestInAStraightLine()
        {
            // A U-bend: the far arm's start (0, 3) lies 3 from G in a straight
            // line and 35 along the road (16 out, 3 up, 16 back).
            using (UnitScene scene = new UnitScene("G 0 0, P 16 0, Q 16 3, R 0 3", "G-P, P-Q, Q-R"))
            {
                GroundGuard guard = Guard<GroundGuard>(scene, "G", Unit.Ranged, 2f);
                Host.Frames(1);
                List<Unit> walkers = WalkersAlong(scene, "G", "P", "40@6", "40@35", "40@3", "30@2", "150@1");
                walkers[4].CombatKind = Unit.Flying;
                Check.Equal("40@35#1", Pick(guard, walkers),
                            "150 flies, 30 is weaker; of the two 40s at 3 (beyond the radius of 2) the first, " +
                            "whatever the road's length");
            }
        }

        // Line N0..N3 at x 0, 10, 20, 30. A walker at x 26 on its way from N3
        // to N0 at speed 30 meets a melee guard from N1 at speed 10, reach 5:
        // 16 apart, they meet where the guard has walked a quarter of it, at
        // x 14, and stop 5 apart around it, each in proportion to its speed.
        [Test]
        public static void AMeleeGuardAndItsWalkerMeetAndStopTheirReachApart()
        {
            Host.SetFrameTime(1f / 32f);
            using (UnitScene scene = new UnitScene("N0 0 0, N1 10 0, N2 20 0, N3 30 0", "N0-N1, N1-N2, N2-N3"))
            {
                BasicGuard guard = Guard<BasicGuard>(scene, "N1", Unit.Melee, 30f);
                guard.Unit.Speed = 10f;
                guard.Unit.Range = 5f;
                WalkerUnit walker = scene.Walker("N3", "N0", 100f, 0f);
                walker.Speed = 30f;
                Host.Frames(1);
                walker.Follower.SetPosition(PathGraph.Instance.Walk(scene.Path["N3"], scene.Path["N2"], 4f));
                Check.Equal(16f, PathGraph.Instance.DistanceBetween(guard.Follower.CurrentPosition,
                                                                   walker.Follower.CurrentPosition), "d");
                guard.Engage(walker);
                Check.Equal(UnitController.Engaging, guard.State, "the guard walks to meet it");
                Check.Equal(UnitController.Engaging, walker.Controller.State, "and the walker to meet the guard");
                Host.Frames(32);
                float guardX = guard.Follower.CurrentPosition.Point.x, walkerX = walker.Follower.CurrentPosition.Point.x;
                PathScene.Near(12.75f, guardX, "the guard's stop");
                PathScene.Near(17.75f, walkerX, "the walker's stop");
                PathScene.Near(5f, walkerX - guardX, "their reach apart");
                Check.Equal(UnitController.Fighting, guard.State, "the guard attacks on arrival");
                Check.Equal(UnitController.Fighting, walker.Controller.State, "and so does the walker");
                Check.True(walker.Target == guard.Unit && guard.Unit.Target == walker, "each the other's target");
            }
        }
    }
}
