using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    public static class IntroScreenTests
    {
        static IntroScreen MakeIntro(int frameCount, out Texture[] frames)
        {
            frames = new Texture[frameCount];
            for (int i = 0; i < frameCount; ++i)
                frames[i] = new Texture2D(1, 1) { name = "frame" + i };
            GameObject holder = new GameObject("Intro animation");
            IntroScreen intro = holder.AddComponent<IntroScreen>();
            intro.frames = frames;
            return intro;
        }

        [Test]
        public static void TheFramesPlayBackwardsOncePerFrameTime()
        {
            Host.SetFrameTime(1f / 64f);
            Texture[] frames = null;
            IntroScreen intro = null;
            int firstChange = -1, lastChange = -1;
            Texture first = null;
            List<string> log = LogRecorder.Capture(() => {
                intro = MakeIntro(31, out frames);
                Texture start = intro.background;
                Host.Frames(1);
                for (int frame = 1; frame <= 120; ++frame)
                {
                    Host.Frames(1);
                    if (firstChange < 0 && intro.background != start)
                    {
                        firstChange = frame;
                        first = intro.background;
                    }
                    if (lastChange < 0 && intro.background == frames[0])
                        lastChange = frame;
                    Check.True(intro.background != frames[30], "entry 30 is never shown");
                }
            });
            Check.Equal(3, firstChange, "the first change three 1/64 s frames after the start (0.046875 >= 0.0416)");
            Check.Equal(frames[29], first, "to entry 29");
            Check.Equal(90, lastChange, "entry 0 after 30 changes of 3 frames each");
            Check.Equal(0, intro.frameIndex, "no frames left");
            Check.Equal(1, log.FindAll(l => l == IntroAnimation.Started).Count, "the start logged once");
        }

        [Test]
        public static void AShortFrameTableEndsTheAnimationWithOneIndexError()
        {
            Texture[] frames;
            IntroScreen intro = MakeIntro(20, out frames);
            Texture start = intro.background;
            List<string> errors = LogRecorder.CaptureErrors(() => Host.Frames(20));
            Check.Equal(1, errors.Count, "one error: " + string.Join(" / ", errors.ToArray()));
            Check.True(errors[0].Contains("IndexOutOfRangeException"), "the runtime's index error: " + errors[0]);
            Check.Equal(start, intro.background, "the background is unchanged");
        }

        [Test]
        public static void TheChooserSetsTheLanguageAndTheLoadGoesToTheMenu()
        {
            Texture[] frames;
            IntroScreen intro = MakeIntro(30, out frames);
            ChooserProbe probe = intro.gameObject.AddComponent<ChooserProbe>();
            probe.intro = intro;
            intro.languageAreaRect = new Rect(0f, 0f, 400f, 200f);
            Host.Frames(1);
            Check.True(Drawn.Shows(IntroAnimation.ChooserLabel), "the chooser's label");
            Drawn.WithText("Deutsch")[0].Tap();
            try
            {
                Check.Equal(Language.Deutsch, PersistentGameState.Instance.progress.language, "the record's language");
                Check.Equal(TextTable.GetLines(DictKey.StoryCaptions)[0], intro.languageTitle[0], "the title in German");
            }
            finally
            {
                // The table outlives the test: the next one starts in English.
                TextTable.CurrentLanguage = Language.English;
            }
            Host.Frames(1);
            Check.True(Drawn.Shows(TextTable.GetText(DictKey.Start)), "the start button shows its caption");
            IntroScreen.LoadMenu();
            for (int frames2 = 0; frames2 < 300 && Application.loadedLevelName != Scenes.Menu; ++frames2)
                Host.Frames(1);
            Check.Equal(Scenes.Menu, Application.loadedLevelName, "the menu loads");
        }
    }
}
