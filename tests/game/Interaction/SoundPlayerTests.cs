using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    public static class SoundPlayerTests
    {
        // The one-shots a message starts on the source: those playing after
        // it less those playing before (one that ends meanwhile, as a short
        // clip may on a loaded machine, is no start).
        static string Started(GameObject on, AudioSource source, SoundCue cue)
        {
            List<string> before = new List<string>(Host.OneShots(source));
            on.SendMessage(Messages.PlaySound, cue);
            List<string> started = new List<string>();
            foreach (string name in Host.OneShots(source))
            {
                if (!before.Remove(name))
                    started.Add(name);
            }
            return string.Join(",", started.ToArray());
        }

        // Spot1 of the first chapter carries a level sound player with clips
        // for 7, 16 and 18 and a menu sound player with one for 12.
        [Test]
        public static void EachPlayerPlaysTheClipsItHasWhileSoundEffectsAreOn()
        {
            Host.LoadLevel(Scenes.ChapterPrefix + "00");
            Host.Frames(1);
            GameObject spot = GameObject.Find("Spot1");
            AudioSource source = (AudioSource)spot.GetComponent(Services.AudioSource);
            Check.True(source != null, "the players' Start added the source they share");

            // cue, what it starts
            object[,] cues = {
                { SoundCue.Highlight, "Highlight" },
                { SoundCue.Upgrade, "Upgrade" },
                { SoundCue.Strike, "" },
                { (SoundCue)99, "" },
            };
            for (int row = 0; row < cues.GetLength(0); ++row)
            {
                SoundCue cue = (SoundCue)cues[row, 0];
                Check.Equal((string)cues[row, 1], Started(spot, source, cue), "cue " + (int)cue);
            }

            PersistentGameState state = PersistentGameState.Instance;
            state.progress.soundEffectsOn = false;
            Check.Equal("", Started(spot, source, SoundCue.Sell), "nothing with sound effects off");

            PersistentGameState.DestroyInstance();
            Host.Frames(1);
            Check.Equal("Sell", Started(spot, source, SoundCue.Sell), "without a state object every player plays");
        }

        [Test]
        public static void TheSwitchesMuteTheMusicAndPauseTheListenerAsTheProfileSays()
        {
            PersistentGameState state = PersistentGameState.Instance;
            GameObject holder = new GameObject("Music");
            try
            {
                AudioSource music = holder.AddComponent<AudioSource>();
                state.progress.musicOn = false;
                state.progress.soundEffectsOn = false;
                MusicSwitch musicSwitch = holder.AddComponent<MusicSwitch>();
                SoundSwitch soundSwitch = holder.AddComponent<SoundSwitch>();
                Check.True(MusicSwitch.Instance == musicSwitch && SoundSwitch.Instance == soundSwitch, "each the instance");
                Host.Frames(1);
                Check.True(music.mute && AudioListener.pause, "applied at start: muted and paused");
                state.progress.musicOn = true;
                state.progress.soundEffectsOn = true;
                MusicSwitch.Instance.Apply();
                SoundSwitch.Instance.Apply();
                Check.True(!music.mute && !AudioListener.pause, "applied again when the screens call");
            }
            finally
            {
                AudioListener.pause = false;
                state.progress.musicOn = true;
                state.progress.soundEffectsOn = true;
                Object.DestroyImmediate(holder);
            }
        }
    }
}
