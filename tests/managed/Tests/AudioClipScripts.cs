using NivexEngine;

// Audio clips as scripts see them. The native tests
// (tests/Platform/Audio/AudioClipScriptTests.cpp) serve the sound on a
// loopback server, call these checks (which throw on a failure) and pump the
// download between them.
namespace NivexTests
{
    public static class AudioClipChecks
    {
        public static WWW s_Download;
        public static AudioClip s_Clip;

        public static void BeginClip(string url)
        {
            s_Download = new WWW(url);
            s_Clip = s_Download.GetAudioClip(false);
            Check.True(s_Clip != null, "a clip for the download");
        }

        public static bool DownloadIsDone()
        {
            return s_Download.isDone;
        }

        public static bool ClipIsReady()
        {
            return s_Clip.isReadyToPlay;
        }

        // A complete download's length and format are the decoder's; an MP3
        // may differ from the tone's length by up to one frame of 1152 samples.
        public static void ReadyClipReadsItsMembers(int frequency, int channels, int samples)
        {
            Check.True(s_Clip.isReadyToPlay, "ready");
            Check.True(Mathf.Abs(s_Clip.samples - samples) <= 1152, "samples: " + s_Clip.samples);
            Check.True(Mathf.Abs(s_Clip.length - samples / (float)frequency) <= 1152f / frequency, "length: " + s_Clip.length);
            Check.Equal(frequency, s_Clip.frequency, "frequency");
            Check.Equal(channels, s_Clip.channels, "channels");
            Check.Equal(44100, AudioSettings.outputSampleRate, "output rate");
        }

        public static void Forget()
        {
            if (s_Clip != null)
                Object.DestroyImmediate(s_Clip);
            s_Clip = null;
            if (s_Download != null)
                s_Download.Dispose();
            s_Download = null;
        }
    }
}
