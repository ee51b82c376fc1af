using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // The ears of the scene. Volume and pause are global: they belong to
    // the audio system, not to one listener.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AudioListener : Behaviour
    {
        public AudioListener()
        {
        }

        public static extern float volume
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // True pauses every playing source; false resumes what it paused.
        public static extern bool pause
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // 0 automatic, 1 fixed steps, 2 every frame.
        public extern int velocityUpdateMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The output's samples (or their spectrum) of one output channel.
        public static float[] GetOutputData(int numSamples, int channel)
        {
            float[] samples = new float[numSamples];
            GetOutputDataHelper(samples, channel);
            return samples;
        }

        public static void GetOutputData(float[] samples, int channel)
        {
            GetOutputDataHelper(samples, channel);
        }

        public static float[] GetSpectrumData(int numSamples, int channel, int window)
        {
            float[] samples = new float[numSamples];
            GetSpectrumDataHelper(samples, channel, window);
            return samples;
        }

        public static void GetSpectrumData(float[] samples, int channel, int window)
        {
            GetSpectrumDataHelper(samples, channel, window);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetOutputDataHelper(float[] samples, int channel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetSpectrumDataHelper(float[] samples, int channel, int window);
    }
}
