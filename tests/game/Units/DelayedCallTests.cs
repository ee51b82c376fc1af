using NivexEngine;
using Object = NivexEngine.Object;
using NivexTests;

namespace NivexGameTests.Units
{
    // At 1/32 s a frame: 0.25 s is 8 frames, 0.5 s is 16.
    public static class DelayedCallTests
    {
        [Test]
        public static void ACallRunsOnceAfterItsDelayOfGameTime()
        {
            Host.SetFrameTime(1f / 32f);
            GameObject owner = new GameObject("Timers");
            try
            {
                int quarter = 0, half = 0;
                DelayedCall halfCall = DelayedCall.Create(owner, () => half = Time.frameCount, 0.5f);
                DelayedCall.Create(owner, () => quarter = Time.frameCount, 0.25f);
                Check.True(half == 0 && quarter == 0, "nothing runs inside Create");
                int start = Time.frameCount;
                Host.Frames(20);
                Check.Equal(8, quarter - start, "0.25 s");
                Check.Equal(16, half - start, "0.5 s on the same object, independently");
                Check.True(halfCall == null, "the call removed itself");
                Check.Equal(0, owner.GetComponents(typeof(DelayedCall)).Length, "both removed");
            }
            finally
            {
                Object.DestroyImmediate(owner);
            }
        }

        [Test]
        public static void ACallNeverRunsWhileTimeStandsOrAfterItsObjectIsGone()
        {
            Host.SetFrameTime(1f / 32f);
            GameObject owner = new GameObject("Stopped");
            GameObject gone = new GameObject("Gone");
            int runs = 0;
            try
            {
                DelayedCall.Create(owner, () => runs++, 0.5f);
                DelayedCall.Create(gone, () => runs++, 0.5f);
                Object.DestroyImmediate(gone);
                Time.timeScale = 0f;
                Host.Frames(40);
                Check.Equal(0, runs, "no game time passed, and the other object is gone");
                Time.timeScale = 1f;
                Host.Frames(17);
                Check.Equal(1, runs, "the stopped call runs once time moves");
            }
            finally
            {
                Time.timeScale = 1f;
                Object.DestroyImmediate(owner);
            }
        }
    }
}
