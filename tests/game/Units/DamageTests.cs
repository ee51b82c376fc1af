using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    public static class DamageTests
    {
        [Test]
        public static void ArmourKindsAndSharesDecideWhatABlowTakes()
        {
            // kind, amount, health before, param/fraction, minimum -> health after.
            object[][] cases =
            {
                new object[] { DamageInfo.Normal, 12f, 100f, 0f, 0f, 93f },
                new object[] { DamageInfo.Normal, 5f, 100f, 0f, 0f, 99f },
                new object[] { DamageInfo.Pierce, 12f, 100f, 0f, 0f, 88f },
                new object[] { DamageInfo.Heal, 10f, 95f, 0f, 0f, 100f },
                new object[] { DamageInfo.Proportional, 0f, 100f, 0.9f, 0f, 10f },
                new object[] { DamageInfo.Proportional, 0f, 10f, 0.9f, 0f, 1f },
                new object[] { DamageInfo.Proportional, 0f, 10f, 0.9f, 20f, 0f },
            };
            using (UnitScene scene = new UnitScene("N0 0 0, N1 100 0", "N0-N1"))
            {
                WalkerUnit walker = scene.Walker("N0", "N1", 100f, 5f);
                Host.Frames(1);
                foreach (object[] row in cases)
                {
                    DamageInfo blow = new DamageInfo(null, (int)row[0], (float)row[1]);
                    blow.Fraction = (float)row[3];
                    blow.Minimum = (float)row[4];
                    walker.SetHealth((float)row[2]);
                    walker.Controller.TakeDamage(blow);
                    Check.Equal((float)row[5], walker.Health, "kind " + row[0] + " of " + row[1] + " at " + row[2]);
                }
                Host.Frames(1);
                Check.True(walker.IsDead, "brought to 0: dead");
                Check.Equal(UnitController.Dying, walker.Controller.State, "and dying");
            }
        }

        [Test]
        public static void ASlowingBlowSlowsOnceForItsTime()
        {
            using (UnitScene scene = new UnitScene("N0 0 0, N1 100 0", "N0-N1"))
            {
                WalkerUnit walker = scene.Walker("N0", "N1", 100f, 5f);
                walker.Speed = 20f;
                Host.Frames(1);
                DamageInfo blow = new DamageInfo(null, DamageInfo.Slowing, 12f);
                blow.Param = 0.5f;
                walker.Controller.TakeDamage(blow);
                walker.Controller.TakeDamage(blow);
                Check.Equal(86f, walker.Health, "armour applies to each: 7 and 7");
                Host.Frames(1);
                Check.Equal(1, walker.GetComponents(typeof(SlowEffect)).Length, "a second slows no more");
                Check.Equal(10f, walker.Speed, "half speed");
                Check.Equal(0.25f, walker.HealthBar.Fill.GetComponent<XManPart>().Offset.y, "the slowed look");
                Host.Frames(5 * 32 + 1);
                Check.Equal(0, walker.GetComponents(typeof(SlowEffect)).Length, "gone after 5 s");
                Check.Equal(20f, walker.Speed, "full speed again");
                Check.Equal(0f, walker.HealthBar.Fill.GetComponent<XManPart>().Offset.y, "the normal look");

                DamageInfo unslowing = new DamageInfo(null, DamageInfo.Slowing, 12f);
                walker.Controller.TakeDamage(unslowing);
                Host.Frames(1);
                Check.Equal(0, walker.GetComponents(typeof(SlowEffect)).Length, "no factor: no effect");
            }
        }

        [Test]
        public static void TheRunCountsOnlyTheDamageWalkersTake()
        {
            using (UnitScene scene = new UnitScene("N0 0 0, N1 100 0", "N0-N1"))
            {
                GameObject holder = new GameObject("Run");
                try
                {
                    LevelRun run = holder.AddComponent<LevelRun>();
                    WalkerUnit walker = scene.Walker("N0", "N1", 100f, 5f);
                    GuardUnit guard = scene.Make<GuardUnit, BasicGuard>("Guard-Sentry-0", Vector3.zero);
                    guard.gameObject.active = true;
                    Host.Frames(1);
                    walker.Controller.TakeDamage(new DamageInfo(guard, DamageInfo.Normal, 12f));
                    walker.Controller.TakeDamage(new DamageInfo(guard, DamageInfo.Pierce, 3f));
                    guard.Controller.TakeDamage(new DamageInfo(walker, DamageInfo.Pierce, 50f));
                    Check.Equal(10f, run.damageTotal, "7 and 3 on the walker, not the guard's 50");
                }
                finally
                {
                    Object.DestroyImmediate(holder);
                }
            }
        }
    }
}
