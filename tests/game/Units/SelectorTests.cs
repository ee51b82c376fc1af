using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Units
{
    // The selectors that choose by the candidates' numbers alone.
    public static class SelectorTests
    {
        // "kind/armour/health" candidates, each a walker of its own.
        static List<Unit> Candidates(UnitScene scene, params string[] candidates)
        {
            List<Unit> made = new List<Unit>();
            foreach (string candidate in candidates)
            {
                string[] parts = candidate.Split('/');
                WalkerUnit walker = scene.Make<WalkerUnit, Walker>("Walker-" + made.Count, Vector3.zero);
                walker.name = candidate + "#" + made.Count;
                walker.CombatKind = int.Parse(parts[0]);
                walker.Armour = float.Parse(parts[1], System.Globalization.CultureInfo.InvariantCulture);
                walker.Health = float.Parse(parts[2], System.Globalization.CultureInfo.InvariantCulture);
                made.Add(walker);
            }
            return made;
        }

        static string Pick(GuardController guard, List<Unit> candidates)
        {
            Unit picked = guard.Selector(candidates);
            return picked != null ? picked.name : "none";
        }

        static T Guard<T>(UnitScene scene, float damage, int combatKind) where T : GuardController
        {
            GuardUnit guard = scene.Make<GuardUnit, T>("Guard", new Vector3(0f, 10f, 0f));
            guard.Damage = damage;
            guard.CombatKind = combatKind;
            guard.gameObject.active = true;
            return guard.GetComponent<T>();
        }

        [Test]
        public static void SplashGuardsPickTheMostArmouredCountingFlyersMore()
        {
            using (UnitScene scene = new UnitScene("N0 0 0, N1 100 0", "N0-N1"))
            {
                SplashGuard guard = Guard<SplashGuard>(scene, 10f, Unit.Ranged);
                Host.Frames(1);
                Check.Equal("0/5/1#1", Pick(guard, Candidates(scene, "0/4/1", "0/5/1", "2/4/1", "0/5/1")),
                            "a flyer's 4 counts 5: the first of equals");
                Check.Equal("2/4.4/1#1", Pick(guard, Candidates(scene, "0/5/1", "2/4.4/1")), "4.4 counts 5.5");
                Check.Equal("none", Pick(guard, new List<Unit>()), "no candidate");
            }
        }

        [Test]
        public static void SkyGuardsPreferFlyersTheyStillHurt()
        {
            using (UnitScene scene = new UnitScene("N0 0 0, N1 100 0", "N0-N1"))
            {
                SkyGuard guard = Guard<SkyGuard>(scene, 12f, Unit.Ranged);
                Host.Frames(1);
                Check.Equal("2/6/1#2", Pick(guard, Candidates(scene, "0/0/1", "2/8/1", "2/6/1")), "the flyer it hurts");
                Check.Equal("2/8/1#0", Pick(guard, Candidates(scene, "2/8/1", "2/9/1")),
                            "all too armoured: the first flyer");
            }
        }

        [Test]
        public static void SlowingGuardsPickTheHealthiestNotSlowedYet()
        {
            using (UnitScene scene = new UnitScene("N0 0 0, N1 100 0", "N0-N1"))
            {
                SlowingGuard guard = Guard<SlowingGuard>(scene, 10f, Unit.Ranged);
                Host.Frames(1);
                List<Unit> candidates = Candidates(scene, "0/0/150", "0/0/40", "0/0/60");
                candidates[0].gameObject.AddComponent<SlowEffect>();
                Check.Equal("0/0/60#2", Pick(guard, candidates), "150 is slowed already");
            }
        }
    }
}
