using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    public static class SoundPlayerTests
    {
        static string Playing(AudioSource source)
        {
            return string.Join(",", Host.OneShots(source));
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

            // cue, what is playing afterwards
            object[,] cues = {
                { SoundCue.Highlight, "Highlight" },
                { SoundCue.Upgrade, "Highlight,Upgrade" },
                { SoundCue.Strike, "Highlight,Upgrade" },
                { (SoundCue)99, "Highlight,Upgrade" },
            };
            for (int row = 0; row < cues.GetLength(0); ++row)
            {
                spot.SendMessage(Messages.PlaySound, cues[row, 0]);
                Check.Equal((string)cues[row, 1], Playing(source), "after cue " + (int)(SoundCue)cues[row, 0]);
            }

            PersistentGameState state = PersistentGameState.Instance;
            state.progress.soundEffectsOn = false;
            spot.SendMessage(Messages.PlaySound, SoundCue.Sell);
            Check.Equal("Highlight,Upgrade", Playing(source), "nothing with sound effects off");

            PersistentGameState.DestroyInstance();
            Host.Frames(1);
            spot.SendMessage(Messages.PlaySound, SoundCue.Sell);
            Check.Equal("Highlight,Upgrade,Sell", Playing(source), "without a state object every player plays");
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
