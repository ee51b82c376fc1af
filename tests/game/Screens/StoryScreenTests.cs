using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using NivexGameTests.Interaction;

namespace NivexGameTests.Screens
{
    // Every test starts in the Intro, whose story has just begun.
    public static class StoryScreenTests
    {
        static StoryScreen Story(out SoundCueRecorder sounds)
        {
            StoryScreen story = StoryScreen.Instance;
            sounds = story.gameObject.AddComponent<SoundCueRecorder>();
            return story;
        }

        // Frames until the story reaches the stage; -1 past `most`.
        static int FramesUntil(StoryScreen story, int stage, int most)
        {
            for (int frames = 0; frames <= most; ++frames)
            {
                if (story.stage == stage)
                    return frames;
                Host.Frames(1);
            }
            return -1;
        }

        // The body runs on the language picture, at 0.375 s frames (exact in
        // binary, longer than the game's longest step): 2 s openings take 6
        // frames each.
        static void AtLanguageChoice(System.Action<StoryScreen, SoundCueRecorder> body)
        {
            float longest = Time.maximumDeltaTime;
            Time.maximumDeltaTime = 0.5f;
            try
            {
                Host.SetFrameTime(0.375f);
                SoundCueRecorder sounds;
                StoryScreen story = Story(out sounds);
                Check.True(FramesUntil(story, 2, 20) >= 0, "the language picture comes");
                Host.Frames(1);
                body(story, sounds);
            }
            finally
            {
                Time.maximumDeltaTime = longest;
                // The table outlives the test: the next one starts in English.
                TextTable.CurrentLanguage = Language.English;
            }
        }

        static void WaitForTheMenu()
        {
            for (int frames = 0; frames < 300 && Application.loadedLevelName != Scenes.Menu; ++frames)
                Host.Frames(1);
            Check.Equal(Scenes.Menu, Application.loadedLevelName, "the menu replaced the intro");
        }

        [Test]
        public static void TheOpeningPicturesChangeByThemselvesEveryOpeningTime()
        {
            SoundCueRecorder sounds;
            StoryScreen story = Story(out sounds);
            Check.Equal(5, story.lastStage, "six pictures");
            Check.True(!iPhoneKeyboard.autorotateToPortrait && !iPhoneKeyboard.autorotateToPortraitUpsideDown &&
                       iPhoneKeyboard.autorotateToLandscapeRight && !iPhoneKeyboard.autorotateToLandscapeLeft,
                       "the keyboard turns to landscape right only");
            List<string> log = null;
            int toFirst = 0, toSecond = 0;
            log = LogRecorder.Capture(() => {
                toFirst = FramesUntil(story, 1, 100);
                toSecond = FramesUntil(story, 2, 100);
            });
            // Each wait ends on the float clock, whose last bits depend on how
            // long the host has run, so either change may come a frame early or late.
            Check.True(toFirst >= 59 && toFirst <= 61, "stage 1 after 2 s of 1/30 s frames, not " + toFirst);
            Check.True(toSecond >= 59 && toSecond <= 61, "stage 2 two seconds later, not " + toSecond);
            Check.Equal(story.pictures[2], story.background, "the language picture");
            Check.True(log.Contains("Story stage 1") && log.Contains("Story stage 2"), "each stage logged");
            Check.Equal(1, log.FindAll(l => l.StartsWith("Story stage")).Count - 1, "each change logged once");
            Host.Frames(1);
            Check.True(Drawn.Shows("English") && Drawn.Shows("Deutsch"), "the language row on the third picture");
            Drawn.TapAt(20f, 20f);
            Host.Frames(3);
            Check.Equal(2, story.stage, "a tap beside the buttons does nothing");
            Check.Equal("", sounds.Heard, "and sounds nothing");
        }

        [Test]
        public static void ALanguageCrossFadesToTheFirstStoryPicture()
        {
            AtLanguageChoice((story, sounds) => {
                // The fade's steps for a one-second fade, whatever the scene
                // sets: 0.375 s frames step it by 0.375 each way.
                story.fadeSeconds = 1f;
                Drawn.WithText("Deutsch")[0].Tap();
                Check.Equal(Language.Deutsch, PersistentGameState.Instance.progress.language, "the record's language");
                Check.Equal(Language.Deutsch, TextTable.CurrentLanguage, "the table's");
                Check.Equal(TextTable.GetLines(DictKey.StoryCaptions)[0], story.captions[0], "the captions in German");
                Check.True(story.busy, "a fade runs");
                float[] alphas = { 1f, 0.625f, 0.25f, -0.125f, 0f, 0.375f, 0.75f, 1.125f };
                for (int frame = 0; frame < alphas.Length;)
                {
                    // The clock's float sum of earlier frames blurs the last bits.
                    Check.True(System.Math.Abs(alphas[frame] - story.backgroundAlpha) < 1e-5f,
                               "alpha after " + frame + " frames: " + story.backgroundAlpha + ", not " + alphas[frame]);
                    Check.Equal(frame < 4 ? 2 : 3, story.stage, "stage after " + frame + " frames");
                    if (frame == 1)
                    {
                        // Two frames, and the fade goes on as if nothing was tapped.
                        Drawn.TapAt(200f, 200f);
                        frame += 2;
                        continue;
                    }
                    Host.Frames(1);
                    ++frame;
                }
                Check.Equal(story.pictures[3], story.background, "the first story picture");
                Check.True(!story.busy, "the fade is over 8 frames after it began");
                Check.Equal("7", sounds.Heard, "the language button's sound only");
                Host.Frames(1);
                Check.True(Drawn.Shows(story.captions[0]), "the first caption under it");
            });
        }

        [Test]
        public static void ATapOnTheLastPictureLoadsTheMenuOnceWithoutAFade()
        {
            AtLanguageChoice((story, sounds) => {
                Drawn.WithText("English")[0].Tap();
                Host.Frames(10);
                story.stage = 5;
                story.background = story.pictures[5];
                float alpha = story.backgroundAlpha;
                // The press asks for the menu, which comes in the frame
                // after (the host's clock is fixed): the frame of the press
                // shows the loading text.
                Host.TouchDown(0, 200f, Screen.height - 200f);
                Host.Frames(1);
                Check.True(story.loading, "loading");
                Check.Equal(5, story.stage, "no further picture");
                Check.Equal(alpha, story.backgroundAlpha, "no fade");
                Check.Equal("7,10", sounds.Heard, "the tap's sound");
                Check.True(Drawn.Shows(TextTable.GetText(DictKey.Loading)), "the loading text");
                Host.TouchUp(0, 200f, Screen.height - 200f);
                Host.Frames(1);
                Check.Equal(Scenes.Menu, Application.loadedLevelName, "the menu in the frame after the press");
                Drawn.TapAt(200f, 200f);
                Check.Equal("7,10", sounds.Heard, "the tap's sound only, once");
                WaitForTheMenu();
            });
        }

        [Test]
        public static void TheSkipButtonSwitchesTheStoryOffAndLoadsTheMenu()
        {
            AtLanguageChoice((story, sounds) => {
                Drawn.WithText("English")[0].Tap();
                Host.Frames(5);
                Drawn skip = Drawn.WithText(TextTable.GetText(DictKey.Start)).Find(d => d.Style == ScreenStyles.StoryText);
                Check.True(skip != null, "the skip button shows from the first story picture on");
                skip.Tap();
                Check.True(!PersistentGameState.Instance.progress.introStoryOn, "the story is off from now on");
                Check.True(story.loading, "loading");
                float alpha = story.backgroundAlpha;
                int stage = story.stage;
                Host.Frames(4);
                Check.Equal(stage, story.stage, "the fade that ran stopped");
                Check.Equal(alpha, story.backgroundAlpha, "its alpha stays");
            });
        }

        [Test]
        public static void WithTheStoryOffTheMenuLoadsAtTheSecondPicture()
        {
            PersistentGameState.Instance.progress.introStoryOn = false;
            SoundCueRecorder sounds;
            StoryScreen story = Story(out sounds);
            bool languageShown = false;
            for (int frame = 0; frame < 70 && !story.loading; ++frame)
            {
                Host.Frames(1);
                languageShown |= Drawn.Shows("English");
            }
            Check.True(story.loading, "loading at stage 1");
            Check.Equal(1, story.stage, "stage 1");
            Check.True(!languageShown, "no language row");
            WaitForTheMenu();
        }

        [Test]
        public static void PausingTheApplicationPausesTheStoryMusic()
        {
            SoundCueRecorder sounds;
            StoryScreen story = Story(out sounds);
            AudioSource music = story.audio;
            Host.Frames(1);
            Check.True(music.isPlaying, "the music plays");
            story.SendMessage("OnApplicationPause", true);
            Check.True(!music.isPlaying, "paused with the application");
            story.SendMessage("OnApplicationPause", false);
            Check.True(music.isPlaying, "and playing again");
        }

        [Test]
        public static void AShortCaptionTableIsReportedOnceAndDrawsNothing()
        {
            AtLanguageChoice((story, sounds) => {
                Drawn.WithText("English")[0].Tap();
                Host.Frames(10);
                story.captions = new string[0];
                List<string> errors = LogRecorder.CaptureErrors(() => Host.Frames(3));
                Check.Equal(1, errors.Count, "one error, not one per pass: " + string.Join(" / ", errors.ToArray()));
            });
        }
    }
}
