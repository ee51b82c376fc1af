using System;
using NivexEngine;

// The audio components as scripts see them. The native tests
// (tests/Platform/Audio/AudioScriptTests.cpp) start the kit, hand in clips,
// run frames and call these checks, which throw on a failure.
namespace NivexTests
{
    public static class AudioChecks
    {
        static GameObject s_Object;

        static AudioSource NewSource()
        {
            s_Object = new GameObject("scripted source");
            AudioSource source = (AudioSource)s_Object.AddComponent(typeof(AudioSource));
            source.playOnAwake = false;
            return source;
        }

        public static void PropertiesClampAndConvert()
        {
            AudioSource source = NewSource();
            Check.True(s_Object.audio == source, "the audio shortcut is the source");
            source.spread = 400;
            Check.Equal(360f, source.spread, "spread");
            source.volume = 2;
            Check.Equal(1f, source.volume, "volume");
            source.panLevel = -1;
            Check.Equal(0f, source.panLevel, "pan level");
            AudioEchoFilter echo = (AudioEchoFilter)s_Object.AddComponent(typeof(AudioEchoFilter));
            echo.delay = 500.9f;
            Check.Equal(500f, echo.delay, "echo delay in whole milliseconds");
            echo.delay = -3;
            Check.Equal(0f, echo.delay, "a negative delay");
            AudioLowPassFilter lowPass = (AudioLowPassFilter)s_Object.AddComponent(typeof(AudioLowPassFilter));
            lowPass.lowpassResonaceQ = 40;
            Check.Equal(40f, lowPass.lowpassResonaceQ, "scripts set filters unclamped");
            AudioReverbFilter reverb = (AudioReverbFilter)s_Object.AddComponent(typeof(AudioReverbFilter));
            Check.Equal(27, reverb.reverbPreset, "reverb filter preset");
            reverb.reverbPreset = 1;
            Check.Equal(-1000f, reverb.room, "preset 1's room");
            AudioReverbZone zone = (AudioReverbZone)s_Object.AddComponent(typeof(AudioReverbZone));
            zone.reflectionsDelay = 0.7f;
            Check.Equal(0.3f, zone.reflectionsDelay, "reflections delay");
            zone.reverbDelay = 0.05f;
            Check.Equal(0.05f, zone.reverbDelay, "reverb delay kept as set");
            zone.diffusion = 150;
            Check.Equal(100f, zone.diffusion, "diffusion");
            zone.room = -20000;
            Check.Equal(-10000, zone.room, "room");
        }

        public static void UnsupportedMembersReadZero()
        {
            AudioSource source = NewSource();
            source.rolloffFactor = 2;
            source.minVolume = 2;
            source.maxVolume = 2;
            Check.Equal(0f, source.rolloffFactor, "rolloffFactor");
            Check.Equal(0f, source.minVolume, "minVolume");
            Check.Equal(0f, source.maxVolume, "maxVolume");
        }

        public static void NullArgumentsAndInstances()
        {
            AudioSource source = NewSource();
            source.PlayOneShot(null);
            source.PlayOneShot(null, 0.5f);
            AudioSource none = null;
            Check.Throws<NullReferenceException>(() => { float v = none.volume; }, "volume of null");
            Check.Throws<NullReferenceException>(() => { float v = none.pitch; }, "pitch of null");
            float[] given = new float[64];
            given[3] = 7;
            source.GetOutputData(given, 0);
            source.GetSpectrumData(given, 0, 3);
            Check.Equal(7f, given[3], "a source that does not play leaves the array alone");
            Check.Equal(128, source.GetOutputData(128, 0).Length, "a new array of the count");
        }

        public static void PlayTheClip(AudioClip clip)
        {
            AudioSource source = NewSource();
            source.clip = clip;
            Check.True(source.clip == clip, "clip");
            source.Play();
            Check.True(source.isPlaying, "playing");
        }

        public static void ReadPlayingData()
        {
            AudioSource source = s_Object.audio;
            Check.True(source.isPlaying, "still playing");
            float[] wave = source.GetOutputData(256, 0);
            Check.Equal(256, wave.Length, "wave length");
            float peak = 0;
            foreach (float v in wave)
                peak = Math.Max(peak, Math.Abs(v));
            Check.True(peak > 0.1f, "the tone in the wave data: " + peak);
            float[] spectrum = source.GetSpectrumData(1024, 0, 3);
            int top = 0;
            for (int i = 1; i < spectrum.Length; ++i)
                if (spectrum[i] > spectrum[top])
                    top = i;
            Check.Equal(46, top, "1 kHz bin");
            float[] mix = AudioListener.GetOutputData(256, 0);
            Check.Equal(256, mix.Length, "listener wave length");
            Check.True(AudioListener.volume == 1f, "listener volume");
            AudioListener.pause = true;
            Check.True(AudioListener.pause, "paused");
            Check.True(!source.isPlaying, "the pause stops the source");
            AudioListener.pause = false;
            Check.True(source.isPlaying, "and brings it back");
        }

        public static void PlayAtPoint(AudioClip clip)
        {
            AudioSource.PlayClipAtPoint(clip, new Vector3(1, 2, 3));
            GameObject made = GameObject.Find("One shot audio");
            Check.True(made != null, "the one-shot object");
            Check.Equal(new Vector3(1, 2, 3), made.transform.position, "its position");
            Check.True(made.audio.isPlaying, "playing");
            Check.Equal(1f, made.audio.volume, "volume");
        }

        public static bool OneShotObjectExists()
        {
            return GameObject.Find("One shot audio") != null;
        }

        public static void Forget()
        {
            if (s_Object != null)
                NivexEngine.Object.DestroyImmediate(s_Object);
            s_Object = null;
        }
    }
}
