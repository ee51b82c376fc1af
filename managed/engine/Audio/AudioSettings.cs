using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // The output the audio system was started for. Speaker modes and driver
    // capabilities are the kit's numbers, passed as plain integers.
    public sealed class AudioSettings
    {
        private AudioSettings()
        {
        }

        // The output driver's own speaker mode.
        public static extern int driverCaps { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Setting a mode other than the running one restarts the audio system.
        public static extern int speakerMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern int outputSampleRate { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
