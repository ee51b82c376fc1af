using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Screens
{
    public static class SplashAndReviewTests
    {
        // The tip is drawn from all lines but the last (the engine's range
        // leaves out its upper end); the loading box shows from the first
        // pass after the load was asked for.
        [Test]
        public static void TheSplashPicksAnyTipButTheLastAndShowsTheBoxAtOnce()
        {
            Host.LoadLevel(Scenes.Menu);
            GUISkin skin = ScreenSwitcher.Instance.sharedSkin;
            GameObject holder = new GameObject("Splash");
            holder.active = false;
            Object.DontDestroyOnLoad(holder);
            try
            {
                SplashScreen splash = holder.AddComponent<SplashScreen>();
                splash.skin = skin;
                PersistentGameState.Instance.nextLevelName = "Intro";
                bool[] seen = new bool[4];
                for (int i = 0; i < 200; ++i)
                {
                    splash.BeginLoading();
                    seen[splash.tipIndex] = true;
                }
                Check.Equal(4, splash.tips.Length, "four tip lines");
                Check.True(seen[0] && seen[1] && seen[2] && !seen[3], "tips 0 to 2, never 3");
                holder.active = true;
                Host.Frames(1);
                Check.True(System.Array.Exists(Host.DrawnControls(),
                                               c => c.Style == ScreenStyles.LoadingBox && c.Text == splash.loadingText),
                           "the box in the first pass");
                Host.Frames(2);
                Check.Equal("Intro", Application.loadedLevelName, "the named level loaded");

                // A table without tips or title: reported, an empty tip, and
                // the level still loads.
                Host.AddTextResource("bench/no-tips", System.Text.Encoding.UTF8.GetBytes("::English\n[Loading]\nWait\n"));
                TextTable.ResourcePath = "bench/no-tips";
                TextTable.Load(Language.English);
                PersistentGameState.Instance.nextLevelName = Scenes.Menu;
                List<string> errors = LogRecorder.CaptureErrors(() => splash.BeginLoading());
                Check.True(errors.Count == 2, string.Join(" / ", errors.ToArray()));
                Check.Equal("", string.Join("|", splash.tips), "one empty tip");
                Check.Equal(0, splash.tipIndex, "the empty tip");
                Host.Frames(2);
                Check.Equal(Scenes.Menu, Application.loadedLevelName, "loaded all the same");
            }
            finally
            {
                TextTable.ResourcePath = Texts.Path;
                TextTable.Load(Language.English);
                Object.DestroyImmediate(holder);
            }
        }

        // Only the device shows the prompt; it is answered before the next
        // frame, the newer of two asked in one frame, as the test says.
        [Test]
        public static void TheReviewPromptIsAnsweredTheFrameAfterAsTheAnswerSays()
        {
            var cases = new[] {
                new { answer = "cancel", urls = "", resumes = 1, logged = false },
                new { answer = "confirm", urls = "https://store.invalid/second", resumes = 1, logged = false },
                new { answer = "record", urls = "", resumes = 0, logged = true },
            };
            foreach (var c in cases)
            {
                Host.SetReviewAnswer(c.answer);
                int resumed = Host.ResumeCount();
                int opened = Host.OpenedUrls().Length;
                List<string> log = LogRecorder.Capture(() =>
                {
                    ReviewBinding.AskForReview("Rate", "Please", "https://store.invalid/first", RuntimePlatform.IPhonePlayer);
                    ReviewBinding.AskForReview("Rate", null, "https://store.invalid/second", RuntimePlatform.IPhonePlayer);
                    Check.Equal(resumed, Host.ResumeCount(), c.answer + ": nothing answered in the call");
                    Host.Frames(1);
                });
                string[] urls = Host.OpenedUrls();
                Check.Equal(c.urls, string.Join(" ", urls, opened, urls.Length - opened), c.answer + ": opened");
                Check.Equal(c.resumes, Host.ResumeCount() - resumed, c.answer + ": resumes");
                Check.Equal(c.logged, log.Contains("Review prompt: 'Rate' '' https://store.invalid/second"),
                            c.answer + ": recorded");
            }

            Host.SetReviewAnswer("record");
            List<string> other = LogRecorder.Capture(() =>
            {
                ReviewBinding.AskForReview("Rate", "Please", "https://store.invalid/x", RuntimePlatform.OSXEditor);
                ReviewBinding.AskForReview("Rate", "Please", "https://store.invalid/x", RuntimePlatform.WindowsEditor);
                Host.Frames(1);
            });
            Check.Equal("Review prompt: shown only on the device", string.Join(" / ", other.ToArray()),
                        "the editor only notes it; other platforms do nothing");
        }
    }
}
