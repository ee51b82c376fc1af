using NivexEngine;
using NivexTests;

namespace NivexGameTests.Progress
{
    // The host's promises that every game test relies on.
    public static class HostTests
    {
        [Test]
        public static void ResetUndoesWhatATestLeft()
        {
            PlayerPrefs.SetInt("HostTests|left", 1);
            Time.timeScale = 0.5f;
            Host.SetFrameTime(0.25f);
            Host.RefuseWritesFrom(0);
            Host.LoadLevel("Menu");

            Host.ResetForTest("ResetUndoesWhatATestLeft");
            Check.Equal("Intro", Application.loadedLevelName, "the level");
            Check.Equal(0, Host.GameKeys().Length, "game keys");
            Check.Equal(1f, Time.timeScale, "time scale");
            float before = Time.time;
            Host.Frames(3);
            Check.True(Mathf.Abs(Time.time - before - 0.1f) < 1e-4f, "three frames of 1/30 s: " + (Time.time - before));
        }

        [Test]
        public static void FramesLastTheFrameTimeSet()
        {
            Host.SetFrameTime(0.5f);
            float before = Time.realtimeSinceStartup;
            Host.Frames(4);
            Check.True(Mathf.Abs(Time.realtimeSinceStartup - before - 2f) < 1e-4f, "four frames of 0.5 s");
            Check.Throws<System.ArgumentException>(() => Host.SetFrameTime(0f), "a frame of no time");
        }

        [Test]
        public static void CrashLosesUnsavedPreferencesRestartKeepsThem()
        {
            PlayerPrefs.SetInt("b|saved", 1);
            PlayerPrefs.Save();
            PlayerPrefs.SetInt("a|unsaved", 2);
            PlayerPrefs.SetInt("NoBar", 3);
            Check.Equal("a|unsaved,b|saved", string.Join(",", Host.GameKeys()), "game keys, sorted, without 'NoBar'");
            Host.CrashPrefs();
            Check.Equal("b|saved", string.Join(",", Host.GameKeys()), "after a crash");

            PlayerPrefs.SetInt("a|unsaved", 2);
            Host.RestartPrefs();
            Check.Equal("a|unsaved,b|saved", string.Join(",", Host.GameKeys()), "after a restart");
        }

        [Test]
        public static void RefusedWritesRaiseAndStoreNothing()
        {
            Host.RefuseWritesFrom(1);
            PlayerPrefs.SetInt("k|kept", 1);
            PlayerPrefsWriteException refused =
                Check.Throws<PlayerPrefsWriteException>(() => PlayerPrefs.SetString("k|refused", "x"), "the second write");
            Check.Equal("Could not store the preference value.", refused.Message, "message");
            Check.Equal("k|kept", string.Join(",", Host.GameKeys()), "keys");
            Host.RestartPrefs();
            PlayerPrefs.SetInt("k|after", 1);
            Check.True(PlayerPrefs.HasKey("k|after"), "a reopened store keeps writes again");
        }
    }
}
